#pragma once
// The platform services on a Linux desktop. The desktop locks the screen itself, so no password
// is asked and the "Display Properties" window is a no-op; the screen-saver flag holds the
// desktop's own blanker off while it is set.
#include <memory>
#include <string>

#include "platform/BlankerInhibit.h"
#include "platform/Platform.h"

namespace lumivale {

class TLinuxPlatform final : public TPlatform {
  public:
    // startedAs: the program's path as it was started (argv[0]), used to start it again.
    explicit TLinuxPlatform(std::string startedAs);
    ~TLinuxPlatform() override;

    void ChangePassword(std::optional<std::uint64_t>) override {}
    bool VerifyScreenSaverPassword() override { return true; }
    void SetScreenSaverRunning(bool running) override;
    void SetDisplayPropertiesEnabled(bool) override {}
    bool OpenAddress(const std::string& utf8Url) override;
    bool SetWallpaper(const std::filesystem::path& bitmap, TWallpaperStyle style) override;
    bool StartOwnExecutable() override;
    void ShowErrorBox(const std::string& utf8Caption, const std::string& utf8Text) override;
    QImage CaptureDesktop(int monitor) override;
    std::filesystem::path SpecialFolder(TSpecialFolder folder) override;
    std::vector<QRect> Monitors() override;
    QScreen* MonitorScreen(int monitor) override;
    void SetCursorShown(bool shown) override;
    std::optional<QSize> WindowSize(std::uint64_t windowId) override;

  private:
    std::string startedAs_;
    bool cursorHidden_ = false;
    bool captureRefused_ = false;               // said once on stderr
    std::unique_ptr<TBlankerInhibit> inhibit_;  // while the screen-saver flag is set
};

}  // namespace lumivale
