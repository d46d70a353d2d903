/*
 * Runs the saver's window from its start through input, painting and saved settings. FormCreate
 * picks the mode, and the mode's callbacks set the flags that later steps read. A full show reads
 * the package, installs the input filter, makes the windows, starts the slides and last the
 * network workers; a preview loads only its picture; the configuration mode fills the panel. Input
 * goes through DeactivateScrSaver to the finisher. package_ is empty until ReadData has succeeded
 * and stage_ is null without a slideshow, so methods that can run at such times test them.
 */
#include "host/SaverMain.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <iostream>

#include "host/Monitors.h"
#include "host/PreviewImage.h"
#include "net/UpdateList.h"
#include "overlays/LogoPicture.h"
#include "package/ByteSource.h"
#include "package/Cp1252.h"
#include "settings/SaverSettings.h"
#include "settingsui/PlaylistWindow.h"
#include "sound/MediaLibraries.h"
#include "sound/ShowMedia.h"

namespace lumivale {
namespace {

// Package colours are Windows colours, 0x00BBGGRR.
QColor FromWindowsColour(std::uint32_t c) {
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

QString FromCp1252(const std::string& text) {
    return QString::fromStdString(Cp1252ToUtf8(text));
}

}  // namespace

// Only wires the parts together; FormCreate starts a mode. The finisher's hooks hold just `this`
// and look the parts up when called, so they can be made before the screen saver object and the
// stage exist.
TSSWindow::TSSWindow(TPlatform& platform, TSaverOptions options)
    : platform_(platform),
      options_(std::move(options)),
      finisher_(FinishHooks(), flags_.StopRequested) {
    setWindowTitle("Screen Saver");
    setMouseTracking(true);
    configPanel_ = new TConfigPanel(this);  // owned by this window
    configPanel_->hide();
    configPanel_->OnClose = [this] { close(); };
    configPanel_->OpenPlaylistEditor = [this](QWidget* parent) {
        if (!package_) return;
        EditMyPlaylist(
            parent, TSettingsStore(options_.SettingsRoot), package_->Strings.Title(),
            [this](const QString& english) { return configPanel_->Translated(english); });
    };
    configPanel_->Services =
        DesktopPanelServices([this](const std::string& url) { return platform_.OpenAddress(url); },
                             [this](const std::string& caption, const std::string& text) {
                                 platform_.ShowErrorBox(caption, text);
                             });
    previewParentCheck_.setInterval(kPreviewParentCheckMs);
    connect(&previewParentCheck_, &QTimer::timeout, this, [this] {
        // A parent window that is gone shows as one without a size, and the preview closes with
        // it. Without a parent the check does nothing.
        const auto parent = screenSaver_ ? screenSaver_->PreviewParent() : std::nullopt;
        if (parent && !platform_.WindowSize(*parent)) close();
    });

    screenSaver_ = std::make_unique<TScreenSaver>(*this, platform_, options_.Arguments);
    screenSaver_->OnPreviewActive = [this] { PreviewActive(); };
    screenSaver_->OnMainSaverActive = [this] { MainSaverActive(); };
    screenSaver_->OnConfigBoxActive = [this] { ConfigBoxActive(); };
    screenSaver_->Terminate = [this] { Terminate(0); };
    screenSaver_->Hack = options_.Hack;
    screenSaver_->RefuseCommandLine = [this](const std::string& why) {
        std::cerr << "lumivale-saver: " << why << std::endl;
        Terminate(2);
    };
    screenSaver_->ShowConfigurationPanel = [this] {
        configPanel_->move(0, 0);
        configPanel_->show();
        configPanel_->raise();
        configPanel_->adjustSize();
        setFixedSize(configPanel_->size());
    };
}

TSSWindow::~TSSWindow() {
    // Workers are joined and the stage is freed here, while the members they use still exist.
    FormDestroy();
}

void TSSWindow::Terminate(int exitCode) {
    // Remembered because exit has no effect while no event loop runs. FormClose also passes this
    // code on, so a later close does not turn an error into 0.
    terminate_ = exitCode;
    QCoreApplication::exit(exitCode);
}

void TSSWindow::FormCreate() {
    platform_.Trace("FormCreate");
    mainMonitor_ = lumivale::MainMonitor(platform_.Monitors());
    startPoint_ = QCursor::pos();
    if (options_.Window) {
        StartWindowShow();
        return;
    }
    // A daemon's display hack runs as asked, whatever the file is called.
    if (IsPresentationName(options_.StartedAs) && options_.Hack == nullptr) {
        flags_.PresentationMode = true;
        screenSaver_->StartMainSaver();
        // The presentation toolbar arrives with the slide scheduler.
        SetCursorVisible(false);
    } else {
        flags_.PresentationMode = false;
        screenSaver_->DispatchMode();
    }
    // Choosing a mode can already end the program, as a refused command line does; nothing more
    // may be started then.
    if (TerminateRequested()) return;
    if (flags_.SaverActive && flags_.PreviewMode) {
        // A preview needs neither ReadData nor a stage: paintEvent draws the picture over this
        // background.
        background_ = Qt::black;
        setAttribute(Qt::WA_OpaquePaintEvent);
        previewImage_ = LoadPreviewImage(options_.PackageFile);
        if (screenSaver_->PreviewParent()) previewParentCheck_.start();
        return;
    }
    if (flags_.SaverActive) StartFullScreen();
}

void TSSWindow::PreviewActive() {
    flags_.PreviewMode = true;
    flags_.SaverActive = true;
}

void TSSWindow::MainSaverActive() {
    flags_.SaverActive = true;
}

void TSSWindow::ConfigBoxActive() {
    if (!ReadData(true)) return;
    configPanel_->Load(PanelSetupFromPackage(*package_, options_.PackageFile,
                                             static_cast<int>(platform_.Monitors().size())),
                       config_);
    platform_.Trace("ConfigPanelShown");
    // Filled, the panel has its final size: the window takes it, centred again.
    setFixedSize(configPanel_->size());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TSSWindow::StartFullScreen() {
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!ReadData(false)) return;
    // The sound and video libraries (some 30 MB of code with their codecs) open ahead, while
    // the first slide is prepared, only for a show that plays something; a video brought by a
    // media update opens them when it comes.
    if (!flags_.PreviewMode && ShowPlaysMedia(*package_, config_)) OpenMediaLibrariesAhead();
    // Tested before the input filter, the extra windows and the slides exist, so a package that
    // forbids presentations leaves none of them to take down.
    if (flags_.PresentationMode && !package_->Trailer.AllowPresentationMode) {
        Terminate(0);
        return;
    }
    // In a window no input ends the show but the window's own keys.
    if (!options_.Window) {
        // The filter sits on the application, so it sees input meant for the extra windows too,
        // not just for this one.
        hook_ = std::make_unique<TDeactivateFilter>(
            [this](const TInput& in) { DeactivateScrSaver(in); });
        QCoreApplication::instance()->installEventFilter(hook_.get());
    }
    CreateExtraWindows();
    StartSlideshow();
    if (!UseUserSettings()) return;
    // The workers get a pointer into package_, so package_ must not be reset or replaced before
    // ReleaseShow has joined them.
    network_ = StartNetworkWorkers(
        workers_, {.Gui = this,
                   .Package = &*package_,
                   .DisableAutoupdate = config_.DisableAutoupdate,
                   .DisableRSS = config_.DisableRSS,
                   .SettingsRoot = options_.SettingsRoot,
                   .AppDataFolder = platform_.SpecialFolder(TSpecialFolder::AppData),
                   .ChangeItems =
                       [this](auto change) {
                           // Without a stage there is no show to extend, and the change is not
                           // run.
                           if (stage_) stage_->Slideshow().ChangeItems(change);
                       },
                   .Trace = [this](const std::string& text) { platform_.Trace(text); }});
    platform_.Trace("SaverStarted " + std::to_string(monitorsUsed_));
}

bool TSSWindow::ReadData(bool configMode) {
    try {
        const FileByteSource file(options_.PackageFile);
        TPackage package = ReadPackage(file);
        const QString title = FromCp1252(package.Strings.Title());
        QGuiApplication::setApplicationDisplayName(title);
        setWindowTitle(title);

        // The configuration: the package's defaults, the user's values over them, then the
        // rules of a running saver.
        const TSettingsStore store(options_.SettingsRoot);
        TSaverConfig config = ConfigFromPackage(package.Trailer, package.Strings.Effect());
        if (UseUserSettings())
            if (const auto key = store.OpenKey(SettingsKeyPath(package.Strings.Title())))
                ReadSettings(*key, config);

        // The result lies between 1 and kMaxMonitors: 7 monitors give 5, none gives 1, and
        // DisableTwoMonitors gives 1.
        monitorsUsed_ = lumivale::MonitorsUsed(static_cast<int>(ShowMonitors().size()),
                                               config.DisableTwoMonitors);
        // Left out for the configuration panel: SaveSettings writes config_ back, and the rules of
        // a running show would end up among the user's stored choices.
        if (!configMode) {
            background_ = FromWindowsColour(config.BackgroundColor);
            ApplyExitConditionRules(config, flags_.PresentationMode);
        }
        config_ = std::move(config);
        logo_ = LoadLogo(package, file);
        // Pictures added by media updates of earlier runs follow the package's items.
        if (const auto updates = UseUserSettings()
                                     ? store.OpenKey(UpdatesKeyPath(package.Strings.Title()))
                                     : std::nullopt)
            AddUpdatedItems(package, ReadUpdateList(*updates));
        exitUrl_ = package.Strings.ExitUrl();
        // Set last: if anything above throws on the first read, package_ stays empty, and
        // SaveSettings and DeactivateScrSaver do nothing.
        package_ = std::move(package);
        return true;
    } catch (const std::exception& e) {
        SetCursorVisible(true);
        std::string text(kReadDataErrorText);
        // The console gets plain line ends and the exception's own text; the box shows only the
        // general text.
        std::cerr << QString::fromStdString(text).replace("\r\n", "\n").toStdString() << "\n("
                  << e.what() << ")" << std::endl;
        platform_.ShowErrorBox(QGuiApplication::applicationDisplayName().toStdString(), text);
        Terminate(1);
        return false;
    }
}

void TSSWindow::DeactivateScrSaver(const TInput& input) {
    if (!package_ || closed_) return;
    platform_.Trace("Input " + DescribeInput(input));
    TExitState state;
    state.PresentationMode = flags_.PresentationMode;
    state.Suspended = flags_.SaverSuspended;
    state.StartPoint = startPoint_;
    state.HasF1Url = !package_->Strings.F1Url().empty();
    TInput seen = input;
    seen.OnToolbar = presPanel_ && presPanel_->ContainsGlobal(input.Position);
    const TExitDecision d = DecideExit(seen, config_, state);
    if (d.Ignored) return;
    if (d.NewStartPoint) startPoint_ = *d.NewStartPoint;
    if (d.ShowCursor) SetCursorVisible(true);
    // Presentation mode: movement shows the toolbar, a click outside it shows the next item.
    if (d.ShowToolbar && presPanel_) {
        presPanel_->ShowForAWhile();
        platform_.Trace("ToolbarShown");
        for (QAction* a : {presPanel_->ActPlay, presPanel_->ActPause, presPanel_->ActBack,
                           presPanel_->ActNext, presPanel_->ActClose}) {
            const QPoint c = presPanel_->ButtonCentreGlobal(a);
            platform_.Trace("ToolbarButton " + a->toolTip().toStdString() + " " +
                            std::to_string(c.x()) + " " + std::to_string(c.y()));
        }
    }
    if (d.NextItem && stage_) stage_->Slideshow().Next();
    if (d.PreviousItem && stage_) stage_->Slideshow().Back();
    // Must come before FinishScreenSaver, as FormClose opens whatever address exitUrl_ holds by
    // then.
    if (d.UseF1Url) exitUrl_ = package_->Strings.F1Url();
    if (d.SetWallpaper) SetCurrentImageAsWallpaper();
    // Set first because FinishScreenSaver can close the window within the call, and FormClose
    // opens the exit address only when this is set.
    if (d.Exit) endedByInput_ = true;
    FinishScreenSaver(d.Exit);
}

void TSSWindow::SetCursorVisible(bool visible) {
    // The platform is told only of real changes, so calls to this method need not be paired.
    if (visible == cursorShown_) return;
    platform_.SetCursorShown(visible);
    cursorShown_ = visible;
}

void TSSWindow::Suspend() {
    // The flag goes up before the timer is suspended, and Resume lowers it only after the timer is
    // resumed, so the whole pause is covered by it.
    flags_.SaverSuspended = true;
    if (stage_) stage_->Slideshow().SuspendTimer();
}

void TSSWindow::Resume() {
    if (stage_) stage_->Slideshow().ResumeTimer();
    flags_.SaverSuspended = false;
}

void TSSWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TSSWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    FormHide();
}

void TSSWindow::FormShow() {
    startPoint_ = QCursor::pos();
    platform_.Trace("FormShow");
}

void TSSWindow::FormHide() {
    // Only taken off the application here: the hook may be the caller of this hide.
    if (hook_) QCoreApplication::instance()->removeEventFilter(hook_.get());
}

void TSSWindow::OpenMediaLibrariesAhead() {
    // The future has to be kept: the destructor of one from std::async waits for its task, so
    // dropping it would block here until the libraries are open. For the same reason the window's
    // destruction waits for an opening still under way.
    mediaLibraries_ = std::async(std::launch::async, [] {
        const std::string failed = OpenMediaLibraries();
        if (!failed.empty())
            std::cerr << "Sound and video cannot be played: " << failed << std::endl;
    });
}

void TSSWindow::SaveSettings() {
    if (!package_) return;
    const TSettingsStore store(options_.SettingsRoot);
    // The panel's values go into config_ before it is written, or the user's edits would be lost.
    configPanel_->ReadBack(config_);
    TRegistryKey key = store.OpenOrCreateKey(SettingsKeyPath(package_->Strings.Title()));
    WriteSettings(key, config_);
    std::string error;
    if (!store.SaveKey(key, &error))
        std::cerr << "The settings could not be saved: " << error << std::endl;
}

void TSSWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
    // The configuration window, previews and shows in a window may stay minimised. closed_ keeps a
    // late event from starting the program again while this one is ending.
    if (!flags_.SaverActive || flags_.PreviewMode || options_.Window || closed_) return;
    // A minimised saver gives way to a fresh start of the program without arguments.
    hide();
    platform_.StartOwnExecutable();
    close();
}

void TSSWindow::paintEvent(QPaintEvent* event) {
    if (!flags_.SaverActive) {
        // The configuration panel paints itself over this window.
        if (!painted_) {
            painted_ = true;
            platform_.Trace("FirstPaint");
        }
        return;
    }
    // No stage exists before the slideshow starts or after ReleaseShow; the window is then filled
    // here, in a preview with its picture on top.
    if (stage_) {
        presenter_.Paint(*event);
    } else {
        QPainter painter(this);
        painter.fillRect(rect(), background_);
        // Stretched to the whole window, whatever the picture's proportions.
        if (flags_.PreviewMode && !previewImage_.isNull()) painter.drawImage(rect(), previewImage_);
    }
    // Shared with the configuration branch above, so FirstPaint is traced once per window, and in
    // a show only after something has been drawn.
    if (!painted_) {
        painted_ = true;
        platform_.Trace("FirstPaint");
    }
}

}  // namespace lumivale
