#pragma once
// The per-monitor backgrounds slides are composed on: gradients in two colours (possibly
// drawn at random), an optional background picture over them, or the desktop under the
// monitor.
#include <QImage>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "package/ByteSource.h"
#include "package/PackageReader.h"
#include "render/Bitmap32.h"
#include "render/Graphic.h"
#include "render/MonitorSlots.h"
#include "slideshow/RandomSource.h"

namespace lumivale {

// One bitmap per monitor slot (none for slots not in use), opaque. They are shared between the
// show and its preparations and only read: a background that changes is replaced by a new one.
using TMonitorBackgrounds = std::array<std::shared_ptr<const TBitmap32>, MaxMonitors>;

// The background settings of the package (colours as stored, 0x00BBGGRR).
struct TBackgroundSettings {
    std::uint32_t BackgroundColor = 0;
    std::uint32_t BackgroundColor2 = 0;
    std::int32_t BackgroundStyle = 1;
    std::int32_t BackgroundImageMode = 0;
    bool BackgroundTwoColor = false;
    bool BackgroundFromDesktop = false;
    bool RandomBackgroundColor = false;
    bool RandomBackgroundStyle = false;
    bool RepaintBackgroundEachItem = false;

    static TBackgroundSettings FromTrailer(const TPackageTrailer& t);
};

// The desktop pixels under a monitor, by the monitor's number (the platform layer captures
// them from that monitor's own screen).
using TDesktopGrabber = std::function<QImage(std::int32_t monitor)>;

// Copies the desktop under the monitor to the canvas at (0, 0), as much as the canvas holds.
// Nothing without a grabber; false when no picture of the desktop could be had.
bool CaptureDesktop(TBitmap32& canvas, std::int32_t monitor, const TDesktopGrabber& grab);

// Where each slot's background goes: the size of its window and the number of the monitor it
// shows.
struct TBackgroundLayout {
    std::int32_t Count = 1;  // monitor slots in use
    std::array<TPoint, MaxMonitors> Sizes{};
    std::array<std::int32_t, MaxMonitors> Monitors{};
};

// The background picture of the package (section 9), decoded by its extension; none when the
// package has none. Throws TImageError when it is there but cannot be decoded.
std::unique_ptr<TGraphic> LoadBackgroundPicture(const TPackage& package, const ByteSource& source);

// Start-up painting: random colours and style are drawn (and stored back into `settings`),
// each slot is sized and painted (or captured), then the picture drawn over it.
TMonitorBackgrounds PaintStartupBackgrounds(TBackgroundSettings& settings,
                                            const TBackgroundLayout& layout,
                                            const TRandomInt& random, const TGraphic* picture,
                                            const TDesktopGrabber& grab);

// The repaint before an item (when RepaintBackgroundEachItem is set and the backgrounds do
// not come from the desktop): new backgrounds of the sizes of `current`, random colours and
// style drawn afresh without storing them.
TMonitorBackgrounds PaintMonitorBackgrounds(const TBackgroundSettings& settings,
                                            const TMonitorBackgrounds& current, std::int32_t count,
                                            const TRandomInt& random, const TGraphic* picture);

}  // namespace lumivale
