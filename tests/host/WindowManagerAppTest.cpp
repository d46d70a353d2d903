// The saver under an X11 window manager with a panel and a compositing manager, every part
// started by the test.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QImage>
#include <csignal>
#include <fstream>

#include "host/DesktopParts.h"
#include "host/PictureItems.h"
#include "host/SaverProcess.h"
#include "package/Manifest.h"
#include "render/TestPictures.h"

namespace lumivale::test {
namespace {

// Builds a small desktop from separate processes on one Xvfb display and checks by root window
// pixels and window properties that the show covers all of it. Order matters: the panel must be
// visible and the compositing manager must own its selection before the saver starts, or the show
// would have nothing to prove itself against. The two colours tell the outcomes apart, as the
// pixel at (400, 590) is green before the show and must be red during it.
constexpr QRgb kRed = qRgb(255, 0, 0) & 0xFFFFFF;
// qRgb sets the alpha byte to 0xFF; the mask takes it off, leaving 0x00FF00 to compare with what
// RootPixel returns.
constexpr QRgb kPanelGreen = qRgb(0, 255, 0) & 0xFFFFFF;

// One red item stretched over the monitor until the end; only Escape ends the show.
PackageDescription RedShow(const std::string& title) {
    PackageDescription d = EmptyDescription(title);
    d.Settings.Seconds = 60;
    d.Settings.ExitESC = 1;
    d.Settings.ExitMouseMove = 0;
    d.Settings.ExitMouseButton = 0;
    // With the mouse and keyboard exits off, a stray event on the test's display cannot end the
    // show before its pixels are read.
    d.Settings.ExitKeyboard = 0;
    d.Strings.S[17].clear();  // no effects
    ItemSpec red = Picture(qRgb(255, 0, 0));
    red.Record.SizeMode = 1;  // stretched
    d.Items.push_back(std::move(red));
    return d;
}

std::map<std::string, std::string> SaverEnv(const ScratchDir& dir, const Xvfb& x) {
    return {{"QT_QPA_PLATFORM", "xcb"},
            {"DISPLAY", x.Display()},
            {"XDG_CONFIG_HOME", (dir / "config").string()},
            {"XDG_RUNTIME_DIR", dir.Path().string()},
            {"DBUS_SESSION_BUS_ADDRESS", ""},
            {"WAYLAND_DISPLAY", ""}};
}

// A desktop part started by the test, ended with it.
std::unique_ptr<SaverProcess> StartPart(const ScratchDir& dir, const Xvfb& x,
                                        const std::vector<std::string>& argv) {
    // The first word is the program and the rest are its arguments, so argv must not be empty.
    // HOME and the config folder lie in the scratch folder, which keeps the settings of whoever
    // runs the tests out of it.
    return std::make_unique<SaverProcess>(
        dir, argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()),
        std::map<std::string, std::string>{{"DISPLAY", x.Display()},
                                           {"HOME", dir.Path().string()},
                                           {"XDG_CONFIG_HOME", (dir / "config").string()},
                                           {"DBUS_SESSION_BUS_ADDRESS", ""}});
}

// Whether a compositing manager has taken the screen (it owns the selection _NET_WM_CM_S0).
bool Compositing(const std::string& display) {
    // xcb_connect returns an object even when it fails; the error is asked for separately, and the
    // object must be released either way, which is why xcb_disconnect stands outside the branch.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool owned = false;
    if (!xcb_connection_has_error(c)) {
        const char name[] = "_NET_WM_CM_S0";
        // The length leaves out the closing zero: 14 bytes less one is 13. The 0 before it lets
        // the server create the atom if nobody has used the name yet, so before the compositing
        // manager starts the answer is an atom without an owner.
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        if (atom != nullptr) {
            xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr);
            // A missing reply and a selection without an owner both count as "not yet", and the
            // caller polls again.
            owned = owner != nullptr && owner->owner != XCB_WINDOW_NONE;
            // Replies of xcb belong to the caller and are released with free, which accepts null.
            std::free(owner);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return owned;
}

// openbox with a panel kept above other windows at the bottom (tint2, green) and a compositing
// manager (picom): the show's window carries the full-screen state and covers the panel.
TEST(DesktopWindowManager, TheShowIsFullScreenOverThePanel) {
    if (const auto m = Missing({"Xvfb", "openbox", "tint2", "picom", "xprop", "xdotool"});
        !m.empty())
        GTEST_SKIP() << m;
    const Xvfb x({"800x600x24"});
    ASSERT_TRUE(x.Ok()) << x.Failure();
    ScratchDir dir;
    auto wm = StartPart(dir, x, {"openbox", "--sm-disable"});
    const auto panelConfig = dir / "tint2rc";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before tint2 is started to read it.
    std::ofstream(panelConfig) << "rounded = 0\nborder_width = 0\nbackground_color = #00ff00 100\n"
                                  "border_color = #00ff00 100\n"
                                  "panel_items = T\npanel_size = 100% 40\n"
                                  "panel_position = bottom center horizontal\n"
                                  "panel_layer = top\npanel_background_id = 1\n"
                                  "taskbar_background_id = 1\nstrut_policy = follow_size\n";
    auto panel = StartPart(dir, x, {"tint2", "-c", panelConfig.string()});
    // The panel is 40 pixels high at the bottom of a 600 pixel screen, rows 560 to 599, so row 590
    // lies inside it.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return RootPixel(x.Display(), {400, 590}) == kPanelGreen;
        },
        20s))
        << "no panel: " << panel->Stderr() << wm->Stderr();
    // The xrender backend needs no OpenGL, and the empty file keeps other picom settings away.
    auto compositor = StartPart(dir, x, {"picom", "--backend", "xrender", "--config", "/dev/null"});
    ASSERT_TRUE(WaitUntil([&] { return Compositing(x.Display()); }, 20s))
        << "no compositing manager: " << compositor->Stderr();

    const auto exe = MakeSaver(dir, "saver", RedShow("Window Manager Test"));
    SaverProcess saver(dir, exe, {"/s"}, SaverEnv(dir, x));
    ASSERT_TRUE(saver.WaitForLog("Trace Slide 0 0")) << saver.Stderr();
    std::string id;
    // With --sync the search waits until a visible window bears the title, so no polling is needed
    // here.
    ASSERT_EQ(
        RunTool({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Window Manager Test$"},
                x.Display(), &id),
        0);
    id = id.substr(0, id.find('\n'));
    std::string state;
    // The window manager sets this state some time after the window appears, hence the repeated
    // question; the last answer is printed on failure.
    EXPECT_TRUE(WaitUntil(
        [&] {
            RunTool({"xprop", "-id", id, "_NET_WM_STATE"}, x.Display(), &state);
            return state.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
        },
        10s))
        << state;
    EXPECT_TRUE(WaitUntil(
        [&] {
            // Two opposite corners and the centre stand for the whole screen, while (400, 590) and
            // (2, 565) fall in the panel's rows. One pixel that is not red fails the round.
            for (const QPoint p : {QPoint(1, 1), QPoint(400, 300), QPoint(400, 590),
                                   QPoint(798, 598), QPoint(2, 565)})
                if (RootPixel(x.Display(), p) != kRed) return false;
            return true;
        },
        20s))
        << "the panel or the desktop shows";
    // Had picom ended meanwhile, the red pixels would say nothing about a composited screen.
    EXPECT_TRUE(compositor->Running()) << compositor->Stderr();
    saver.Signal(SIGTERM);
    EXPECT_EQ(saver.WaitForExit(), 0) << saver.Stderr();
}

}  // namespace
}  // namespace lumivale::test
