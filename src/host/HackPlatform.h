#pragma once
// The platform as a display hack sees it: the areas of the given windows are its monitors, and
// what belongs to the daemon that runs it (the cursor, the system's screen-saver flag, the
// desktop under the saver) is left alone. Everything else goes to the real platform.
#include <memory>

#include "platform/Platform.h"

namespace lumivale {

class THackPlatform final : public TPlatform {
  public:
    THackPlatform(std::unique_ptr<TPlatform> inner, std::vector<QRect> areas)
        : inner_(std::move(inner)), areas_(std::move(areas)) {}

    void ChangePassword(std::optional<std::uint64_t> parent) override {
        inner_->ChangePassword(parent);
    }
    bool VerifyScreenSaverPassword() override { return inner_->VerifyScreenSaverPassword(); }
    void SetScreenSaverRunning(bool) override {}
    void SetDisplayPropertiesEnabled(bool enabled) override {
        inner_->SetDisplayPropertiesEnabled(enabled);
    }
    bool OpenAddress(const std::string& utf8Url) override { return inner_->OpenAddress(utf8Url); }
    bool SetWallpaper(const std::filesystem::path& bitmap, TWallpaperStyle style) override {
        return inner_->SetWallpaper(bitmap, style);
    }
    bool StartOwnExecutable() override { return inner_->StartOwnExecutable(); }
    void ShowErrorBox(const std::string& utf8Caption, const std::string& utf8Text) override;
    // The daemon has already covered the desktop.
    QImage CaptureDesktop(int) override { return {}; }
    // The saver's windows live inside the daemon's window, wherever that is.
    QScreen* MonitorScreen(int) override { return nullptr; }
    std::filesystem::path SpecialFolder(TSpecialFolder folder) override {
        return inner_->SpecialFolder(folder);
    }
    std::vector<QRect> Monitors() override { return areas_; }
    void SetCursorShown(bool) override {}
    std::optional<QSize> WindowSize(std::uint64_t windowId) override {
        return inner_->WindowSize(windowId);
    }
    void Trace(const std::string& text) override { inner_->Trace(text); }

  private:
    std::unique_ptr<TPlatform> inner_;
    std::vector<QRect> areas_;
};

}  // namespace lumivale
