// Preview inside a host's X11 window, and the loss of activation to another program, under
// Xvfb. The test plays the host: it makes its own X window with xcb.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QRect>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "host/SaverProcess.h"
#include "package/LittleEndian.h"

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
        if (!x_->Ok()) GTEST_SKIP() << "needs Xvfb";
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

// A package whose item list cannot be read: full screen fails on it, preview never looks.
std::filesystem::path SaverWithBrokenItems(const ScratchDir& dir) {
    PackageDescription d = EmptyDescription("Preview Test");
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

TEST_F(SaverOnX, PreviewWithoutAHostRunsUnparented) {
    const auto exe = MakeSaver(dir_, "saver", EmptyDescription("Preview Test"));
    SaverProcess preview(dir_, exe, {"/p"}, Env());
    EXPECT_TRUE(preview.WaitForLog("Trace FirstPaint")) << preview.Stderr();
    EXPECT_TRUE(preview.Running());
}

TEST_F(SaverOnX, AnotherProgramTakingTheFocusEndsTheSaverWithMouseButtonExit) {
    PackageDescription d = EmptyDescription("Focus Test");
    d.Settings.ExitMouseButton = 1;
    const auto exe = MakeSaver(dir_, "saver", d);
    SaverProcess saver(dir_, exe, {"/s"}, Env());
    ASSERT_TRUE(saver.WaitForLog("Trace FirstPaint")) << saver.Stderr();
    std::this_thread::sleep_for(400ms);
    ASSERT_TRUE(saver.Running()) << "its own start must not count as a loss of activation";
    HostWindow other(x_->Display(), 100, 100);
    other.TakeFocus();
    EXPECT_EQ(saver.WaitForExit(5s), 0);
}

}  // namespace
}  // namespace lumivale::test
