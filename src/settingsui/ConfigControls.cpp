/*
 * Builds the widgets of a tabbed settings panel and returns pointers to them. MakeConfigControls
 * makes the banner area, then passes one TConfigControls by reference to a builder per page, which
 * fills in its fields and returns the page for its tab; the side buttons come last. The widgets
 * belong to their Qt parents, so the struct owns nothing and its pointers hold only as long as the
 * panel lives. No signals are connected here. Features uses fixed positions, the other pages use
 * layouts.
 */
#include "settingsui/ConfigControls.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "settings/PanelRules.h"
#include "transitions/EffectCatalogue.h"

namespace lumivale {
namespace {

// Returns the widget with its own type, so a control can be created, named and stored in one
// expression. Code that finds controls by object name depends on these strings.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

QGroupBox* Group(QWidget* page, const char* name, const char* caption) {
    return Named(new QGroupBox(caption, page), name);
}

// A small picture of what each position choice does with a picture on the screen.
QIcon PositionIcon(int index) {
    QPixmap pixmap(32, 24);
    // A new QPixmap has undefined content, so it is cleared before anything is painted.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(QColor(20, 20, 20));
    // The one-pixel pen adds to the size: 31 by 23 covers the full 32 by 24 pixels. The shapes
    // below have no pen and fill just their own size, so 30 by 22 at (1, 1) exactly fills the
    // inside of the frame.
    p.drawRect(0, 0, 31, 23);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 160, 230));
    // The case numbers are indexes into kPositionChoices, because PositionPage passes its loop
    // index. A change of order in that table needs the same change here, and an entry after the
    // fourth gets the default picture.
    switch (index) {
        case 0:  // fill: covers the screen, cut at the sides
            p.drawRect(1, 1, 30, 22);
            break;
        case 1:  // fit: as large as fits
            p.drawRect(4, 1, 24, 22);
            break;
        case 2:  // fit only if too big: its own size, here small
            p.drawRect(10, 7, 12, 10);
            break;
        case 3:  // stretch: every pixel of the screen, proportions changed
            p.drawRect(1, 1, 30, 22);
            // The rectangle is the same as in case 0; the flattened ellipse, 20 by 12, is what
            // tells the two icons apart.
            p.setBrush(QColor(230, 160, 90));
            p.drawEllipse(6, 6, 20, 12);
            break;
        default:  // do not resize
            p.drawRect(8, 5, 16, 14);
            break;
    }
    return QIcon(pixmap);
}

QWidget* GeneralPage(TConfigControls& c, QWidget* parent) {
    auto* page = Named(new QWidget(parent), "tsGeneral");
    auto* layout = new QVBoxLayout(page);
    c.gbImageDuration = Group(page, "gbImageDuration", "Image Duration");
    // A layout constructed with a widget installs itself on that widget, so no setLayout call is
    // needed.
    auto* duration = new QHBoxLayout(c.gbImageDuration);
    c.lbDisplayFor =
        Named(new QLabel("&Display each image for", c.gbImageDuration), "lbDisplayFor");
    c.edSeconds = Named(new QSpinBox(c.gbImageDuration), "edSeconds");
    // The spin box clamps to this range: setting 0 gives 1, and setting 5000 gives 1000.
    c.edSeconds->setRange(1, 1000);
    // The ampersand makes Alt+D the label's shortcut. A label has no input of its own, so the
    // buddy receives the focus.
    c.lbDisplayFor->setBuddy(c.edSeconds);
    c.lbSeconds = Named(new QLabel("seconds", c.gbImageDuration), "lbSeconds");
    duration->addWidget(c.lbDisplayFor);
    duration->addWidget(c.edSeconds);
    duration->addWidget(c.lbSeconds);
    duration->addStretch();
    layout->addWidget(c.gbImageDuration);

    c.gbItemOrder = Group(page, "gbItemOrder", "Item Order");
    auto* order = new QVBoxLayout(c.gbItemOrder);
    c.rbSequential = Named(new QRadioButton("&Sequential", c.gbItemOrder), "rbSequential");
    c.rbRandom = Named(new QRadioButton("&Random", c.gbItemOrder), "rbRandom");
    c.rbMixed = Named(new QRadioButton("&Shuffle", c.gbItemOrder), "rbMixed");
    // Radio buttons with the same parent exclude each other, so having the group box as parent
    // makes these three one choice. Qt checks none by itself, hence the explicit start value.
    c.rbSequential->setChecked(true);
    for (QWidget* w : {c.rbSequential, c.rbRandom, c.rbMixed}) order->addWidget(w);
    layout->addWidget(c.gbItemOrder);

    c.gbStartup = Group(page, "gbStartup", "Startup");
    auto* startup = new QVBoxLayout(c.gbStartup);
    c.cbDesktop =
        Named(new QCheckBox("S&tart image painting on Desktop", c.gbStartup), "cbDesktop");
    startup->addWidget(c.cbDesktop);
    layout->addWidget(c.gbStartup);
    // The stretch takes the spare height, so the groups stay together at the top of the page.
    layout->addStretch();
    return page;
}

