/*
 * Fills a tabbed settings form from a TSaverConfig, adapts it to what the package offers, and
 * copies the control values back when asked. Load() runs that sequence and then starts the effect
 * preview; ReadBack() is the reverse path and changes nothing in the panel. The widgets in c_ hold
 * the visible state, while orderTag_, positionTag_ and storedEffect_ keep values that are written
 * back without being derived from the widgets alone. Closing, editing the playlist and opening
 * addresses go out through callbacks set by the owner, and an unset one makes the click do
 * nothing.
 */
#include "settingsui/ConfigPanel.h"

#include <QKeyEvent>
#include <QPushButton>

#include "settings/EffectSelection.h"
#include "settings/PanelRules.h"
#include "settingsui/AboutWindow.h"
#include "sound/PlayListStore.h"
#include "transitions/EffectCatalogue.h"

namespace lumivale {

TConfigPanel::TConfigPanel(QWidget* parent) : QWidget(parent), c_(MakeConfigControls(this)) {
    setObjectName("CfgBox");
    Connect();
}

// Once stopped, the preview's timer handler returns before it calls HighlightedRow, which reads
// c_; c_ is destroyed before the QWidget base.
TConfigPanel::~TConfigPanel() {
    StopPreview();
}

// The radios and exit boxes use clicked because Qt emits it for user actions but not for
// setChecked(), so FillControls() and ExitBoxClick() can set them without running these handlers
// again.
void TConfigPanel::Connect() {
    connect(c_.btnClose, &QPushButton::clicked, this, [this] {
        if (OnClose) OnClose();
    });
    connect(c_.btnAbout, &QPushButton::clicked, this, [this] { btnAboutClick(); });
    connect(c_.btnWebsite, &QPushButton::clicked, this, [this] { btnWebsiteClick(); });
    connect(c_.imgBanner, &TClickLabel::clicked, this, [this] { imgBannerClick(); });
    connect(c_.btnEditPlaylist, &QPushButton::clicked, this, [this] {
        if (OpenPlaylistEditor) OpenPlaylistEditor(this);
    });
    // Unlike clicked, currentIndexChanged is also emitted when code changes the index, so
    // FillControls() blocks it while it sets the combo.
    connect(c_.cbiPosition, &QComboBox::currentIndexChanged, this, [this] { cbiPositionClick(); });
    const std::pair<QRadioButton*, std::int32_t> order[] = {
        {c_.rbSequential, 0}, {c_.rbRandom, 1}, {c_.rbMixed, 2}};
    // Each lambda holds its own copy of the tag, which outlives the local array; 0, 1 and 2 are
    // the numbers DisplayOrder is stored with.
    for (const auto& [radio, tag] : order)
        connect(radio, &QRadioButton::clicked, this, [this, tag = tag] { orderTag_ = tag; });
    QCheckBox* exits[] = {c_.cbExitMouseMove, c_.cbExitMouseButton, c_.cbExitKeyboard,
                          c_.cbExitEscape};
    for (int i = 0; i < kExitBoxCount; ++i)
        connect(exits[i], &QCheckBox::clicked, this, [this, i] { ExitBoxClick(i); });
    connect(c_.btnSelectAll, &QPushButton::clicked, this, [this] { SetAllEffects(true); });
    connect(c_.btnSelectNone, &QPushButton::clicked, this, [this] { SetAllEffects(false); });
    // lbEffectsClick: a click, or the highlight moved from the keyboard.
    connect(c_.lbEffects, &QListWidget::itemClicked, this,
            [this] { c_.imgPreviewTrans->RequestPreview(); });
    // Clicking a new row emits both signals, but RequestPreview() only sets flags, so the two
    // calls lead to one preview. Clicking the current row again emits just itemClicked, which is
    // why both are connected.
    connect(c_.lbEffects, &QListWidget::currentRowChanged, this,
            [this] { c_.imgPreviewTrans->RequestPreview(); });
    c_.imgPreviewTrans->HighlightedRow = [this] { return c_.lbEffects->currentRow(); };
}

QString TConfigPanel::Translated(const QString& english) const {
    return Tr(english.toStdString().c_str());
}

// Looks the text up in setup_.Translations, so Load() must have stored the setup first. The key is
// the English text exactly as written, including its & mnemonic, and Windows line ends in the
// answer become plain newlines.
QString TConfigPanel::Tr(const char* english) const {
    return QString::fromStdString(Translate(setup_.Translations, english)).replace("\r\n", "\n");
}

void TConfigPanel::RenameFormControls() {
    c_.btnAbout->setText(Tr("About") + "...");
    c_.btnClose->setText(Tr("Close"));
    c_.btnWebsite->setText(Tr("Website") + "...");
    c_.lbDisplayFor->setText(Tr("&Display each image for"));
    c_.lbSeconds->setText(Tr("seconds"));
    c_.rbMixed->setText(Tr("&Shuffle"));
    c_.rbRandom->setText(Tr("&Random"));
    c_.rbSequential->setText(Tr("&Sequential"));
    c_.cbDesktop->setText(Tr("S&tart image painting on Desktop"));
    c_.gbImageDuration->setTitle(Tr("Image Duration"));
    c_.gbItemOrder->setTitle(Tr("Item Order"));
    c_.gbStartup->setTitle(Tr("Startup"));
    QTabWidget* pages = c_.PageControl;
    pages->setTabText(pages->indexOf(c_.tsGeneral), Tr("General"));
    c_.gbSoundGeneral->setTitle(Tr("General"));
    pages->setTabText(pages->indexOf(c_.tsPosition), Tr("Position"));
    c_.rbPosCenter->setText(Tr("&Center"));
    c_.rbPosRandom->setText(Tr("R&andom position"));
    c_.gbItemPosition->setTitle(Tr("Item Position"));
    // Entries are renamed in place by table row, which keeps the combo's current index. The
    // std::string copy supplies terminated text for Tr() and lives until the call ends.
    for (int i = 0; i < static_cast<int>(kPositionChoices.size()); ++i)
        c_.cbiPosition->setItemText(
            i, Tr(std::string(kPositionChoices[static_cast<std::size_t>(i)].Caption).c_str()));
    pages->setTabText(pages->indexOf(c_.tsEffects), Tr("Effects"));
    c_.gbTransitionEffects->setTitle(Tr("Transition Effects"));
    c_.btnSelectAll->setText(Tr("Select All"));
    c_.btnSelectNone->setText(Tr("Select None"));
    c_.lbSmooth->setText(Tr("Smooth"));
    c_.lbFast->setText(Tr("Fast"));
    c_.gbDisplayEffects->setTitle(Tr("Display Effects"));
    c_.cbEffectSlideZoom->setText(Tr("Pan and Zoom"));
    c_.cbEffectRotateZoom->setText(Tr("Rotate and Zoom"));
    pages->setTabText(pages->indexOf(c_.tsSound), Tr("Sound"));
    c_.cbMute->setText(Tr("&Mute sounds"));
    c_.gbMusicPlaylist->setTitle(Tr("Music Playlist"));
    c_.btnEditPlaylist->setText(Tr("Edit My Playlist..."));
    c_.cbLoop->setText(Tr("&Repeat playlist"));
    c_.cbPlayOneRandom->setText(Tr("S&elect and play just one random playlist item"));
    c_.cbShuffle->setText(Tr("&Shuffle playlist item order"));
    c_.rbPlayBuiltIn->setText(Tr("&Use built-in playlist"));
    c_.rbPlayMyOwn->setText(Tr("Us&e my own playlist"));
    pages->setTabText(pages->indexOf(c_.tsBehavior), Tr("Behavior"));
    c_.gbExitConditions->setTitle(Tr("Exit Conditions"));
    c_.cbExitEscape->setText(Tr("&ESC Button"));
    c_.cbExitKeyboard->setText(Tr("&Keyboard Button"));
    c_.cbExitMouseButton->setText(Tr("Mouse &Button Click"));
    c_.cbExitMouseMove->setText(Tr("&Mouse Move"));
    c_.gbMisc->setTitle(Tr("Misc"));
    c_.cbDisableDualMonitor->setText(Tr("&Disable Multi Monitor Support"));
    c_.cbFeatHideClock->setText(Tr("Hide &Clock"));
    c_.cbFeatHideCalendar->setText(Tr("Hide C&alendar"));
    c_.cbFeatHideRss->setText(Tr("Turn Off &RSS"));
    c_.cbFeatNoAutoUpdates->setText(Tr("&Turn Off Auto Updates"));
    pages->setTabText(pages->indexOf(c_.tsFeatures), Tr("Features"));
    c_.gbFeatures->setTitle(Tr("Features"));
    // "Hide &Labels" keeps its caption.
}

// The order matters: Tr() reads setup_, so it is stored before the captions are set, and
// ApplyPackageRules() follows FillControls() because it may override the playlist choice just
// loaded. The size is adjusted last, when captions and hidden controls are settled.
void TConfigPanel::Load(const TPanelSetup& setup, const TSaverConfig& config) {
    setup_ = setup;
    RenameFormControls();
    FillControls(config);
    ApplyPackageRules();
    // The banner area, with the hand over a banner that opens an address.
    const bool banner = !setup_.Banner.isNull();
    c_.BannerPlaceHolderPanel->setVisible(banner);
    if (banner) {
        c_.imgBanner->setPixmap(QPixmap::fromImage(
            setup_.Banner.height() > kBannerHeight
                ? setup_.Banner.scaledToHeight(kBannerHeight, Qt::SmoothTransformation)
                : setup_.Banner));
        c_.imgBanner->setCursor(setup_.BannerUrl.empty() ? Qt::ArrowCursor
                                                         : Qt::PointingHandCursor);
    }
    c_.imgPreviewTrans->Start();
    adjustSize();
}

void TConfigPanel::FillControls(const TSaverConfig& config) {
    // General
    c_.edSeconds->setValue(config.Seconds);
    // Any number other than 1 or 2 shows Sequential. setChecked() emits no clicked signal, so
    // orderTag_ is set by hand and keeps the stored number until the user clicks a radio.
    QRadioButton* order = config.DisplayOrder == 1   ? c_.rbRandom
                          : config.DisplayOrder == 2 ? c_.rbMixed
                                                     : c_.rbSequential;
    order->setChecked(true);
    orderTag_ = config.DisplayOrder;
    c_.cbDesktop->setChecked(config.DesktopStart);
    // Position: the combo, the radios, then the combo's click rule.
    const TPositionFill position = PositionForStretch(config.Stretch);
    {
        // With the signal blocked, cbiPositionClick() runs just once, after the radios are set.
        // That explicit call is needed anyway, as no signal comes when the index stays the same or
        // position.Index is empty.
        const QSignalBlocker quiet(c_.cbiPosition);
        if (position.Index) c_.cbiPosition->setCurrentIndex(*position.Index);
    }
    if (position.Radio == TPositionRadio::Center) c_.rbPosCenter->setChecked(true);
    if (position.Radio == TPositionRadio::Random) c_.rbPosRandom->setChecked(true);
    cbiPositionClick();
    // Effects
    c_.tbEffectSpeed->setValue(config.EffectSpeed);
    c_.cbEffectSlideZoom->setChecked(config.EffectSlideZoom);
    c_.cbEffectRotateZoom->setChecked(config.EffectRotateZoom);
    // ReadBack() hands this text to SelectionToStore() together with the check marks, so it must
    // be the text the rows were filled from.
    storedEffect_ = config.Effect;
    const std::vector<bool> checked = StringToEffectList(config.Effect, kEffectCount);
    // A row number is also the effect's index. The list must already hold kEffectCount items,
    // because item() returns null past the end.
    for (int row = 0; row < kEffectCount; ++row)
        c_.lbEffects->item(row)->setCheckState(
            checked[static_cast<std::size_t>(row)] ? Qt::Checked : Qt::Unchecked);
    // Sound
    c_.cbMute->setChecked(config.Mute);
    (config.UseCustomPlaylist ? c_.rbPlayMyOwn : c_.rbPlayBuiltIn)->setChecked(true);
    c_.cbLoop->setChecked(config.Loop);
    c_.cbShuffle->setChecked(config.ShuffleMelody);
    c_.cbPlayOneRandom->setChecked(config.PlayOneRandom);
    // Behavior: at least one exit condition stays on; the last one filled when none would.
    c_.cbExitMouseMove->setChecked(config.ExitMouseMove);
    c_.cbExitMouseButton->setChecked(config.ExitMouseButton);
    c_.cbExitKeyboard->setChecked(config.ExitKeyboard);
    c_.cbExitEscape->setChecked(config.ExitESC);
    ExitBoxClick(kExitEscape);
    c_.cbDisableDualMonitor->setChecked(config.DisableTwoMonitors);
    // Features
    c_.cbFeatHideClock->setChecked(config.HideClock);
    c_.cbFeatHideCalendar->setChecked(config.HideCalendar);
    c_.cbFeatHideLabels->setChecked(config.HideLabels);
    c_.cbFeatHideRss->setChecked(config.DisableRSS);
    c_.cbFeatNoAutoUpdates->setChecked(config.DisableAutoupdate);
}

// Hiding or disabling a control leaves its check state alone, so ReadBack() still writes the
// loaded value of an option the user cannot reach. The exception is ForceOwnPlaylist, which checks
// rbPlayMyOwn and so turns UseCustomPlaylist on in what is read back.
void TConfigPanel::ApplyPackageRules() {
    const TPanelSetup& s = setup_;
    c_.btnWebsite->setVisible(!s.WebsiteUrl.empty());
    c_.cbDisableDualMonitor->setEnabled(s.MonitorCount > 1);
    // The playlist choices.
    const TPlaylistControls playlist = PlaylistControlsFor(s.AllowCustomPlaylist, s.MelodyCount);
    if (!playlist.ShowPlaylistChoice) {
        c_.rbPlayMyOwn->hide();
        c_.rbPlayBuiltIn->hide();
        c_.btnEditPlaylist->hide();
    }
    if (playlist.ForceOwnPlaylist) c_.rbPlayMyOwn->setChecked(true);
    c_.rbPlayBuiltIn->setEnabled(playlist.BuiltInEnabled);
    if (!playlist.ShowShuffleAndOne) {
        c_.cbShuffle->hide();
        c_.cbPlayOneRandom->hide();
    }
    QTabWidget* pages = c_.PageControl;
    const std::pair<QWidget*, bool> hidden[] = {
        {c_.tsGeneral, s.HideGeneralTab},   {c_.tsPosition, s.HidePositionTab},
        {c_.tsEffects, s.HideEffectsTab},   {c_.tsSound, s.HideSoundTab},
        {c_.tsBehavior, s.HideBehaviorTab}, {c_.tsFeatures, s.HideFeaturesTab}};
    for (const auto& [page, hide] : hidden) pages->setTabVisible(pages->indexOf(page), !hide);
    if (!s.HideFeaturesTab) PlaceFeatures();
}

// Stacks the boxes the package supports without gaps. With only a clock and RSS, the clock box
// goes to kFeaturesTop and the RSS box to kFeaturesTop + kFeaturesStep; the other three are hidden
// and take no slot.
void TConfigPanel::PlaceFeatures() {
    const std::pair<QCheckBox*, bool> boxes[] = {
        {c_.cbFeatHideClock, setup_.HasClock},
        {c_.cbFeatHideCalendar, setup_.HasCalendar},
        {c_.cbFeatHideLabels, setup_.LabelsPresent},
        {c_.cbFeatHideRss, setup_.HasRss},
        {c_.cbFeatNoAutoUpdates, setup_.AutoUpdateAvailable}};
    int y = kFeaturesTop;
    for (const auto& [box, shown] : boxes) {
        box->setVisible(shown);
        if (!shown) continue;
        box->adjustSize();
        box->move(box->x(), y);
        y += kFeaturesStep;
    }
    // y is still at its start only when no box was shown, so an empty page loses its tab.
    if (y == kFeaturesTop)
        c_.PageControl->setTabVisible(c_.PageControl->indexOf(c_.tsFeatures), false);
}

// Runs from the combo's signal and once from FillControls(). An index outside the table, such as
// -1 for no selection, leaves positionTag_ and the radios as they were.
void TConfigPanel::cbiPositionClick() {
    const int index = c_.cbiPosition->currentIndex();
    if (index < 0 || index >= static_cast<int>(kPositionChoices.size())) return;
    const TPositionChoice& choice = kPositionChoices[static_cast<std::size_t>(index)];
    c_.rbPosCenter->setVisible(choice.RadiosShown);
    c_.rbPosRandom->setVisible(choice.RadiosShown);
    positionTag_ = choice.Tag;
}

// Passes the four check marks and the index of the box just clicked to KeepOneExitCondition() and
// writes its answer back to the boxes. The index is a place in this array, so its order must match
// the one in Connect(). FillControls() passes kExitEscape as if that box had been clicked, which
// puts loaded settings through the same rule.
void TConfigPanel::ExitBoxClick(int clicked) {
    QCheckBox* boxes[] = {c_.cbExitMouseMove, c_.cbExitMouseButton, c_.cbExitKeyboard,
                          c_.cbExitEscape};
    TExitBoxes state{};
    for (int i = 0; i < kExitBoxCount; ++i)
        state[static_cast<std::size_t>(i)] = boxes[i]->isChecked();
    state = KeepOneExitCondition(state, clicked);
    for (int i = 0; i < kExitBoxCount; ++i)
        boxes[i]->setChecked(state[static_cast<std::size_t>(i)]);
}

void TConfigPanel::SetAllEffects(bool checked) {
    for (int row = 0; row < c_.lbEffects->count(); ++row)
        c_.lbEffects->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

std::vector<bool> TConfigPanel::CheckedEffects() const {
    std::vector<bool> checked(static_cast<std::size_t>(c_.lbEffects->count()));
    for (int row = 0; row < c_.lbEffects->count(); ++row)
        checked[static_cast<std::size_t>(row)] =
            c_.lbEffects->item(row)->checkState() == Qt::Checked;
    return checked;
}

void TConfigPanel::ReadBack(TSaverConfig& config) const {
    config.Seconds = c_.edSeconds->value();
    const int index = c_.cbiPosition->currentIndex();
    config.Stretch = positionTag_;
    // Random is stored as the choice's tag plus one: with a tag of 4, say, Center gives 4 and
    // Random 5. RadiosShown is tested because a hidden rbPosRandom keeps its check mark. The table
    // is asked instead of isVisible(), which is also false while another page is in front.
    if (index >= 0 && index < static_cast<int>(kPositionChoices.size()) &&
        kPositionChoices[static_cast<std::size_t>(index)].RadiosShown &&
        c_.rbPosRandom->isChecked())
        config.Stretch = positionTag_ + 1;
    config.DisplayOrder = orderTag_;
    config.DesktopStart = c_.cbDesktop->isChecked();
    config.Loop = c_.cbLoop->isChecked();
    config.Mute = c_.cbMute->isChecked();
    config.ShuffleMelody = c_.cbShuffle->isChecked();
    config.Effect = SelectionToStore(storedEffect_, CheckedEffects());
    config.EffectSpeed = c_.tbEffectSpeed->value();
    config.EffectSlideZoom = c_.cbEffectSlideZoom->isChecked();
    config.EffectRotateZoom = c_.cbEffectRotateZoom->isChecked();
    config.PlayOneRandom = c_.cbPlayOneRandom->isChecked();
    config.ExitMouseMove = c_.cbExitMouseMove->isChecked();
    config.ExitMouseButton = c_.cbExitMouseButton->isChecked();
    config.ExitKeyboard = c_.cbExitKeyboard->isChecked();
    config.ExitESC = c_.cbExitEscape->isChecked();
    config.UseCustomPlaylist = c_.rbPlayMyOwn->isChecked();
    config.DisableTwoMonitors = c_.cbDisableDualMonitor->isChecked();
    config.HideClock = c_.cbFeatHideClock->isChecked();
    config.HideCalendar = c_.cbFeatHideCalendar->isChecked();
    config.HideLabels = c_.cbFeatHideLabels->isChecked();
    config.DisableRSS = c_.cbFeatHideRss->isChecked();
    config.DisableAutoupdate = c_.cbFeatNoAutoUpdates->isChecked();
}

// This is final: the preview never leaves its stopped state, so a later Load() refreshes the
// controls without restarting it.
void TConfigPanel::StopPreview() {
    c_.imgPreviewTrans->Stop();
}

void TConfigPanel::btnAboutClick() {
    TAboutWindow about(this, setup_.About, setup_.Translations, Services);
    about.exec();
}

// OpenAddress is tested because calling an empty std::function throws. The website goes through
// WebsiteAddress() first, while the banner's address is passed on as stored.
void TConfigPanel::btnWebsiteClick() {
    if (Services.OpenAddress && !setup_.WebsiteUrl.empty())
        Services.OpenAddress(WebsiteAddress(setup_.WebsiteUrl));
}

void TConfigPanel::imgBannerClick() {
    if (Services.OpenAddress && !setup_.BannerUrl.empty()) Services.OpenAddress(setup_.BannerUrl);
}

void TConfigPanel::keyPressEvent(QKeyEvent* event) {
    // Keys no control took: Return and Enter press the default button, Escape the cancel one.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            // A key event counts as accepted unless it is ignored, so returning here keeps the key
            // from travelling on to the parent widget.
            if (OnClose) OnClose();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

}  // namespace lumivale
