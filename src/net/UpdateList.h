#pragma once
// The list of media updates added by earlier runs, kept in the settings store under the
// saver's key + "\Updates" as numbered values ("url0", "active0", "caption0", ... "url1", ...).
// At start the active ones whose file still exists join the slideshow after the package's items.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "package/PackageReader.h"
#include "settings/SettingsStore.h"

namespace lumivale {

struct TUpdateEntry {
    std::string Url;
    bool Active = false;
    std::string Caption;
    std::string LabelPosition;
    std::string FontColor;
    std::string LabelX, LabelY;
    std::string LabelBg;
    bool LabelTransparent = false, LabelAntialiased = false, LabelShadow = false;
    std::string FontName, FontSize;
    bool FontItalic = false, FontBold = false;
    std::string ImageSize, ImagePos;
    std::string FileName;      // the file's name in the download folder
    std::string FullFileName;  // its full path
};

// The key path of the list for a saver title.
std::string UpdatesKeyPath(std::string_view title);

// Entries 0, 1, 2, ... up to the first whose "url" or "active" value is missing.
std::vector<TUpdateEntry> ReadUpdateList(const TRegistryKey& key);

// The item an entry becomes; its picture is the external file FullFileName.
TImgData ItemFromUpdate(const TUpdateEntry& entry);

// Appends the active entries whose file exists to the package's items (with their external
// paths). Returns how many were added.
std::size_t AddUpdatedItems(
    TPackage& package, const std::vector<TUpdateEntry>& entries,
    const std::function<bool(const std::filesystem::path&)>& fileExists =
        [](const std::filesystem::path& p) {
            std::error_code ec;
            return std::filesystem::is_regular_file(p, ec);
        });

}  // namespace lumivale