QWidget* PositionPage(TConfigControls& c, QWidget* parent) {
    auto* page = Named(new QWidget(parent), "tsPosition");
    auto* layout = new QVBoxLayout(page);
    c.gbItemPosition = Group(page, "gbItemPosition", "Item Position");
    auto* group = new QVBoxLayout(c.gbItemPosition);
    c.cbiPosition = Named(new QComboBox(c.gbItemPosition), "cbiPosition");
    // The size of the pixmaps from PositionIcon, so the style's default icon size does not shrink
    // them.
    c.cbiPosition->setIconSize(QSize(32, 24));
    // Items are added in table order, so the box's current index is also the index into
    // kPositionChoices.
    for (std::size_t i = 0; i < kPositionChoices.size(); ++i)
        c.cbiPosition->addItem(PositionIcon(static_cast<int>(i)),
                               QString::fromUtf8(kPositionChoices[i].Caption));
    // Has to follow the loop: on an empty box the call would select nothing, and the first item
    // added would become the current one. Index 1 is the choice drawn as "fit".
    c.cbiPosition->setCurrentIndex(1);
    c.rbPosCenter = Named(new QRadioButton("&Center", c.gbItemPosition), "rbPosCenter");
    c.rbPosRandom = Named(new QRadioButton("R&andom position", c.gbItemPosition), "rbPosRandom");
    c.rbPosCenter->setChecked(true);
    group->addWidget(c.cbiPosition);
    group->addWidget(c.rbPosCenter);
    group->addWidget(c.rbPosRandom);
    layout->addWidget(c.gbItemPosition);
    layout->addStretch();
    return page;
}

