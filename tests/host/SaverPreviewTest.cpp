// Preview inside a host's X11 window, and the loss of activation to another program, under
// Xvfb. The test plays the host: it makes its own X window with xcb.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QRect>

#include <QImage>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/PictureItems.h"
#include "host/SaverProcess.h"
#include "host/Screenshots.h"
#include "package/LittleEndian.h"
#include "package/Manifest.h"
#include "render/TestPictures.h"

namespace lumivale::test {
namespace {

// A plain X window of the test's own, on its own connection.
class HostWindow {
  public:
    HostWindow(const std::string& display, int width, int height) {
        int screenNumber = 0;
        c_ = xcb_connect(display.c_str(), &screenNumber);
        if (xcb_connection_has_error(c_)) return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&it);
        const xcb_screen_t* screen = it.data;
        id_ = xcb_generate_id(c_);
        const std::uint32_t white = screen->white_pixel;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, id_, screen->root, 40, 30,
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                          &white);
        xcb_map_window(c_, id_);
        xcb_flush(c_);
    }
    ~HostWindow() { xcb_disconnect(c_); }
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    std::uint32_t Id() const { return id_; }

    // The geometries of the mapped child windows.
    std::vector<QRect> MappedChildren() {
        std::vector<QRect> result;
        auto* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, id_), nullptr);
        if (tree == nullptr) return result;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            auto* attr = xcb_get_window_attributes_reply(
                c_, xcb_get_window_attributes(c_, children[i]), nullptr);
            auto* geo = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, children[i]), nullptr);
            if (attr && geo && attr->map_state == XCB_MAP_STATE_VIEWABLE)
                result.emplace_back(geo->x, geo->y, geo->width, geo->height);
            std::free(attr);
            std::free(geo);
        }
        std::free(tree);
        return result;
    }
    void TakeFocus() {
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, id_, XCB_CURRENT_TIME);
        xcb_flush(c_);
    }
    void Destroy() {
        xcb_destroy_window(c_, id_);
        xcb_flush(c_);
    }
    // The window that has the keyboard focus: 0 for none, 1 for the pointer's root.
    std::uint32_t Focus() {
        auto* reply = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const std::uint32_t focus = reply ? reply->focus : 0;
        std::free(reply);
        return focus;
    }

  private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t id_ = 0;
};

class SaverOnX : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { x_ = new Xvfb({"1024x768x24"}); }
    static void TearDownTestSuite() {
        delete x_;
        x_ = nullptr;
    }
    void SetUp() override {
        if (const auto m = Missing({"Xvfb"}); !m.empty()) GTEST_SKIP() << m;
        ASSERT_TRUE(x_->Ok()) << x_->Failure();
    }
    std::map<std::string, std::string> Env() const {
        return {{"QT_QPA_PLATFORM", "xcb"},
                {"DISPLAY", x_->Display()},
                {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                {"XDG_RUNTIME_DIR", dir_.Path().string()}};
    }

    static Xvfb* x_;
    ScratchDir dir_;
};

Xvfb* SaverOnX::x_ = nullptr;

bool ScreenShows(const ScratchDir& dir, const std::string& display,
                 const std::vector<QPoint>& points, QRgb colour);

