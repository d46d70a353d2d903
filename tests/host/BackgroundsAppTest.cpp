// The slide backgrounds on the X server's screen: two-colour gradients by their style, colours
// and styles drawn at random, and the package's background picture in each of its four modes,
// around a small item in the middle.
#include <gtest/gtest.h>

#include <QRect>
#include <set>

#include "host/PictureItems.h"
#include "host/SaverProcess.h"
#include "host/Screenshots.h"

namespace lumivale::test {
namespace {

constexpr QRgb kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kYellow = 0xFFFF00,
               kItem = 0xFF00FF;
// Windows colours are 0x00BBGGRR.
constexpr std::uint32_t kWindowsRed = 0x000000FF, kWindowsBlue = 0x00FF0000,
                        kWindowsGreen = 0x0000FF00;

struct Point {
    int X, Y;
    QRgb Colour;
};

struct BackgroundCase {
    const char* Name;
    std::function<void(PackageDescription&)> Setup;
    // The colours of these points on the 320 x 240 screen.
    std::vector<Point> Points;
    // Or, for colours drawn at random, a check of the whole screen.
    std::function<std::string(const QImage&)> Check;
};

// A 40 x 20 picture, its left half blue and its right half yellow.
std::vector<std::uint8_t> HalfAndHalf() {
    QImage image(40, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixel(x, y, x < 20 ? qRgb(0, 0, 255) : qRgb(255, 255, 0));
    return SaveImage(image, "PNG");
}

void PictureMode(PackageDescription& d, std::int32_t mode) {
    d.Settings.BackgroundColor = kWindowsGreen;
    d.Settings.BackgroundColor2 = kWindowsGreen;  // one colour
    d.Settings.BackgroundStyle = 1;
    d.Settings.BackgroundImageMode = mode;
    d.BackgroundImage = ImageSpec{".png", PayloadSource::FromBytes(HalfAndHalf())};
}

// Every colour of a grid over the screen but the item's, each channel rounded to 16 steps.
std::set<QRgb> Colours(const QImage& screen) {
    std::set<QRgb> colours;
    for (int y = 2; y < screen.height(); y += 4)
        for (int x = 2; x < screen.width(); x += 4) {
            const QRgb c = RgbAt(screen, x, y);
            if (!Near(c, kItem)) colours.insert(c & 0xF0F0F0);
        }
    return colours;
}

const BackgroundCase kCases[] = {
    {"TwoColoursTopToBottom",
     [](PackageDescription& d) {
         d.Settings.BackgroundTwoColor = 1;
         d.Settings.BackgroundColor = kWindowsRed;
         d.Settings.BackgroundColor2 = kWindowsBlue;
         d.Settings.BackgroundStyle = 1;
     },
     {{5, 0, kRed}, {315, 0, kRed}, {5, 239, kBlue}, {315, 239, kBlue}, {5, 120, 0x7F0080}},
     {}},
    {"TwoColoursLeftToRight",
     [](PackageDescription& d) {
         d.Settings.BackgroundTwoColor = 1;
         d.Settings.BackgroundColor = kWindowsRed;
         d.Settings.BackgroundColor2 = kWindowsBlue;
         d.Settings.BackgroundStyle = 2;
     },
     {{0, 5, kRed}, {0, 235, kRed}, {319, 5, kBlue}, {319, 235, kBlue}, {160, 5, 0x7F0080}},
     {}},
    // One colour drawn at random: the style is a plain fill, whatever the package says.
    {"ARandomColourFillsTheScreen",
     [](PackageDescription& d) {
         d.Settings.BackgroundColor = 0x00123456;
         d.Settings.BackgroundStyle = 3;
         d.Settings.RandomBackgroundColor = 1;
         d.Settings.RandomBackgroundStyle = 1;
     },
     {},
     [](const QImage& screen) -> std::string {
         const auto colours = Colours(screen);
         if (colours.size() != 1) return std::to_string(colours.size()) + " colours";
         if (Near(RgbAt(screen, 2, 2), 0x563412, 0)) return "the package's colour";
         return "";
     }},
    // A random style of two fixed colours: each shows somewhere.
    {"ARandomStyleShowsBothColours",
     [](PackageDescription& d) {
         d.Settings.BackgroundTwoColor = 1;
         d.Settings.BackgroundColor = kWindowsRed;
         d.Settings.BackgroundColor2 = kWindowsBlue;
         d.Settings.RandomBackgroundStyle = 1;
     },
     {},
     [](const QImage& screen) -> std::string {
         const auto colours = Colours(screen);
         if (!colours.count(kRed & 0xF0F0F0)) return "no red";
         if (!colours.count(kBlue & 0xF0F0F0)) return "no blue";
         return "";
     }},
    {"APictureTiled",
     [](PackageDescription& d) { PictureMode(d, 0); },
     {{5, 5, kBlue}, {25, 5, kYellow}, {45, 5, kBlue}, {5, 25, kBlue}, {305, 235, kYellow}},
     {}},
    // 40 x 20 fitted into 320 x 240: 320 x 160, from y = 40.
    {"APictureFitted",
     [](PackageDescription& d) { PictureMode(d, 1); },
     {{5, 20, kGreen}, {5, 100, kBlue}, {315, 100, kYellow}, {5, 220, kGreen}},
     {}},
    {"APictureCentred",
     [](PackageDescription& d) { PictureMode(d, 2); },
     {{5, 5, kGreen}, {145, 112, kBlue}, {175, 127, kYellow}, {315, 235, kGreen}},
     {}},
    // Covering: 480 x 240, from x = -80.
    {"APictureCovering",
     [](PackageDescription& d) { PictureMode(d, 3); },
     {{5, 5, kBlue}, {150, 235, kBlue}, {170, 5, kYellow}, {315, 235, kYellow}},
     {}},
};

void PrintTo(const BackgroundCase& c, std::ostream* os) {
    *os << c.Name;
}

class Backgrounds : public ::testing::TestWithParam<BackgroundCase> {
  protected:
    static void SetUpTestSuite() { x_ = new Xvfb({"320x240x24"}); }
    static void TearDownTestSuite() {
        delete x_;
        x_ = nullptr;
    }
    void SetUp() override {
        if (const auto m = Missing({"Xvfb"}); !m.empty()) GTEST_SKIP() << m;
        ASSERT_TRUE(x_->Ok()) << x_->Failure();
    }
    static Xvfb* x_;
    ScratchDir dir_;
};

Xvfb* Backgrounds::x_ = nullptr;

TEST_P(Backgrounds, ShowAroundTheItem) {
    const BackgroundCase& c = GetParam();
    PackageDescription d = EmptyDescription("Background Test");
    d.Settings.Seconds = 60;
    d.Settings.ExitESC = 1;
    d.Strings.S[17].clear();  // no effects
    TImgData item = DefaultItemRecord();
    item.Ext = ".png";
    item.SizeMode = 2;  // as it is, in the middle: 8 x 8 from (156, 116)
    d.Items.push_back({item, RawPayload(SolidPng(8, 8, qRgb(255, 0, 255)))});
    c.Setup(d);
    const auto exe = MakeSaver(dir_, "saver", d);
    SaverProcess saver(dir_, exe, {"/s"},
                       {{"QT_QPA_PLATFORM", "xcb"},
                        {"DISPLAY", x_->Display()},
                        {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                        {"XDG_RUNTIME_DIR", dir_.Path().string()}});
    ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0", 15s)) << saver.Stderr();
    const auto matches = [&](const QImage& s) {
        for (const Point& p : c.Points)
            if (!Near(RgbAt(s, p.X, p.Y), p.Colour, 12)) return false;
        return true;
    };
    // The slide is on screen once the item is.
    const QImage screen = WaitForScreen(dir_, x_->Display(), [&](const QImage& s) {
        return Near(RgbAt(s, 160, 120), kItem) && matches(s);
    });
    ASSERT_TRUE(Near(RgbAt(screen, 160, 120), kItem)) << "the item was not seen";
    for (const Point& p : c.Points)
        EXPECT_TRUE(Near(RgbAt(screen, p.X, p.Y), p.Colour, 12))
            << "at " << p.X << "," << p.Y << ": " << std::hex << RgbAt(screen, p.X, p.Y) << " for "
            << p.Colour;
    if (c.Check) {
        EXPECT_EQ(c.Check(screen), "");
    }
    EXPECT_TRUE(saver.Running()) << saver.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Cases, Backgrounds, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace lumivale::test
