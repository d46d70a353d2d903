#pragma once
// The configuration panel (CfgBox) shown by the saver window in configuration mode: six pages
// of settings, the banner, and "About...", "Website..." and "Close". It is loaded from the
// package's setup and the settings in force, and read back into the settings when the window
// closes. Return and Escape close it from anywhere on the panel (Close is the default and the
// cancel button).
#include <QWidget>
#include <functional>
#include <string>

#include "settings/SaverConfig.h"
#include "settingsui/ConfigControls.h"
#include "settingsui/PanelServices.h"
#include "settingsui/PanelSetup.h"

namespace lumivale {

class TConfigPanel final : public QWidget {
    Q_OBJECT
  public:
    explicit TConfigPanel(QWidget* parent);
    ~TConfigPanel() override;

    // Sets the panel up for the package and fills it from the settings in force
    // (ScreenSaverConfigBoxActive): captions, hidden pages and boxes, the banner, every
    // control; then the effect preview starts.
    void Load(const TPanelSetup& setup, const TSaverConfig& config);
    // The values of the controls (Seconds, Stretch, DisplayOrder, Effect, EffectSpeed and every
    // boolean of the settings table) written into config.
    void ReadBack(TSaverConfig& config) const;
    // Stops the effect preview (the panel is going).
    void StopPreview();

    // RenameFormControls: every caption through the package's translations.
    void RenameFormControls();
    // A text through the package's translations (for the windows the panel opens).
    QString Translated(const QString& english) const;

    // Closing the panel closes the window, which stores the settings.
    std::function<void()> OnClose;
    // "Edit My Playlist..." opens the playlist editor over the panel.
    std::function<void(QWidget* parent)> OpenPlaylistEditor;
    TPanelServices Services;

    const TConfigControls& Controls() const { return c_; }
    // The tag of the item-order group and of the position combo.
    std::int32_t OrderTag() const { return orderTag_; }
    std::int32_t PositionTag() const { return positionTag_; }
    const TPanelSetup& Setup() const { return setup_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Connect();
    void FillControls(const TSaverConfig& config);
    void ApplyPackageRules();
    void PlaceFeatures();
    void cbiPositionClick();
    void ExitBoxClick(int clicked);
    void btnAboutClick();
    void btnWebsiteClick();
    void imgBannerClick();
    void SetAllEffects(bool checked);
    std::vector<bool> CheckedEffects() const;
    QString Tr(const char* english) const;

    TConfigControls c_;
    TPanelSetup setup_;
    std::string storedEffect_;
    std::int32_t orderTag_ = 0;
    std::int32_t positionTag_ = 0;
};

}  // namespace lumivale
