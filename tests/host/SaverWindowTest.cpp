// The saver window inside the test process, on Qt's offscreen platform with two screens side
// by side (A 1920x1080 at 0,0 and B 1280x1024 at 1920,0): windows per monitor and what repaints
// them, the settings as the window reads and saves them, minimising, and the activation rule of
// the input hook.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QBackingStore>
#include <QBuffer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <fstream>
#include <map>
#include <set>

#include "host/DeactivateFilter.h"
#include "host/PreviewImage.h"
#include "host/SaverMain.h"
#include "package/Manifest.h"
#include "package/TestPackages.h"
#include "platform/LinuxPlatform.h"
#include "platform/RecordingPlatform.h"
#include "settings/SaverSettings.h"
#include "settings/SettingValueNames.h"

namespace lumivale {
namespace {

// The tests never enter the application's main loop, so paints, timers and queued events are
// handled only while something like this pumps them.
void Spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Each test adjusts description_, builds a window from it with Make and then checks the window,
// the calls its platform recorded or the settings left in the store. The package and the store
// both live in the test's own scratch folder, so nothing carries over from one test to the next.
class SaverWindow : public ::testing::Test {
  protected:
    // Tests compare against these values: Seconds 5 and ExitKeyboard 1 are what the window must
    // show when the store gives nothing usable.
    SaverWindow() {
        description_ = test::EmptyDescription("Window Test");
        description_.Settings.Seconds = 5;
        description_.Settings.ExitKeyboard = 1;
        description_.Settings.BackgroundColor = 0x00112233;
        description_.Strings.S[10] = "https://example.org/help";  // F1Url
    }

    // A window over the package of description_, its platform recording every call.
    std::unique_ptr<TSSWindow> Make(std::vector<std::string> args,
                                    std::string startedAs = "saver") {
        // The package is written here, so changes to description_ after this call do not reach the
        // window. Settings that a test puts into the store must also be saved before it.
        const auto package = dir_.Write("package", WritePackageToMemory(description_));
        platform_ =
            std::make_unique<TRecordingPlatform>(std::make_unique<TLinuxPlatform>(startedAs));
        TSaverOptions o{std::move(args), startedAs, package, dir_ / "registry"};
        // The window is given a reference to the platform that platform_ owns. A second Make
        // replaces that object, so the earlier window must be gone by then.
        auto w = std::make_unique<TSSWindow>(*platform_, std::move(o));
        // Called before the window is shown, so a test can check TerminateRequested, the settings
        // and the extra windows without showing anything.
        w->FormCreate();
        return w;
    }
    // Opens the same folder that Make hands to the window, so a test can prepare settings
    // beforehand and read back what the window saved.
    TSettingsStore Store() const { return TSettingsStore(dir_ / "registry"); }
    // The title must be the one the constructor gives the description, or the tests would look
    // under a different key from the window.
    std::string Key() const { return SettingsKeyPath("Window Test"); }

