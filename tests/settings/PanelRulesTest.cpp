// The configuration panel's rules without a window: the effect list and its selection string,
// the position combo, the exit conditions, the website address and the caption translations.
#include <gtest/gtest.h>

#include "settings/EffectSelection.h"
#include "settings/PanelRules.h"
#include "settings/Translations.h"

namespace lumivale {
namespace {

// Checks the panel's rule functions by calling them with literal inputs and comparing what they
// return, so the cases share no state and need no order. Effect selections are strings with one
// code per byte, and the helper here builds them from integers because codes run up to 138, past
// the ASCII range. The effect and position cases go both ways, from the stored form to the
// controls and back again, while the others check one direction.
std::string Codes(std::initializer_list<int> codes) {
    std::string s;
    for (const int c : codes) s.push_back(static_cast<char>(c));
    return s;
}

TEST(EffectSelection, ListChecksTheRowOfEachCodeAndSkipsCodesOutsideTheList) {
    // Code n stands for row n - 1: codes 1, 3 and 138 check rows 0, 2 and 137, while 0, 139 and
    // 200 have no row among 138. The repeated 3 changes nothing.
    const auto checked = StringToEffectList(Codes({3, 0, 1, 139, 200, 138, 3}), 138);
    ASSERT_EQ(checked.size(), 138u);
    std::vector<bool> expected(138, false);
    expected[0] = expected[2] = expected[137] = true;
    EXPECT_EQ(checked, expected);
    EXPECT_EQ(EffectListToString(checked), Codes({1, 3, 138}));
}

TEST(EffectSelection, AllAndNone) {
    const std::string all = EffectListToString(std::vector<bool>(138, true));
    ASSERT_EQ(all.size(), 138u);
    // The cast matters where char is signed: the byte for code 138 would otherwise compare as
    // -118.
    for (int i = 0; i < 138; ++i) EXPECT_EQ(static_cast<unsigned char>(all[i]), i + 1);
    EXPECT_EQ(EffectListToString(std::vector<bool>(138, false)), "");
}

TEST(EffectSelection, AnUnchangedSetKeepsTheStoredWeightsAChangedOneIsRebuilt) {
    const std::string weighted = Codes({5, 5, 5, 2, 9, 2});
    auto checked = StringToEffectList(weighted, 138);
    EXPECT_EQ(SelectionToStore(weighted, checked), weighted);
    checked[8] = false;  // effect 9 off
    // The set is now {2, 5}, which the stored string no longer matches, so the result is built
    // from the rows: ascending, each code once, the repeats of 5 gone.
    EXPECT_EQ(SelectionToStore(weighted, checked), Codes({2, 5}));
    checked[8] = true;  // and back on: the same set again
    // The comparison is with the stored string passed in, not with the last result, so the repeats
    // come back with the set.
    EXPECT_EQ(SelectionToStore(weighted, checked), weighted);
    EXPECT_EQ(SelectionToStore("", std::vector<bool>(138, false)), "");
}

TEST(PositionCombo, StoredCodesFillTheComboAndRadiosAndComeBack) {
    struct Case {
        std::int32_t stretch;
        std::optional<int> index;
        std::optional<TPositionRadio> radio;
    };
    // Codes 2 and 3 share row 4, and 4 and 5 share row 2; only the radio tells them apart. Codes
    // outside 0 to 6 select neither a row nor a radio.
    const Case cases[] = {
        {0, 1, std::nullopt},
        {1, 3, std::nullopt},
        {2, 4, TPositionRadio::Center},
        {3, 4, TPositionRadio::Random},
        {4, 2, TPositionRadio::Center},
        {5, 2, TPositionRadio::Random},
        {6, 0, std::nullopt},
        {7, std::nullopt, std::nullopt},
        {-1, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const TPositionFill fill = PositionForStretch(c.stretch);
        EXPECT_EQ(fill.Index, c.index) << c.stretch;
        EXPECT_EQ(fill.Radio, c.radio) << c.stretch;
        if (c.index) {
            // An empty radio compares unequal to Random, so rows without radios are asked with
            // random off.
            EXPECT_EQ(StretchForPosition(*c.index, c.radio == TPositionRadio::Random), c.stretch);
        }
    }
}

TEST(PositionCombo, RandomPositionCountsOnlyWhereTheRadiosAreShown) {
    // A saved "Fit only if too big" with random position, then "Fit screen" chosen: 0, not 1.
    EXPECT_EQ(StretchForPosition(2, true), 5);
    EXPECT_EQ(StretchForPosition(1, true), 0);
    EXPECT_EQ(StretchForPosition(0, true), 6);
    EXPECT_EQ(StretchForPosition(3, true), 1);
}

TEST(ExitConditions, UncheckingTheLastOneChecksItAgain) {
    TExitBoxes boxes{true, true, true, true};
    for (int clicked = 0; clicked < kExitBoxCount; ++clicked) {
        // Clearing boxes 0 to 2 leaves a later one checked. Clearing box 3 would leave none, so
        // that box, the one just clicked, is set again.
        boxes[clicked] = false;
        boxes = KeepOneExitCondition(boxes, clicked);
    }
    EXPECT_EQ(boxes, (TExitBoxes{false, false, false, true}));
    boxes = KeepOneExitCondition({false, true, false, false}, 2);
    EXPECT_EQ(boxes, (TExitBoxes{false, true, false, false}));
}

TEST(WebsiteAddress, PrefixOnlyForAnAddressWithoutAScheme) {
    const std::pair<std::string, std::string> cases[] = {
        {"example.org", "http://example.org"},
        {"www.example.org/page?a=b", "http://www.example.org/page?a=b"},
        {"example.org:8080/x", "http://example.org:8080/x"},
        {"http://example.org", "http://example.org"},
        {"HTTPS://example.org", "HTTPS://example.org"},
        {"mailto:me@example.org", "mailto:me@example.org"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(WebsiteAddress(in), out) << in;
}

TEST(Translations, OnlyTheScreenSaverSectionCountsAndLineBreaksRoundTrip) {
    const TTranslationTable table = ParseTranslations(
        "Builder\r\nClose=Zu\r\nScreen Saver\r\nClose=Schliessen\r\nA#13B=C#13D=E\r\n"
        "[Screen Saver]\r\nSeconds=Sekunden\r\n");
    EXPECT_EQ(Translate(table, "Close"), "Schliessen");
    // "#13" stands for a line break in both halves, and only the first "=" divides them, so the
    // second one stays in the translation.
    EXPECT_EQ(Translate(table, "A\r\nB"), "C\r\nD=E");
    EXPECT_EQ(Translate(table, "close"), "close");      // case-sensitive
    EXPECT_EQ(Translate(table, "Seconds"), "Seconds");  // under "[Screen Saver]"
    EXPECT_EQ(Translate(ParseTranslations(""), "Close"), "Close");
    EXPECT_EQ(Translate(ParseTranslations("Other\nClose=Zu\n"), "Close"), "Close");
}

}  // namespace
}  // namespace lumivale
