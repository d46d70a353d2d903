#include "host/ScreenSaver.h"

#include <QGuiApplication>
#include <QScreen>

#include "host/MonitorPlacement.h"
#include "host/Monitors.h"

namespace lumivale {

TScreenSaver::TScreenSaver(QWidget& form, TPlatform& platform, std::vector<std::string> arguments)
    : form_(form),
      platform_(platform),
      arguments_(std::move(arguments)),
      modeLetter_(lumivale::ModeLetter(arguments_)) {}

TScreenSaver::~TScreenSaver() {
    // The window procedure of Windows has no counterpart here; the rest is undone in order.
    if (displayPropertiesDisabled_) platform_.SetDisplayPropertiesEnabled(true);
    if (saverFlagSet_) platform_.SetScreenSaverRunning(false);
    if (AutoMouseHide) platform_.SetCursorShown(true);
    if (foreignParent_) {
        // The host's window must not take ours down with it when its stand-in goes.
        if (QWindow* own = form_.windowHandle()) own->setParent(nullptr);
        foreignParent_.reset();
    }
}

void TScreenSaver::DispatchMode() {
    if (Hack != nullptr) {
        StartHack();
        return;
    }
    switch (Mode()) {
        case TSaverMode::Preview:
            StartPreview();
            break;
        case TSaverMode::MainSaver:
            StartMainSaver();
            break;
        case TSaverMode::ChangePassword:
            ChangePassword();
            break;
        case TSaverMode::Configuration:
            StartConfiguration();
            break;
    }
}

void TScreenSaver::StartPreview() {
    Fire(OnBeforePreviewActive);
    if (PreviewWindow) {
        // No taskbar entry, whatever becomes of the parenting.
        form_.setWindowFlag(Qt::Tool, true);
        // A number that names no window leaves the form unparented, as a failed parenting does.
        // The host's window is an X11 window, out of a Wayland client's reach.
        if (IsWaylandPlatform() && RefuseCommandLine) {
            RefuseCommandLine(
                "preview draws into an X11 window, and this Wayland session has no X server "
                "to reach it (DISPLAY)");
            return;
        }
        const auto parent = arguments_.size() >= 2 ? ParseWindowId(arguments_[1]) : std::nullopt;
        const auto client = parent ? platform_.WindowSize(*parent) : std::nullopt;
        // Running on with nowhere to show would leave a silent process behind.
        if (!client && RefuseCommandLine) {
            const std::string given = arguments_.size() >= 2 ? arguments_[1] : "";
            RefuseCommandLine(given.empty() ? "preview needs the id of the window to show in"
                                            : "preview window \"" + given +
                                                  "\" does not exist or is not a window id");
            return;
        }
        if (client) {
            foreignParent_.reset(QWindow::fromWinId(static_cast<WId>(*parent)));
            if (foreignParent_) {
                previewParent_ = parent;
                form_.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
                form_.setAttribute(Qt::WA_TransparentForMouseEvents);  // a disabled child
                form_.winId();
                form_.windowHandle()->setParent(foreignParent_.get());
                form_.setGeometry(0, 0, client->width(), client->height());
            }
        }
    }
    Fire(OnPreviewActive);
}

void TScreenSaver::StartMainSaver() {
    Fire(OnBeforeMainSaverActive);
    if (MainScreenSaver) {
        const std::vector<QRect> monitors = platform_.Monitors();
        const int mainMonitor = MainMonitor(monitors);
        if (!monitors.empty()) mainMonitorBounds_ = monitors[mainMonitor];
        if (SystemKeysDisabled) {
            platform_.SetScreenSaverRunning(true);
            saverFlagSet_ = true;
        }
        if (AutoMouseHide) platform_.SetCursorShown(false);
        Qt::WindowFlags flags = Qt::Window;
        if (AutoBorderLess) flags |= Qt::FramelessWindowHint;
        if (AutoOnTop) flags |= Qt::WindowStaysOnTopHint;
        form_.setWindowFlags(flags);
        if (AutoMaximize && !mainMonitorBounds_.isEmpty()) {
            PlaceOnMonitor(form_, platform_.MonitorScreen(mainMonitor), mainMonitorBounds_);
        }
        // The system's own request to start a screen saver never reaches this program on
        // Linux, so there is nothing to swallow while the saver runs.
    }
    Fire(OnMainSaverActive);
}

void TScreenSaver::StartHack() {
    Fire(OnBeforeMainSaverActive);
    // The daemon owns the cursor, the input and the screen-saver state; the slides are drawn
    // into its window, and the form is never shown.
    AutoMouseHide = false;
    Fire(OnMainSaverActive);
}

void TScreenSaver::StartConfiguration() {
    Fire(OnBeforeConfigBoxActive);
    if (ConfigurationBox) {
        if (ShowConfigurationPanel) ShowConfigurationPanel();
        form_.setWindowFlags(Qt::Dialog);
        form_.setWindowState(Qt::WindowNoState);
        form_.adjustSize();
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = form_.geometry();
            frame.moveCenter(screen->availableGeometry().center());
            form_.move(frame.topLeft());
        }
        if (modeLetter_ == "C") {
            platform_.SetDisplayPropertiesEnabled(false);
            displayPropertiesDisabled_ = true;
        }
    }
    Fire(OnConfigBoxActive);
}

void TScreenSaver::ChangePassword() {
    Fire(OnBeforePasswordSet);
    if (PasswordSetting) {
        form_.setWindowFlag(Qt::Tool, true);
        form_.setWindowState(Qt::WindowMinimized);
        const auto parent = arguments_.size() >= 2 ? ParseWindowId(arguments_[1]) : std::nullopt;
        platform_.ChangePassword(parent);
    }
    Fire(OnPasswordSet);
    if (PasswordSetting && Terminate) Terminate();
}

bool TScreenSaver::VerifyPassword() {
    // Input never ends a display hack: the daemon ends it with a signal.
    if (Hack != nullptr) return false;
    if (AutoMouseHide) platform_.SetCursorShown(true);
    if (modeLetter_ != "S") return true;
    if (!platform_.VerifyScreenSaverPassword()) {
        if (AutoMouseHide) platform_.SetCursorShown(false);
        return false;
    }
    return true;
}

}  // namespace lumivale
