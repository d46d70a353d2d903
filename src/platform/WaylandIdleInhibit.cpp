/*
 * Keeps a Wayland session from going idle by holding an inhibitor on the surface of each exposed
 * show window. The constructor binds the compositor's inhibit manager; when that cannot be had, no
 * event filter is installed and the object does nothing. From then on events drive it: an expose
 * leads to Hold, a hidden window or a dying surface to Release. The inhibitors_ map ties a window
 * to its surface and inhibitor, at most one for each window.
 */
#include "platform/WaylandIdleInhibit.h"

#include <qpa/qplatformnativeinterface.h>

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>
#include <cstring>

#include "platform/Platform.h"

// The protocol's client code, made by wayland-scanner at build time.
#include "idle-inhibit-unstable-v1-client-protocol.h"

namespace lumivale {
namespace {

// `global` runs once for each interface the compositor announces, with the address of manager_ as
// `self`; the first match is bound and later ones are passed over. libwayland keeps a pointer to
// this table, so it must outlive the registry.
const wl_registry_listener kRegistryListener = {
    .global =
        [](void* self, wl_registry* registry, std::uint32_t name, const char* interface,
           std::uint32_t version) {
            if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) != 0) return;
            auto& manager = *static_cast<zwp_idle_inhibit_manager_v1**>(self);
            if (manager != nullptr) return;
            // Version 1 is the protocol's only one, and all we speak.
            if (version >= 1)
                manager = static_cast<zwp_idle_inhibit_manager_v1*>(
                    wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
        },
    .global_remove = [](void*, wl_registry*, std::uint32_t) {},
};

// The show's own windows: not menus, tool tips or the like.
bool ShowWindow(const QWindow& window) {
    // The exact type test also leaves out dialogs, whose type is Qt::Dialog.
    return window.isTopLevel() && window.type() == Qt::Window;
}

}  // namespace

TWaylandIdleInhibit::TWaylandIdleInhibit() {
    if (!IsWaylandPlatform()) return;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr) return;
    display_ = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    if (display_ == nullptr) return;
    // Qt reads and dispatches the display on its own queue: ours are answered apart from it.
    queue_ = wl_display_create_queue(display_);
    // A registry made through the wrapper is on our queue from its first moment. Moving it there
    // after its creation would leave a gap in which its events could land on the default queue.
    displayWrapper_ = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(displayWrapper_), queue_);
    registry_ = wl_display_get_registry(displayWrapper_);
    wl_registry_add_listener(registry_, &kRegistryListener, &manager_);
    // Blocks until the compositor has answered, so the announcements have been handled by then. A
    // manager_ that is still null means the protocol is not offered.
    wl_display_roundtrip_queue(display_, queue_);
    if (manager_ == nullptr) return;
    QCoreApplication::instance()->installEventFilter(this);
    // The windows already on screen.
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->isExposed()) Hold(*window);
}

TWaylandIdleInhibit::~TWaylandIdleInhibit() {
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
    // The constructor may have stopped at any step, hence the null checks. The order matters:
    // inhibitors, manager, registry and wrapper go before the queue they belong to, and the flush
    // sends the destroy requests. The display itself belongs to Qt and stays open.
    for (auto& [window, held] : inhibitors_) zwp_idle_inhibitor_v1_destroy(held.Inhibitor);
    inhibitors_.clear();
    if (manager_ != nullptr) zwp_idle_inhibit_manager_v1_destroy(manager_);
    if (registry_ != nullptr) wl_registry_destroy(registry_);
    if (displayWrapper_ != nullptr) wl_proxy_wrapper_destroy(displayWrapper_);
    if (display_ != nullptr) wl_display_flush(display_);
    if (queue_ != nullptr) wl_event_queue_destroy(queue_);
}

bool TWaylandIdleInhibit::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Expose && type != QEvent::Hide && type != QEvent::PlatformSurface)
        return false;
    // True only for a QWindow, which makes the cast below valid.
    if (!watched->isWindowType()) return false;
    auto* window = static_cast<QWindow*>(watched);
    if (type == QEvent::Expose && window->isExposed()) {
        Hold(*window);
    } else if (type == QEvent::Hide ||
               (type == QEvent::PlatformSurface &&
                static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                    QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)) {
        // The surface event comes while the surface still exists, so the inhibitor goes first and
        // the map keeps no dead pointer. When a hide has already released the window, this finds
        // nothing and returns.
        Release(window);
    }
    return false;
}

void TWaylandIdleInhibit::Hold(QWindow& window) {
    if (!ShowWindow(window)) return;
    auto* surface = static_cast<wl_surface*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForWindow("surface", &window));
    if (surface == nullptr) return;
    const auto found = inhibitors_.find(&window);
    if (found != inhibitors_.end()) {
        // Expose events repeat during a window's life; the same surface keeps its inhibitor.
        if (found->second.Surface == surface) return;
        // The window made a new surface: the hold moves to it.
        Release(&window);
    }
    zwp_idle_inhibitor_v1* inhibitor =
        zwp_idle_inhibit_manager_v1_create_inhibitor(manager_, surface);
    inhibitors_[&window] = THeld{surface, inhibitor};
    // Requests wait in a buffer on our side; without the flush the hold could start late.
    wl_display_flush(display_);
}

// The pointer serves only as a key and is not followed. A window that was never held is passed
// over.
void TWaylandIdleInhibit::Release(QWindow* window) {
    const auto found = inhibitors_.find(window);
    if (found == inhibitors_.end()) return;
    zwp_idle_inhibitor_v1_destroy(found->second.Inhibitor);
    inhibitors_.erase(found);
    wl_display_flush(display_);
}

}  // namespace lumivale
