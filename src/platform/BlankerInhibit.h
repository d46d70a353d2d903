#pragma once
// Holds the desktop's own blanker off while a show runs, the way media players do: an Inhibit
// on the session bus with the freedesktop screen-saver service and with GNOME's session manager
// (idle flag), inside a Flatpak sandbox also through the desktop portal, on Wayland the
// idle-inhibit protocol on every show window, and on X11 the server's screen saver (with its
// display power saving) suspended. Only by means that the bus, the compositor or the X server
// release when the saver dies: nothing server-wide is switched off that a killed saver would
// leave behind. Everything is undone when the object goes. A missing bus or service is no
// error: one line on stderr says what is not held off.
#include <QDBusMessage>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QDBusPendingCallWatcher;

namespace lumivale {

class TWaylandIdleInhibit;

class TBlankerInhibit {
  public:
    // appName and reason: what the desktop shows about who holds it off, and why.
    TBlankerInhibit(const std::string& appName, const std::string& reason);
    ~TBlankerInhibit();
    TBlankerInhibit(const TBlankerInhibit&) = delete;
    TBlankerInhibit& operator=(const TBlankerInhibit&) = delete;

    // How long a request on the bus may take before it counts as unanswered.
    static constexpr int kBusTimeoutMs = 2000;

  private:
    struct Hold {
        const char* Service;
        // The call that gives the hold back, made from the Inhibit's answer (nothing when the
        // answer is not what the service promises).
        std::function<std::optional<QDBusMessage>(const QDBusMessage& answer)> MakeRelease;
        std::unique_ptr<QDBusPendingCallWatcher> Pending;  // the Inhibit, until answered
        std::optional<QDBusMessage> Release;               // once held
        bool Failed = false;
    };
    void InhibitOnBus(const std::string& appName, const std::string& reason);
    void Answered(Hold& hold);
    void ReleaseOnBus();
    void SuspendX11();
    void ResumeX11();
    // Whether the compositor holds its idle daemon off itself: the bus's silence is no loss.
    bool HeldByCompositor() const;

    QObject context_;  // receives the bus's answers; gone before the holds
    std::vector<std::unique_ptr<Hold>> holds_;
    std::unique_ptr<TWaylandIdleInhibit> wayland_;
    bool reported_ = false;
    bool x11Suspended_ = false;
};

}  // namespace lumivale
