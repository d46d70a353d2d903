#pragma once
// A window whose monitor presenter paints it, for the presenter's tests, and a wait for the
// window to be on screen.
#include <QBackingStore>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPaintEvent>
#include <QWidget>
#include <QWindow>

#include "host/MonitorPresenter.h"

namespace lumivale::test {

class PresentedWindow final : public QWidget {
  public:
    explicit PresentedWindow(TBandWorkers& bands, QSize size = {120, 80})
        : presenter(*this, bands) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(size);
    }
    // What the window's image holds at (x, y), without alpha.
    QRgb Shown(int x, int y) {
        const auto* image = static_cast<const QImage*>(backingStore()->paintDevice());
        return image->pixel(x, y) & 0xFFFFFF;
    }
    TMonitorPresenter presenter;

  protected:
    void paintEvent(QPaintEvent* event) override { presenter.Paint(*event); }
};

inline bool WaitExposed(QWidget& w) {
    QElapsedTimer waited;
    waited.start();
    while (!(w.windowHandle() && w.windowHandle()->isExposed()) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return w.windowHandle() && w.windowHandle()->isExposed();
}

}  // namespace lumivale::test
