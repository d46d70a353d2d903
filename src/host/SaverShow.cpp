// The show on the saver's windows: the stage assembled for the monitors the saver covers, each
// monitor's frames going to its window (or into a display hack's window), the presentation
// toolbar, and the music.
#include <QScreen>
#include <cstdlib>
#include <iostream>

#include "base/TempFolder.h"
#include "host/Monitors.h"
#include "host/SaverMain.h"
#include "settings/SaverSettings.h"
#include "sound/PlayListStore.h"

namespace lumivale {

void TSSWindow::StartSlideshow() {
    const std::vector<QRect> monitors = ShowMonitors();
    const auto toRect = [](const QRect& r) {
        return TRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    };
    TStageSetup setup;
    setup.Package = &*package_;
    setup.PackageFile = options_.PackageFile;
    setup.Config = &config_;
    setup.MainMonitor = mainMonitor_;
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
    for (int slot = 0; slot < monitorsUsed_ && slot < MaxMonitors; ++slot) {
        const int m = slot == 0 ? mainMonitor_ : MonitorForSlot(slot, mainMonitor_);
        setup.Areas.push_back(
            {m >= 0 && m < static_cast<int>(monitors.size()) ? toRect(monitors[m]) : TRect{}, m});
    }
    if (setup.Areas.empty()) setup.Areas.push_back({TRect{}, mainMonitor_});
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
    background_ = stage_->Background();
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
    for (int slot = 1; slot < monitorsUsed_; ++slot) {
        const int m = MonitorForSlot(slot, mainMonitor_);
        if (m < 0 || m >= static_cast<int>(monitors.size())) continue;
        auto window = std::make_unique<TExtraWindow>(slot, platform_.MonitorScreen(m), monitors[m],
                                                     background_, bands_);
        window->show();
        window->raise();
        extraWindows_.push_back(std::move(window));
    }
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

}  // namespace lumivale
