#include "host/HackTarget.h"

#include <QGuiApplication>
#include <QScreen>
#include <stdexcept>
#include <string>

#include "host/Monitors.h"
#include "platform/X11Windows.h"

namespace lumivale {
namespace {}  // namespace

THackTarget::THackTarget(const THackRequest& request) {
    // A daemon runs one hack per X screen, each with DISPLAY naming its screen: the root is
    // that screen's, and a given window must lie on it (X never moves a window between
    // screens).
    const auto root = X11DefaultRoot();
    if (!root) throw std::runtime_error("no X display to draw on");
    TX11Window target = *root;
    if (request.Kind == THackKind::Window) {
        const auto window = X11WindowInfo(request.Window);
        if (!window)
            throw std::runtime_error("there is no window " + std::to_string(request.Window) +
                                     " to draw into");
        if (window->Root != root->Id)
            throw std::runtime_error("window " + std::to_string(request.Window) +
                                     " lies on another X screen than DISPLAY names");
        target = *window;
    }
    // The monitors of this X screen: the primary screen and the screens sharing its desktop.
    std::vector<QRect> monitors;
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        for (const QScreen* screen : primary->virtualSiblings())
            monitors.push_back(screen->geometry());
    for (const QRect& rect : WindowAreas(target.InRoot, monitors))
        areas_.push_back({target.Id, rect});
}

THackTarget::~THackTarget() {
    // The given windows must not take ours down with them when their stand-ins go.
    for (const QPointer<QWidget>& widget : embedded_)
        if (widget) {
            widget->hide();
            if (QWindow* own = widget->windowHandle()) own->setParent(nullptr);
        }
}

std::vector<QRect> THackTarget::Areas() const {
    std::vector<QRect> rects;
    for (const Area& a : areas_) rects.push_back(a.Rect);
    return rects;
}

QWindow& THackTarget::Foreign(std::uint64_t window) {
    for (const auto& f : foreign_)
        if (f->winId() == static_cast<WId>(window)) return *f;
    foreign_.emplace_back(QWindow::fromWinId(static_cast<WId>(window)));
    return *foreign_.back();
}

void THackTarget::Embed(QWidget& widget, int slot) {
    if (slot < 0 || slot >= static_cast<int>(areas_.size())) return;
    const Area& area = areas_[static_cast<std::size_t>(slot)];
    // The daemon owns input and locking: every event passes through to its window.
    widget.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                          Qt::WindowDoesNotAcceptFocus);
    widget.setAttribute(Qt::WA_TransparentForMouseEvents);
    widget.setAttribute(Qt::WA_ShowWithoutActivating);
    widget.winId();
    widget.windowHandle()->setParent(&Foreign(area.Window));
    widget.setGeometry(area.Rect);
    embedded_.emplace_back(&widget);
}

}  // namespace lumivale
