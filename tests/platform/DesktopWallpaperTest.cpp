// The desktops' wallpaper setters, run as programs with argument lists: fake setters first on
// the search path record the arguments they were given, so that each desktop's calls can be
// checked, and a failing setter is reported.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <fstream>
#include <sstream>

#include "package/TestPackages.h"
#include "platform/DesktopWallpaper.h"

namespace lumivale {
namespace {

TEST(DesktopWallpaper, TheDesktopComesFromItsName) {
    // A name may be a colon-separated list, as in "ubuntu:GNOME", but "notGNOME" must not match
    // merely because it ends in a known name. An empty name gives Unknown.
    const std::pair<const char*, TDesktopKind> cases[] = {
        {"GNOME", TDesktopKind::Gnome},      {"ubuntu:GNOME", TDesktopKind::Gnome},
        {"X-Cinnamon", TDesktopKind::Gnome}, {"MATE", TDesktopKind::Gnome},
        {"XFCE", TDesktopKind::Xfce},        {"KDE", TDesktopKind::Plasma},
        {"LXQt", TDesktopKind::Unknown},     {"", TDesktopKind::Unknown},
        {"notGNOME", TDesktopKind::Unknown},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(DesktopFromName(name), kind) << name;
}

TEST(DesktopWallpaper, PlasmaScriptQuotesThePicture) {
    const std::string script =
        PlasmaWallpaperScript("/home/a \"b\"/x\\y.bmp", TWallpaperStyle::Stretched);
    // Space, quote and backslash arrive percent-encoded (%20, %22, %5C), so a path can't end the
    // script's string literal early. The slashes stay as they are.
    EXPECT_NE(script.find("d.writeConfig(\"Image\", \"file:///home/a%20%22b%22/x%5Cy.bmp\")"),
              std::string::npos)
        << script;
    EXPECT_NE(script.find("d.writeConfig(\"FillMode\", 0)"), std::string::npos);
    EXPECT_NE(PlasmaWallpaperScript("/p.bmp", TWallpaperStyle::Centred)
                  .find("d.writeConfig(\"FillMode\", 6)"),
              std::string::npos);
}

// Fake setters in a folder that alone makes the search path for one test.
class FakeSetters : public ::testing::Test {
  protected:
    // The old search path is saved before the body replaces it, and the destructor puts it back
    // for later tests.
    FakeSetters() : oldPath_(qgetenv("PATH")) {
        // QCoreApplication keeps references to argc and argv, so they are static and outlive the
        // application object.
        static int argc = 1;
        static char name[] = "platform_tests";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object at a time, so an existing one is used and otherwise the
        // fixture owns its own.
        if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc, argv);
        std::filesystem::create_directories(dir_ / "bin");
        // The path is replaced, not extended, so a setter installed on the machine can't be run by
        // mistake. The fakes still start because they name /bin/sh in full.
        qputenv("PATH", QByteArray::fromStdString((dir_ / "bin").string()));
    }
    ~FakeSetters() override { qputenv("PATH", oldPath_); }

    // A setter that records each call as one line (program, then its arguments split by '|'),
    // prints `output` and exits with `status`.
    void Fake(const std::string& program, int status = 0, const std::string& output = "") {
        const auto path = dir_ / "bin" / program;
        // The temporary stream closes at the end of this statement, before the script is made
        // executable and run. `output` becomes printf's format, so a backslash and n in it print a
        // line break, while a percent sign or a single quote would be misread. Calls are appended,
        // which keeps their order across several runs and programs.
        std::ofstream(path) << "#!/bin/sh\n"
                            << "line=\"" << program << "\"\n"
                            << "for a in \"$@\"; do line=\"$line|$a\"; done\n"
                            << "printf '%s\\n' \"$line\" >> '" << (dir_ / "calls").string() << "'\n"
                            << "printf '" << output << "'\n"
                            << "exit " << status << "\n";
        ::chmod(path.c_str(), 0755);
    }
    // Gives the recorded calls, oldest first. When no fake has run there is no file to read and
    // the result is empty.
    std::vector<std::string> Calls() const {
        std::vector<std::string> lines;
        std::ifstream in(dir_ / "calls");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    test::ScratchDir dir_;
    QByteArray oldPath_;
    std::unique_ptr<QCoreApplication> app_;
};

TEST_F(FakeSetters, GnomeGetsBothPictureKeysAndTheStyle) {
    Fake("gsettings");
    std::string error;
    ASSERT_TRUE(SetDesktopWallpaper(TDesktopKind::Gnome, "/data/Screen Saver Wallpaper.bmp",
                                    TWallpaperStyle::Centred, RunCommand, &error))
        << error;
    const std::string schema = "gsettings|set|org.gnome.desktop.background|";
    // The whole list is compared, so the order counts too: the style first, then the two picture
    // keys.
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           schema + "picture-options|centered",
                           schema + "picture-uri|file:///data/Screen%20Saver%20Wallpaper.bmp",
                           schema + "picture-uri-dark|file:///data/Screen%20Saver%20Wallpaper.bmp",
                       }));
}

