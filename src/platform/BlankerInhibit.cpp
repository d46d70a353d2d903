#include "platform/BlankerInhibit.h"

#include <QtGui/qguiapplication_platform.h>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "platform/Platform.h"
#include "platform/WaylandIdleInhibit.h"

// Xlib's macros (None, Status, Bool) come after every Qt header.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace lumivale {
namespace {

constexpr const char* kFreedesktop = "org.freedesktop.ScreenSaver";
constexpr const char* kGnome = "org.gnome.SessionManager";
constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
// GNOME's and the portal's inhibit flag for "the session is not to be marked idle".
constexpr std::uint32_t kInhibitIdle = 8;

// A Flatpak sandbox marks itself with this file at the root of its file system.
bool InSandbox() {
    std::error_code ignored;
    return std::filesystem::exists("/.flatpak-info", ignored);
}

// Whether a session bus can be reached without starting one: libdbus would otherwise start a
// bus of its own through X11 autolaunch, which outlives the saver.
bool SessionBusNamed() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    return runtime != nullptr && *runtime != '\0' &&
           std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ignored);
}

Display* X11Display() {
    if (qGuiApp == nullptr || QGuiApplication::platformName() != "xcb") return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->display() : nullptr;
}

}  // namespace

TBlankerInhibit::TBlankerInhibit(const std::string& appName, const std::string& reason) {
    if (IsWaylandPlatform()) {
        wayland_ = std::make_unique<TWaylandIdleInhibit>();
        if (!wayland_->Available())
            std::cerr << "The compositor's idle daemon is not held off: it offers no "
                         "idle-inhibit protocol"
                      << std::endl;
    }
    InhibitOnBus(appName, reason);
    SuspendX11();
}

TBlankerInhibit::~TBlankerInhibit() {
    ReleaseOnBus();
    ResumeX11();
    wayland_.reset();
}

bool TBlankerInhibit::HeldByCompositor() const {
    return wayland_ && wayland_->Available();
}

void TBlankerInhibit::InhibitOnBus(const std::string& appName, const std::string& reason) {
    if (!SessionBusNamed()) {
        if (!HeldByCompositor())
            std::cerr << "The desktop's screen saver is not held off: there is no session bus"
                      << std::endl;
        reported_ = true;
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (!HeldByCompositor())
            std::cerr << "The desktop's screen saver is not held off: the session bus cannot be "
                         "reached ("
                      << bus.lastError().message().toStdString() << ")" << std::endl;
        reported_ = true;
        return;
    }
    const QString app = QString::fromStdString(appName);
    const QString why = QString::fromStdString(reason);
    // Asked without waiting: the answers arrive while the show starts.
    const auto ask = [&](const char* service, const char* path, const char* interface,
                         const QVariantList& args, auto makeRelease) {
        auto hold = std::make_unique<Hold>();
        hold->Service = service;
        hold->MakeRelease = std::move(makeRelease);
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Inhibit"));
        call.setArguments(args);
        hold->Pending =
            std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call, kBusTimeoutMs));
        Hold* raw = hold.get();
        QObject::connect(hold->Pending.get(), &QDBusPendingCallWatcher::finished, &context_,
                         [this, raw] { Answered(*raw); });
        holds_.push_back(std::move(hold));
    };
    // The cookie of the answer goes back with the release.
    const auto byCookie = [](const char* service, const char* path, const char* release) {
        return [=](const QDBusMessage& answer) -> std::optional<QDBusMessage> {
            const QDBusPendingReply<std::uint32_t> cookie(answer);
            if (cookie.isError()) return std::nullopt;
            QDBusMessage call = QDBusMessage::createMethodCall(service, path, service, release);
            call << cookie.value();
            return call;
        };
    };
    ask(kFreedesktop, "/org/freedesktop/ScreenSaver", kFreedesktop, {app, why},
        byCookie(kFreedesktop, "/org/freedesktop/ScreenSaver", "UnInhibit"));
    ask(kGnome, "/org/gnome/SessionManager", kGnome, {app, std::uint32_t{0}, why, kInhibitIdle},
        byCookie(kGnome, "/org/gnome/SessionManager", "Uninhibit"));
    // A sandboxed saver may reach neither service: the portal asks on its behalf, and its
    // answer is a request object that is closed to give the hold back.
    if (InSandbox()) {
        const QVariantMap options{{QStringLiteral("reason"), why}};
        ask(kPortal, "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Inhibit",
            {QString(), kInhibitIdle, options},
            [](const QDBusMessage& answer) -> std::optional<QDBusMessage> {
                const QDBusPendingReply<QDBusObjectPath> handle(answer);
                if (handle.isError()) return std::nullopt;
                return QDBusMessage::createMethodCall(kPortal, handle.value().path(),
                                                      "org.freedesktop.portal.Request", "Close");
            });
    }
}

void TBlankerInhibit::Answered(Hold& hold) {
    if (!hold.Pending) return;
    const QDBusMessage answer = hold.Pending->reply();
    hold.Pending.release()->deleteLater();
    if (answer.type() == QDBusMessage::ReplyMessage) hold.Release = hold.MakeRelease(answer);
    hold.Failed = !hold.Release;
    bool anyHeld = false, allAnswered = true;
    for (const auto& h : holds_) {
        anyHeld = anyHeld || h->Release.has_value();
        allAnswered = allAnswered && (h->Release || h->Failed);
    }
    if (allAnswered && !anyHeld && !reported_) {
        reported_ = true;
        if (!HeldByCompositor()) {
            std::cerr << "The desktop's screen saver is not held off: neither " << kFreedesktop
                      << " nor " << kGnome;
            if (holds_.size() > 2) std::cerr << " nor " << kPortal;
            std::cerr << " answers on the session bus" << std::endl;
        }
    }
}

void TBlankerInhibit::ReleaseOnBus() {
    if (holds_.empty()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    for (const auto& hold : holds_) {
        // An answer still on its way is awaited (within the time-out), so that no hold is left
        // behind the saver.
        if (hold->Pending) {
            hold->Pending->waitForFinished();
            Answered(*hold);
        }
        if (!hold->Release) continue;
        const QDBusMessage answer = bus.call(*hold->Release, QDBus::Block, kBusTimeoutMs);
        if (answer.type() == QDBusMessage::ErrorMessage)
            std::cerr << "The hold on the desktop's screen saver could not be released ("
                      << hold->Service << ": " << answer.errorMessage().toStdString() << ")"
                      << std::endl;
        hold->Release.reset();
    }
    holds_.clear();
}

void TBlankerInhibit::SuspendX11() {
    Display* display = X11Display();
    if (display == nullptr) return;
    int event = 0, error = 0;
    // The suspension holds the display's power saving off too, and the server lifts it when this
    // client's connection closes, however the saver ends.
    if (XScreenSaverQueryExtension(display, &event, &error)) {
        XScreenSaverSuspend(display, True);
        x11Suspended_ = true;
    }
    XFlush(display);
}

void TBlankerInhibit::ResumeX11() {
    Display* display = X11Display();
    if (display == nullptr) return;
    if (x11Suspended_) XScreenSaverSuspend(display, False);
    XFlush(display);
}

}  // namespace lumivale
