// The configuration panel on Qt's offscreen platform: filling and reading back, the effect list
// and its string, the live preview, the rules of the position and exit-condition controls, the
// package's flags, captions and buttons, and use from the keyboard alone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "settingsui/ConfigPanel.h"
#include "transitions/EffectCatalogue.h"

namespace lumivale {
namespace {

// Fills a real panel from a package setup and a saver's settings, works its controls by code,
// mouse or key, and reads the settings back to see what would be saved. Open has to run first in a
// test, since it makes the panel; a second call replaces window and panel, while the recorded
// closes and addresses run on. Timers and painting get their turn only while events are processed,
// so the preview tests spin the event loop and wait for a state with a time limit.
void Spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Numbers instead of hex escapes, because an escape swallows any hex digits that follow it.
std::string Codes(std::initializer_list<int> codes) {
    std::string s;
    for (const int c : codes) s.push_back(static_cast<char>(c));
    return s;
}

// A package with the optional features on, two monitors and three melodies, so that a test takes
// away only what it is about.
TPanelSetup FullSetup() {
    TPanelSetup s;
    s.Title = "Panel Test";
    s.WebsiteUrl = "example.org";
    s.BannerUrl = "https://example.org/banner";
    s.HasClock = s.HasCalendar = s.LabelsPresent = s.HasRss = s.AutoUpdateAvailable = true;
    s.MonitorCount = 2;
    s.MelodyCount = 3;
    return s;
}

class ConfigPanel : public ::testing::Test {
  protected:
    // A panel in a window of its own, loaded, shown and active; every address and close seen.
    void Open(const TPanelSetup& setup, const TSaverConfig& config) {
        // On a second call the assignment deletes the former window and the panel in it, so panel_
        // points to nothing valid until the next line sets it.
        window_ = std::make_unique<QWidget>();
        panel_ = new TConfigPanel(window_.get());  // owned by the window
        panel_->OnClose = [this] { ++closes_; };
        // Replaced before anything can be clicked, so no test starts a browser.
        panel_->Services.OpenAddress = [this](const std::string& url) {
            opened_.push_back(url);
            return true;
        };
        panel_->Load(setup, config);
        window_->resize(panel_->sizeHint());
        window_->show();
        // Focus and accelerators work only in the active window, and the offscreen platform has no
        // user to activate one.
        QApplication::setActiveWindow(window_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    const TConfigControls& C() const { return panel_->Controls(); }
    // Starts from a default TSaverConfig, so a setting the panel fails to read back keeps its
    // default and shows up wherever the test's value differs.
    TSaverConfig ReadBack() const {
        TSaverConfig config;
        panel_->ReadBack(config);
        return config;
    }

    std::unique_ptr<QWidget> window_;
    // Owned by window_ and valid only as long as that window; the controls returned by C() go with
    // it.
    TConfigPanel* panel_ = nullptr;
    int closes_ = 0;
    std::vector<std::string> opened_;
};

// The effect codes are out of order on purpose: they come back equal only if the stored string
// itself is kept, as a rebuilt one would be 1, 7, 138. Two exit conditions are on, so the rule
// that one must stay checked does not interfere.
TSaverConfig Unusual() {
    TSaverConfig c;
    c.Seconds = 37;
    c.Stretch = 5;
    c.DisplayOrder = 2;
    c.DesktopStart = true;
    c.Effect = Codes({7, 1, 138});
    c.EffectSpeed = 9;
    c.EffectSlideZoom = true;
    c.EffectRotateZoom = false;
    c.Loop = true;
    c.Mute = true;
    c.ShuffleMelody = false;
    c.PlayOneRandom = true;
    c.UseCustomPlaylist = true;
    c.ExitMouseMove = false;
    c.ExitMouseButton = true;
    c.ExitKeyboard = false;
    c.ExitESC = true;
    c.DisableTwoMonitors = true;
    c.HideClock = true;
    c.HideCalendar = false;
    c.HideLabels = true;
    c.DisableRSS = false;
    c.DisableAutoupdate = true;
    return c;
}

// Compares field by field so that a failure names the setting. A setting added to TSaverConfig
// needs a line here too, or its loss goes unseen.
void ExpectSameSettings(const TSaverConfig& a, const TSaverConfig& b) {
    EXPECT_EQ(a.Seconds, b.Seconds);
    EXPECT_EQ(a.Stretch, b.Stretch);
    EXPECT_EQ(a.DisplayOrder, b.DisplayOrder);
    EXPECT_EQ(a.DesktopStart, b.DesktopStart);
    EXPECT_EQ(a.Effect, b.Effect);
    EXPECT_EQ(a.EffectSpeed, b.EffectSpeed);
    EXPECT_EQ(a.EffectSlideZoom, b.EffectSlideZoom);
    EXPECT_EQ(a.EffectRotateZoom, b.EffectRotateZoom);
    EXPECT_EQ(a.Loop, b.Loop);
    EXPECT_EQ(a.Mute, b.Mute);
    EXPECT_EQ(a.ShuffleMelody, b.ShuffleMelody);
    EXPECT_EQ(a.PlayOneRandom, b.PlayOneRandom);
    EXPECT_EQ(a.UseCustomPlaylist, b.UseCustomPlaylist);
    EXPECT_EQ(a.ExitMouseMove, b.ExitMouseMove);
    EXPECT_EQ(a.ExitMouseButton, b.ExitMouseButton);
    EXPECT_EQ(a.ExitKeyboard, b.ExitKeyboard);
    EXPECT_EQ(a.ExitESC, b.ExitESC);
    EXPECT_EQ(a.DisableTwoMonitors, b.DisableTwoMonitors);
    EXPECT_EQ(a.HideClock, b.HideClock);
    EXPECT_EQ(a.HideCalendar, b.HideCalendar);
    EXPECT_EQ(a.HideLabels, b.HideLabels);
    EXPECT_EQ(a.DisableRSS, b.DisableRSS);
    EXPECT_EQ(a.DisableAutoupdate, b.DisableAutoupdate);
}

TEST_F(ConfigPanel, EverySettingComesBackAsItWasFilled) {
    TSaverConfig flipped = Unusual();
    // With each flag seen both ways, a box that ignores its setting fails in one of the two runs.
    // Flipping leaves ExitMouseMove and ExitKeyboard on, so there is still an exit condition.
    for (bool TSaverConfig::*b :
         {&TSaverConfig::DesktopStart, &TSaverConfig::EffectSlideZoom,
          &TSaverConfig::EffectRotateZoom, &TSaverConfig::Loop, &TSaverConfig::Mute,
          &TSaverConfig::ShuffleMelody, &TSaverConfig::PlayOneRandom,
          &TSaverConfig::UseCustomPlaylist, &TSaverConfig::ExitMouseMove,
          &TSaverConfig::ExitMouseButton, &TSaverConfig::ExitKeyboard, &TSaverConfig::ExitESC,
          &TSaverConfig::DisableTwoMonitors, &TSaverConfig::HideClock, &TSaverConfig::HideCalendar,
          &TSaverConfig::HideLabels, &TSaverConfig::DisableRSS, &TSaverConfig::DisableAutoupdate})
        flipped.*b = !(flipped.*b);
    flipped.Seconds = 1000;
    flipped.Stretch = 2;
    flipped.DisplayOrder = 1;
    flipped.EffectSpeed = 1;
    flipped.Effect = "";
    for (const TSaverConfig& config : {Unusual(), flipped}) {
        Open(FullSetup(), config);
        ExpectSameSettings(ReadBack(), config);
    }
    // The controls say what the settings say.
    Open(FullSetup(), Unusual());
    EXPECT_EQ(C().edSeconds->value(), 37);
    EXPECT_TRUE(C().rbMixed->isChecked());
    // Stretch 5 is row 2 of the combo together with the random radio.
    EXPECT_EQ(C().cbiPosition->currentIndex(), 2);
    EXPECT_TRUE(C().rbPosRandom->isChecked());
    EXPECT_EQ(C().tbEffectSpeed->value(), 9);
    // Row 6 is code 7, which the string holds; row 5 is code 6, which it does not.
    EXPECT_EQ(C().lbEffects->item(6)->checkState(), Qt::Checked);
    EXPECT_EQ(C().lbEffects->item(5)->checkState(), Qt::Unchecked);
}

TEST_F(ConfigPanel, EffectListKeepsAWeightedStringUnlessTheSetChanges) {
    TSaverConfig config = Unusual();
    // Code 200 has no row, yet it must survive along with the repeats as long as the checked set
    // is unchanged.
    config.Effect = Codes({5, 5, 5, 2, 200, 2});
    Open(FullSetup(), config);
    EXPECT_EQ(ReadBack().Effect, config.Effect);
    C().lbEffects->item(1)->setCheckState(Qt::Unchecked);
    // Row 1 was code 2, so only code 5 is left; the rebuilt string has it once and has dropped
    // 200.
    EXPECT_EQ(ReadBack().Effect, Codes({5}));
    C().lbEffects->item(1)->setCheckState(Qt::Checked);
    // The panel still holds the string it was loaded with, so checking the row again brings back
    // the order, the repeats and the 200.
    EXPECT_EQ(ReadBack().Effect, config.Effect);
    QTest::mouseClick(C().btnSelectAll, Qt::LeftButton);
    const std::string all = ReadBack().Effect;
    ASSERT_EQ(all.size(), 138u);
    EXPECT_EQ(static_cast<unsigned char>(all.back()), 138);
    QTest::mouseClick(C().btnSelectNone, Qt::LeftButton);
    EXPECT_EQ(ReadBack().Effect, "");
    EXPECT_FALSE(C().imgPreviewTrans->PreviewPending());  // neither button previews
    EXPECT_EQ(C().lbEffects->count(), kEffectCount);
    EXPECT_EQ(C().lbEffects->item(0)->text().toStdString(), kEffects[0].Name);
}

TEST_F(ConfigPanel, AtLeastOneExitConditionStaysChecked) {
    TSaverConfig config = Unusual();
    // A state the panel itself does not allow, so it has to be put right while the settings are
    // filled in.
    config.ExitMouseMove = config.ExitMouseButton = config.ExitKeyboard = config.ExitESC = false;
    Open(FullSetup(), config);
    EXPECT_TRUE(C().cbExitEscape->isChecked());  // filling checks the last one filled
    // The boxes are clicked with the mouse, so their page has to be the one shown.
    C().PageControl->setCurrentWidget(C().tsBehavior);
    for (QCheckBox* box : {C().cbExitMouseMove, C().cbExitMouseButton, C().cbExitKeyboard})
        QTest::mouseClick(box, Qt::LeftButton);
    // All four are checked now. The first three clicks each clear a box; the fourth would clear
    // the last one, so it stays checked.
    for (QCheckBox* box :
         {C().cbExitMouseMove, C().cbExitMouseButton, C().cbExitKeyboard, C().cbExitEscape})
        QTest::mouseClick(box, Qt::LeftButton);
    const TSaverConfig read = ReadBack();
    EXPECT_FALSE(read.ExitMouseMove || read.ExitMouseButton || read.ExitKeyboard);
    EXPECT_TRUE(read.ExitESC);
}

TEST_F(ConfigPanel, PositionComboShowsTheRadiosOnlyWhereTheyCount) {
    TSaverConfig config = Unusual();
    config.Stretch = 5;  // fit only if too big, random position
    Open(FullSetup(), config);
    // isVisible is false for anything on a page that is not current, so the page has to be shown
    // before the radios are checked.
    C().PageControl->setCurrentWidget(C().tsPosition);
    EXPECT_TRUE(C().rbPosRandom->isVisible());
    C().cbiPosition->setCurrentIndex(1);  // "Fit screen"
    EXPECT_FALSE(C().rbPosRandom->isVisible());
    EXPECT_EQ(panel_->PositionTag(), 0);
    // The random radio is hidden but still checked; it must not turn 0 into 1.
    EXPECT_EQ(ReadBack().Stretch, 0);
    C().cbiPosition->setCurrentIndex(4);  // "Do not resize", random still checked
    // Row 4 shows the radios again, and the choice kept while they were hidden counts once more: 3
    // instead of 2.
    EXPECT_EQ(ReadBack().Stretch, 3);
    config.Stretch = 9;  // no such code: the combo stays as designed
    Open(FullSetup(), config);
    // The combo's designed row reads back as 0, so the unknown 9 is not kept.
    EXPECT_EQ(ReadBack().Stretch, 0);
}

TEST_F(ConfigPanel, ThePackageHidesPagesBoxesAndButtons) {
    TPanelSetup setup = FullSetup();
    setup.HidePositionTab = true;
    setup.HasCalendar = setup.AutoUpdateAvailable = false;
    setup.WebsiteUrl.clear();
    setup.MonitorCount = 1;
    setup.AllowCustomPlaylist = false;
    setup.MelodyCount = 1;
    Open(setup, Unusual());
    QTabWidget* pages = C().PageControl;
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(C().tsPosition)));
    EXPECT_TRUE(pages->isTabVisible(pages->indexOf(C().tsFeatures)));
    // isHidden asks about the widget's own state, so the answer holds even while its page is not
    // the current one.
    EXPECT_TRUE(C().btnWebsite->isHidden());
    EXPECT_FALSE(C().cbDisableDualMonitor->isEnabled());
    EXPECT_TRUE(ReadBack().DisableTwoMonitors);  // greyed out, still saved
    EXPECT_TRUE(C().rbPlayMyOwn->isHidden());
    EXPECT_TRUE(C().btnEditPlaylist->isHidden());
    EXPECT_TRUE(C().cbShuffle->isHidden());
    // The Features boxes shown stand 22 pixels apart from 52 below the page's top.
    EXPECT_TRUE(C().cbFeatHideCalendar->isHidden());
    EXPECT_EQ(C().cbFeatHideClock->y(), 52);
    // The hidden calendar box takes no place: labels come at 52 + 22 and RSS at 52 + 2 * 22.
    EXPECT_EQ(C().cbFeatHideLabels->y(), 74);
    EXPECT_EQ(C().cbFeatHideRss->y(), 96);

