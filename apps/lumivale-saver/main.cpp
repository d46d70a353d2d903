// lumivale-saver: the screen-saver runtime. A screen saver is a copy of this program with a
// package appended; it reads the package from its own file and runs in the mode its command
// line names (or as a presentation when started under a name ending in ".exe").
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/OwnExecutable.h"
#include "flash/FlashPlayer.h"
#include "host/CommandLine.h"
#include "host/HackPlatform.h"
#include "host/HackTarget.h"
#include "host/SaverMain.h"
#include "host/StopSignals.h"
#include "host/WindowMode.h"
#include "package/ByteSource.h"
#include "platform/LinuxPlatform.h"
#include "platform/RecordingPlatform.h"
#include "settings/SettingsStore.h"

namespace {

constexpr const char* kUsage =
    "usage: lumivale-saver [MODE]\n"
    "\n"
    "A screen saver is a copy of this program with a package appended (see lumivale-pack).\n"
    "  /s                  full screen\n"
    "  /c[:ID], no MODE    configuration\n"
    "  /p ID               preview inside the window ID\n"
    "  /a                  password change (nothing to do on Linux)\n"
    "  -root               as a desktop screen-saver daemon's display hack: on the root window\n"
    "                      (or the daemon's window named by XSCREENSAVER_WINDOW)\n"
    "  -window-id ID       as a display hack inside the window ID (decimal or 0x hex)\n"
    "  --window [WxH] [--settings]\n"
    "                      the show in an ordinary resizable window (default 1280x720), for\n"
    "                      making savers: Escape or closing the window ends it, F11 switches\n"
    "                      full screen; the user's settings are used only with --settings\n"
    "  --help              this text\n"
    "The \"-\" forms of the letters work too. With no MODE and XSCREENSAVER_WINDOW set, the\n"
    "saver draws into that window. Started under a name ending in \".exe\" it runs as a\n"
    "presentation. SIGTERM and SIGINT end it with status 0.\n";

std::optional<std::string_view> Environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string_view(value);
}

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// A display hack and a preview draw into another program's X11 window. On a Wayland session
// that window lives on the session's X server (XWayland), so Qt is asked for X11 there, unless
// the user chose a platform.
void PreferX11ForForeignWindows(bool foreignWindow) {
    if (foreignWindow && !Set("QT_QPA_PLATFORM") && Set("WAYLAND_DISPLAY") && Set("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace lumivale;
    // The name as started, before Qt takes its own options out of the command line.
    const std::string startedAs = argc > 0 ? argv[0] : "";
    if (argc == 2 && std::string_view(argv[1]) == "--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const TWindowParse windowRequest = ReadWindowRequest(arguments);
    if (!windowRequest.Problem.empty()) {
        std::cerr << "lumivale-saver: " << windowRequest.Problem << std::endl;
        return 2;
    }
    // The display-hack forms come before the mode letters: "-root" is never the letter R.
    const THackRequest hack = windowRequest.Request
                                  ? THackRequest{}
                                  : ReadHackRequest(arguments, Environment("XSCREENSAVER_WINDOW"));
    if (hack.Kind == THackKind::Bad) {
        std::cerr << "lumivale-saver: " << hack.Problem << std::endl;
        return 2;
    }
    // A display hack makes no window: Qt only paints, offscreen, and the frames reach the
    // given X window over a connection of the hack's own. Qt's X11 platform would leave a
    // window of its own under the root.
    if (hack.Kind != THackKind::None) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    PreferX11ForForeignWindows(ModeLetter(std::vector<std::string>(argv + 1, argv + argc)) == "P" &&
                               !IsPresentationName(startedAs));
    // The Flash player's web engine needs OpenGL contexts shared, which the application must be
    // told before it is made; only a package with Flash items asks, as the request opens the
    // OpenGL libraries at start.
    if (PackageHasFlashItems(OwnExecutablePath()))
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName("Screen Saver");

    std::unique_ptr<TPlatform> platform = std::make_unique<TLinuxPlatform>(startedAs);
    std::unique_ptr<THackTarget> target;
    if (hack.Kind != THackKind::None) {
        if (!Set("DISPLAY")) {
            std::cerr << "lumivale-saver: a display hack draws into an X11 window, and there is "
                      << (Set("WAYLAND_DISPLAY") ? "no X server in this Wayland session"
                                                 : "no X display")
                      << " (DISPLAY)" << std::endl;
            return 2;
        }
        try {
            target = std::make_unique<THackTarget>(hack);
        } catch (const std::exception& e) {
            std::cerr << "lumivale-saver: " << e.what() << std::endl;
            return 2;
        }
        platform = std::make_unique<THackPlatform>(std::move(platform), target->Areas());
    }
    // Tests watch a running saver through a log of its platform calls; the calls that reach
    // outside the program (addresses, wallpaper, restarts, dialogs) are then only recorded.
    if (const char* log = std::getenv("LUMIVALE_FAKE_PLATFORM_LOG"); log != nullptr && *log)
        platform = std::make_unique<TRecordingPlatform>(std::move(platform), log);

    TSaverOptions options;
    options.Arguments.assign(argv + 1, argv + argc);
    options.StartedAs = startedAs;
    options.PackageFile = OwnExecutablePath();
    options.SettingsRoot =
        TSettingsStore::RootUnder(platform->SpecialFolder(TSpecialFolder::Config));
    options.Hack = target.get();
    options.Window = windowRequest.Request;

    TSSWindow window(*platform, std::move(options));
    // A signal closes the window as any other end does: temporary files go, the status is 0.
    const TStopSignals stopSignals([&window] { window.CloseBySignal(); });
    window.FormCreate();
    if (window.TerminateRequested()) return window.ExitCode();
    // A display hack draws into the given window and shows no window of its own.
    if (!target) window.show();
    if (window.Flags().SaverActive && !window.Flags().PreviewMode && !target) {
        window.raise();
        window.activateWindow();
    }
    return app.exec();
}