    test::ScratchDir dir_;
    PackageDescription description_;
    std::unique_ptr<TRecordingPlatform> platform_;
};

bool Borderless(const QWidget& w) {
    return w.windowFlags().testFlag(Qt::FramelessWindowHint) &&
           w.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

TEST_F(SaverWindow, FullScreenCoversEachMonitorWithABorderlessWindow) {
    auto w = Make({"/s"});
    ASSERT_FALSE(w->TerminateRequested());
    w->show();
    Spin(50);
    EXPECT_EQ(w->geometry(), QRect(0, 0, 1920, 1080));
    EXPECT_TRUE(Borderless(*w));
    ASSERT_EQ(w->ExtraWindows().size(), 1u);
    const TExtraWindow& extra = *w->ExtraWindows()[0];
    EXPECT_TRUE(extra.isVisible());
    // Screen B begins where A ends, at x = 1920, and is smaller, so a window that merely copied
    // the main window's size would fail here.
    EXPECT_EQ(extra.geometry(), QRect(1920, 0, 1280, 1024));
    EXPECT_TRUE(Borderless(extra));
    EXPECT_EQ(w->MonitorsUsed(), 2);
    EXPECT_TRUE(platform_->WasCalled("SetCursorShown 0"));
    EXPECT_FALSE(w->CursorShown());
}

TEST_F(SaverWindow, EachWindowIsOnItsMonitorsOwnScreen) {
    auto w = Make({"/s"});
    w->show();
    Spin(50);
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    ASSERT_EQ(w->ExtraWindows().size(), 1u);
    EXPECT_EQ(w->screen(), screens[0]);
    EXPECT_EQ(w->ExtraWindows()[0]->screen(), screens[1]);
    // The widget and its native window each report a screen; both must agree. The native handle is
    // there because the window has been shown.
    EXPECT_EQ(w->ExtraWindows()[0]->windowHandle()->screen(), screens[1]);
}

// Counts the paint events of the windows it watches.
class PaintCounter : public QObject {
  public:
    // Looking up a window that was never painted with [] yields 0, which the comparison in the
    // slide test relies on.
    std::map<QObject*, int> Paints;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints[watched];
        // Returning false passes the event on, so the windows still paint while being counted.
        return false;
    }
};

// Follows three slide changes one after another. For each it waits for the change to begin, then
// collects the colours at the centre of the changing window while counting the paints of both.
TEST_F(SaverWindow, ASlideChangeRepaintsOnlyItsOwnMonitor) {
    QImage picture(64, 48, QImage::Format_RGB32);
    // Three colours, so that every change on a monitor is between two different pictures.
    for (const QColor c : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
        picture.fill(c);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "PNG"));
        TImgData item = DefaultItemRecord();
        item.Ext = ".png";
        description_.Items.push_back(
            {item, test::RawPayload(std::vector<std::uint8_t>(png.begin(), png.end()))});
    }
    description_.Settings.Seconds = 1;
    description_.Settings.EffectSpeed = 9;             // one-second changes
    description_.Strings.S[17] = std::string(1, 115);  // a crossfade
    auto w = Make({"/s"});
    w->show();
    ASSERT_EQ(w->ExtraWindows().size(), 1u);
    QWidget* main = w.get();
    QWidget* extra = w->ExtraWindows()[0].get();
    PaintCounter counter;
    main->installEventFilter(&counter);
    extra->installEventFilter(&counter);
    // The centre of what a window's image holds (its picture), without alpha.
    const auto centre = [](QWidget* w) {
        // The cast holds because the offscreen platform draws widgets in memory and its backing
        // store's paint device is a QImage. It would not do for a platform whose device is of
        // another type.
        const auto* image = static_cast<const QImage*>(w->backingStore()->paintDevice());
        return image->pixel(image->width() / 2, image->height() / 2) & 0xFFFFFF;
    };
    // Each slot's change in turn: while one monitor's slide changes, the other is not painted,
    // and the changing one shows the crossfade's mixed colours on the way.
    for (const int slot : {0, 1, 0}) {
        // One clock serves both waits: the change must begin within 10 s and be over within 20 s
        // of the same start.
        QElapsedTimer waited;
        waited.start();
        const auto changing = [&] {
            // Fetched anew on each call and tested for null, as the window may have no slideshow
            // at that moment.
            TSlideshow* show = w->Slideshow();
            return show && show->Engine().TransitionRunning() && show->SlideSlot() == slot;
        };
        while (!changing() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(changing()) << "slot " << slot;
        // Paints from before the change, including those of the other monitor's own change, must
        // not count.
        counter.Paints.clear();
        QWidget* const window = slot == 0 ? main : extra;
        // A set keeps each colour once, so repeated frames do not help: red, one mixture and green
        // make the three that are required below.
        std::set<QRgb> shown;
        while (changing() && waited.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            shown.insert(centre(window));
        }
        // The loop also ends at the time limit, so this tells a finished change from one that
        // hung.
        ASSERT_FALSE(changing()) << "slot " << slot;
        // The picture before, the one after, and at least one frame between them.
        EXPECT_GE(shown.size(), 3u) << "slot " << slot;
        EXPECT_EQ(counter.Paints[slot == 0 ? extra : main], 0) << "slot " << slot;
    }
}

// The setting is saved before Make because the window reads the store while it is being created.
// The package itself does not ask for a single monitor.
TEST_F(SaverWindow, DisableTwoMonitorsFromTheStoreLeavesTheOtherMonitorUncovered) {
    TRegistryKey key = Store().OpenOrCreateKey(Key());
    key.WriteInteger("DisableTwoMonitors", 1);
    ASSERT_TRUE(Store().SaveKey(key));
    auto w = Make({"/s"});
    EXPECT_EQ(w->MonitorsUsed(), 1);
    EXPECT_TRUE(w->ExtraWindows().empty());
}

TEST_F(SaverWindow, AWrongTypedSettingDoesNotStopTheSaver) {
    TRegistryKey key = Store().OpenOrCreateKey(Key());
    // Both values are stored as text where integers are expected. They must be passed over, not
    // converted: the checks below want the package's 5 and 1, not 12 and 0.
    key.WriteString("Seconds", "12");
    key.WriteString("ExitKeyboard", "0");
    ASSERT_TRUE(Store().SaveKey(key));
    auto w = Make({"/s"});
    EXPECT_FALSE(w->TerminateRequested());
    // rfind with position 0 matches only at the start, so this rejects any ShowErrorBox call
    // whatever its arguments.
    for (const auto& call : platform_->Calls()) EXPECT_NE(call.rfind("ShowErrorBox", 0), 0u);
    ASSERT_TRUE(w->Package().has_value());
    EXPECT_EQ(w->Package()->Trailer.Seconds, 5);
    EXPECT_EQ(w->Package()->Trailer.ExitKeyboard, 1);
}

TEST_F(SaverWindow, AllExitConditionsOffStillEndsByEscape) {
    description_.Settings.ExitKeyboard = 0;
    auto w = Make({"/s"});
    w->show();
    QWidget* target = w.get();
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    // Sent to the native window, where the platform delivers real keys, rather than to the widget.
    // sendEvent returns only after the event has been handled, so the visibility can be checked
    // directly.
    QCoreApplication::sendEvent(target->windowHandle(), &a);
    EXPECT_TRUE(w->isVisible());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(target->windowHandle(), &esc);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(platform_->WasCalled("Trace FormClose"));
}

TEST_F(SaverWindow, ConfigurationWritesNothingUntilClosedThenEverySetting) {
    auto w = Make({"/c"});
    ASSERT_FALSE(w->TerminateRequested());
    EXPECT_EQ(w->Package()->Trailer.Seconds, 5);
    EXPECT_TRUE(platform_->WasCalled("SetDisplayPropertiesEnabled 0"));
    w->show();
    Spin(20);
    // Showing the window must not even create the store's folder; only closing it writes.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "registry"));
    w->close();
    const auto key = Store().OpenKey(Key());
    ASSERT_TRUE(key.has_value());
    std::vector<std::string> names;
    for (const auto& value : key->Values()) names.push_back(value.first);
    // Compares whole lists, so a missing, additional or reordered value name fails the test.
    EXPECT_EQ(names, test::kSettingValueNames);
    EXPECT_EQ(key->ReadInteger("Seconds"), 5);
    // Pairs with the call that disabled Display Properties at the start; closing has to undo it.
    EXPECT_TRUE(platform_->WasCalled("SetDisplayPropertiesEnabled 1"));
}

TEST_F(SaverWindow, ConfigurationPanelCloseStoresWhatTheControlsHold) {
    auto w = Make({});  // no argument: configuration without the Display Properties window
    EXPECT_FALSE(platform_->WasCalled("SetDisplayPropertiesEnabled 0"));
    w->show();
    auto* panel = w->findChild<TConfigPanel*>();
    ASSERT_NE(panel, nullptr);
    // Changes only the control. The 42 reaches the store through the panel's Close button, which
    // shows that the controls are read back before saving.
    panel->Controls().edSeconds->setValue(42);
    panel->Controls().btnClose->click();
    EXPECT_FALSE(w->isVisible());
    const auto key = Store().OpenKey(Key());
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->ReadInteger("Seconds"), 42);
}