TEST_F(FakeSetters, XfceSetsEveryMonitorItLists) {
    // The listing names two monitors, and only the first has an image-style property.
    Fake("xfconf-query", 0,
         "/backdrop/screen0/monitorVGA-1/workspace0/last-image\\n"
         "/backdrop/screen0/monitorVGA-1/workspace0/image-style\\n"
         "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\\n");
    ASSERT_TRUE(SetDesktopWallpaper(TDesktopKind::Xfce, "/w.bmp", TWallpaperStyle::Stretched,
                                    RunCommand, nullptr));
    const std::vector<std::string> calls = Calls();
    // One listing, then two calls for each of the two monitors: 1 + 2 * 2 = 5.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0], "xfconf-query|-c|xfce4-desktop|-l");
    // The style is set before the picture; -n lets xfconf-query create a property that does not
    // exist yet.
    EXPECT_EQ(calls[1],
              "xfconf-query|-c|xfce4-desktop|-p|/backdrop/screen0/monitorVGA-1/workspace0/"
              "image-style|-n|-t|int|-s|3");
    EXPECT_EQ(calls[2],
              "xfconf-query|-c|xfce4-desktop|-p|/backdrop/screen0/monitorVGA-1/workspace0/"
              "last-image|-n|-t|string|-s|/w.bmp");
    // The last call sets the second monitor's picture.
    EXPECT_NE(calls[4].find("monitorHDMI-1/workspace0/last-image"), std::string::npos);
}

TEST_F(FakeSetters, PlasmaIsOneScriptingCall) {
    Fake("dbus-send");
    ASSERT_TRUE(SetDesktopWallpaper(TDesktopKind::Plasma, "/w.bmp", TWallpaperStyle::Centred,
                                    RunCommand, nullptr));
    const std::vector<std::string> calls = Calls();
    ASSERT_EQ(calls.size(), 1u);
    // rfind from position 0 can match only at the very start, so this checks the prefix and leaves
    // the rest of the script open.
    EXPECT_EQ(calls[0].rfind("dbus-send|--session|--print-reply|--dest=org.kde.plasmashell|"
                             "--type=method_call|/PlasmaShell|org.kde.PlasmaShell.evaluateScript|"
                             "string:var all = desktops();",
                             0),
              0u)
        << calls[0];
}

TEST_F(FakeSetters, AFailingOrMissingSetterIsReported) {
    // This fake runs but exits with 1, and the message has to name the program that failed.
    Fake("gsettings", 1);
    std::string error;
    EXPECT_FALSE(SetDesktopWallpaper(TDesktopKind::Gnome, "/w.bmp", TWallpaperStyle::Centred,
                                     RunCommand, &error));
    EXPECT_NE(error.find("gsettings"), std::string::npos);
    // The folder holds only gsettings, so here the program can't be started at all, which must
    // fail just as a bad exit status does.
    EXPECT_FALSE(SetDesktopWallpaper(TDesktopKind::Xfce, "/w.bmp", TWallpaperStyle::Centred,
                                     RunCommand, &error));  // no xfconf-query at all
    EXPECT_FALSE(SetDesktopWallpaper(TDesktopKind::Unknown, "/w.bmp", TWallpaperStyle::Centred,
                                     RunCommand, &error));
    // The same string served all three calls; this text belongs to the last one, for the unknown
    // desktop.
    EXPECT_NE(error.find("no wallpaper setter"), std::string::npos);
}

}  // namespace
}  // namespace lumivale
