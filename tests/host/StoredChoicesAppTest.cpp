// The user's stored choices reach the running saver: "HideClock", "HideCalendar", "HideLabels"
// and "Seconds", written through the settings store as the configuration panel writes them,
// win over the package's defaults both ways, as seen on the X server's screen.
#include <gtest/gtest.h>

#include <QRect>

#include "host/PictureItems.h"
#include "host/SaverProcess.h"
#include "host/Screenshots.h"
#include "settings/SaverSettings.h"
#include "settings/SettingsStore.h"

namespace lumivale::test {
namespace {

constexpr const char* kTitle = "Choices Test";
constexpr QRgb kSlide = 0xFF0000;
constexpr QRgb kLabelBox = 0x00FFFF;
constexpr QRgb kCalendar = 0xFFFF00;
constexpr QRgb kDial = 0xFFFFFF;
// On a 480 x 360 screen: the dial at the top left, 10 pixels in; the calendar page (80 x 60) at
// the top right, 10 pixels in; the label in the middle; nothing at the bottom.
const QRect kDialArea(15, 15, 90, 30);  // above the hands' pivot
const QRect kCalendarArea(390, 10, 80, 60);
const QRect kLabelArea(180, 160, 120, 40);
const QPoint kBare(240, 330);

// Two red items, each with a label in an opaque cyan box at the centre, under a clock and a
// calendar; the choices' defaults as given.
PackageDescription Show(bool hide, std::int32_t seconds) {
    PackageDescription d = EmptyDescription(kTitle);
    d.Settings.Seconds = seconds;
    d.Settings.ExitESC = 1;
    d.Settings.HideClock = hide;
    d.Settings.HideCalendar = hide;
    d.Settings.HideLabels = hide;
    d.Strings.S[17].clear();  // no effects
    for (int i = 0; i < 2; ++i) {
        ItemSpec item = Picture(qRgb(255, 0, 0));
        item.Record.SizeMode = 1;  // the whole screen
        item.Record.LabelCaption = "Label";
        item.Record.LabelPosition = 6;
        item.Record.LabelX = item.Record.LabelY = 0;
        item.Record.LabelFontSize = 30;
        item.Record.LabelTransparent = 0;
        item.Record.LabelAntialiased = 0;
        item.Record.LabelBgColor = 0x00FFFF00;  // Windows colours are 0x00BBGGRR: cyan
        d.Items.push_back(item);
    }
    d.NamedData = {Named("o:clock:face", SolidPng(101, 101, qRgb(255, 255, 255))),
                   Named("o:clock:hand h", Hand(qRgb(0, 0, 255), 20)),
                   Named("o:clock:hand min", Hand(qRgb(0, 0, 255), 20)),
                   Named("o:clock:position", Number(1)),
                   Named("o:clock:spacing", Number(10)),
                   Named("o:cld:bg", SolidPng(80, 60, qRgb(255, 255, 0))),
                   Named("o:cld:aspect", Number(100000000)),
                   Named("o:cld:position", Number(2)),
                   Named("o:cld:spacing", Number(10)),
                   Named("o:cld:dates", Number(8)),
                   Named("o:cld:date7s", Number(8))};
    return d;
}

struct ChoiceCase {
    const char* Name;
    bool PackageHides, UserHides;
    std::int32_t PackageSeconds, UserSeconds;
};

const ChoiceCase kCases[] = {
    {"TheUserHidesWhatThePackageShowsAndShortensTheSlides", false, true, 30, 1},
    {"TheUserShowsWhatThePackageHides", true, false, 1, 30},
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.Name;
}

class StoredChoices : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(StoredChoices, WinOverThePackagesDefaults) {
    if (const auto m = Missing({"Xvfb"}); !m.empty()) GTEST_SKIP() << m;
    const Xvfb x({"480x360x24"});
    ASSERT_TRUE(x.Ok()) << x.Failure();
    const ChoiceCase& c = GetParam();
    ScratchDir dir;
    const auto exe = MakeSaver(dir, "saver", Show(c.PackageHides, c.PackageSeconds));
    TRegistryKey key(SettingsKeyPath(kTitle));
    for (const char* value : {"HideClock", "HideCalendar", "HideLabels"})
        key.WriteBool(value, c.UserHides);
    key.WriteInteger("Seconds", c.UserSeconds);
    ASSERT_TRUE(TSettingsStore(TSettingsStore::RootUnder(dir / "config")).SaveKey(key));

    SaverProcess saver(dir, exe, {"/s"},
                       {{"QT_QPA_PLATFORM", "xcb"},
                        {"DISPLAY", x.Display()},
                        {"XDG_CONFIG_HOME", (dir / "config").string()},
                        {"XDG_RUNTIME_DIR", dir.Path().string()}});
    ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0", 15s)) << saver.Stderr();
    const auto shown = [](const QImage& s) {
        return CountNear(s, kDialArea, kDial) > kDialArea.width() * kDialArea.height() / 2 &&
               CountNear(s, kCalendarArea, kCalendar) > 1000 &&
               CountNear(s, kLabelArea, kLabelBox) > 300;
    };
    // The label is drawn into the slide and the clock and calendar over each of its frames:
    // whatever the slide shows with it is there once the slide is seen.
    const QImage screen = WaitForScreen(dir, x.Display(), [&](const QImage& s) {
        return Near(RgbAt(s, kBare.x(), kBare.y()), kSlide) && (c.UserHides || shown(s));
    });
    ASSERT_TRUE(Near(RgbAt(screen, kBare.x(), kBare.y()), kSlide)) << "the slide was not seen";
    if (c.UserHides) {
        EXPECT_EQ(CountNear(screen, kDialArea, kDial), 0) << "the clock shows";
        EXPECT_EQ(CountNear(screen, kCalendarArea, kCalendar), 0) << "the calendar shows";
        EXPECT_EQ(CountNear(screen, kLabelArea, kLabelBox), 0) << "the label shows";
        EXPECT_EQ(CountNear(screen, QRect(0, 0, 480, 360), kSlide), 480 * 360);
    } else {
        EXPECT_TRUE(shown(screen)) << "the clock, the calendar or the label is missing";
    }
    // One second a slide, where the package says thirty.
    if (c.UserSeconds < c.PackageSeconds) {
        EXPECT_TRUE(WaitForTracedSlides(saver, 3, 15s)) << saver.Stderr();
    }
    EXPECT_TRUE(saver.Running()) << saver.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Cases, StoredChoices, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace lumivale::test
