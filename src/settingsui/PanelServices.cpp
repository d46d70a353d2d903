/*
 * Bundles the caller's address and error callbacks with Qt's own file opening and a cache path
 * into one TPanelServices value.
 */
#include "settingsui/PanelServices.h"

#include <QDesktopServices>
#include <QStandardPaths>
#include <QUrl>

namespace lumivale {

TPanelServices DesktopPanelServices(
    std::function<bool(const std::string& utf8Url)> openAddress,
    std::function<void(const std::string& caption, const std::string& text)> showError) {
    // The callbacks are moved in and may be empty, which is why the panel tests OpenAddress before
    // calling it. TextFolder is only a path: nothing here creates the folder.
    return {.OpenAddress = std::move(openAddress),
            .OpenFile =
                [](const std::filesystem::path& file) {
                    return QDesktopServices::openUrl(
                        QUrl::fromLocalFile(QString::fromStdString(file.string())));
                },
            .ShowError = std::move(showError),
            .TextFolder = std::filesystem::path(
                              QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                                  .toStdString()) /
                          "lumivale"};
}

}  // namespace lumivale
