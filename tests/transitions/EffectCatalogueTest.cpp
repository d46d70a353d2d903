/*
 * Checks how an effect is looked up by number, how a speed becomes a duration and how the effect
 * for one image is chosen. A selection of effects is a string in which each character's code is an
 * effect number, so 0x73 stands for effect 115. ChooseEffectFor settles the selection and speed,
 * RandomEffect draws a number from such a string and DurationBySpeed gives the milliseconds.
 */
#include <gtest/gtest.h>

#include <set>

#include "transitions/EffectCatalogue.h"
#include "transitions/EffectChoice.h"

namespace lumivale {
namespace {

TEST(EffectCatalogue, NumbersFamiliesAndMembersFollowTheList) {
    std::set<std::string_view> names;
    for (int n = 1; n <= kEffectCount; ++n) {
        const EffectInfo* e = FindEffect(n);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Number, n);
        // The insertion fails on a name already in the set, so two effects with one name are
        // caught here.
        EXPECT_TRUE(names.insert(e->Name).second) << e->Name;
    }
    EXPECT_EQ(FindEffect(0), nullptr);
    EXPECT_EQ(FindEffect(139), nullptr);
    EXPECT_EQ(FindEffect(-1), nullptr);
    // Mostly the first and last effects of families, where a list that slipped by one would show.
    // Members count from 1 within a family: 64 is member 42 of DoUnfolds because 22 slides come
    // before it.
    const struct {
        int number;
        std::string_view name;
        std::string_view family;
        int member;
    } cases[] = {
        {1, "Slide From Up Left", "DoSlides", 1},
        {22, "Blinds Slide Left", "DoSlides", 22},
        {23, "Unfold From Left", "DoUnfolds", 1},
        {64, "Download From Up", "DoUnfolds", 42},
        {65, "Line Drop From Right", "DoLineDrops", 1},
        {69, "Box Out", "DoBoxOut", 1},
        {70, "Box In", "DoBoxIn", 1},
        {76, "Ellipse From Bottom", "DoEllipses", 6},
        {85, "Chaos Star", "DoShapes", 9},
        {100, "Random Large Ellipses", "DoRandomShapes", 5},
        {102, "Sweep From Outside In", "DoSweeps", 2},
        {114, "Quattro Zoom In", "DoZooms", 12},
        {115, "Crossfade", "DoFades", 1},
        {120, "Fade Unfold From Bottom", "DoFadeUnfolds", 4},
        {124, "Flip Image Up", "DoFlips", 4},
        {128, "Cube Turn Up", "DoCubes", 4},
        {130, "Zoom In And In", "DoZoomInOut", 2},
        {134, "Puzzle Fade To Black 2", "DoPuzzles", 4},
        {138, "Zoom Out And Rotate Counter-Clockwise", "DoRotateZooms", 4},
    };
    for (const auto& c : cases) {
        const EffectInfo* e = FindEffect(c.number);
        EXPECT_EQ(e->Name, c.name);
        EXPECT_EQ(e->Family->Name, c.family) << c.number;
        EXPECT_EQ(e->Member, c.member) << c.number;
    }
}

TEST(EffectChoice, DurationsBySpeed) {
    // The durations do not fall steadily: speed 6 lasts longer than speed 5. Speeds below 1 count
    // as 1 and those above 10 as 10.
    const std::pair<int, int> cases[] = {{1, 15000}, {2, 10000},  {3, 6000}, {4, 4000}, {5, 3000},
                                         {6, 3500},  {7, 2000},   {8, 1500}, {9, 1000}, {10, 500},
                                         {0, 15000}, {-1, 15000}, {11, 500}};
    for (const auto& [speed, ms] : cases) EXPECT_EQ(DurationBySpeed(speed), ms) << speed;
}

TEST(EffectChoice, RandomEffectDrawsEachCharacterEvenly) {
    TRandom random;
    random.Seed(42);
    EXPECT_EQ(RandomEffect("", random), 0);
    std::string all;
    for (int n = 1; n <= 138; ++n) all += static_cast<char>(n);
    std::vector<int> hits(139, 0);
    // About 200 hits are expected for each effect, so the limits of 120 and 280 leave ample room
    // for chance.
    for (int i = 0; i < 138 * 200; ++i) ++hits[RandomEffect(all, random)];
    EXPECT_EQ(hits[0], 0);
    for (int n = 1; n <= 138; ++n) {
        EXPECT_GT(hits[n], 120) << n;
        EXPECT_LT(hits[n], 280) << n;
    }
    // A repeated effect is drawn twice as often.
    int twice = 0;
    // Two of the three characters are 115, so about 2000 of the 3000 draws should give it.
    for (int i = 0; i < 3000; ++i) twice += RandomEffect("\x73\x73\x01", random) == 115;
    EXPECT_NEAR(twice, 2000, 150);
    EXPECT_EQ(RandomEffect("\xFF", random), 255);  // the engine replaces what it cannot draw
}

TEST(EffectChoice, TheItemsOwnEffectWinsUnlessItsSpeedIsMinusOne) {
    TImgData item;
    item.ItemEffect = "\x73";
    item.ItemEffectSpeed = 9;
    const EffectChoice own = ChooseEffectFor(item, "\x01\x02", 5);
    EXPECT_EQ(own.Selection, "\x73");
    EXPECT_EQ(DurationBySpeed(own.Speed), 1000);
    // The item keeps its own effect, yet the speed of -1 alone makes both the selection and the
    // speed come from the global arguments.
    item.ItemEffectSpeed = -1;
    const EffectChoice global = ChooseEffectFor(item, "\x01\x02", 6);
    EXPECT_EQ(global.Selection, "\x01\x02");
    EXPECT_EQ(DurationBySpeed(global.Speed), 3500);
}

}  // namespace
}  // namespace lumivale
