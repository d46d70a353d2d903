/*
 * Carries out the platform services with Qt and, for the size of a foreign window, with a direct
 * X11 query. Wallpaper changes go through SetDesktopWallpaper with RunCommand as the runner, and
 * addresses must pass IsOpenableAddress before a handler is asked. A monitor number is an index
 * into Qt's screen list, which is read afresh at each call, so a number holds only while that list
 * stays the same.
 */
#include "platform/LinuxPlatform.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <system_error>

#include "base/OwnExecutable.h"
#include "base/TempFolder.h"

namespace lumivale {

TLinuxPlatform::TLinuxPlatform(std::string startedAs) : startedAs_(std::move(startedAs)) {}

TLinuxPlatform::~TLinuxPlatform() {
    // Only a cursor this object still hides is given back, and only while the application that
    // holds the override exists.
    if (cursorHidden_ && QGuiApplication::instance() != nullptr)
        QGuiApplication::restoreOverrideCursor();
}

// The inhibit lives from the first true to the next false or to the end of this object. A repeated
// true keeps the one already held.
void TLinuxPlatform::SetScreenSaverRunning(bool running) {
    if (!running) {
        inhibit_.reset();
        return;
    }
    if (!inhibit_)
        inhibit_ = std::make_unique<TBlankerInhibit>(
            QCoreApplication::applicationName().toStdString(), "A slideshow is running");
}

bool TLinuxPlatform::OpenAddress(const std::string& utf8Url) {
    if (!IsOpenableAddress(utf8Url)) return false;
    // Parsed in the same strict mode as in the check above, so the address opened is the address
    // that was checked.
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(utf8Url), QUrl::StrictMode));
}

bool TLinuxPlatform::SetWallpaper(const std::filesystem::path& bitmap, TWallpaperStyle style) {
    // An unset variable is read as an empty list, which gives Unknown, and the call then fails
    // with a reason.
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    std::string error;
    if (SetDesktopWallpaper(DesktopFromName(desktop ? desktop : ""), bitmap, style, RunCommand,
                            &error))
        return true;
    std::cerr << "The wallpaper cannot be set: " << error << std::endl;
    return false;
}

bool TLinuxPlatform::StartOwnExecutable() {
    // The name as started keeps a presentation copy's ".exe" name; a bare name found on the
    // search path is replaced by the file itself.
    QString program = QString::fromStdString(startedAs_);
    if (!program.contains('/')) program = QString::fromStdString(OwnExecutablePath().string());
    // The new process outlives this one. True tells only that it was started, not how it ends.
    return QProcess::startDetached(program, {});
}

void TLinuxPlatform::ShowErrorBox(const std::string& utf8Caption, const std::string& utf8Text) {
    QString text = QString::fromStdString(utf8Text);
    text.replace("\r\n", "\n");
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(utf8Caption), text,
                    QMessageBox::Ok);
    // exec() runs its own event loop, so other events of the program are still handled while the
    // box is open.
    box.exec();
}

QImage TLinuxPlatform::CaptureDesktop(int monitor) {
    // A Wayland client sees no other program's pixels.
    if (IsWaylandPlatform()) {
        if (!captureRefused_)
            std::cerr << "The desktop cannot be captured on Wayland: the background colours "
                         "stand in for it"
                      << std::endl;
        captureRefused_ = true;
        return {};
    }
    // The whole of that monitor's own screen: with separate X screens each has its own root
    // window, and the grab must read that one.
    QScreen* screen = MonitorScreen(monitor);
    if (screen == nullptr) return {};
    return screen->grabWindow(0).toImage();
}

std::filesystem::path TLinuxPlatform::SpecialFolder(TSpecialFolder folder) {
    switch (folder) {
        case TSpecialFolder::AppData:
            // The generic locations are shared by all of the user's programs and do not contain
            // the application's name.
            return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                .toStdString();
        case TSpecialFolder::Config:
            return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                .toStdString();
        case TSpecialFolder::Temp:
            return TempFolder();
    }
    return {};
}

std::vector<QRect> TLinuxPlatform::Monitors() {
    std::vector<QRect> bounds;
    // Qt gives device-independent pixels: a 3840x2160 screen at a scale factor of 2 is listed as
    // 1920x1080.
    for (const QScreen* screen : QGuiApplication::screens()) bounds.push_back(screen->geometry());
    return bounds;
}

QScreen* TLinuxPlatform::MonitorScreen(int monitor) {
    // Monitors() lists the screens in this same order.
    const QList<QScreen*> screens = QGuiApplication::screens();
    // A screen may have gone since the caller asked for Monitors(); its number then gives nullptr,
    // which CaptureDesktop turns into a null image.
    if (monitor < 0 || monitor >= screens.size()) return nullptr;
    return screens[monitor];
}

void TLinuxPlatform::SetCursorShown(bool shown) {
    // Qt stacks override cursors, so each one set needs exactly one restore. Hide, hide, show
    // pushes one blank cursor and pops it again.
    if (shown == !cursorHidden_) return;
    if (shown)
        QGuiApplication::restoreOverrideCursor();
    else
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    cursorHidden_ = !shown;
}

std::optional<QSize> TLinuxPlatform::WindowSize(std::uint64_t windowId) {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    // The X11 interface is null on other Qt platforms. X11 ids have 32 bits, and the cast below
    // would cut a larger number down to the id of some other window.
    if (x11 == nullptr || windowId > 0xFFFFFFFFu) return std::nullopt;
    xcb_connection_t* c = x11->connection();
    const auto cookie = xcb_get_geometry(c, static_cast<xcb_drawable_t>(windowId));
    xcb_generic_error_t* error = nullptr;
    // xcb hands over the reply and the error as malloc memory that the caller must free. A window
    // that no longer exists gives a null reply and an error, which is freed unread.
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> reply(
        xcb_get_geometry_reply(c, cookie, &error), &std::free);
    std::free(error);
    if (!reply) return std::nullopt;
    return QSize(reply->width, reply->height);
}

}  // namespace lumivale