TEST_F(SaverWindow, MinimisingTheRunningSaverStartsTheProgramAgainAndCloses) {
    auto w = Make({"/s"});
    w->show();
    Spin(20);
    w->setWindowState(Qt::WindowMinimized);
    // Gives the window time to handle the state change and to close itself before the checks.
    Spin(20);
    EXPECT_TRUE(platform_->WasCalled("StartOwnExecutable"));
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(platform_->WasCalled("Trace FormClose"));
}

TEST_F(SaverWindow, PresentationNotAllowedByThePackageEndsQuietly) {
    description_.Settings.AllowPresentationMode = 0;
    // With no arguments the mode depends on the name the program was started under: "saver" opens
    // the configuration in the test above, while this name selects the presentation.
    auto w = Make({}, "/opt/Show.exe");
    EXPECT_TRUE(w->TerminateRequested());
    EXPECT_EQ(w->ExitCode(), 0);
    EXPECT_TRUE(w->Flags().PresentationMode);
}

// Covers three inputs: a package with a preview picture, a package without one, and a file that is
// no package. The last two must both give a null image.
TEST_F(SaverWindow, PreviewPictureComesFromItsOwnSection) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "BMP"));
    description_.PreviewImage = PayloadSource::FromBytes({bmp.begin(), bmp.end()});
    const auto withPicture = dir_.Write("with", WritePackageToMemory(description_));
    const QImage loaded = LoadPreviewImage(withPicture);
    EXPECT_EQ(loaded.size(), QSize(40, 30));
    // BMP stores these pixels without loss, so the colour can be compared exactly.
    EXPECT_EQ(loaded.pixelColor(5, 5), QColor(Qt::red));
    description_.PreviewImage.reset();
    EXPECT_TRUE(
        LoadPreviewImage(dir_.Write("without", WritePackageToMemory(description_))).isNull());
    EXPECT_TRUE(LoadPreviewImage(dir_.Write("none", test::Bytes("no package here"))).isNull());
}

