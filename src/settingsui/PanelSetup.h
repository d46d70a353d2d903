#pragma once
// What the configuration panel and the about window take from the package: captions, flags,
// texts and addresses (UTF-8), the banner picture, and how many monitors the computer has.
#include <QImage>
#include <cstdint>
#include <filesystem>
#include <string>

#include "package/ByteSource.h"
#include "package/PackageReader.h"
#include "settings/Translations.h"

namespace lumivale {

struct TAboutTexts {
    std::string Title;  // empty: the window keeps "Screen Saver"
    std::string AboutText;
    std::string WebsiteUrl;
    std::string LicenseText;
    std::string ReadmeText;
    bool VideoLibrariesEmbedded = false;
};

struct TPanelSetup {
    std::string Title;
    std::string WebsiteUrl;
    std::string BannerUrl;
    QImage Banner;  // null: no banner area
    TTranslationTable Translations;
    bool HideGeneralTab = false;
    bool HidePositionTab = false;
    bool HideEffectsTab = false;
    bool HideSoundTab = false;
    bool HideBehaviorTab = false;
    bool HideFeaturesTab = false;
    bool AllowCustomPlaylist = true;
    std::int32_t MelodyCount = 1;
    // What the Features boxes can switch off.
    bool HasClock = false;
    bool HasCalendar = false;
    bool LabelsPresent = false;
    bool HasRss = false;
    bool AutoUpdateAvailable = false;
    int MonitorCount = 1;
    TAboutTexts About;
};

// The setup for the package read from `source`. The banner is decoded within the usual picture
// limits; one that cannot be read leaves the banner area out.
TPanelSetup PanelSetupFromPackage(const TPackage& package, const ByteSource& source,
                                  int monitorCount);
// The same, reading the banner from the package's file; a file that cannot be opened again
// leaves the banner out (the reason goes to stderr).
TPanelSetup PanelSetupFromPackage(const TPackage& package, const std::filesystem::path& packageFile,
                                  int monitorCount);

}  // namespace lumivale
