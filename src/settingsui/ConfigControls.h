#pragma once
// The controls of the configuration panel (CfgBox), made with their English captions: the banner
// area, the six pages and the three buttons. Every control is a child of the panel and carries
// its name as object name ("edSeconds", "cbExitKeyboard", ...).
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QWidget>

#include "settingsui/ClickLabel.h"
#include "settingsui/EffectPreview.h"

namespace lumivale {

// Height of the banner area above the pages.
inline constexpr int kBannerHeight = 81;

struct TConfigControls {
    QWidget* BannerPlaceHolderPanel = nullptr;
    TClickLabel* imgBanner = nullptr;
    QWidget* ConfigControlsPanel = nullptr;
    QTabWidget* PageControl = nullptr;
    QWidget *tsGeneral = nullptr, *tsPosition = nullptr, *tsEffects = nullptr, *tsSound = nullptr,
            *tsBehavior = nullptr, *tsFeatures = nullptr;
    QPushButton *btnAbout = nullptr, *btnWebsite = nullptr, *btnClose = nullptr;

    // General
    QGroupBox *gbImageDuration = nullptr, *gbItemOrder = nullptr, *gbStartup = nullptr;
    QLabel *lbDisplayFor = nullptr, *lbSeconds = nullptr;
    QSpinBox* edSeconds = nullptr;
    QRadioButton *rbSequential = nullptr, *rbRandom = nullptr, *rbMixed = nullptr;
    QCheckBox* cbDesktop = nullptr;
    // Position
    QGroupBox* gbItemPosition = nullptr;
    QComboBox* cbiPosition = nullptr;
    QRadioButton *rbPosCenter = nullptr, *rbPosRandom = nullptr;
    // Effects
    QGroupBox *gbTransitionEffects = nullptr, *gbDisplayEffects = nullptr;
    QListWidget* lbEffects = nullptr;
    QPushButton *btnSelectAll = nullptr, *btnSelectNone = nullptr;
    TEffectPreview* imgPreviewTrans = nullptr;
    QSlider* tbEffectSpeed = nullptr;
    QLabel *lbSmooth = nullptr, *lbFast = nullptr;
    QCheckBox *cbEffectSlideZoom = nullptr, *cbEffectRotateZoom = nullptr;
    // Sound
    QGroupBox *gbSoundGeneral = nullptr, *gbMusicPlaylist = nullptr;
    QCheckBox* cbMute = nullptr;
    QRadioButton *rbPlayBuiltIn = nullptr, *rbPlayMyOwn = nullptr;
    QPushButton* btnEditPlaylist = nullptr;
    QCheckBox *cbLoop = nullptr, *cbShuffle = nullptr, *cbPlayOneRandom = nullptr;
    // Behavior
    QGroupBox *gbExitConditions = nullptr, *gbMisc = nullptr;
    QCheckBox *cbExitMouseMove = nullptr, *cbExitMouseButton = nullptr, *cbExitKeyboard = nullptr,
              *cbExitEscape = nullptr;
    QCheckBox* cbDisableDualMonitor = nullptr;
    // Features, in the order they are stacked
    QGroupBox* gbFeatures = nullptr;
    QCheckBox *cbFeatHideClock = nullptr, *cbFeatHideCalendar = nullptr,
              *cbFeatHideLabels = nullptr, *cbFeatHideRss = nullptr, *cbFeatNoAutoUpdates = nullptr;
};

// Makes every control inside `panel` (which gets a layout) with the 138 effect names listed.
TConfigControls MakeConfigControls(QWidget* panel);

}  // namespace lumivale