    // Calendar and auto-update are still off from above, so no feature is left and the whole page
    // goes.
    setup.HasClock = setup.LabelsPresent = setup.HasRss = false;
    setup.MelodyCount = 0;
    setup.AllowCustomPlaylist = true;
    Open(setup, Unusual());
    EXPECT_FALSE(C().PageControl->isTabVisible(C().PageControl->indexOf(C().tsFeatures)));
    // Without a built-in melody only the user's own list can play, so the other choice is greyed
    // out.
    EXPECT_TRUE(C().rbPlayMyOwn->isChecked());
    EXPECT_FALSE(C().rbPlayBuiltIn->isEnabled());
}

TEST_F(ConfigPanel, TranslationsRenameTheCaptions) {
    TPanelSetup setup = FullSetup();
    setup.Translations = ParseTranslations(
        "Screen Saver\nClose=Schliessen\nAbout=Info\n&Display each image for=&Zeige jedes Bild\n");
    Open(setup, Unusual());
    EXPECT_EQ(C().btnClose->text(), "Schliessen");
    // The table translates "About" alone; the dots are put on after the translation.
    EXPECT_EQ(C().btnAbout->text(), "Info...");
    // The ampersand belongs to the key as well as to the translation, so a translator can choose
    // another accelerator.
    EXPECT_EQ(C().lbDisplayFor->text(), "&Zeige jedes Bild");
    EXPECT_EQ(C().cbFeatHideLabels->text(), "Hide &Labels");
}

TEST_F(ConfigPanel, ButtonsOpenTheirAddressesAndThePlaylistEditor) {
    Open(FullSetup(), Unusual());
    QWidget* editorParent = nullptr;
    panel_->OpenPlaylistEditor = [&](QWidget* parent) { editorParent = parent; };
    C().PageControl->setCurrentWidget(C().tsSound);
    QTest::mouseClick(C().btnEditPlaylist, Qt::LeftButton);
    EXPECT_EQ(editorParent, panel_);
    QString modal;
    // Has to be queued before the click below, which does not return while the window is open; the
    // timer fires inside that window's own event loop and closes it with Escape.
    QTimer::singleShot(50, [&modal] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            modal = w->objectName();
            QTest::keyClick(w, Qt::Key_Escape);
        }
    });
    QTest::mouseClick(C().btnAbout, Qt::LeftButton);  // returns when the about window closes
    EXPECT_EQ(modal, "AboutWindow");
    QTest::mouseClick(C().btnWebsite, Qt::LeftButton);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], "http://example.org");
    TPanelSetup withBanner = FullSetup();
    withBanner.Banner = QImage(300, 81, QImage::Format_RGB32);
    withBanner.Banner.fill(Qt::red);
    // Opens a new panel, but opened_ keeps the website address, so the banner's comes second.
    Open(withBanner, Unusual());
    EXPECT_TRUE(C().BannerPlaceHolderPanel->isVisible());
    QTest::mouseClick(C().imgBanner, Qt::LeftButton);
    ASSERT_EQ(opened_.size(), 2u);
    EXPECT_EQ(opened_[1], "https://example.org/banner");
}

