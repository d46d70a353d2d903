// The show on the virtual clock: frames drawn at chosen instants, compared with the pixels the
// running saver would show then, with no waiting for real time.
#include <gtest/gtest.h>

#include <QDateTime>

#include "showrender/OffscreenShow.h"
#include "showrender/ShowPackages.h"
#include "transitions/EffectChoice.h"

namespace lumivale::test {
namespace {

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kGreen = qRgb(0, 160, 0);

std::uint32_t Rgb(const TBitmap32& frame, int x, int y) {
    return frame.Pixel(x, y).Argb & 0xFFFFFFu;
}

// Each channel within `tolerance` of the expected colour's.
::testing::AssertionResult Near(std::uint32_t got, QRgb want, int tolerance = 2) {
    const int d[3] = {int((got >> 16) & 255) - qRed(want), int((got >> 8) & 255) - qGreen(want),
                      int(got & 255) - qBlue(want)};
    for (const int v : d)
        if (std::abs(v) > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << got << " is not near 0x" << (want & 0xFFFFFFu);
    return ::testing::AssertionSuccess();
}

TOffscreenShowSetup Small(const std::filesystem::path& file, std::uint64_t seed = 7) {
    TOffscreenShowSetup setup;
    setup.PackageFile = file;
    setup.Width = 320;
    setup.Height = 180;
    setup.Seed = seed;
    return setup;
}

TEST(OffscreenShow, CrossfadesAreTheMixAtTheirMiddleAndSlidesStandBetween) {
    ScratchDir dir;
    const auto file = WriteShow(dir, "show.pkg", CrossfadeShow({kRed, kBlue}));
    TOffscreenShow show(Small(file));
    const std::int32_t D = DurationBySpeed(9);
    // The first slide fades in from the black background; halfway it is half red.
    EXPECT_TRUE(Near(Rgb(show.FrameAt(0), 160, 90), qRgb(0, 0, 0)));
    EXPECT_TRUE(Near(Rgb(show.FrameAt(D / 2), 160, 90), qRgb(128, 0, 0)));
    EXPECT_TRUE(Near(Rgb(show.FrameAt(D + 100), 160, 90), kRed, 0));
    // Standing, it waits for the slide timer, set on the virtual clock.
    const auto due = show.NextSlideChange();
    ASSERT_TRUE(due.has_value());
    EXPECT_GE(*due, D + 1000);
    EXPECT_TRUE(Near(Rgb(show.FrameAt(*due - 1), 10, 10), kRed, 0));
    EXPECT_EQ(show.SlidesShown(), 1);
    // Then red crossfades to blue: the middle is the even mix.
    EXPECT_TRUE(Near(Rgb(show.FrameAt(*due + D / 2), 300, 170), qRgb(127, 0, 128)));
    EXPECT_EQ(show.SlidesShown(), 2);
    EXPECT_TRUE(Near(Rgb(show.FrameAt(*due + D + 100), 0, 0), kBlue, 0));
}

TEST(OffscreenShow, TheSameSeedDrawsTheSameFramesAndAnotherSeedOtherOnes) {
    ScratchDir dir;
    // Random order, random background colours: what the seed decides.
    PackageDescription d = CrossfadeShow({kRed, kBlue, kGreen, qRgb(250, 250, 0)});
    d.Settings.DisplayOrder = 1;
    d.Settings.StartWithFirstItem = 0;
    d.Settings.RandomBackgroundColor = 1;
    d.Settings.Stretch = 0;  // fitted: the background shows beside the slides
    const auto file = WriteShow(dir, "show.pkg", d);
    const auto run = [&](std::uint64_t seed) {
        TOffscreenShow show(Small(file, seed));
        std::vector<std::uint32_t> samples;
        for (std::int64_t ms = 0; ms < 12000; ms += 40) {
            const TBitmap32& frame = show.FrameAt(ms);
            for (const auto& [x, y] : {std::pair{2, 2}, {160, 90}, {317, 177}})
                samples.push_back(Rgb(frame, x, y));
        }
        return samples;
    };
    const auto first = run(1);
    EXPECT_EQ(first, run(1));
    EXPECT_NE(first, run(2));
}

TEST(OffscreenShow, TheClockShowsTheStartTimePlusVirtualTime) {
    ScratchDir dir;
    PackageDescription d = CrossfadeShow({kGreen}, 30);
    AddClock(d);
    const auto file = WriteShow(dir, "show.pkg", d);
    TOffscreenShowSetup setup = Small(file);
    setup.StartTime = QDateTime(QDate(2026, 12, 24), QTime(17, 45));
    TOffscreenShow show(setup);
    // 17:45: the minute hand points left, the hour hand nearly right.
    const TBitmap32& quarterTo = show.FrameAt(0);
    EXPECT_EQ(Rgb(quarterTo, 60 - 30, 60), 0x0000FFu);
    EXPECT_EQ(Rgb(quarterTo, 60, 60 - 30), 0xFFFFFFu);
    // A quarter of an hour of show later, 18:00: the minute hand points up, the hour hand at
    // six lies below the centre.
    const TBitmap32& six = show.FrameAt(15 * 60 * 1000);
    EXPECT_EQ(Rgb(six, 60, 60 - 30), 0x0000FFu);
    EXPECT_EQ(Rgb(six, 60 - 30, 60), 0xFFFFFFu);
    EXPECT_EQ(Rgb(six, 60, 60 + 20), 0xFF0000u);
    EXPECT_EQ(Rgb(six, 250, 150), 0x00A000u);  // the slide under it
}

TEST(OffscreenShow, MonitorsStandSideBySideAndChangeInTurn) {
    ScratchDir dir;
    const auto file = WriteShow(dir, "show.pkg", CrossfadeShow({kRed, kBlue}));
    TOffscreenShowSetup setup = Small(file);
    setup.Monitors = 2;
    TOffscreenShow show(setup);
    const std::int32_t D = DurationBySpeed(9);
    show.FrameAt(D + 100);
    const auto due = show.NextSlideChange();
    ASSERT_TRUE(due.has_value());
    const TBitmap32& frame = show.FrameAt(*due + D + 100);
    EXPECT_EQ(Rgb(frame, 10, 90), 0xFF0000u);   // the left monitor kept the first slide
    EXPECT_EQ(Rgb(frame, 300, 90), 0x0000FFu);  // the right one got the second
}

TEST(OffscreenShow, AnUnreadablePackageIsAnError) {
    ScratchDir dir;
    const auto file = dir.Write("junk", Bytes("not a package at all"));
    EXPECT_ANY_THROW(TOffscreenShow show(Small(file)));
}

}  // namespace
}  // namespace lumivale::test
