// Media updates kept from earlier runs: the texts that become item fields, reading the numbered
// list from the settings store, and which entries join the slideshow at start.
#include "net/UpdateList.h"

#include <gtest/gtest.h>

#include "net/UpdateFields.h"

namespace lumivale {
namespace {

// Each converter takes text that may be missing or wrong and answers with a fixed fallback instead
// of failing, so a bad value in an update never stops the item from being built.
TEST(UpdateFields, TextsBecomeItemFields) {
    struct PositionCase {
        const char* text;
        std::int32_t code;
    };
    // Case and surrounding blanks are ignored. Unknown and empty texts give 3, the same code as
    // bottom-left.
    for (const auto& [text, code] : std::vector<PositionCase>{{"top-left", 0},
                                                              {" TOP-Right ", 1},
                                                              {"top-center", 2},
                                                              {"bottom-left", 3},
                                                              {"bottom-right", 4},
                                                              {"Bottom-Center", 5},
                                                              {"center", 6},
                                                              {"middle", 3},
                                                              {"", 3}})
        EXPECT_EQ(LabelPositionFromText(text), code) << text;

    struct ColorCase {
        const char* text;
        std::uint32_t color;
    };
    // The text is in red, green, blue order and the result holds red in the lowest byte: "#FF8000"
    // splits into FF, 80 and 00 and becomes 0x000080FF. One unreadable pair turns the whole colour
    // white, as "5z" does in "#12345z", whereas a pair that is absent counts as 0.
    for (const auto& [text, color] :
         std::vector<ColorCase>{{"#FF8000", 0x000080FFu},
                                {"x102030", 0x00302010u},  // the first character is skipped
                                {"#ff", 0x000000FFu},      // pairs past the end are empty
                                {"", 0x00FFFFFFu},
                                {"#GG0000", 0x00FFFFFFu},
                                {"red", 0x000000EDu},  // "ed" reads as hexadecimal
                                {"#12345z", 0x00FFFFFFu}})
        EXPECT_EQ(ColorFromText(text), color) << text;

    EXPECT_EQ(LabelCoordinateFromText("0"), 0);
    // Both ends of the range 0 to 1000 are allowed, and blanks around the number are dropped.
    EXPECT_EQ(LabelCoordinateFromText(" 1000 "), 1000);
    // Anything else gives 50. A value out of range is not clamped, and "12px" is not read as 12.
    for (const char* bad : {"1001", "-1", "abc", "", "12px"})
        EXPECT_EQ(LabelCoordinateFromText(bad), 50) << bad;
    EXPECT_EQ(FontSizeFromText("14"), 14);
    EXPECT_EQ(FontSizeFromText("big"), -1);

    // Size and position together choose the code. "random" raises none from 2 to 3 and fitbig from
    // 4 to 5, but leaves stretch at 1. An unknown size gives -1.
    EXPECT_EQ(SizeModeFromText("Fit", ""), 0);
    EXPECT_EQ(SizeModeFromText("stretch", "random"), 1);
    EXPECT_EQ(SizeModeFromText("none", ""), 2);
    EXPECT_EQ(SizeModeFromText("NONE", "Random"), 3);
    EXPECT_EQ(SizeModeFromText("fitbig", "center"), 4);
    EXPECT_EQ(SizeModeFromText("fitbig", "random"), 5);
    EXPECT_EQ(SizeModeFromText("cover", ""), -1);
}

// Fills one numbered slot, where each value name ends in the slot number, as in "url0". Label
// position, label y, background colour and font size are left out so that the test can see their
// fallbacks.
void WriteEntry(TRegistryKey& key, int n, const std::string& url, bool active,
                const std::string& file) {
    const std::string i = std::to_string(n);
    key.WriteString("url" + i, url);
    key.WriteBool("active" + i, active);
    key.WriteString("caption" + i, "Harbour");
    key.WriteString("fontcolor" + i, "#00FF00");
    key.WriteString("labelx" + i, "200");
    key.WriteBool("fontbold" + i, true);
    key.WriteBool("labelshadow" + i, true);
    key.WriteString("imagesize" + i, "fitbig");
    key.WriteString("imagepos" + i, "random");
    key.WriteString("fname" + i, std::filesystem::path(file).filename().string());
    key.WriteString("fullfname" + i, file);
}

// Of the four readable entries only 0 and 3 qualify: 1 is retired and the file of 2 is reported as
// gone.
TEST(UpdateList, ActiveEntriesWithTheirFilesJoinAfterThePackageItems) {
    TRegistryKey key(UpdatesKeyPath("Show"));
    EXPECT_EQ(key.Path(), "Software\\Lumivale\\Show\\Updates");
    WriteEntry(key, 0, "http://example.org/a.jpg", true, "/u/a.jpg");
    WriteEntry(key, 1, "http://example.org/b.png", false, "/u/b.png");  // retired
    WriteEntry(key, 2, "http://example.org/c.gif", true, "/u/gone.gif");
    WriteEntry(key, 3, "http://example.org/d.jpeg", true, "/u/d.jpeg");
    key.WriteString("url5", "http://example.org/after-the-gap.jpg");  // 4 missing: the list ends
    key.WriteBool("active5", true);

    const std::vector<TUpdateEntry> entries = ReadUpdateList(key);
    // Reading keeps retired entries; AddUpdatedItems is what leaves them out.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_FALSE(entries[1].Active);
    EXPECT_EQ(entries[3].FileName, "d.jpeg");

    TPackage package;
    package.Items.resize(2);
    package.ExtraItems.resize(2);
    // The file check is passed in, so the test needs no real files under /u.
    const auto exists = [](const std::filesystem::path& p) { return p != "/u/gone.gif"; };
    EXPECT_EQ(AddUpdatedItems(package, entries, exists), 2u);
    ASSERT_EQ(package.Items.size(), 4u);
    ASSERT_EQ(package.ExtraItems.size(), 4u);
    // Items and ExtraItems run in parallel by index. The package's own two entries stay untouched,
    // and the updates take indexes 2 and 3 in both lists.
    EXPECT_EQ(package.ExtraItems[1].Path, "");
    EXPECT_EQ(package.ExtraItems[2].Path, "/u/a.jpg");
    EXPECT_EQ(package.ExtraItems[3].Path, "/u/d.jpeg");

    // Index 3 is the second update added, which comes from slot 3 and d.jpeg.
    const TImgData& item = package.Items[3];
    EXPECT_EQ(item.Ext, ".jpeg");
    EXPECT_EQ(item.LabelCaption, "Harbour");
    EXPECT_EQ(item.LabelFontColor, 0x0000FF00u);
    EXPECT_EQ(item.LabelBgColor, 0x00FFFFFFu);  // missing: white
    EXPECT_EQ(item.LabelX, 200);
    // A value missing from the store takes the same fallback as bad text: 50 here, position 3 and
    // font size -1 below.
    EXPECT_EQ(item.LabelY, 50);
    EXPECT_EQ(item.LabelPosition, 3);
    // Bold is the only style written, and alone it gives 2.
    EXPECT_EQ(item.LabelFontStyle, 2);
    EXPECT_EQ(item.LabelFontSize, -1);
    EXPECT_EQ(item.LabelShadow, 1);
    // No transparency flag was written and the result is 0, unlike a command file, where a missing
    // flag means true.
    EXPECT_EQ(item.LabelTransparent, 0);
    EXPECT_EQ(item.SizeMode, 5);
    // A stored entry has no values for these fields, so they are set to -1 and not left at 0,
    // which an index could take for a first entry.
    EXPECT_EQ(item.Duration, -1);
    EXPECT_EQ(item.MaskIndex, -1);
    EXPECT_EQ(item.EnterSoundIndex, -1);
    EXPECT_EQ(item.ItemEffectSpeed, -1);
    EXPECT_TRUE(item.ItemEffect.empty());
}

TEST(UpdateList, AnEmptyOrBrokenListAddsNothing) {
    // The test above writes to this same key path, so the first check holds only when the store
    // starts empty for this test.
    TRegistryKey key("Software\\Lumivale\\Show\\Updates");
    EXPECT_TRUE(ReadUpdateList(key).empty());
    // With url0 unreadable the list ends at slot 0, even though active0 is there.
    key.WriteInteger("url0", 7);  // a value of the wrong type reads as missing
    key.WriteBool("active0", true);
    EXPECT_TRUE(ReadUpdateList(key).empty());
}

}  // namespace
}  // namespace lumivale
