#pragma once
// Holds the desktop's own blanker off while a show runs, the way media players do: an Inhibit
// on the session bus with the freedesktop screen-saver service and with GNOME's session manager
// (idle flag), and on X11 the server's screen saver suspended and display power saving off.
// Everything is undone when the object goes: each cookie is given back with UnInhibit, and
// display power saving is switched on again if it was on. A missing bus or service is no error:
// one line on stderr says what is not held off.
#include <QObject>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QDBusPendingCallWatcher;

namespace lumivale {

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
        const char* Path;
        const char* Release;                               // the method that gives the cookie back
        std::unique_ptr<QDBusPendingCallWatcher> Pending;  // the Inhibit, until answered
        std::uint32_t Cookie = 0;
        bool Held = false;
        bool Failed = false;
    };
    void InhibitOnBus(const std::string& appName, const std::string& reason);
    void Answered(Hold& hold);
    void ReleaseOnBus();
    void SuspendX11();
    void ResumeX11();

    QObject context_;  // receives the bus's answers; gone before the holds
    std::vector<std::unique_ptr<Hold>> holds_;
    bool reported_ = false;
    bool x11Suspended_ = false;
    bool dpmsWasOn_ = false;
};

}  // namespace lumivale
