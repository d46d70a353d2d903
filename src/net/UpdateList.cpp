/*
 * Loads the stored updates and appends the usable ones to a package. Reading keeps the values as
 * text; they become numbers only when an entry is turned into an item. Reading comes first, then
 * the check that an entry is active and its file exists, then the conversion.
 */
#include "net/UpdateList.h"

#include "net/UpdateFields.h"
#include "settings/SaverSettings.h"

namespace lumivale {
namespace {

// Each item of the list costs a record in memory; the list is ours, but a damaged store must
// not make us read without end.
constexpr std::size_t kMaxEntries = 100000;

}  // namespace

std::string UpdatesKeyPath(std::string_view title) {
    return SettingsKeyPath(title) + "\\Updates";
}

std::vector<TUpdateEntry> ReadUpdateList(const TRegistryKey& key) {
    std::vector<TUpdateEntry> entries;
    // The slots are numbered without gaps, and no count is read from the store. The loop ends at
    // the first incomplete slot, so anything stored behind a gap is not seen.
    for (std::size_t n = 0; n < kMaxEntries; ++n) {
        const std::string i = std::to_string(n);
        const auto url = key.ReadString("url" + i);
        const auto active = key.ReadBool("active" + i);
        // This tests whether the values are present, not whether the entry is active. A retired
        // entry is read too, and the slots after it stay reachable.
        if (!url || !active) break;
        // Beyond the address and the active flag, a missing value does not end the list: texts
        // become empty and flags false.
        const auto text = [&](const char* name) {
            return key.ReadString(name + i).value_or(std::string());
        };
        const auto flag = [&](const char* name) { return key.ReadBool(name + i).value_or(false); };
        TUpdateEntry e;
        e.Url = *url;
        e.Active = *active;
        e.Caption = text("caption");
        e.LabelPosition = text("labelposition");
        e.FontColor = text("fontcolor");
        e.LabelX = text("labelx");
        e.LabelY = text("labely");
        e.LabelBg = text("labelbg");
        e.LabelTransparent = flag("labeltransparent");
        e.LabelAntialiased = flag("labelantialiased");
        e.LabelShadow = flag("labelshadow");
        e.FontName = text("fontname");
        e.FontSize = text("fontsize");
        e.FontItalic = flag("fontitalic");
        e.FontBold = flag("fontbold");
        e.ImageSize = text("imagesize");
        e.ImagePos = text("imagepos");
        e.FileName = text("fname");
        e.FullFileName = text("fullfname");
        entries.push_back(std::move(e));
    }
    return entries;
}

TImgData ItemFromUpdate(const TUpdateEntry& e) {
    TImgData item;
    // The five characters include the dot, so ".jpeg" is kept whole and ".jpeg2" becomes ".jpeg".
    item.Ext = std::filesystem::path(e.FullFileName).extension().string().substr(0, 5);
    item.LabelCaption = e.Caption;
    item.LabelPosition = LabelPositionFromText(e.LabelPosition);
    item.LabelFontColor = ColorFromText(e.FontColor);
    item.LabelBgColor = ColorFromText(e.LabelBg);
    item.LabelX = LabelCoordinateFromText(e.LabelX);
    item.LabelY = LabelCoordinateFromText(e.LabelY);
    item.LabelFontName = e.FontName;
    item.LabelFontSize = FontSizeFromText(e.FontSize);
    // The styles add up as separate bits: bold alone gives 2, italic alone 4, both 6.
    item.LabelFontStyle = (e.FontBold ? 2 : 0) + (e.FontItalic ? 4 : 0);
    item.LabelTransparent = e.LabelTransparent ? 1 : 0;
    item.LabelAntialiased = e.LabelAntialiased ? 1 : 0;
    item.LabelShadow = e.LabelShadow ? 1 : 0;
    item.SizeMode = SizeModeFromText(e.ImageSize, e.ImagePos);
    item.Duration = -1;
    item.MaskIndex = -1;
    item.EnterSoundIndex = -1;
    item.ItemEffectSpeed = -1;
    item.ImageFlags = 0;
    return item;
}

// Items and ExtraItems run in parallel: the same index in both means the same item. The package's
// own items are therefore first given empty external entries. With 3 package items, the first
// update lands at index 3 in both lists. The two appends in the loop must stay together, or later
// pictures would go to the wrong items.
std::size_t AddUpdatedItems(TPackage& package, const std::vector<TUpdateEntry>& entries,
                            const std::function<bool(const std::filesystem::path&)>& fileExists) {
    std::size_t added = 0;
    package.ExtraItems.resize(package.Items.size());
    for (const TUpdateEntry& e : entries) {
        // The file is looked up last, so retired entries and those without a path cost no disk
        // access.
        if (!e.Active || e.FullFileName.empty() || !fileExists(e.FullFileName)) continue;
        package.Items.push_back(ItemFromUpdate(e));
        package.ExtraItems.push_back({e.FullFileName});
        ++added;
    }
    return added;
}

}  // namespace lumivale
