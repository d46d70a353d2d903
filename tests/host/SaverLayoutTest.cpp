// The saver window inside the test process on Qt's offscreen platform with three screens: B
// (1280x1024) left of the origin, A (1920x1080) at 0,0, and C mirroring A at 0,0. The main
// monitor is A; each window must be on its own monitor's screen even where two screens cover
// the same place.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QWindow>
#include <filesystem>
#include <fstream>

#include "host/Monitors.h"
#include "host/SaverMain.h"
#include "package/TestPackages.h"
#include "platform/LinuxPlatform.h"
#include "platform/RecordingPlatform.h"

namespace lumivale {
namespace {

TEST(SaverLayout, EachWindowIsOnItsOwnMonitorsScreenEvenWhereScreensOverlap) {
    test::ScratchDir dir;
    PackageDescription d = test::EmptyDescription("Layout Test");
    d.Settings.ExitESC = 1;
    const auto package = dir.Write("package", WritePackageToMemory(d));
    TRecordingPlatform platform(std::make_unique<TLinuxPlatform>("saver"));
    TSSWindow w(platform, TSaverOptions{{"/s"}, "saver", package, dir / "registry"});
    w.FormCreate();
    ASSERT_FALSE(w.TerminateRequested());
    w.show();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 50) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    // Qt lists the primary screen first, whatever the order of the layout file.
    const auto named = [](const char* name) -> QScreen* {
        for (QScreen* s : QGuiApplication::screens())
            if (s->name() == name) return s;
        return nullptr;
    };
    ASSERT_EQ(QGuiApplication::screens().size(), 3);
    ASSERT_TRUE(named("A") && named("B") && named("C"));
    EXPECT_EQ(QGuiApplication::screens().at(w.MainMonitor()), named("A"));
    EXPECT_EQ(w.MonitorsUsed(), 3);
    EXPECT_EQ(w.screen(), named("A"));
    EXPECT_EQ(w.geometry(), QRect(0, 0, 1920, 1080));
    ASSERT_EQ(w.ExtraWindows().size(), 2u);
    for (const auto& extra : w.ExtraWindows()) {
        QScreen* expected =
            QGuiApplication::screens().at(MonitorForSlot(extra->Slot(), w.MainMonitor()));
        EXPECT_EQ(extra->screen(), expected) << "slot " << extra->Slot();
        EXPECT_EQ(extra->windowHandle()->screen(), expected) << "slot " << extra->Slot();
        EXPECT_EQ(extra->geometry(), expected->geometry()) << "slot " << extra->Slot();
    }
    // The mirror of the main monitor has a window of its own, not one stacked on the main one.
    bool mirrorCovered = false;
    for (const auto& extra : w.ExtraWindows()) mirrorCovered |= extra->screen() == named("C");
    EXPECT_TRUE(mirrorCovered);
}

}  // namespace
}  // namespace lumivale

// The test program makes its own application, on three offscreen screens.
int main(int argc, char** argv) {
    const std::string config = (std::filesystem::temp_directory_path() /
                                ("lumivale-three-screens-" + std::to_string(getpid()) + ".json"))
                                   .string();
    const auto screen = [](const char* name, int x, int w, int h) {
        return std::string(R"({"name": ")") + name + R"(", "x": )" + std::to_string(x) +
               R"(, "y": 0, "width": )" + std::to_string(w) + R"(, "height": )" +
               std::to_string(h) + R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1})";
    };
    std::ofstream(config) << R"({"screens": [)" << screen("B", -1280, 1280, 1024) << ", "
                          << screen("A", 0, 1920, 1080) << ", " << screen("C", 0, 1920, 1080)
                          << "]}";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove(config);
    return result;
}