QWidget* EffectsPage(TConfigControls& c, QWidget* parent) {
    auto* page = Named(new QWidget(parent), "tsEffects");
    auto* layout = new QVBoxLayout(page);
    c.gbTransitionEffects = Group(page, "gbTransitionEffects", "Transition Effects");
    auto* effects = new QHBoxLayout(c.gbTransitionEffects);
    // Made without a parent; addLayout below gives it to the layout of the group. The nested
    // layouts further down work the same way.
    auto* left = new QVBoxLayout;
    c.lbEffects = Named(new QListWidget(c.gbTransitionEffects), "lbEffects");
    for (const EffectInfo& e : kEffects) {
        // Passing the list to the constructor appends the item and makes the list its owner. Rows
        // follow kEffects, so a row number is also a position in that table; sorting the list
        // would break this.
        auto* item = new QListWidgetItem(QString::fromUtf8(e.Name), c.lbEffects);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // An item shows a check box only once it has a check state, so the unchecked state is set
        // explicitly.
        item->setCheckState(Qt::Unchecked);
    }
    c.lbEffects->setMinimumWidth(200);
    left->addWidget(c.lbEffects);
    auto* selectButtons = new QHBoxLayout;
    c.btnSelectAll = Named(new QPushButton("Select All", c.gbTransitionEffects), "btnSelectAll");
    c.btnSelectNone = Named(new QPushButton("Select None", c.gbTransitionEffects), "btnSelectNone");
    selectButtons->addWidget(c.btnSelectAll);
    selectButtons->addWidget(c.btnSelectNone);
    left->addLayout(selectButtons);
    effects->addLayout(left);

    auto* right = new QVBoxLayout;
    // The frame has no field in TConfigControls; outside this builder it is reached through its
    // object name or as the preview's parent.
    auto* frame = Named(new QFrame(c.gbTransitionEffects), "pnlPreview");
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(2, 2, 2, 2);
    c.imgPreviewTrans = new TEffectPreview(frame);
    frameLayout->addWidget(c.imgPreviewTrans);
    right->addWidget(frame);
    c.tbEffectSpeed = Named(new QSlider(Qt::Horizontal, c.gbTransitionEffects), "tbEffectSpeed");
    // No value is set here, so the slider starts at 1, its default of 0 being clamped to the
    // range.
    c.tbEffectSpeed->setRange(1, 10);
    // The default page step of 10 would cross the whole range in one jump.
    c.tbEffectSpeed->setPageStep(1);
    c.tbEffectSpeed->setTickPosition(QSlider::TicksBelow);
    right->addWidget(c.tbEffectSpeed);
    auto* speedLabels = new QHBoxLayout;
    c.lbSmooth = Named(new QLabel("Smooth", c.gbTransitionEffects), "lbSmooth");
    c.lbFast = Named(new QLabel("Fast", c.gbTransitionEffects), "lbFast");
    speedLabels->addWidget(c.lbSmooth);
    // The stretch pushes the two labels apart, to the two ends of the slider above them.
    speedLabels->addStretch();
    speedLabels->addWidget(c.lbFast);
    right->addLayout(speedLabels);
    right->addStretch();
    effects->addLayout(right);
    layout->addWidget(c.gbTransitionEffects);

    c.gbDisplayEffects = Group(page, "gbDisplayEffects", "Display Effects");
    auto* display = new QHBoxLayout(c.gbDisplayEffects);
    c.cbEffectSlideZoom =
        Named(new QCheckBox("Pan and Zoom", c.gbDisplayEffects), "cbEffectSlideZoom");
    c.cbEffectRotateZoom =
        Named(new QCheckBox("Rotate and Zoom", c.gbDisplayEffects), "cbEffectRotateZoom");
    display->addWidget(c.cbEffectSlideZoom);
    display->addWidget(c.cbEffectRotateZoom);
    display->addStretch();
    layout->addWidget(c.gbDisplayEffects);
    return page;
}

QWidget* SoundPage(TConfigControls& c, QWidget* parent) {
    auto* page = Named(new QWidget(parent), "tsSound");
    auto* layout = new QVBoxLayout(page);
    c.gbSoundGeneral = Group(page, "gbSoundGeneral", "General");
    auto* general = new QVBoxLayout(c.gbSoundGeneral);
    c.cbMute = Named(new QCheckBox("&Mute sounds", c.gbSoundGeneral), "cbMute");
    general->addWidget(c.cbMute);
    layout->addWidget(c.gbSoundGeneral);

    c.gbMusicPlaylist = Group(page, "gbMusicPlaylist", "Music Playlist");
    auto* playlist = new QVBoxLayout(c.gbMusicPlaylist);
    // This button and rbPlayMyOwn exclude each other because both have the group box as parent.
    // That the second one sits in a nested layout does not matter, since layouts do not become
    // parents of widgets.
    c.rbPlayBuiltIn =
        Named(new QRadioButton("&Use built-in playlist", c.gbMusicPlaylist), "rbPlayBuiltIn");
    auto* own = new QHBoxLayout;
    c.rbPlayMyOwn =
        Named(new QRadioButton("Us&e my own playlist", c.gbMusicPlaylist), "rbPlayMyOwn");
    c.btnEditPlaylist =
        Named(new QPushButton("Edit My Playlist...", c.gbMusicPlaylist), "btnEditPlaylist");
    c.rbPlayBuiltIn->setChecked(true);
    own->addWidget(c.rbPlayMyOwn);
    own->addWidget(c.btnEditPlaylist);
    own->addStretch();
    c.cbLoop = Named(new QCheckBox("&Repeat playlist", c.gbMusicPlaylist), "cbLoop");
    c.cbShuffle =
        Named(new QCheckBox("&Shuffle playlist item order", c.gbMusicPlaylist), "cbShuffle");
    // The three check boxes are independent of each other and of the radio buttons here; a rule
    // that enables or clears one by another has to be applied by the user of the struct.
    c.cbPlayOneRandom =
        Named(new QCheckBox("S&elect and play just one random playlist item", c.gbMusicPlaylist),
              "cbPlayOneRandom");
    playlist->addWidget(c.rbPlayBuiltIn);
    playlist->addLayout(own);
    for (QWidget* w : {c.cbLoop, c.cbShuffle, c.cbPlayOneRandom}) playlist->addWidget(w);
    layout->addWidget(c.gbMusicPlaylist);
    layout->addStretch();
    return page;
}

