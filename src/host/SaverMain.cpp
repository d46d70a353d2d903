#include "host/SaverMain.h"

#include <QCloseEvent>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "base/TempFolder.h"
#include "host/Monitors.h"
#include "host/PreviewImage.h"
#include "net/UpdateList.h"
#include "overlays/LogoPicture.h"
#include "package/ByteSource.h"
#include "package/Cp1252.h"
#include "settings/SaverSettings.h"
#include "settingsui/PlaylistWindow.h"
#include "sound/MediaLibraries.h"
#include "sound/PlayListStore.h"

namespace lumivale {
namespace {

// Package colours are Windows colours, 0x00BBGGRR.
QColor FromWindowsColour(std::uint32_t c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

QString FromCp1252(const std::string& text) {
    return QString::fromStdString(Cp1252ToUtf8(text));
}

}  // namespace

TSSWindow::TSSWindow(TPlatform& platform, TSaverOptions options)
    : platform_(platform),
      options_(std::move(options)),
      finisher_(
          TFinishHooks{
              .VerifyPassword =
                  [this] { return screenSaver_ == nullptr || screenSaver_->VerifyPassword(); },
              .Suspend = [this] { Suspend(); },
              .Resume = [this] { Resume(); },
              .StopMedia =
                  [this] {
                      if (!stage_) return;
                      if (TSaverMusic* music = stage_->Music()) music->StopAll();
                      stage_->Slideshow().Media().StopAll();
                  },
              .TransitionRunning =
                  [this] { return stage_ && stage_->Slideshow().Engine().TransitionRunning(); },
              .SkipFinalFrame =
                  [this] {
                      if (stage_) stage_->Slideshow().Engine().SetSkipFinalFrame();
                  },
              .ConnectTransitionEnd =
                  [this](bool attached) {
                      if (!stage_) return;
                      TSlideshow& show = stage_->Slideshow();
                      show.Engine().SetCompletion(
                          attached ? TCompletion([&show] { show.TransitionEnded(); })
                                   : TCompletion());
                  },
              // Transitions draw their frames on this thread: the wait keeps serving events, or
              // the transition could never end within it.
              .Sleep =
                  [](int ms) {
                      QElapsedTimer waited;
                      waited.start();
                      while (waited.elapsed() < ms) {
                          QCoreApplication::processEvents(QEventLoop::AllEvents,
                                                          int(ms - waited.elapsed()));
                          std::this_thread::sleep_for(std::chrono::milliseconds(1));
                      }
                  },
              .CloseWindow = [this] { close(); },
              .DisplayExitBanner =
                  [this] {
                      platform_.Trace("DisplayExitBanner");
                      DisplayExitBanner();
                  },
          },
          flags_.StopRequested) {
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
    FormDestroy();
}

void TSSWindow::Terminate(int exitCode) {
    terminate_ = exitCode;
    QCoreApplication::exit(exitCode);
}

void TSSWindow::FormCreate() {
    platform_.Trace("FormCreate");
    MainMonitor = lumivale::MainMonitor(platform_.Monitors());
    StartPoint = QCursor::pos();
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
    if (TerminateRequested()) return;
    if (flags_.SaverActive && flags_.PreviewMode) {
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
    // The sound and video libraries open while the package is read.
    if (!flags_.PreviewMode) OpenMediaLibrariesAhead();
    if (!ReadData(false)) return;
    if (flags_.PresentationMode && !package_->Trailer.AllowPresentationMode) {
        Terminate(0);
        return;
    }
    // In a window no input ends the show but the window's own keys.
    if (!options_.Window) {
        hook_ = std::make_unique<TDeactivateFilter>(
            [this](const TInput& in) { DeactivateScrSaver(in); });
        QCoreApplication::instance()->installEventFilter(hook_.get());
    }
    CreateExtraWindows();
    StartSlideshow();
    if (!UseUserSettings()) return;
    network_ = StartNetworkWorkers(
        workers_, {.Gui = this,
                   .Package = &*package_,
                   .DisableAutoupdate = config_.DisableAutoupdate,
                   .DisableRSS = config_.DisableRSS,
                   .SettingsRoot = options_.SettingsRoot,
                   .AppDataFolder = platform_.SpecialFolder(TSpecialFolder::AppData),
                   .ChangeItems =
                       [this](auto change) {
                           if (stage_) stage_->Slideshow().ChangeItems(change);
                       },
                   .Trace = [this](const std::string& text) { platform_.Trace(text); }});
    platform_.Trace("SaverStarted " + std::to_string(MonitorsUsed));
}

void TSSWindow::StartSlideshow() {
    const std::vector<QRect> monitors = ShowMonitors();
    const auto toRect = [](const QRect& r) {
        return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    };
    TStageSetup setup;
    setup.Package = &*package_;
    setup.PackageFile = options_.PackageFile;
    setup.Config = &config_;
    setup.MainMonitor = MainMonitor;
    setup.PresentationMode = flags_.PresentationMode;
    setup.StopRequested = &flags_.StopRequested;
    setup.Random = &GlobalRandom();
    setup.Grab = [this](std::int32_t m) { return platform_.CaptureDesktop(m); };
    setup.Logo = &logo_;
    setup.RssItems = [this]() -> TRssItemSource* { return network_.RssItems.get(); };
    setup.RefreshRate = screen() ? screen()->refreshRate() : 0;
    setup.Music = MusicSetup();
    setup.FinishScreenSaver = [this] { finisher_.TransitionEndedWhileFinishing(); };
    setup.SlideLoaded = [this](std::int32_t item, std::int32_t slot) {
        wallpaperNotice_.SlideLoaded(slot);
        platform_.Trace("Slide " + std::to_string(item) + " " + std::to_string(slot));
    };
    setup.MediaParent = this;
    setup.FlashShown = [this](std::int32_t item) {
        platform_.Trace("FlashShown " + std::to_string(item));
    };
    for (int slot = 0; slot < MonitorsUsed && slot < MaxMonitors; ++slot) {
        const int m = slot == 0 ? MainMonitor : MonitorForSlot(slot, MainMonitor);
        setup.Areas.push_back(
            {m >= 0 && m < static_cast<int>(monitors.size()) ? toRect(monitors[m]) : TRect{}, m});
    }
    if (setup.Areas.empty()) setup.Areas.push_back({TRect{}, MainMonitor});
    if (setup.Areas[0].Rect.IsEmpty()) setup.Areas[0].Rect = toRect(geometry());
    for (int m = 0; m < static_cast<int>(monitors.size()) && m < MaxMonitors; ++m)
        setup.MonitorSizes[m] = {monitors[m].width(), monitors[m].height()};
    if (const char* stats = std::getenv("LUMIVALE_STATS"); stats && *stats) setup.StatsFile = stats;
    // Each monitor's frame goes to its window, or into the display hack's window.
    setup.Show = [this](int slot, bool frameChanged) {
        if (options_.Hack != nullptr)
            options_.Hack->Present(slot, frameChanged);
        else if (TMonitorPresenter* p = Presenter(slot))
            p->Show(frameChanged);
    };
    const TRect mainRect = setup.Areas[0].Rect;
    stage_ = std::make_unique<TStage>(std::move(setup));
    // The slideshow may have drawn the background colours.
    background_ = FromWindowsColour(config_.BackgroundColor);
    for (auto& w : extraWindows_) w->SetBackground(background_);
    if (options_.Hack != nullptr) {
        ShowInHackTarget(*options_.Hack);
    } else {
        presenter_.SetBackground(background_);
        presenter_.SetSources(MonitorSources(0));
        for (auto& w : extraWindows_) w->Presenter().SetSources(MonitorSources(w->Slot()));
    }
    if (flags_.PresentationMode) {
        presPanel_ = new TPresentationPanel(this);  // owned by this window
        presPanel_->OnPlay = [this] {
            stage_->Slideshow().Play();
            presPanel_->SetPlaying(true);
        };
        presPanel_->OnPause = [this] {
            stage_->Slideshow().Pause();
            presPanel_->SetPlaying(false);
            platform_.Trace("Paused");
        };
        presPanel_->OnBack = [this] { stage_->Slideshow().Back(); };
        presPanel_->OnNext = [this] { stage_->Slideshow().Next(); };
        presPanel_->OnClose = [this] {
            endedByInput_ = true;
            close();
        };
        presPanel_->OnHidden = [this] {
            SetCursorVisible(false);
            platform_.Trace("ToolbarHidden");
        };
        presPanel_->Place(QSize(mainRect.Width(), mainRect.Height()));
    }
    // The first slide follows once the window is on screen.
    QTimer::singleShot(0, this, [this] {
        if (stage_ && !closed_) stage_->Slideshow().Start();
    });
}

TMonitorPresenter* TSSWindow::Presenter(int slot) {
    if (slot == 0) return &presenter_;
    for (auto& w : extraWindows_)
        if (w->Slot() == slot) return &w->Presenter();
    return nullptr;
}

TMonitorContent TSSWindow::GuardedContent(int slot) {
    // The stage goes before the windows: what they ask of it once it has gone is nothing.
    const TMonitorContent content = stage_->Content(slot);
    TMonitorContent guarded;
    guarded.Source = [this, source = content.Source] { return stage_ ? source() : nullptr; };
    if (content.DrawOverlays)
        guarded.DrawOverlays = [this, draw = content.DrawOverlays](TOverlayCanvas& canvas) {
            if (stage_) draw(canvas);
        };
    return guarded;
}

TMonitorSources TSSWindow::MonitorSources(int slot) {
    TMonitorContent content = GuardedContent(slot);
    return {.Source = std::move(content.Source),
            .DrawOverlays = std::move(content.DrawOverlays),
            .DrawOver = [this,
                         slot](QPainter& painter) { return wallpaperNotice_.Draw(painter, slot); },
            .DrawsOver = [this, slot] { return wallpaperNotice_.ShownOn(slot); }};
}

void TSSWindow::CreateExtraWindows() {
    // A display hack draws every area into the given window: no window of its own.
    if (options_.Hack != nullptr) return;
    const std::vector<QRect> monitors = platform_.Monitors();
    for (int slot = 1; slot < MonitorsUsed; ++slot) {
        const int m = MonitorForSlot(slot, MainMonitor);
        if (m < 0 || m >= static_cast<int>(monitors.size())) continue;
        auto window = std::make_unique<TExtraWindow>(slot, platform_.MonitorScreen(m), monitors[m],
                                                     background_, bands_);
        window->show();
        window->raise();
        extraWindows_.push_back(std::move(window));
    }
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

        MonitorsUsed = lumivale::MonitorsUsed(static_cast<int>(ShowMonitors().size()),
                                              config.DisableTwoMonitors);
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
        package_ = std::move(package);
        return true;
    } catch (const std::exception& e) {
        SetCursorVisible(true);
        std::string text(kReadDataErrorText);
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
    state.StartPoint = StartPoint;
    state.HasF1Url = !package_->Strings.F1Url().empty();
    TInput seen = input;
    seen.OnToolbar = presPanel_ && presPanel_->ContainsGlobal(input.Position);
    const TExitDecision d = DecideExit(seen, config_, state);
    if (d.Ignored) return;
    if (d.NewStartPoint) StartPoint = *d.NewStartPoint;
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
    if (d.UseF1Url) exitUrl_ = package_->Strings.F1Url();
    if (d.SetWallpaper) SetCurrentImageAsWallpaper();
    if (d.Exit) endedByInput_ = true;
    FinishScreenSaver(d.Exit);
}

void TSSWindow::FinishScreenSaver(bool exit) {
    finisher_.FinishScreenSaver(exit);
}

void TSSWindow::SetCursorVisible(bool visible) {
    if (visible == CursorShown) return;
    platform_.SetCursorShown(visible);
    CursorShown = visible;
}

void TSSWindow::Suspend() {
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

void TSSWindow::closeEvent(QCloseEvent* event) {
    if (!closed_) FormClose();
    event->accept();
}

void TSSWindow::FormShow() {
    StartPoint = QCursor::pos();
    platform_.Trace("FormShow");
}

void TSSWindow::FormHide() {
    // Only taken off the application here: the hook may be the caller of this hide.
    if (hook_) QCoreApplication::instance()->removeEventFilter(hook_.get());
}

void TSSWindow::FormClose() {
    closed_ = true;
    platform_.Trace("FormClose");
    configPanel_->StopPreview();
    // Media update and RSS reader, then the image loader: told to stop first.
    workers_.RequestStop();
    flags_.StopRequested = true;
    hide();
    SetCursorVisible(true);
    screenSaver_.reset();
    // A show in a window is the maker's preview: no exit address, no exit banner.
    if (!flags_.PreviewMode && !options_.Window) {
        // Only where a user's input ended the show: never after a signal or in a display hack,
        // where a browser would open behind the desktop's lock.
        if (flags_.SaverActive && endedByInput_ && !closedBySignal_ && !options_.Hack &&
            !exitUrl_.empty())
            platform_.OpenAddress(Cp1252ToUtf8(exitUrl_));
        if (!flags_.SaverActive) SaveSettings();
    }
    // Nothing a worker may still use is freed before it has ended.
    workers_.StopAndJoin();
    stage_.reset();
    if (flags_.SaverActive) {
        ReleaseResources();
        if (!flags_.PreviewMode && !options_.Window && package_ &&
            package_->Trailer.ExitBannerStoredSize > 0)
            finisher_.DisplayExitBannerOnce();
    }
    QCoreApplication::exit(terminate_.value_or(0));
}

std::optional<TSaverMusicSetup> TSSWindow::MusicSetup() const {
    if (flags_.PreviewMode || !package_) return std::nullopt;
    const std::string& title = package_->Strings.Title();
    try {
        return TSaverMusicSetup{
            .Package = &*package_,
            .PackageFile = options_.PackageFile,
            .Config = config_,
            .UserPlaylist =
                config_.UseCustomPlaylist && UseUserSettings()
                    ? LoadCustomPlayListNoWindow(TSettingsStore(options_.SettingsRoot), title)
                    : std::vector<std::string>(),
            .TempFolder = TempFolder(),
            .Random = &GlobalRandom(),
            .MakePlayer = {}};
    } catch (const std::exception& e) {
        std::cerr << "The music could not be started: " << e.what() << std::endl;
        return std::nullopt;
    }
}

void TSSWindow::OpenMediaLibrariesAhead() {
    mediaLibraries_ = std::async(std::launch::async, [] {
        const std::string failed = OpenMediaLibraries();
        if (!failed.empty())
            std::cerr << "Sound and video cannot be played: " << failed << std::endl;
    });
}

void TSSWindow::ReleaseResources() {
    extraWindows_.clear();
}

void TSSWindow::SaveSettings() {
    if (!package_) return;
    const TSettingsStore store(options_.SettingsRoot);
    configPanel_->ReadBack(config_);
    TRegistryKey key = store.OpenOrCreateKey(SettingsKeyPath(package_->Strings.Title()));
    WriteSettings(key, config_);
    std::string error;
    if (!store.SaveKey(key, &error))
        std::cerr << "The settings could not be saved: " << error << std::endl;
}

void TSSWindow::FormDestroy() {
    if (hook_) QCoreApplication::instance()->removeEventFilter(hook_.get());
    workers_.StopAndJoin();
    stage_.reset();
    extraWindows_.clear();
    screenSaver_.reset();
}

void TSSWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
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
    if (stage_) {
        presenter_.Paint(*event);
    } else {
        QPainter painter(this);
        painter.fillRect(rect(), background_);
        if (flags_.PreviewMode && !previewImage_.isNull()) painter.drawImage(rect(), previewImage_);
    }
    if (!painted_) {
        painted_ = true;
        platform_.Trace("FirstPaint");
    }
}

}  // namespace lumivale