// A package whose item list cannot be read: full screen fails on it, preview never looks. Its
// preview picture is magenta.
std::filesystem::path SaverWithBrokenItems(const ScratchDir& dir) {
    PackageDescription d = EmptyDescription("Preview Test");
    QImage preview(76, 56, QImage::Format_RGB32);
    preview.fill(qRgb(255, 0, 255));
    d.PreviewImage = PayloadSource::FromBytes(SaveImage(preview, "BMP"));
    const auto exe = MakeSaver(dir, "saver", d);
    std::fstream f(exe, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(-(542 - 8), std::ios::end);  // the trailer's ItemCount
    std::uint8_t count[4];
    PutI32(count, 1000000);
    f.write(reinterpret_cast<const char*>(count), 4);
    return exe;
}

TEST_F(SaverOnX, PreviewIsAChildFillingTheHostWindowAndEndsWithIt) {
    HostWindow host(x_->Display(), 152, 112);
    const auto exe = SaverWithBrokenItems(dir_);
    SaverProcess preview(dir_, exe, {"/p", std::to_string(host.Id())}, Env());
    ASSERT_TRUE(preview.WaitForLog("Trace FirstPaint")) << preview.Stderr();
    std::vector<QRect> children;
    for (int i = 0; i < 200 && children.empty(); ++i) {
        children = host.MappedChildren();
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0], QRect(0, 0, 152, 112));
    // The package's preview picture, stretched over the host's window (at 40, 30), corner to
    // corner.
    EXPECT_TRUE(
        ScreenShows(dir_, x_->Display(), {{42, 32}, {116, 86}, {189, 139}}, qRgb(255, 0, 255)));
    for (const auto& call : preview.Log()) {
        EXPECT_NE(call.rfind("ShowErrorBox", 0), 0u) << "the item list was read";
        EXPECT_NE(call, "SetScreenSaverRunning 1");
    }
    host.Destroy();
    EXPECT_EQ(preview.WaitForExit(5s), 0);

    // The same package cannot run full screen.
    SaverProcess full(dir_, exe, {"/s"}, Env());
    EXPECT_EQ(full.WaitForExit(), 1);
}

// A preview window that names no window leaves no silent process behind: one line, at once.
TEST_F(SaverOnX, PreviewWithoutAUsableHostEndsAtOnce) {
    const auto exe = MakeSaver(dir_, "saver", EmptyDescription("Preview Test"));
    const std::vector<std::vector<std::string>> cases = {
        {"/p"}, {"/p", "0"}, {"/p", "123456"}, {"/p", "4294967296"}, {"/p", "abc"}, {"-p", ""}};
    for (const auto& args : cases) {
        SaverProcess preview(dir_, exe, args, Env());
        EXPECT_EQ(preview.WaitForExit(5s), 2) << args.back();
        const std::string err = preview.Stderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("preview"), std::string::npos) << err;
    }
}

// A red item, shown until the end.
std::filesystem::path RedSaver(const ScratchDir& dir) {
    PackageDescription d = EmptyDescription("Hack Test");
    d.Settings.Seconds = 60;
    d.Strings.S[17].clear();  // no effects
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    TImgData item = DefaultItemRecord();
    item.Ext = ".png";
    d.Items.push_back({item, RawPayload(SaveImage(image, "PNG"))});
    return MakeSaver(dir, "hack", d);
}

// Waits (bounded) until the screen shows `colour` at every point.
bool ScreenShows(const ScratchDir& dir, const std::string& display,
                 const std::vector<QPoint>& points, QRgb colour) {
    const auto all = [&](const QImage& screen) {
        for (const QPoint at : points)
            if (RgbAt(screen, at.x(), at.y()) != (colour & 0xFFFFFF)) return false;
        return true;
    };
    return all(WaitForScreen(dir, display, all));
}

// The temporary folders the saver made under its runtime folder.
int TempFolders(const ScratchDir& dir) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        n += entry.path().filename().string().rfind("lumivale-", 0) == 0;
    return n;
}