QWidget* BehaviorPage(TConfigControls& c, QWidget* parent) {
    auto* page = Named(new QWidget(parent), "tsBehavior");
    auto* layout = new QVBoxLayout(page);
    c.gbExitConditions = Group(page, "gbExitConditions", "Exit Conditions");
    // Within this builder the local name hides the C library function exit.
    auto* exit = new QVBoxLayout(c.gbExitConditions);
    c.cbExitMouseMove = Named(new QCheckBox("&Mouse Move", c.gbExitConditions), "cbExitMouseMove");
    c.cbExitMouseButton =
        Named(new QCheckBox("Mouse &Button Click", c.gbExitConditions), "cbExitMouseButton");
    c.cbExitKeyboard =
        Named(new QCheckBox("&Keyboard Button", c.gbExitConditions), "cbExitKeyboard");
    c.cbExitEscape = Named(new QCheckBox("&ESC Button", c.gbExitConditions), "cbExitEscape");
    for (QWidget* w : {c.cbExitMouseMove, c.cbExitMouseButton, c.cbExitKeyboard, c.cbExitEscape})
        exit->addWidget(w);
    layout->addWidget(c.gbExitConditions);
    c.gbMisc = Group(page, "gbMisc", "Misc");
    auto* misc = new QVBoxLayout(c.gbMisc);
    c.cbDisableDualMonitor =
        Named(new QCheckBox("&Disable Multi Monitor Support", c.gbMisc), "cbDisableDualMonitor");
    misc->addWidget(c.cbDisableDualMonitor);
    layout->addWidget(c.gbMisc);
    layout->addStretch();
    return page;
}

// The Features boxes are placed by the panel (stacked from 52 pixels below the page's top), so
// the page has no layout of its own; the group is drawn behind them.
QWidget* FeaturesPage(TConfigControls& c, QWidget* parent) {
    auto* page = Named(new QWidget(parent), "tsFeatures");
    c.gbFeatures = Group(page, "gbFeatures", "Features");
    c.gbFeatures->setGeometry(8, 8, 330, 160);
    // The boxes are children of the page, not of the group. Qt stacks later siblings on top, so
    // creating them after the group keeps them above it, where they receive the clicks.
    c.cbFeatHideClock = Named(new QCheckBox("Hide &Clock", page), "cbFeatHideClock");
    c.cbFeatHideCalendar = Named(new QCheckBox("Hide C&alendar", page), "cbFeatHideCalendar");
    c.cbFeatHideLabels = Named(new QCheckBox("Hide &Labels", page), "cbFeatHideLabels");
    c.cbFeatHideRss = Named(new QCheckBox("Turn Off &RSS", page), "cbFeatHideRss");
    c.cbFeatNoAutoUpdates =
        Named(new QCheckBox("&Turn Off Auto Updates", page), "cbFeatNoAutoUpdates");
    int y = kFeaturesTop;
    for (QCheckBox* box : {c.cbFeatHideClock, c.cbFeatHideCalendar, c.cbFeatHideLabels,
                           c.cbFeatHideRss, c.cbFeatNoAutoUpdates}) {
        // Without a layout nothing sizes the boxes, so each is fitted to its caption here. A
        // caption changed later, for instance by a translation, needs another adjustSize or it may
        // be cut off.
        box->adjustSize();
        box->move(24, y);
        y += kFeaturesStep;
    }
    // The group ends at 8 + 330 = 338 and 8 + 160 = 168; another 8 pixels of margin give 346 by
    // 176. As the page has no layout to report a size, this minimum tells the tab widget how much
    // room it needs.
    page->setMinimumSize(346, 176);
    return page;
}

}  // namespace

