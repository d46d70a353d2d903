/*
 * Turns a parsed package into the plain values the configuration panel works from. Texts are
 * converted from code page 1252 to UTF-8, trailer numbers become flags, and some features are
 * detected by whether their data is present. The byte source is needed only for the banner
 * picture, so a failure there can leave the other values intact.
 */
#include "settingsui/PanelSetup.h"

#include <iostream>

#include "package/BlockExtractor.h"
#include "package/Cp1252.h"
#include "package/NamedData.h"
#include "package/PackageLayout.h"
#include "render/ImageDecoding.h"

namespace lumivale {
namespace {

// The name is put through PadNamedDataBytes() before the search, because FindNamedEntry() is given
// names in that padded form.
bool HasNamedData(const TPackage& package, std::string_view name) {
    return FindNamedEntry(package.Named.Entries, PadNamedDataBytes(name)).has_value();
}

// Returns a null image when there is no banner or it cannot be unpacked or decoded;
// TConfigPanel::Load() then hides the banner area.
QImage LoadBanner(const TPackage& package, const ByteSource& source) {
    if (package.Trailer.BannerImageSize <= 0) return {};
    std::vector<std::uint8_t> stream;
    const auto start =
        ExtractBlockToStream(stream, source, SectionBlock(package, Section::BannerImage));
    if (!start) return {};
    try {
        return DecodePicture(std::span<const std::uint8_t>(stream).subspan(*start));
    } catch (const std::exception& e) {
        std::cerr << "The banner picture cannot be read: " << e.what() << std::endl;
        return {};
    }
}

}  // namespace

TPanelSetup PanelSetupFromPackage(const TPackage& package, const ByteSource& source,
                                  int monitorCount) {
    const TPackageTrailer& t = package.Trailer;
    const TSCVarSizeInfo& s = package.Strings;
    TPanelSetup setup;
    setup.Title = Cp1252ToUtf8(s.Title());
    setup.WebsiteUrl = Cp1252ToUtf8(s.WebsiteUrl());
    setup.BannerUrl = Cp1252ToUtf8(s.BannerUrl());
    setup.Banner = LoadBanner(package, source);
    // The table is converted before it is parsed, so the translations reach the panel as UTF-8,
    // which QString::fromStdString() expects.
    setup.Translations = ParseTranslations(Cp1252ToUtf8(s.Translations()));
    setup.HideGeneralTab = t.HideGeneralTab != 0;
    setup.HidePositionTab = t.HidePositionTab != 0;
    setup.HideEffectsTab = t.HideEffectsTab != 0;
    setup.HideSoundTab = t.HideSoundTab != 0;
    setup.HideBehaviorTab = t.HideBehaviorTab != 0;
    setup.HideFeaturesTab = t.HideFeaturesTab != 0;
    setup.AllowCustomPlaylist = t.AllowCustomPlaylist != 0;
    setup.MelodyCount = t.MelodyCount;
    setup.HasClock = HasNamedData(package, "o:clock:face");
    setup.HasCalendar = HasNamedData(package, "o:cld:bg");
    setup.LabelsPresent = t.LabelsPresent != 0;
    setup.HasRss = !s.RssUrl().empty();
    setup.AutoUpdateAvailable = t.AutoUpdateAvailable != 0;
    setup.MonitorCount = monitorCount;
    // Title and WebsiteUrl are copied from setup, so they must have been filled above.
    setup.About = {.Title = setup.Title,
                   .AboutText = Cp1252ToUtf8(s.AboutText()),
                   .WebsiteUrl = setup.WebsiteUrl,
                   .LicenseText = Cp1252ToUtf8(s.LicenseText()),
                   .ReadmeText = Cp1252ToUtf8(s.ReadmeText()),
                   .VideoLibrariesEmbedded = t.VideoLibrariesEmbedded != 0};
    return setup;
}

// If the file source throws, the setup is built again over an empty source, so the texts and flags
// already held in package still reach the panel.
TPanelSetup PanelSetupFromPackage(const TPackage& package, const std::filesystem::path& packageFile,
                                  int monitorCount) {
    try {
        return PanelSetupFromPackage(package, FileByteSource(packageFile), monitorCount);
    } catch (const std::exception& e) {
        std::cerr << "The banner cannot be read: " << e.what() << std::endl;
        return PanelSetupFromPackage(package, MemoryByteSource({}), monitorCount);
    }
}

}  // namespace lumivale
