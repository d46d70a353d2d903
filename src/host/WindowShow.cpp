// The show in an ordinary desktop window (--window): a resizable window with the title of the
// package, one monitor of the asked size, ended by Escape or by closing it; F11 switches it
// between full screen and a window.
#include <QKeyEvent>

#include "host/SaverMain.h"

namespace lumivale {

void TSSWindow::StartWindowShow() {
    const TWindowRequest& request = *options_.Window;
    flags_.SaverActive = true;
    mainMonitor_ = 0;  // the window is the one monitor
    setWindowFlags(Qt::Window);
    resize(request.Width, request.Height);
    StartFullScreen();
    if (TerminateRequested()) return;
    platform_.Trace("WindowShow " + std::to_string(request.Width) + "x" +
                    std::to_string(request.Height));
}

std::vector<QRect> TSSWindow::ShowMonitors() const {
    if (options_.Window) return {QRect(0, 0, options_.Window->Width, options_.Window->Height)};
    return platform_.Monitors();
}

void TSSWindow::keyPressEvent(QKeyEvent* event) {
    if (options_.Window && !closed_ && !event->isAutoRepeat()) {
        if (event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        if (event->key() == Qt::Key_F11) {
            if (isFullScreen())
                showNormal();
            else
                showFullScreen();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

}  // namespace lumivale
