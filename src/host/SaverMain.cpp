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
#include "sound/ShowMedia.h"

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
                      if (music_) music_->StopAll();
                      if (slideshow_) slideshow_->Media().StopAll();
                  },
              .TransitionRunning =
                  [this] { return slideshow_ && slideshow_->Engine().TransitionRunning(); },
              .SkipFinalFrame =
                  [this] {
                      if (slideshow_) slideshow_->Engine().SetSkipFinalFrame();
                  },
              .ConnectTransitionEnd =
                  [this](bool attached) {
                      if (!slideshow_) return;
                      slideshow_->Engine().SetCompletion(
                          attached ? TCompletion([this] { slideshow_->TransitionEnded(); })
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
    if (!ReadData(false)) return;
    // The sound and video libraries (some 30 MB of code with their codecs) open ahead, while
    // the first slide is prepared, only for a show that plays something; a video brought by a
    // media update opens them when it comes.
    if (!flags_.PreviewMode && ShowPlaysMedia(*package_, config_)) OpenMediaLibrariesAhead();
    if (flags_.PresentationMode && !package_->Trailer.AllowPresentationMode) {
        Terminate(0);
        return;
    }
    // The music first: it waits only for what is left of opening the media libraries.
    StartMusic();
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
                   .ChangeItems = [this](auto change) { slideshow_->ChangeItems(change); },
                   .Trace = [this](const std::string& text) { platform_.Trace(text); }});
    platform_.Trace("SaverStarted " + std::to_string(MonitorsUsed));
}

void TSSWindow::StartSlideshow() {
    const std::vector<QRect> monitors = ShowMonitors();
    TSlideshowSetup setup;
    setup.Package = &*package_;
    setup.PackageFile = options_.PackageFile;
    setup.Config = &config_;
    setup.MonitorCount = MonitorsUsed;
    setup.MainMonitor = MainMonitor;
    const auto toRect = [](const QRect& r) {
        return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    };
    for (int slot = 0; slot < MonitorsUsed && slot < MaxMonitors; ++slot) {
        const int m = slot == 0 ? MainMonitor : MonitorForSlot(slot, MainMonitor);
        setup.SlotMonitors[slot] = m;
        if (m >= 0 && m < static_cast<int>(monitors.size()))
            setup.SlotRects[slot] = toRect(monitors[m]);
    }
    if (setup.SlotRects[0].IsEmpty()) setup.SlotRects[0] = toRect(geometry());
    for (int m = 0; m < static_cast<int>(monitors.size()) && m < MaxMonitors; ++m)
        setup.MonitorSizes[m] = {monitors[m].width(), monitors[m].height()};
    setup.PresentationMode = flags_.PresentationMode;
    setup.StopRequested = &flags_.StopRequested;
    setup.Random = &GlobalRandom();
    setup.Grab = [this](std::int32_t monitor) { return platform_.CaptureDesktop(monitor); };
    // Each monitor's frame is composed and shown at once, so that the clock's tick measures it.
    frameClock_ = std::make_unique<TFrameClock>([this](int slot) {
        if (options_.Hack != nullptr) {
            options_.Hack->Present(slot);
        } else if (TMonitorPresenter* p = Presenter(slot)) {
            p->Show(frameClock_->FrameChanged(slot));
        }
    });
    if (const QScreen* screen = this->screen()) frameClock_->SetRefreshRate(screen->refreshRate());
    setup.Clock = frameClock_.get();
    overlays_ = std::make_unique<TSaverOverlays>(TSaverOverlaySetup{
        .Package = &*package_,
        .PackageFile = options_.PackageFile,
        .MonitorCount = MonitorsUsed,
        .HideClock = config_.HideClock,
        .HideCalendar = config_.HideCalendar,
        .HideLabels = config_.HideLabels,
        .Logo = &logo_,
        .RssItems = [this]() -> TRssItemSource* { return network_.RssItems.get(); },
        .Clock = frameClock_.get(),
        .StopRequested = &flags_.StopRequested,
        .Random = &GlobalRandom(),
        .Now = {}});
    setup.ResetOverlays = [this] { overlays_->ResetOverlays(); };
    setup.DrawStaticOverlays = [this](TBitmap32& frame) { overlays_->DrawStaticOverlays(frame); };
    setup.DrawStaticOverlaysWithin = [this](TBitmap32& frame, const TRect& clip) {
        overlays_->DrawStaticOverlays(frame, clip);
    };
    setup.BuildStaticOverlays = [this](TBitmap32& slide, std::int32_t item) {
        const auto& items = package_->Items;
        overlays_->BuildStaticOverlays(
            slide, item >= 0 && item < std::int32_t(items.size()) ? &items[item] : nullptr);
    };
    if (const char* stats = std::getenv("LUMIVALE_STATS"); stats && *stats) setup.StatsFile = stats;
    setup.FinishScreenSaver = [this] { finisher_.TransitionEndedWhileFinishing(); };
    setup.SlideLoaded = [this](std::int32_t item, std::int32_t slot) {
        wallpaperNotice_.SlideLoaded(slot);
        platform_.Trace("Slide " + std::to_string(item) + " " + std::to_string(slot));
    };
    // A display hack shows no Flash movie: it has no window of ours to put the player on.
    setup.MediaParent = options_.Hack ? nullptr : this;
    setup.FlashShown = [this](std::int32_t item) {
        platform_.Trace("FlashShown " + std::to_string(item));
    };
    // A movie's "quit" ends the saver as a user's input does.
    setup.FlashQuit = [this] {
        endedByInput_ = true;
        FinishScreenSaver(true);
    };
    const TRect mainRect = setup.SlotRects[0];
    setup.LoadEnterSound = [this](std::int32_t index) {
        if (music_) music_->LoadEnterSound(index);
    };
    slideshow_ = std::make_unique<TSlideshow>(std::move(setup));
    // The slideshow may have drawn the background colours.
    background_ = FromWindowsColour(config_.BackgroundColor);
    for (auto& w : extraWindows_) w->SetBackground(background_);
    if (options_.Hack != nullptr) {
        // A display hack puts whole frames into the given window.
        ShowInHackTarget(*options_.Hack);
    } else {
        // Frames are composed by the windows, straight into the memory the display reads.
        slideshow_->Engine().SetComposedByCaller(true);
        slideshow_->SetMovingSlideComposedByCaller(true);
        presenter_.SetBackground(background_);
        presenter_.SetSources(MonitorSources(0));
        for (auto& w : extraWindows_) w->Presenter().SetSources(MonitorSources(w->Slot()));
    }
    if (flags_.PresentationMode) {
        presPanel_ = new TPresentationPanel(this);  // owned by this window
        presPanel_->OnPlay = [this] {
            slideshow_->Play();
            presPanel_->SetPlaying(true);
        };
        presPanel_->OnPause = [this] {
            slideshow_->Pause();
            presPanel_->SetPlaying(false);
            platform_.Trace("Paused");
        };
        presPanel_->OnBack = [this] { slideshow_->Back(); };
        presPanel_->OnNext = [this] { slideshow_->Next(); };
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
        if (slideshow_ && !closed_) slideshow_->Start();
    });
}

