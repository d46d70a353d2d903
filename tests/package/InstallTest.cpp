// `cmake --install` into a temporary prefix: the tools, their manual pages, and a pack tool that
// finds the installed runtime beside itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "package/TestPackages.h"

namespace lumivale {
namespace {

int Shell(const std::string& command, int seconds = 60) {
    const int raw = std::system(("timeout " + std::to_string(seconds) + " " + command).c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string Text(const std::filesystem::path& path) {
    const auto bytes = test::ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

TEST(Install, IntoATemporaryPrefix) {
    const test::ScratchDir dir;
    const auto prefix = dir / "prefix";
    // The saver's own package: the Flash player is a package of its own.
    ASSERT_EQ(Shell(std::string(LUMIVALE_CMAKE) + " --install " + LUMIVALE_BUILD_DIR +
                    " --component Unspecified --prefix " + prefix.string() + " >" +
                    (dir / "install.log").string()),
              0)
        << Text(dir / "install.log");
    for (const char* file :
         {"bin/lumivale-saver", "bin/lumivale-pack", "share/man/man1/lumivale-saver.1",
          "share/man/man1/lumivale-pack.1", "share/doc/lumivale/README.md"})
        EXPECT_TRUE(std::filesystem::is_regular_file(prefix / file)) << file;
    EXPECT_EQ(Text(prefix / "share/man/man1/lumivale-pack.1").rfind(".TH LUMIVALE-PACK 1", 0), 0u);

    // Both tools print their usage; the installed pack tool builds with the installed runtime.
    const auto out = dir / "out.txt";
    ASSERT_EQ(Shell((prefix / "bin/lumivale-saver").string() + " --help >" + out.string()), 0);
    EXPECT_NE(Text(out).find("-window-id ID"), std::string::npos);
    ASSERT_EQ(Shell((prefix / "bin/lumivale-pack").string() + " --help >" + out.string()), 0);
    EXPECT_NE(Text(out).find("lumivale-pack inspect FILE"), std::string::npos);
    dir.Write("pic.bmp", test::Pattern(100));
    std::ofstream(dir / "m.json") << R"({"strings": {"Title": "Installed"}, "items": ["pic.bmp"]})";
    const auto saver = dir / "installed saver";
    ASSERT_EQ(
        Shell((prefix / "bin/lumivale-pack").string() + " build " + (dir / "m.json").string() +
              " --hack-xml --desktop-entry -o '" + saver.string() + "' >" + out.string()),
        0);
    EXPECT_GT(std::filesystem::file_size(saver),
              std::filesystem::file_size(prefix / "bin/lumivale-saver"));
    EXPECT_NE(Text(saver.string() + ".xml").find("_label=\"Installed\""), std::string::npos);
    EXPECT_NE(Text(saver.string() + ".desktop").find("Exec=\"" + saver.string() + "\" /c\n"),
              std::string::npos)
        << Text(saver.string() + ".desktop");
}

// The Debian package: what the saver opens at run time (the media player, the synthesiser and a
// General MIDI sound font) is recommended, what it links comes from the libraries themselves.
TEST(Install, TheDebianPackagesRecommendWhatTheSaverOpensAtRunTime) {
    if (Shell("which dpkg-deb dpkg-shlibdeps >/dev/null") != 0)
        GTEST_SKIP() << "needs dpkg-deb and dpkg-shlibdeps (dpkg-dev)";
    const test::ScratchDir dir;
    // The packages as a user gets them: CPack installs every component of the build itself
    // (it builds nothing). Stripping and dpkg-shlibdeps over the programs take their time.
    ASSERT_EQ(Shell(std::string(LUMIVALE_CPACK) + " -G DEB --config " + LUMIVALE_BUILD_DIR +
                        "/CPackConfig.cmake -B " + (dir / "out").string() + " >" +
                        (dir / "cpack.log").string() + " 2>&1",
                    300),
              0)
        << Text(dir / "cpack.log");
    std::filesystem::path saver, player;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "out")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".deb") continue;
        (name.rfind("lumivale-flash-player_", 0) == 0 ? player : saver) = entry.path();
    }
    ASSERT_FALSE(saver.empty()) << Text(dir / "cpack.log");
    const auto field = [&](const std::filesystem::path& deb, const std::string& name) {
        const auto out = dir / (name + ".txt");
        EXPECT_EQ(Shell("dpkg-deb -f '" + deb.string() + "' " + name + " >" + out.string()), 0);
        return Text(out);
    };
    const std::string recommends = field(saver, "Recommends");
    for (const char* wanted :
         {"libmpv2", "libfluidsynth3", "timgm6mb-soundfont | fluid-soundfont-gm",
          "qt6-image-formats-plugins"})
        EXPECT_NE(recommends.find(wanted), std::string::npos) << wanted << " in " << recommends;
    const std::string depends = field(saver, "Depends");
    for (const char* wanted : {"qt6-qpa-plugins", "libqt6gui6", "libqt6dbus6"})
        EXPECT_NE(depends.find(wanted), std::string::npos) << wanted << " in " << depends;
    // Opened at run time, never linked: a missing player must not stop the saver installing.
    // (The synthesiser is linked by the builder, which renders MIDI melodies into videos.)
    EXPECT_EQ(depends.find("libmpv"), std::string::npos) << depends;
    // The web engine comes only with the Flash player's own package, built where the web engine
    // is installed; the saver's package recommends it, and it recommends nothing of the saver's.
    EXPECT_EQ(depends.find("webengine"), std::string::npos) << depends;
#ifndef LUMIVALE_FLASH_PLAYER_BUILT
    GTEST_SKIP() << "the Flash player's package was not checked: the build has no Flash player "
                    "(Qt WebEngine not installed)";
#endif
    ASSERT_FALSE(player.empty()) << "the build makes the Flash player but CPack packed none\n"
                                 << Text(dir / "cpack.log");
    EXPECT_NE(recommends.find("lumivale-flash-player"), std::string::npos) << recommends;
    const std::string playerDepends = field(player, "Depends");
    EXPECT_NE(playerDepends.find("lumivale,"), std::string::npos) << playerDepends;
    EXPECT_NE(playerDepends.find("libqt6webenginecore6"), std::string::npos) << playerDepends;
    const std::string playerRecommends = field(player, "Recommends");
    EXPECT_EQ(playerRecommends.find_first_not_of(" \n"), std::string::npos) << playerRecommends;
}

}  // namespace
}  // namespace lumivale