TEST(DeactivateFilter, OnlyALastingLossOfActivationCounts) {
    int lost = 0;
    TDeactivateFilter filter([&](const TInput& in) {
        if (in.Kind == TInputKind::ActivationLost) ++lost;
    });
    // Installed on the application object because that is where the state change events below are
    // sent.
    QCoreApplication::instance()->installEventFilter(&filter);
    auto state = [](Qt::ApplicationState s) {
        QApplicationStateChangeEvent e(s);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &e);
    };
    // Focus passing between our own windows: inactive for a moment, then active again.
    state(Qt::ApplicationActive);
    state(Qt::ApplicationInactive);
    // Must stay well below kActivationSettleMs, so that activation returns before the loss is
    // settled.
    Spin(20);
    state(Qt::ApplicationActive);
    // Waits beyond the settling time, so a timer that was wrongly left running would have fired
    // before the count is checked.
    Spin(TDeactivateFilter::kActivationSettleMs + 100);
    EXPECT_EQ(lost, 0);
    // Another program took over.
    state(Qt::ApplicationInactive);
    Spin(TDeactivateFilter::kActivationSettleMs + 100);
    // Exactly one: the lasting loss is reported once, and the brief one before it adds nothing.
    EXPECT_EQ(lost, 1);
    QCoreApplication::instance()->removeEventFilter(&filter);
}

}  // namespace
}  // namespace lumivale

// The test program makes its own application, on two offscreen screens.
int main(int argc, char** argv) {
    // The process id keeps test programs running at the same time from overwriting each other's
    // screen layout.
    const std::string config = (std::filesystem::temp_directory_path() /
                                ("lumivale-two-screens-" + std::to_string(getpid()) + ".json"))
                                   .string();
    // The temporary stream closes at the end of the statement, so the layout is completely on disk
    // before Qt reads it.
    std::ofstream(config)
        << R"({"screens": [{"name": "A", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
           R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},)"
           R"( {"name": "B", "x": 1920, "y": 0, "width": 1280, "height": 1024,)"
           R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    // Must come before the QApplication is made, since its constructor chooses and loads the
    // platform. It also replaces any platform set in the environment, so the tests find the same
    // two screens everywhere.
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + config.c_str());
    QApplication app(argc, argv);
    // Many tests close their last window; that must not make the application quit while later
    // tests still need it.
    QApplication::setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove(config);
    return result;
}