TEST_F(ConfigPanel, WorksFromTheKeyboardAlone) {
    Open(FullSetup(), Unusual());
    // Moves the focus away first, so that finding it in edSeconds is the accelerator's doing.
    C().btnAbout->setFocus();
    // D is the accelerator in the label "&Display each image for"; a label hands the focus on to
    // its buddy.
    QTest::keyClick(window_.get(), Qt::Key_D, Qt::AltModifier);
    EXPECT_TRUE(C().edSeconds->hasFocus());
    // Selects the old 37 so that the typed digits replace it instead of joining it.
    QTest::keyClick(C().edSeconds, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(C().edSeconds, "12");
    QTest::keyClick(C().edSeconds, Qt::Key_Return);  // the default button: Close
    // The panel only reports the close through OnClose; its window stays open, and the test goes
    // on with the same panel.
    EXPECT_EQ(closes_, 1);
    EXPECT_EQ(ReadBack().Seconds, 12);
    // The pages by Ctrl+Tab, a box by its accelerator, then Escape.
    C().PageControl->setFocus();
    // Four steps from the first page reach tsBehavior only with this page order and no page hidden
    // before it.
    for (int i = 0; i < 4; ++i) QTest::keyClick(C().PageControl, Qt::Key_Tab, Qt::ControlModifier);
    ASSERT_EQ(C().PageControl->currentWidget(), C().tsBehavior);
    const bool before = C().cbExitMouseButton->isChecked();
    QTest::keyClick(window_.get(), Qt::Key_B, Qt::AltModifier);
    Spin(250);  // a box answers its accelerator with an animated click
    EXPECT_NE(C().cbExitMouseButton->isChecked(), before);
    // Sent to whichever widget has the focus, so Escape has to find its way from there up to the
    // panel.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(closes_, 2);
}

TEST_F(ConfigPanel, APreviewRunsOnTheGuiThreadAndStopsWithThePanel) {
    Open(FullSetup(), Unusual());
    C().PageControl->setCurrentWidget(C().tsEffects);
    TEffectPreview* preview = C().imgPreviewTrans;
    EXPECT_TRUE(preview->Timer().isActive());
    EXPECT_EQ(preview->Timer().interval(), 200);
    EXPECT_FALSE(preview->PreviewPending());
    // Two quick clicks: one preview, of the row clicked last.
    auto* list = C().lbEffects;
    // A list paints its items on its viewport, and visualItemRect gives positions there, so the
    // clicks go to the viewport and not to the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(3)).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(5)).center());
    // A click only notes the request; the transition starts later from the timer, hence the loop
    // that waits up to two seconds.
    EXPECT_TRUE(preview->PreviewPending());
    QElapsedTimer waited;
    waited.start();
    while (!preview->Engine().TransitionRunning() && waited.elapsed() < 2000) Spin(5);
    ASSERT_TRUE(preview->Engine().TransitionRunning());
    // Row 5 is effect 6; row 3, clicked first, would have been effect 4.
    EXPECT_EQ(preview->Engine().LastEffect(), 6);
    EXPECT_TRUE(preview->PreviewToggle());
    Spin(300);
    EXPECT_GT(preview->FramesPainted(), 2);
    EXPECT_EQ(preview->thread(), QApplication::instance()->thread());
    // Closing mid-preview: stopped, nothing more is drawn, and the panel goes cleanly.
    ASSERT_TRUE(preview->Engine().TransitionRunning());
    // A preview lasts about a second, so after 300 milliseconds this stops it in the middle.
    panel_->StopPreview();
    EXPECT_FALSE(preview->Engine().Active());
    EXPECT_FALSE(preview->Timer().isActive());
    // Counted after the stop: a timer or event still left over would raise the number while the
    // loop runs on.
    const std::uint64_t frames = preview->Engine().FramesShown();
    Spin(100);
    EXPECT_EQ(preview->Engine().FramesShown(), frames);
    // Deletes the panel along with its window, so neither panel_ nor preview may be used from here
    // on. The spin lets any event still queued run after the deletion.
    window_.reset();
    Spin(50);
}

TEST_F(ConfigPanel, APreviewEndsAfterASecondAndTheNextGoesBack) {
    Open(FullSetup(), Unusual());
    C().PageControl->setCurrentWidget(C().tsEffects);
    TEffectPreview* preview = C().imgPreviewTrans;
    // Making a row current is enough to ask for a preview; no click is needed.
    C().lbEffects->setCurrentRow(0);  // a crossfade-free first effect is enough
    QElapsedTimer waited;
    waited.start();
    while (!preview->Engine().TransitionRunning() && waited.elapsed() < 2000) Spin(5);
    ASSERT_TRUE(preview->Engine().TransitionRunning());
    // Started anew once the transition runs, so the time measured is its length without the wait
    // before it.
    waited.restart();
    while (preview->Engine().TransitionRunning() && waited.elapsed() < 3000) Spin(5);
    EXPECT_FALSE(preview->Engine().TransitionRunning());
    // Allows some slack below the full second, because the start is noticed only between two
    // polls.
    EXPECT_GE(waited.elapsed(), 800);
    // The day picture is shown now; nothing is pending, so nothing more starts.
    Spin(300);
    EXPECT_FALSE(preview->Engine().TransitionRunning());
    // The flag stays set after the end, ready for the next preview to go the other way.
    EXPECT_TRUE(preview->PreviewToggle());
}

}  // namespace
}  // namespace lumivale