// As a daemon's display hack the saver draws into the window it is given, making no window of
// its own and taking no input, and a signal ends it with status 0 and without its temporary
// files.
TEST_F(SaverOnX, DisplayHackDrawsIntoTheGivenWindowAndEndsOnASignal) {
    const auto exe = RedSaver(dir_);
    HostWindow host(x_->Display(), 200, 150);
    const std::string id = std::to_string(host.Id());
    std::ostringstream hex;
    hex << "0x" << std::hex << host.Id();
    const struct {
        std::vector<std::string> args;
        std::string envWindow;
        int signal;
    } cases[] = {
        {{"-window-id", id}, "", SIGTERM},
        {{"--window-id", hex.str()}, "", SIGINT},
        {{}, id, SIGTERM},
        {{"-root"}, id, SIGTERM},  // the daemon's window stands for the root
    };
    for (const auto& c : cases) {
        const std::string what = c.args.empty() ? "XSCREENSAVER_WINDOW" : c.args[0];
        auto env = Env();
        if (!c.envWindow.empty()) env["XSCREENSAVER_WINDOW"] = c.envWindow;
        SaverProcess saver(dir_, exe, c.args, env);
        ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0")) << what << saver.Stderr();
        EXPECT_TRUE(ScreenShows(dir_, x_->Display(), {{40 + 100, 30 + 75}}, qRgb(255, 0, 0)))
            << what;
        // Drawn into the given window itself: it gains no child.
        EXPECT_TRUE(host.MappedChildren().empty()) << what;
        for (const auto& call : saver.Log()) {
            EXPECT_NE(call, "SetScreenSaverRunning 1") << what;
            EXPECT_NE(call, "SetCursorShown 0") << what;
        }
        // Input belongs to the daemon: a key and a click over the window do not end the saver
        // (it traces no input at all), watched for a while once the X server had them.
        if (HaveProgram("xdotool")) {
            EXPECT_EQ(RunTool({"xdotool", "mousemove", "120", "100", "click", "1", "key", "Escape"},
                              x_->Display()),
                      0);
            std::this_thread::sleep_for(300ms);
            EXPECT_TRUE(saver.Running()) << what;
            EXPECT_EQ(saver.CountLogged("Trace Input "), 0u) << what;
        }
        EXPECT_GE(TempFolders(dir_), 1) << what;
        saver.Signal(c.signal);
        EXPECT_EQ(saver.WaitForExit(5s), 0) << what << saver.Stderr();
        EXPECT_EQ(TempFolders(dir_), 0) << what;
        EXPECT_TRUE(host.MappedChildren().empty()) << what;
    }
    if (const auto m = Missing({"xdotool"}); !m.empty())
        GTEST_SKIP() << "the input over the window was not tried: " << m;
}

TEST_F(SaverOnX, DisplayHackOnTheRootWindowCoversTheScreen) {
    const auto exe = RedSaver(dir_);
    SaverProcess saver(dir_, exe, {"--root"}, Env());
    ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0")) << saver.Stderr();
    EXPECT_TRUE(
        ScreenShows(dir_, x_->Display(), {{1, 1}, {512, 384}, {1022, 766}}, qRgb(255, 0, 0)));
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.WaitForExit(5s), 0) << saver.Stderr();

    // A window that does not exist, or a malformed id, is refused with one line.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-window-id", "123456"}, {"-window-id", "0x"}, {"-root", "x"}}) {
        SaverProcess bad(dir_, exe, args, Env());
        EXPECT_EQ(bad.WaitForExit(5s), 2) << args[1];
        EXPECT_NE(bad.Stderr().find("lumivale-saver: "), std::string::npos) << args[1];
    }
}

TEST_F(SaverOnX, AnotherProgramTakingTheFocusEndsTheSaverWithMouseButtonExit) {
    PackageDescription d = EmptyDescription("Focus Test");
    d.Settings.ExitMouseButton = 1;
    d.Settings.Seconds = 1;
    d.Strings.S[17].clear();  // no effects
    d.Items = {Picture(qRgb(255, 0, 0)), Picture(qRgb(0, 0, 255))};
    const auto exe = MakeSaver(dir_, "saver", d);
    SaverProcess saver(dir_, exe, {"/s"}, Env());
    ASSERT_TRUE(saver.WaitForLog("Trace FirstPaint")) << saver.Stderr();
    HostWindow other(x_->Display(), 100, 100);
    // The saver takes the keyboard itself (no window manager gives it); once it has it, its own
    // start must not count as a loss of activation. A loss is settled by a timer far shorter
    // than a slide: two slide changes after the focus came, that timer has fired if it was set.
    ASSERT_TRUE(WaitUntil([&] { return other.Focus() > 1; }, 15s)) << "the saver took no focus";
    const std::size_t slides = TracedSlides(saver).size();
    ASSERT_TRUE(WaitForTracedSlides(saver, slides + 2, 15s)) << saver.Stderr();
    ASSERT_TRUE(saver.Running()) << "its own start must not count as a loss of activation";
    EXPECT_FALSE(saver.Logged("Trace Input ActivationLost"));
    other.TakeFocus();
    EXPECT_EQ(saver.WaitForExit(5s), 0);
}

}  // namespace
}  // namespace lumivale::test