TConfigControls MakeConfigControls(QWidget* panel) {
    TConfigControls c;
    // The panel must come without a layout, since a widget can hold only one; for the same reason
    // this function can be called just once per panel.
    auto* layout = new QVBoxLayout(panel);
    // Without margins and spacing the banner area reaches the panel's edges and touches the
    // controls below it.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    c.BannerPlaceHolderPanel = Named(new QWidget(panel), "BannerPlaceHolderPanel");
    c.BannerPlaceHolderPanel->setFixedHeight(kBannerHeight);
    auto* banner = new QHBoxLayout(c.BannerPlaceHolderPanel);
    banner->setContentsMargins(0, 0, 0, 0);
    c.imgBanner = Named(new TClickLabel(c.BannerPlaceHolderPanel), "imgBanner");
    c.imgBanner->setAlignment(Qt::AlignCenter);
    banner->addWidget(c.imgBanner);
    // A hidden widget takes no room in a layout, so the pages start at the top until the banner
    // area is shown and claims its fixed height.
    c.BannerPlaceHolderPanel->hide();
    layout->addWidget(c.BannerPlaceHolderPanel);

    c.ConfigControlsPanel = Named(new QWidget(panel), "ConfigControlsPanel");
    auto* controls = new QHBoxLayout(c.ConfigControlsPanel);
    c.PageControl = Named(new QTabWidget(c.ConfigControlsPanel), "PageControl");
    c.tsGeneral = GeneralPage(c, c.PageControl);
    c.tsPosition = PositionPage(c, c.PageControl);
    c.tsEffects = EffectsPage(c, c.PageControl);
    c.tsSound = SoundPage(c, c.PageControl);
    c.tsBehavior = BehaviorPage(c, c.PageControl);
    c.tsFeatures = FeaturesPage(c, c.PageControl);
    // The order of this list, not that of the builder calls, decides the order of the tabs. The
    // first entry spells out std::pair and thereby fixes the element type for the plain braces
    // after it.
    for (auto [page, caption] : {std::pair{c.tsGeneral, "General"},
                                 {c.tsPosition, "Position"},
                                 {c.tsEffects, "Effects"},
                                 {c.tsSound, "Sound"},
                                 {c.tsBehavior, "Behavior"},
                                 {c.tsFeatures, "Features"}})
        c.PageControl->addTab(page, caption);
    controls->addWidget(c.PageControl);

    auto* buttons = new QVBoxLayout;
    c.btnAbout = Named(new QPushButton("About...", c.ConfigControlsPanel), "btnAbout");
    c.btnWebsite = Named(new QPushButton("Website...", c.ConfigControlsPanel), "btnWebsite");
    c.btnClose = Named(new QPushButton("Close", c.ConfigControlsPanel), "btnClose");
    for (QPushButton* b : {c.btnAbout, c.btnWebsite, c.btnClose}) {
        // A focused button takes Return itself; elsewhere Return is the default button's.
        b->setAutoDefault(true);
        buttons->addWidget(b);
    }
    // Default and auto-default buttons work only inside a QDialog, so Return reaches Close this
    // way only when the panel sits in one.
    c.btnClose->setDefault(true);
    buttons->addStretch();
    controls->addLayout(buttons);
    layout->addWidget(c.ConfigControlsPanel);
    // The return copies pointers only; the widgets stay children of the panel, which deletes them.
    return c;
}

}  // namespace lumivale
