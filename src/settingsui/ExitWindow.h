#pragma once
// The exit banner (TExitWindow): the package's picture shown without border, centred on the main
// monitor, after the full-screen saver has closed. A click on the picture opens the banner's
// address (when it has one) and closes the window; the close picture in the top right corner
// and Escape only close it. A picture larger than the monitor is scaled down to fit, so that the
// close picture stays on the screen.
#include <QDialog>
#include <QImage>
#include <QRect>
#include <functional>
#include <string>

#include "package/ByteSource.h"
#include "package/PackageReader.h"
#include "settingsui/ClickLabel.h"

namespace lumivale {

class TExitWindow final : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kCloseSize = 21;
    static constexpr int kCloseTop = 8;
    static constexpr int kCloseRight = 9;

    // monitor: the main monitor's bounds; openAddress opens the banner's address.
    TExitWindow(const QImage& banner, const QRect& monitor, std::string url,
                std::function<bool(const std::string&)> openAddress);

    TClickLabel* imgBanner = nullptr;
    TClickLabel* imgClose = nullptr;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void imgBannerClick();

    std::string url_;
    std::function<bool(const std::string&)> openAddress_;
};

// The window's place: the picture's size (scaled down to fit the monitor when larger, keeping
// its proportions) centred on the monitor.
QRect ExitBannerPlace(QSize picture, const QRect& monitor);

// The package's exit banner (section 4) decoded within the usual picture limits; a null image
// when the package has none or it cannot be read (the reason goes to stderr).
QImage LoadExitBanner(const TPackage& package, const ByteSource& source);

}  // namespace lumivale
