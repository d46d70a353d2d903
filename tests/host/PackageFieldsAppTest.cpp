// A package's size-like fields are untrusted: a label, logo or news band with extreme sizes,
// offsets and codes (and a caption and font name as long as the format allows) leaves the show
// running in bounded memory, and Escape ends it.
#include <gtest/gtest.h>

#include <climits>
#include <iostream>

#include "host/SaverProcess.h"
#include "package/Manifest.h"
#include "render/TestPictures.h"

namespace lumivale::test {
namespace {

using namespace std::chrono_literals;

// The saver's peak resident memory may not exceed this: an ordinary show stays near 200 MB.
constexpr long kPeakBoundMb = 400;

// Every size-like field of the items and the trailer at one value; the one item smoothed, the
// other drawn by the painter, both with the longest caption and font name a record holds.
PackageDescription SaverWithFieldsAt(std::int32_t value, const std::string& caption) {
    PackageDescription d = EmptyDescription("Package Fields");
    d.Settings.Seconds = 1;
    d.Settings.ExitESC = 1;
    d.Strings.S[17].clear();  // no effects: every change is one frame
    d.Settings.LogoPosition = value;
    d.Settings.LogoOffsetX = value;
    d.Settings.LogoOffsetY = value;
    d.Settings.RssPosition = value;
    d.Settings.RssMargin = value;
    d.Settings.RssFontSize = value;
    d.Logo = ImageSpec{".png", PayloadSource::FromBytes(MakeSolidPng(40, 30, 255, 255, 0))};
    for (const std::int32_t antialiased : {1, 0}) {
        TImgData item = DefaultItemRecord();
        item.Ext = ".png";
        item.LabelCaption = caption;
        item.LabelFontName = std::string(250, 'F');
        item.LabelFontSize = value;
        item.LabelX = value;
        item.LabelY = value;
        item.LabelPosition = value;
        item.LabelFontStyle = value;
        item.LabelAntialiased = antialiased;
        item.LabelTransparent = 0;
        d.Items.push_back(
            {item, RawPayload(MakeSolidPng(64, 48, 0, std::uint8_t(200 * antialiased), 255))});
    }
    return d;
}

TEST(PackageFields, ExtremeSizesAndPlacesKeepTheShowRunningInBoundedMemory) {
    if (const auto m = Missing({"Xvfb", "xdotool"}); !m.empty()) GTEST_SKIP() << m;
    const Xvfb x({"1920x1080x24"});
    ASSERT_TRUE(x.Ok()) << x.Failure();
    const std::string wide(250, 'W');
    std::string control;
    for (int i = 0; i < 248; ++i) control += char(1 + i % 31);
    const struct {
        std::string Name;
        std::int32_t Value;
        std::string Caption;
    } cases[] = {
        {"0", 0, wide},
        {"-1", -1, wide},
        {"INT32_MIN", INT32_MIN, wide},
        {"INT32_MAX", INT32_MAX, wide},
        // Just above the largest font size and the largest offset kept.
        {"1001", 1001, wide},
        {"32769", 32769, wide},
        {"control characters at 1000 points", 1000, control},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const ScratchDir dir;
        const auto exe = MakeSaver(dir, "saver", SaverWithFieldsAt(c.Value, c.Caption));
        SaverProcess saver(dir, exe, {"/s"},
                           {{"QT_QPA_PLATFORM", "xcb"},
                            {"DISPLAY", x.Display()},
                            {"XDG_CONFIG_HOME", (dir / "config").string()},
                            {"XDG_RUNTIME_DIR", dir.Path().string()}});
        // Both items shown: each label has been laid out and drawn.
        EXPECT_TRUE(WaitForTracedSlides(saver, 2, 60s)) << saver.Stderr();
        EXPECT_TRUE(FocusWindow(x.Display(), "Package Fields")) << saver.Stderr();
        const long peak = saver.PeakResidentKib();
        EXPECT_EQ(RunTool({"xdotool", "key", "Escape"}, x.Display()), 0);
        EXPECT_EQ(saver.WaitForExit(20s), 0) << saver.Stderr();
        std::cout << "peak resident memory, fields at " << c.Name << ": " << peak / 1024 << " MB"
                  << std::endl;
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak / 1024, kPeakBoundMb);
    }
}

}  // namespace
}  // namespace lumivale::test
