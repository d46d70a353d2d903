// lumivale-saver: the screen-saver runtime. A screen saver is a copy of this program with a
// package appended; it reads the package from its own file and runs in the mode its command
// line names (or as a presentation when started under a name ending in ".exe").
#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/OwnExecutable.h"
#include "host/SaverMain.h"
#include "package/ByteSource.h"
#include "platform/LinuxPlatform.h"
#include "platform/RecordingPlatform.h"
#include "settings/SettingsStore.h"

int main(int argc, char** argv) {
    using namespace lumivale;
    // The name as started, before Qt takes its own options out of the command line.
    const std::string startedAs = argc > 0 ? argv[0] : "";
    QApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName("Screen Saver");

    std::unique_ptr<TPlatform> platform = std::make_unique<TLinuxPlatform>(startedAs);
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

    TSSWindow window(*platform, std::move(options));
    window.FormCreate();
    if (window.TerminateRequested()) return window.ExitCode();
    window.show();
    if (window.Flags().SaverActive && !window.Flags().PreviewMode) {
        window.raise();
        window.activateWindow();
    }
    return app.exec();
}