TMonitorPresenter* TSSWindow::Presenter(int slot) {
    if (slot == 0) return &presenter_;
    for (auto& w : extraWindows_)
        if (w->Slot() == slot) return &w->Presenter();
    return nullptr;
}

TMonitorSources TSSWindow::MonitorSources(int slot) {
    TMonitorSources sources;
    sources.Frame = [this, slot] { return slideshow_ ? slideshow_->DisplayBuffer(slot) : nullptr; };
    // The slot shows the running transition's frame: the transition composes it itself.
    sources.Transition = [this, slot]() -> TTransitionEngine* {
        if (!slideshow_) return nullptr;
        TTransitionEngine& engine = slideshow_->Engine();
        const TBitmap32* frame = slideshow_->DisplayBuffer(slot);
        return frame && frame == engine.Frame() ? &engine : nullptr;
    };
    // A moving slide composes its frame straight into the window.
    sources.Compose = [this, slot](TBitmap32& dest, const TRect& rect) {
        return slideshow_ && slideshow_->ComposeMovingSlide(slot, dest, rect);
    };
    sources.Composed = [this, slot]() -> std::optional<TComposedFrame> {
        const std::optional<TMovingFrame> f =
            slideshow_ ? slideshow_->MovingFrame(slot) : std::nullopt;
        if (!f) return std::nullopt;
        return TComposedFrame{f->Number, f->Damage};
    };
    if (overlays_ && overlays_->Table().AnyOverlay(slot))
        sources.DrawOverlays = [this, slot](TOverlayCanvas& canvas) {
            if (overlays_) overlays_->DrawMonitor(canvas, slot);
        };
    sources.DrawOver = [this, slot](QPainter& painter) {
        return wallpaperNotice_.Draw(painter, slot);
    };
    sources.DrawsOver = [this, slot] { return wallpaperNotice_.ShownOn(slot); };
    return sources;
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
    if (d.NextItem && slideshow_) slideshow_->Next();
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
    if (slideshow_) slideshow_->SuspendTimer();
}

void TSSWindow::Resume() {
    if (slideshow_) slideshow_->ResumeTimer();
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
    music_.reset();
    slideshow_.reset();
    overlays_.reset();
    frameClock_.reset();
    if (flags_.SaverActive) {
        ReleaseResources();
        if (!flags_.PreviewMode && !options_.Window && package_ &&
            package_->Trailer.ExitBannerStoredSize > 0)
            finisher_.DisplayExitBannerOnce();
    }
    QCoreApplication::exit(terminate_.value_or(0));
}

void TSSWindow::StartMusic() {
    if (flags_.PreviewMode || !package_) return;
    try {
        const std::string& title = package_->Strings.Title();
        music_ = std::make_unique<TSaverMusic>(TSaverMusicSetup{
            .Package = &*package_,
            .PackageFile = options_.PackageFile,
            .Config = config_,
            .UserPlaylist =
                config_.UseCustomPlaylist && UseUserSettings()
                    ? LoadCustomPlayListNoWindow(TSettingsStore(options_.SettingsRoot), title)
                    : std::vector<std::string>(),
            .TempFolder = TempFolder(),
            .Random = &GlobalRandom(),
            .MakePlayer = {}});
        music_->Start();
    } catch (const std::exception& e) {
        std::cerr << "The music could not be started: " << e.what() << std::endl;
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
    music_.reset();
    slideshow_.reset();
    overlays_.reset();
    frameClock_.reset();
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
    if (slideshow_) {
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
