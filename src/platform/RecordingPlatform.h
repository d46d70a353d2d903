#pragma once
// A platform for tests: every call is recorded as one line ("OpenAddress https://..."), kept in
// memory and, when a log file is named, appended to it at once so that a test can watch a
// running saver. Calls with effects outside the program (addresses, wallpaper, restarts, the
// error box, passwords) are only recorded; the screen-saver flag goes to the inner platform too.
// Monitors, capture, cursor, folders and windows go to the inner platform when there is one, else
// they answer from the fields below.
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace lumivale {

class TRecordingPlatform final : public TPlatform {
  public:
    explicit TRecordingPlatform(std::unique_ptr<TPlatform> inner = nullptr,
                                const std::filesystem::path& logFile = {});

    // Answers used without an inner platform (and the password answer always).
    bool PasswordAccepted = true;
    std::vector<QRect> FakeMonitors{QRect(0, 0, 800, 600)};
    std::filesystem::path FakeFolder;
    std::optional<QSize> FakeWindowSize;

    std::vector<std::string> Calls() const;
    bool WasCalled(const std::string& line) const;

    void ChangePassword(std::optional<std::uint64_t> parent) override;
    bool VerifyScreenSaverPassword() override;
    void SetScreenSaverRunning(bool running) override;
    void SetDisplayPropertiesEnabled(bool enabled) override;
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

    void Trace(const std::string& text) override;

  private:
    void Record(std::string line);

    std::unique_ptr<TPlatform> inner_;
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::ofstream log_;
};

}  // namespace lumivale
