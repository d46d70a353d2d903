#pragma once
// TSSWindow: the program's one saver window. Full-screen slideshow surface on the main monitor,
// the preview picture in preview mode, the host of the configuration panel in configuration
// mode. It starts the mode, covers the further monitors, decides which input ends the saver,
// and closes everything in a fixed order.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/DeactivateFilter.h"
#include "host/ExitRules.h"
#include "host/ExtraWindow.h"
#include "host/MonitorPresenter.h"
#include "host/NetworkWorkers.h"
#include "host/PresentationPanel.h"
#include "host/SaverFinisher.h"
#include "host/SaverFlags.h"
#include "host/ScreenSaver.h"
#include "host/WallpaperNotice.h"
#include "host/WindowMode.h"
#include "host/Workers.h"
#include "package/PackageReader.h"
#include "platform/Platform.h"
#include "render/Bitmap32.h"
#include "settings/SaverConfig.h"
#include "settingsui/ConfigPanel.h"
#include "stage/Stage.h"

namespace lumivale {

// What the program entry tells the window.
struct TSaverOptions {
    std::vector<std::string> Arguments;      // the command line without the program name
    std::string StartedAs;                   // the program name as started (argv[0])
    std::filesystem::path PackageFile;       // the file carrying the package: the program itself
    std::filesystem::path SettingsRoot;      // the folder of the settings store
    THackTarget* Hack = nullptr;             // the windows of a display hack, when run as one
    std::optional<TWindowRequest> Window{};  // --window: the show in an ordinary window
};

class TSSWindow final : public QWidget {
    Q_OBJECT
  public:
    // How often preview mode checks that the host window still exists.
    static constexpr int kPreviewParentCheckMs = 500;

    TSSWindow(TPlatform& platform, TSaverOptions options);
    ~TSSWindow() override;  // FormDestroy

    // Runs the mode. Afterwards the entry shows the window and runs the message loop, unless
    // the application was told to terminate.
    void FormCreate();
    bool TerminateRequested() const { return terminate_.has_value(); }
    int ExitCode() const { return terminate_.value_or(0); }

    // Reads the package and the user's settings; on failure shows the error box, tells the
    // application to terminate and returns false.
    bool ReadData(bool configMode);

    void FinishScreenSaver(bool exit);
    // SIGTERM or SIGINT: the window closes as for any other end, but shows no exit banner.
    void CloseBySignal();
    // The package's exit banner, modally, when it has one (ExitBanner.cpp).
    void DisplayExitBanner();
    // F2: the item on screen becomes the desktop's wallpaper (WallpaperKey.cpp).
    void SetCurrentImageAsWallpaper();
    void SetCursorVisible(bool visible);
    void Suspend();
    void Resume();

    // Process-wide state of the running saver.
    TSaverFlags& Flags() { return flags_; }
    int MainMonitor() const { return mainMonitor_; }
    int MonitorsUsed() const { return monitorsUsed_; }
    bool CursorShown() const { return cursorShown_; }
    const std::vector<std::unique_ptr<TExtraWindow>>& ExtraWindows() const { return extraWindows_; }
    // The package and the settings in force (after ReadData).
    const std::optional<TPackage>& Package() const { return package_; }
    const TSaverConfig& Config() const { return config_; }
    const std::string& ExitUrl() const { return exitUrl_; }  // Windows-1252
    // The package's logo (empty without one), drawn over the slides by the logo overlay.
    const TBitmap32& Logo() const { return logo_; }
    TScreenSaver* ScreenSaver() { return screenSaver_.get(); }
    TSaverFinisher& Finisher() { return finisher_; }
    TWorkerSet& Workers() { return workers_; }
    TSlideshow* Slideshow() { return stage_ ? &stage_->Slideshow() : nullptr; }
    TPresentationPanel* PresPanel() { return presPanel_; }

    // One input seen by the hook (DeactivateScrSaver).
    void DeactivateScrSaver(const TInput& input);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;  // WindowShow.cpp

  private:
    void FormShow();
    void FormHide();
    void FormClose();
    void FormDestroy();
    void Terminate(int exitCode);

    void PreviewActive();
    void MainSaverActive();
    void ConfigBoxActive();
    void StartFullScreen();
    // --window (WindowShow.cpp): the show in an ordinary window of the asked size.
    void StartWindowShow();
    // The user's settings are read (and the media update and news reader run) unless the show
    // runs in a window without --settings.
    bool UseUserSettings() const { return !options_.Window || options_.Window->UseSettings; }
    // The monitors the show uses: the system's, or in a window one of the window's size.
    std::vector<QRect> ShowMonitors() const;
    void CreateExtraWindows();
    // The presenter of a monitor slot's window (nullptr for a slot without one), and what it
    // shows.
    TMonitorPresenter* Presenter(int slot);
    TMonitorSources MonitorSources(int slot);
    // What the stage gives a monitor, asking nothing of it once it has gone.
    TMonitorContent GuardedContent(int slot);
    // A display hack's slides go into the given window (HackShow.cpp).
    void ShowInHackTarget(THackTarget& target);
    void StartSlideshow();
    // The music of the full-screen saver; none in preview.
    std::optional<TSaverMusicSetup> MusicSetup() const;
    // Starts opening the sound and video libraries on a worker; the first player waits for
    // what is left of it.
    void OpenMediaLibrariesAhead();
    void SaveSettings();
    // The finisher's hooks into the show (SaverClose.cpp).
    TFinishHooks FinishHooks();
    // Takes the show down, in the one order both the close and the destruction use.
    void ReleaseShow();

    TPlatform& platform_;
    TSaverOptions options_;
    int mainMonitor_ = 0;   // the system's number of the monitor the main window covers
    int monitorsUsed_ = 1;  // monitor slots the show covers
    QPoint startPoint_;     // where the pointer stood when the show began (or last moved)
    bool cursorShown_ = false;
    TSaverFlags flags_;
    std::optional<int> terminate_;
    std::optional<TPackage> package_;
    TSaverConfig config_;
    std::string exitUrl_;
    TBitmap32 logo_;
    QColor background_ = Qt::black;
    QImage previewImage_;
    QTimer previewParentCheck_;
    TConfigPanel* configPanel_ = nullptr;  // a child of this window
    TWallpaperNotice wallpaperNotice_;
    bool endedByInput_ = false;  // a user's input ended the show (the exit address may open)
    bool closedBySignal_ = false;
    bool closed_ = false;
    bool painted_ = false;
    std::unique_ptr<TScreenSaver> screenSaver_;
    std::unique_ptr<TDeactivateFilter> hook_;
    TBandWorkers bands_;  // draw every window's frames in bands; outlives the windows
    TMonitorPresenter presenter_{*this, bands_};
    std::vector<std::unique_ptr<TExtraWindow>> extraWindows_;
    TSaverFinisher finisher_;
    // The show: its clock, slideshow, overlays and music.
    std::unique_ptr<TStage> stage_;
    TPresentationPanel* presPanel_ = nullptr;  // a child of this window, presentation mode only
    TNetworkFeatures network_;  // what the media update and the RSS reader give the window
    // Opening the media libraries: joined before anything it reaches goes.
    std::future<void> mediaLibraries_;
    // Declared last: destroyed first, so that no worker outlives what it reads.
    TWorkerSet workers_;
};

}  // namespace lumivale
