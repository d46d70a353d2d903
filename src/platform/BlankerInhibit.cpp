#include "platform/BlankerInhibit.h"

#include <QtGui/qguiapplication_platform.h>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <cstdlib>
#include <filesystem>
#include <iostream>

// Xlib's macros (None, Status, Bool) come after every Qt header.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>

namespace lumivale {
namespace {

constexpr const char* kFreedesktop = "org.freedesktop.ScreenSaver";
constexpr const char* kGnome = "org.gnome.SessionManager";
// GNOME's inhibit flag for "the session is not to be marked idle".
constexpr std::uint32_t kGnomeInhibitIdle = 8;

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
    InhibitOnBus(appName, reason);
    SuspendX11();
}

TBlankerInhibit::~TBlankerInhibit() {
    ReleaseOnBus();
    ResumeX11();
}

void TBlankerInhibit::InhibitOnBus(const std::string& appName, const std::string& reason) {
    if (!SessionBusNamed()) {
        std::cerr << "The desktop's screen saver is not held off: there is no session bus"
                  << std::endl;
        reported_ = true;
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::cerr << "The desktop's screen saver is not held off: the session bus cannot be "
                     "reached ("
                  << bus.lastError().message().toStdString() << ")" << std::endl;
        reported_ = true;
        return;
    }
    const QString app = QString::fromStdString(appName);
    const QString why = QString::fromStdString(reason);
    // Asked without waiting: the answers arrive while the show starts.
    const auto ask = [&](const char* service, const char* path, const char* release,
                         const QVariantList& args) {
        auto hold = std::make_unique<Hold>();
        hold->Service = service;
        hold->Path = path;
        hold->Release = release;
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Inhibit"));
        call.setArguments(args);
        hold->Pending =
            std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call, kBusTimeoutMs));
        Hold* raw = hold.get();
        QObject::connect(hold->Pending.get(), &QDBusPendingCallWatcher::finished, &context_,
                         [this, raw] { Answered(*raw); });
        holds_.push_back(std::move(hold));
    };
    ask(kFreedesktop, "/org/freedesktop/ScreenSaver", "UnInhibit", {app, why});
    ask(kGnome, "/org/gnome/SessionManager", "Uninhibit",
        {app, std::uint32_t{0}, why, kGnomeInhibitIdle});
}

void TBlankerInhibit::Answered(Hold& hold) {
    if (!hold.Pending) return;
    const QDBusPendingReply<std::uint32_t> reply = *hold.Pending;
    hold.Pending.release()->deleteLater();
    if (reply.isError()) {
        hold.Failed = true;
    } else {
        hold.Cookie = reply.value();
        hold.Held = true;
    }
    bool anyHeld = false, allAnswered = true;
    for (const auto& h : holds_) {
        anyHeld = anyHeld || h->Held;
        allAnswered = allAnswered && (h->Held || h->Failed);
    }
    if (allAnswered && !anyHeld && !reported_) {
        reported_ = true;
        std::cerr << "The desktop's screen saver is not held off: neither " << kFreedesktop
                  << " nor " << kGnome << " answers on the session bus" << std::endl;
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
        if (!hold->Held) continue;
        QDBusMessage call =
            QDBusMessage::createMethodCall(hold->Service, hold->Path, hold->Service, hold->Release);
        call << hold->Cookie;
        const QDBusMessage answer = bus.call(call, QDBus::Block, kBusTimeoutMs);
        if (answer.type() == QDBusMessage::ErrorMessage)
            std::cerr << "The hold on the desktop's screen saver could not be released ("
                      << hold->Service << ": " << answer.errorMessage().toStdString() << ")"
                      << std::endl;
        hold->Held = false;
    }
    holds_.clear();
}

void TBlankerInhibit::SuspendX11() {
    Display* display = X11Display();
    if (display == nullptr) return;
    int event = 0, error = 0;
    if (XScreenSaverQueryExtension(display, &event, &error)) {
        XScreenSaverSuspend(display, True);
        x11Suspended_ = true;
    }
    if (DPMSQueryExtension(display, &event, &error) && DPMSCapable(display)) {
        CARD16 level = 0;
        BOOL on = False;
        if (DPMSInfo(display, &level, &on) && on) {
            DPMSDisable(display);
            dpmsWasOn_ = true;
        }
    }
    XFlush(display);
}

void TBlankerInhibit::ResumeX11() {
    Display* display = X11Display();
    if (display == nullptr) return;
    if (dpmsWasOn_) DPMSEnable(display);
    if (x11Suspended_) XScreenSaverSuspend(display, False);
    XFlush(display);
}

}  // namespace lumivale
