#include "host/HackTarget.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "host/Monitors.h"
#include "platform/X11Windows.h"

namespace lumivale {
namespace {

// The monitors of each X screen: Qt's screens grouped by the desktop they share, in order.
std::vector<std::vector<QRect>> MonitorsByXScreen() {
    std::vector<std::vector<QRect>> groups;
    std::vector<const QScreen*> seen;
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (std::find(seen.begin(), seen.end(), screen) != seen.end()) continue;
        std::vector<QRect> group;
        for (const QScreen* sibling : screen->virtualSiblings()) {
            seen.push_back(sibling);
            group.push_back(sibling->geometry());
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

}  // namespace

THackTarget::THackTarget(const THackRequest& request) {
    const std::vector<TX11Window> roots = X11RootWindows();
    if (roots.empty()) throw std::runtime_error("no X display to draw on");
    const auto monitors = MonitorsByXScreen();
    const auto monitorsOf = [&](std::uint64_t root) {
        for (std::size_t i = 0; i < roots.size(); ++i)
            if (roots[i].Id == root && i < monitors.size() && monitors.size() == roots.size())
                return monitors[i];
        return std::vector<QRect>();
    };
    std::vector<TX11Window> windows;
    if (request.Kind == THackKind::Root) {
        windows = roots;
    } else {
        const auto window = X11WindowInfo(request.Window);
        if (!window)
            throw std::runtime_error("there is no window " + std::to_string(request.Window) +
                                     " to draw into");
        windows.push_back(*window);
    }
    for (const TX11Window& w : windows)
        for (const QRect& rect : WindowAreas(w.InRoot, monitorsOf(w.Root)))
            if (static_cast<int>(areas_.size()) < kMaxMonitors) areas_.push_back({w.Id, rect});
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
