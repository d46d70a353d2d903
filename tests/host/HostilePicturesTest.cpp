// Pictures made to exhaust memory: each is shown or passed over, the slideshow goes on, and the
// saver's peak resident memory is printed for each case (scripts/bench.sh collects the figures;
// they are goals, not assertions).
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <thread>

#include "host/SaverProcess.h"
#include "package/Manifest.h"
#include "render/TestPictures.h"

namespace lumivale::test {
namespace {

using namespace std::chrono_literals;

const std::vector<std::uint8_t> kPalette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};

struct Picture {
    std::vector<std::uint8_t> Bytes;
    std::string Ext;
};

// 65 frames of one pixel on a 1400 x 1400 screen: 1.5 KB that expand to 7.8 MB a frame.
Picture TinyFramesOnALargeScreen() {
    std::vector<GifFrame> frames;
    for (int i = 0; i < 65; ++i) frames.push_back({{std::uint8_t(1 + i % 3)}, 5, {}, i, i, 1, 1});
    return {MakeGif(1400, 1400, kPalette, frames), ".gif"};
}

// One pixel on a 65535 x 1500 screen.
Picture AWideScreen() {
    return {MakeGif(65535, 1500, kPalette, {{{1}, 10, {}, 0, 0, 1, 1}}), ".gif"};
}

// Whole frames of 800 x 800 (2.5 MB each as kept).
Picture FramesOf800(int count) {
    std::vector<GifFrame> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back({std::vector<std::uint8_t>(800 * 800, std::uint8_t(1 + i % 3)), 4, {}});
    return {MakeGif(800, 800, kPalette, frames), ".gif"};
}

Picture HugePng() {
    return {MakeSolidPng(9999, 9999, 0, 128, 255), ".png"};
}

PackageDescription SaverOf(const std::vector<Picture>& pictures) {
    PackageDescription d = EmptyDescription("Hostile Pictures");
    d.Settings.Seconds = 1;
    d.Settings.Loop = 1;
    d.Strings.S[17].clear();  // no effects: every change is one frame
    // An ordinary picture after them: the slideshow has to go past each to reach it.
    std::vector<Picture> all = pictures;
    all.push_back({MakeSolidPng(64, 48, 0, 255, 0), ".png"});
    for (const Picture& p : all) {
        TImgData item = DefaultItemRecord();
        item.Ext = p.Ext;
        d.Items.push_back({item, RawPayload(p.Bytes)});
    }
    return d;
}

int SlidesShown(const SaverProcess& saver) {
    int n = 0;
    for (const auto& line : saver.Log()) n += line.rfind("Trace Slide ", 0) == 0;
    return n;
}

TEST(HostilePictures, AreShownOrPassedOverAndTheSlideshowGoesOn) {
    const Picture tiny = TinyFramesOnALargeScreen(), png = HugePng();
    // The bound on the saver's peak resident memory: 600 MB with one hostile picture, 800 MB
    // with several in a row.
    constexpr long kOne = 600, kInARow = 800;
    const struct {
        std::string name;
        std::vector<Picture> pictures;
        long boundMb;
    } cases[] = {
        {"GIF, 65 frames of 1x1 on a 1400x1400 screen", {tiny}, kOne},
        {"GIF, three of those in a row", {tiny, tiny, tiny}, kInARow},
        {"GIF, a 65535x1500 screen", {AWideScreen()}, kOne},
        {"GIF, 100 frames of 800x800", {FramesOf800(100)}, kOne},
        {"GIF, three animations of 70 frames of 800x800 in a row",
         {FramesOf800(70), FramesOf800(70), FramesOf800(70)},
         kInARow},
        {"PNG, 9999x9999", {png}, kOne},
        {"PNG, four of 9999x9999 in a row", {png, png, png, png}, kInARow},
    };
    for (const auto& c : cases) {
        const ScratchDir dir;
        std::ofstream(dir / "screens.json")
            << R"({"screens": [{"name": "A", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
            << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
        const auto exe = MakeSaver(dir, "saver", SaverOf(c.pictures));
        SaverProcess saver(
            dir, exe, {"/s"},
            {{"QT_QPA_PLATFORM", "offscreen:configfile=" + (dir / "screens.json").string()},
             {"XDG_CONFIG_HOME", (dir / "config").string()},
             {"XDG_RUNTIME_DIR", dir.Path().string()},
             {"DISPLAY", ""}});
        // Every item once (the ordinary one last), and the first again; three minutes at most,
        // decoding these is slow on a loaded machine.
        const int wanted = static_cast<int>(c.pictures.size()) + 2;
        for (int i = 0; i < 1800 && SlidesShown(saver) < wanted && saver.Running(); ++i)
            std::this_thread::sleep_for(100ms);
        EXPECT_GE(SlidesShown(saver), wanted) << c.name << saver.Stderr();
        EXPECT_TRUE(saver.Running()) << c.name << saver.Stderr();
        const long peak = saver.PeakResidentKib();
        std::cout << "peak resident memory: " << c.name << ": " << peak / 1024 << " MB"
                  << std::endl;
        RecordProperty(c.name, std::to_string(peak / 1024) + " MB");
        EXPECT_GT(peak, 0) << c.name << ": the peak was not read";
        EXPECT_LT(peak / 1024, c.boundMb) << c.name;
    }
}

}  // namespace
}  // namespace lumivale::test
