#pragma once
// Holds a Wayland compositor's idle daemon off while the show's windows are on screen, through
// the idle-inhibit protocol (zwp_idle_inhibit_manager_v1): what wlroots compositors honour,
// where no session-bus inhibit reaches. An inhibitor lives on one surface and holds only while
// that surface is visible, so every top-level window of the application gets its own as it is
// shown, and loses it as it is hidden. The compositor drops them all when the client goes, so
// a saver that dies leaves nothing held. Works on Qt's wayland platform only; elsewhere it does
// nothing.
#include <QObject>
#include <cstddef>
#include <cstdint>
#include <map>

struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_surface;
struct zwp_idle_inhibit_manager_v1;
struct zwp_idle_inhibitor_v1;
class QWindow;

namespace lumivale {

class TWaylandIdleInhibit final : public QObject {
    Q_OBJECT
  public:
    TWaylandIdleInhibit();
    ~TWaylandIdleInhibit() override;
    TWaylandIdleInhibit(const TWaylandIdleInhibit&) = delete;
    TWaylandIdleInhibit& operator=(const TWaylandIdleInhibit&) = delete;

    // Whether the compositor offers the protocol (false off Wayland).
    bool Available() const { return manager_ != nullptr; }
    // How many surfaces are held now.
    std::size_t HeldSurfaces() const { return inhibitors_.size(); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct THeld {
        wl_surface* Surface = nullptr;
        zwp_idle_inhibitor_v1* Inhibitor = nullptr;
    };
    void Hold(QWindow& window);
    void Release(QWindow* window);

    wl_display* display_ = nullptr;
    wl_event_queue* queue_ = nullptr;       // our objects' events, apart from Qt's
    wl_display* displayWrapper_ = nullptr;  // the display as seen from our queue
    wl_registry* registry_ = nullptr;
    zwp_idle_inhibit_manager_v1* manager_ = nullptr;
    std::map<QWindow*, THeld> inhibitors_;
};

}  // namespace lumivale
