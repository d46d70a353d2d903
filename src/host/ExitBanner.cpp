// The saver window's exit banner: shown once, modally, after the full-screen saver has closed.
#include <QGuiApplication>
#include <QScreen>
#include <iostream>

#include "host/SaverMain.h"
#include "package/ByteSource.h"
#include "package/Cp1252.h"
#include "settingsui/ExitWindow.h"

namespace lumivale {

void TSSWindow::DisplayExitBanner() {
    if (!package_ || package_->Trailer.ExitBannerStoredSize <= 0) return;
    // Inside a screen-saver daemon's window the daemon ends the saver: nobody is there to see
    // a banner, and the daemon waits for the process to end.
    if (options_.Hack != nullptr) return;
    // A signal asks the program to end now, not to wait for a click.
    if (closedBySignal_) return;
    // Whatever goes wrong here, the saver simply ends without its banner.
    try {
        const QImage banner = LoadExitBanner(*package_, FileByteSource(options_.PackageFile));
        if (banner.isNull()) return;
        const std::vector<QRect> monitors = platform_.Monitors();
        QRect monitor = mainMonitor_ >= 0 && mainMonitor_ < static_cast<int>(monitors.size())
                            ? monitors[static_cast<std::size_t>(mainMonitor_)]
                            : QRect();
        if (monitor.isEmpty() && QGuiApplication::primaryScreen())
            monitor = QGuiApplication::primaryScreen()->geometry();
        TExitWindow window(banner, monitor, Cp1252ToUtf8(package_->Strings.ExitBannerUrl()),
                           [this](const std::string& url) { return platform_.OpenAddress(url); });
        const QRect place = window.geometry();
        platform_.Trace("ExitBannerShown " + std::to_string(place.x()) + " " +
                        std::to_string(place.y()) + " " + std::to_string(place.width()) + " " +
                        std::to_string(place.height()));
        window.exec();
    } catch (const std::exception& e) {
        std::cerr << "The exit banner cannot be shown: " << e.what() << std::endl;
    }
}

void TSSWindow::CloseBySignal() {
    closedBySignal_ = true;
    close();
}

}  // namespace lumivale
