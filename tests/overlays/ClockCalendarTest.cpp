// The analog clock and the month calendar: hand angles at fixed times, position codes, the
// random places that avoid each other, the month pages and when they are rendered.
#include <gtest/gtest.h>

#include <filesystem>

#include <QPainter>
#include <ctime>
#include <numbers>

#include "overlays/AnalogClock.h"
#include "overlays/Calendar.h"
#include "overlays/CalendarPage.h"
#include "overlays/LocalClock.h"
#include "overlays/OverlayTestSupport.h"
#include "overlays/ScreenPosition.h"

namespace lumivale::test {
namespace {

constexpr double kStep = std::numbers::pi / 30;

TEST(AnalogClock, HandAnglesAtFixedTimes) {
    const THandAngles a = ClockHandAngles(15, 30, 45);
    EXPECT_DOUBLE_EQ(a.Hour, (75 + 2.5) * kStep);
    EXPECT_DOUBLE_EQ(a.Minute, (30 + 0.75) * kStep);
    EXPECT_DOUBLE_EQ(a.Second, 45 * kStep);
    const THandAngles midnight = ClockHandAngles(0, 0, 0);
    EXPECT_EQ(midnight.Hour, 0);
    EXPECT_EQ(midnight.Minute, 0);
}

TEST(LocalClock, SameDateAndTimeAsTheZoneAcrossOffsetChanges) {
    // A zone with summer time: the instants around both changes of 2026 (29 March 01:00 UTC,
    // 25 October 01:00 UTC), read in order and out of order through one cache, and instants
    // before 1970.
    // Without the zone's file every zone reads as UTC and the comparison would prove nothing.
    ASSERT_TRUE(std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin"))
        << "needs the time zone data (tzdata)";
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const qint64 spring = QDateTime(QDate(2026, 3, 29), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 autumn = QDateTime(QDate(2026, 10, 25), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    TZoneOffsetCache cache;
    for (const qint64 base : {spring, autumn, autumn, spring, qint64{-86'400'000} * 400})
        for (const qint64 delta : {-1001, -1000, -999, -1, 0, 1, 999, 1000, 3'600'000}) {
            const qint64 ms = base + delta;
            const QDateTime expected = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
            const QDateTime got = LocalFromUtc(ms, cache);
            EXPECT_EQ(got.date(), expected.date()) << ms;
            EXPECT_EQ(got.time(), expected.time()) << ms;
        }
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    tzset();
}

TEST(ScreenPosition, EveryCodeOnAKnownTarget) {
    // 1920 x 1080 target, a 201 x 101 picture, spacing 10.
    const struct {
        int Code;
        int X, Y;
    } cases[] = {{0, 859, 489}, {1, 10, 10},    {2, 1709, 10}, {3, 859, 10},
                 {4, 10, 969},  {5, 1709, 969}, {6, 859, 969}};
    for (const auto& c : cases) {
        const auto p = PositionOnTarget(c.Code, 1920, 1080, 201, 101, 10);
        ASSERT_TRUE(p) << c.Code;
        EXPECT_EQ(*p, (TPoint{c.X, c.Y})) << c.Code;
    }
    EXPECT_FALSE(PositionOnTarget(7, 1920, 1080, 201, 101, 10));
    EXPECT_FALSE(PositionOnTarget(-1, 1920, 1080, 201, 101, 10));
}

// A dial 41 x 41, white, and an hour hand pointing at 12: a red bar above the centre.
MemoryProvider ClockPackage(std::int32_t position) {
    MemoryProvider provider;
    provider.SetPng("o:clock:face", Square(41, 0xFFFFFFFF));
    QImage hand(41, 41, QImage::Format_ARGB32);
    hand.fill(Qt::transparent);
    for (int y = 4; y <= 18; ++y)
        for (int x = 19; x <= 21; ++x) hand.setPixel(x, y, 0xFFFF0000);
    provider.SetPng("o:clock:hand h", hand);
    provider.SetNumber("o:clock:position", position);
    provider.SetNumber("o:clock:spacing", 4);
    return provider;
}

TEST(AnalogClock, TheDialWithItsHandsIsComposedOncePerSecond) {
    NeedGuiApplication();
    MemoryProvider provider = ClockPackage(5);
    TRandom random;
    QDateTime now(QDate(2026, 12, 15), QTime(3, 0, 0));
    TOverlayAnimationAnalogClock clock(&provider, random, [&] { return now; });
    ASSERT_TRUE(clock.Initialized());
    EXPECT_EQ(provider.GetValue("ClockPos"), "5");
    EXPECT_TRUE(clock.Changed());

    TBitmap32 frame(200, 100);
    frame.Clear(clBlack32);
    TBitmapCanvas canvas(frame);
    clock.Draw(canvas, 0);
    // Bottom right, 4 pixels from the edges; at three o'clock the hand points right.
    EXPECT_EQ(clock.Face().Left(), 200 - 41 - 4);
    EXPECT_EQ(clock.Face().Top(), 100 - 41 - 4);
    const int cx = 155 + 20, cy = 55 + 20;
    EXPECT_EQ(frame.Pixel(cx + 10, cy).Argb, 0xFFFF0000u);
    EXPECT_EQ(frame.Pixel(cx, cy - 10).Argb, 0xFFFFFFFFu);
    EXPECT_EQ(frame.Pixel(cx - 10, cy).Argb, 0xFFFFFFFFu);
    EXPECT_FALSE(clock.Changed());

    // Within the same second nothing is composed anew; the next second is.
    now = now.addMSecs(400);
    EXPECT_FALSE(clock.Changed());
    now = now.addMSecs(600);
    EXPECT_TRUE(clock.Changed());
    // Half past nine: the hour hand halfway between 9 and 10.
    now = QDateTime(QDate(2026, 12, 15), QTime(21, 30, 0));
    clock.Draw(canvas, 16);
    EXPECT_EQ(frame.Pixel(cx - 10, cy - 3).Argb, 0xFFFF0000u);
    EXPECT_EQ(frame.Pixel(cx + 10, cy).Argb, 0xFFFFFFFFu);
    EXPECT_EQ(clock.ElapsedTotal, 16);
}

TEST(AnalogClock, NoDialNoClock) {
    MemoryProvider provider;
    provider.SetNumber("o:clock:position", 3);
    TRandom random;
    TOverlayAnimationAnalogClock clock(&provider, random, [] { return QDateTime(); });
    EXPECT_FALSE(clock.Initialized());
}

// A calendar background of 640 x 600 with the layout at full scale.
void AddCalendar(MemoryProvider& provider, std::int32_t position) {
    QImage bg(640, 600, QImage::Format_ARGB32);
    bg.fill(0xFF303030);
    provider.SetPng("o:cld:bg", bg);
    provider.SetNumber("o:cld:aspect", 100000000);
    provider.SetNumber("o:cld:position", position);
    provider.SetNumber("o:cld:dates", 14);
    provider.SetNumber("o:cld:date7s", 14);
    provider.SetNumber("o:cld:outdates", 12);
    provider.SetNumber("o:cld:todaydates", 16);
    provider.SetNumber("o:cld:months", 12);
    provider.SetNumber("o:cld:datec", 0x00FFFFFF);
    provider.SetNumber("o:cld:date7c", 0x000000FF);  // Windows red
}

TEST(RandomPlaces, TheClockAndTheCalendarNeverShareAPlace) {
    NeedGuiApplication();
    TRandom random;
    const QDateTime fixed(QDate(2026, 12, 15), QTime(12, 0, 0));
    TBitmap32 frame(1280, 720);
    TBitmapCanvas canvas(frame);
    {
        // Clock random, calendar fixed at 5: the clock never takes 5.
        MemoryProvider provider = ClockPackage(7);
        AddCalendar(provider, 5);
        TOverlayAnimationAnalogClock clock(&provider, random, [&] { return fixed; });
        TOverlayAnimationCalendar calendar(
            &provider, random, [&] { return fixed; }, QLocale(QLocale::German, QLocale::Germany));
        for (int i = 0; i < 200; ++i) {
            clock.Reset(false);
            clock.Draw(canvas, 0);
            ASSERT_NE(clock.Position(), 5u);
            ASSERT_LE(clock.Position(), 6u);
        }
    }
    {
        // Both random: after each choice the two codes differ.
        MemoryProvider provider = ClockPackage(7);
        AddCalendar(provider, 7);
        TOverlayAnimationAnalogClock clock(&provider, random, [&] { return fixed; });
        TOverlayAnimationCalendar calendar(
            &provider, random, [&] { return fixed; }, QLocale(QLocale::German, QLocale::Germany));
        for (int i = 0; i < 200; ++i) {
            clock.Reset(false);
            calendar.Reset(false);
            clock.Draw(canvas, 0);
            calendar.Draw(canvas, 0);
            ASSERT_NE(clock.Position(), calendar.Position());
            ASSERT_EQ(provider.GetValue("CalendPos"), std::to_string(calendar.Position()));
        }
    }
}

TEST(CalendarPage, AMonthStartingOnTheFirstWeekdayShowsTheWholeWeekBefore) {
    // February 2027 starts on a Monday and has 28 days (Monday-first week).
    const auto cells = CalendarCells(QDate(2027, 2, 10), 0);
    ASSERT_EQ(cells.size(), 42u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(cells[i].State, TDateState::Before) << i;
        EXPECT_EQ(cells[i].Date, QDate(2027, 1, 25 + i));
    }
    for (int i = 7; i < 35; ++i) EXPECT_EQ(cells[i].State, TDateState::In) << i;
    EXPECT_EQ(cells[7].Row, -1);
    EXPECT_EQ(cells[34].Row, 2);
    for (int i = 35; i < 42; ++i) {
        EXPECT_EQ(cells[i].State, TDateState::After) << i;
        EXPECT_EQ(cells[i].Date, QDate(2027, 3, i - 34));
    }
    // Sundays sit in the last column; today is marked once.
    EXPECT_TRUE(cells[13].Sunday);
    EXPECT_EQ(cells[13].Column, 3);
    EXPECT_EQ(cells[13].Date.dayOfWeek(), 7);
    int todays = 0;
    for (const auto& c : cells) todays += c.Today;
    EXPECT_EQ(todays, 1);
    EXPECT_TRUE(cells[7 + 9].Today);
}

TEST(CalendarPage, ASundayFirstWeekPutsSundayInTheFirstColumn) {
    // February 2026 starts on a Sunday.
    const auto cells = CalendarCells(QDate(2026, 2, 1), kSundayFirst);
    EXPECT_EQ(cells[0].Date, QDate(2026, 1, 25));
    EXPECT_EQ(cells[0].Column, -3);
    EXPECT_TRUE(cells[0].Sunday);
    EXPECT_EQ(cells[7].Date, QDate(2026, 2, 1));
    EXPECT_EQ(cells[7].State, TDateState::In);
    EXPECT_TRUE(cells[7].Sunday);
    EXPECT_TRUE(cells[7].Today);
    EXPECT_FALSE(cells[13].Sunday);
    EXPECT_EQ(ColumnWeekday(-3, kSundayFirst), 7);
    EXPECT_EQ(ColumnWeekday(-2, kSundayFirst), 1);
    EXPECT_EQ(ColumnWeekday(-3, 0), 1);
    EXPECT_EQ(ColumnWeekday(3, 0), 7);
    // A month starting mid-week: December 2026 begins on a Tuesday.
    const auto dec = CalendarCells(QDate(2026, 12, 15), kSundayFirst);
    EXPECT_EQ(dec[0].Date, QDate(2026, 11, 29));
    EXPECT_EQ(dec[2].Date, QDate(2026, 12, 1));
    EXPECT_EQ(dec[2].State, TDateState::In);
}

TEST(Calendar, TheLocaleDecidesTheFirstDayAndThePageColoursSundays) {
    NeedGuiApplication();
    TRandom random;
    QDateTime now(QDate(2026, 2, 10), QTime(12, 0, 0));
    MemoryProvider provider;
    AddCalendar(provider, 1);
    TOverlayAnimationCalendar us(
        &provider, random, [&] { return now; }, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.FirstDayOfWeek(), 6);
    TOverlayAnimationCalendar de(
        &provider, random, [&] { return now; }, QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.FirstDayOfWeek(), 0);
    ASSERT_TRUE(us.Initialized());
    // Sunday 1 February sits in the first column of the US page, 87 pixels left of the first
    // Monday; its number is red there, and the Monday's white.
    const TBitmap32& page = us.Face().Bitmap;
    const auto reddest = [&](int cx, int cy) {
        int best = 0;
        for (int y = cy - 8; y <= cy + 8; ++y)
            for (int x = cx - 8; x <= cx + 8; ++x) {
                const TColor32 p = page.Pixel(x, y);
                if (p.A() > 200) best = std::max(best, int(p.R()) - int(p.G()));
            }
        return best;
    };
    // Row −1 (the second row) holds 1 .. 7 February.
    EXPECT_GT(reddest(320 - 3 * 87, 300 - 77), 150);
    EXPECT_LT(reddest(320 - 2 * 87, 300 - 77), 50);
}

TEST(Calendar, APageIsRenderedWhenTheDateDiffersEvenBackwards) {
    NeedGuiApplication();
    TRandom random;
    QDateTime now(QDate(2026, 12, 15), QTime(23, 59, 59));
    MemoryProvider provider;
    AddCalendar(provider, 6);
    provider.SetNumber("o:cld:spacing", 8);
    provider.SetNumber("o:cld:marginbottom", 5);
    TOverlayAnimationCalendar calendar(
        &provider, random, [&] { return now; }, QLocale(QLocale::English, QLocale::UnitedKingdom));
    ASSERT_EQ(calendar.Renders(), 1);
    TBitmap32 frame(1280, 720);
    TBitmapCanvas canvas(frame);
    calendar.Draw(canvas, 0);
    EXPECT_EQ(calendar.Renders(), 1);
    // Bottom centre, above spacing and bottom margin.
    EXPECT_EQ(calendar.Background().Left(), (1280 - 640) / 2);
    EXPECT_EQ(calendar.Background().Top(), 720 - 600 - 8 - 5);
    EXPECT_EQ(calendar.Face().Left(), calendar.Background().Left());

    now = now.addSecs(1);  // midnight
    EXPECT_TRUE(calendar.Changed());
    calendar.Draw(canvas, 0);
    calendar.Draw(canvas, 0);
    EXPECT_EQ(calendar.Renders(), 2);
    EXPECT_EQ(calendar.RenderedDate(), QDate(2026, 12, 16));
    // The clock set back a day: the page follows, tomorrow is not left marked as today.
    now = now.addSecs(-3600);
    calendar.Draw(canvas, 0);
    EXPECT_EQ(calendar.Renders(), 3);
    EXPECT_EQ(calendar.RenderedDate(), QDate(2026, 12, 15));
}

TEST(Calendar, TextsScaledToNothingAreSkipped) {
    NeedGuiApplication();
    TRandom random;
    MemoryProvider provider;
    provider.SetPng("o:cld:bg", Square(40, 0xFF000000));
    provider.SetNumber("o:cld:aspect", 1000000);  // every size rounds to 0
    provider.SetNumber("o:cld:dates", 20);
    provider.SetNumber("o:cld:months", -5);
    TOverlayAnimationCalendar calendar(
        &provider, random, [] { return QDateTime::currentDateTime(); }, QLocale::c());
    ASSERT_TRUE(calendar.Initialized());
    const TBitmap32& page = calendar.Face().Bitmap;
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x) ASSERT_EQ(page.Pixel(x, y).A(), 0);
}

}  // namespace
}  // namespace lumivale::test
