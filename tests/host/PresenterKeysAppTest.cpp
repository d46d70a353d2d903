// A presenter's keys through the real saver window under an X server: in presentation mode the
// arrows, Page Down / Page Up (a presenter's remote), Space and Backspace step through the
// slides as the toolbar's Next and Back do; as a screen saver the same keys end the show as the
// exit rules say.
#include <gtest/gtest.h>

#include <QImage>

#include "host/SaverProcess.h"
#include "package/Manifest.h"
#include "render/TestPictures.h"

namespace lumivale::test {
namespace {

// Three items in sequential order, changed only by the user.
PackageDescription ThreeSlides() {
    PackageDescription d = EmptyDescription("Presenter Test");
    d.Settings.Seconds = 1000;
    d.Settings.ExitESC = 1;
    d.Settings.AllowPresentationMode = 1;
    d.Strings.S[17].clear();  // no effects: every change is one frame
    for (const QRgb colour : {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)}) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(colour);
        TImgData item = DefaultItemRecord();
        item.Ext = ".png";
        d.Items.push_back({item, RawPayload(SaveImage(image, "PNG"))});
    }
    return d;
}

class PresenterKeys : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto m = Missing({"Xvfb", "xdotool"}); !m.empty()) GTEST_SKIP() << m;
        ASSERT_TRUE(x_.Ok()) << x_.Failure();
    }
    std::map<std::string, std::string> Env() const {
        return {{"QT_QPA_PLATFORM", "xcb"},
                {"DISPLAY", x_.Display()},
                {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                {"XDG_RUNTIME_DIR", dir_.Path().string()},
                {"DBUS_SESSION_BUS_ADDRESS", ""}};
    }
    int Key(const std::string& key) { return RunTool({"xdotool", "key", key}, x_.Display()); }

    Xvfb x_{{"800x600x24"}};
    ScratchDir dir_;
};

TEST_F(PresenterKeys, KeysStepThroughTheSlidesInPresentationMode) {
    const auto exe = MakeSaver(dir_, "Show.exe", ThreeSlides());
    SaverProcess saver(dir_, exe, {}, Env());
    ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0")) << saver.Stderr();
    ASSERT_TRUE(FocusWindow(x_.Display(), "Presenter Test")) << saver.Stderr();
    // Each key, and the item on screen after it, from item 0.
    const struct {
        const char* Key;
        const char* Shown;
    } steps[] = {
        {"Right", "1 0"}, {"Down", "2 0"}, {"Next", "0 0"},  {"space", "1 0"},
        {"Left", "0 0"},  {"Up", "2 0"},   {"Prior", "1 0"}, {"BackSpace", "0 0"},
    };
    std::size_t shown = 1;
    for (const auto& step : steps) {
        ASSERT_EQ(Key(step.Key), 0) << step.Key;
        ASSERT_TRUE(WaitForTracedSlides(saver, shown + 1, 10s))
            << step.Key << " showed nothing: " << ::testing::PrintToString(TracedSlides(saver));
        ++shown;
        EXPECT_EQ(TracedSlides(saver).back(), step.Shown) << step.Key;
    }
    // Another key is no step, and ends no presentation.
    const std::size_t keysSeen = saver.CountLogged("Trace Input KeyUp ");
    ASSERT_EQ(Key("a"), 0);
    ASSERT_TRUE(WaitUntil([&] { return saver.CountLogged("Trace Input KeyUp ") > keysSeen; }, 10s));
    EXPECT_EQ(TracedSlides(saver).size(), shown);
    EXPECT_TRUE(saver.Running());
    ASSERT_EQ(Key("Escape"), 0);
    EXPECT_EQ(saver.WaitForExit(), 0) << saver.Stderr();
}

TEST_F(PresenterKeys, AsAScreenSaverTheKeysEndTheShow) {
    PackageDescription d = ThreeSlides();
    d.Settings.ExitKeyboard = 1;
    const auto exe = MakeSaver(dir_, "saver", d);
    SaverProcess saver(dir_, exe, {"/s"}, Env());
    ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0")) << saver.Stderr();
    ASSERT_TRUE(FocusWindow(x_.Display(), "Presenter Test")) << saver.Stderr();
    ASSERT_EQ(Key("Next"), 0);
    EXPECT_EQ(saver.WaitForExit(), 0) << saver.Stderr();
    EXPECT_EQ(TracedSlides(saver).size(), 1u);
}

}  // namespace
}  // namespace lumivale::test
