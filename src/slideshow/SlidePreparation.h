#pragma once
// Preparing one item as a slide, the preloader's job: extraction (package or external file),
// decoding by extension, effects, mask, placement on the target monitor's background, the
// white border and the image frame. A preparation is a function of its request: it reads the
// monitor backgrounds it is given (shared, never written) and returns a slide of its own.
#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "package/ByteSource.h"
#include "package/PackageReader.h"
#include "render/Bitmap32.h"
#include "render/Graphic.h"
#include "settings/SaverConfig.h"
#include "slideshow/Backgrounds.h"
#include "slideshow/GifAnimation.h"
#include "slideshow/RandomSource.h"

namespace lumivale {

// SlideBitmap gets the main window's size and background 0; slot i (1 <= i < count) gets its
// own bitmap and background only when its monitor's size differs from the main monitor's, or
// when each monitor has a background of its own (the desktop under it), which a monitor of the
// main monitor's size would otherwise not show. The monitor shown in slot i is i, or 0 when i is
// the main monitor's number.
void PrepareSlideCanvases(std::unique_ptr<TBitmap32>& slide,
                          std::array<std::unique_ptr<TBitmap32>, MaxMonitors>& monitorSlides,
                          const TMonitorBackgrounds& backgrounds, std::int32_t mainMonitor,
                          const std::array<TPoint, MaxMonitors>& slotSizes,
                          const std::array<TPoint, MaxMonitors>& monitorSizes, std::int32_t count,
                          TPoint mainSize, bool backgroundsDiffer = false);

// An item's extension as it may appear in a file name: a dot and one to four letters or
// digits; anything else is refused.
bool IsSafeExtension(const std::string& ext);

// The items whose picture could not be shown: each is named on stderr once, not at every round
// of the show. Shared by the copies of a context; any thread may ask.
class TItemsReported {
  public:
    // True the first time it is asked about the item.
    bool First(std::int32_t item) {
        const std::lock_guard lock(mutex_);
        return items_.insert(item).second;
    }

  private:
    std::mutex mutex_;
    std::set<std::int32_t> items_;
};

// What every preparation of the show needs to know: fixed while the show runs.
struct TPreparationContext {
    const TPackage* Package = nullptr;
    const ByteSource* Source = nullptr;
    // The same source, shared: an animated GIF stored raw goes on reading its frames from it
    // while it plays. Without it the GIF's bytes are read into memory.
    std::shared_ptr<const ByteSource> SharedSource;
    TSaverConfig Settings;  // the configuration in force, its background colours drawn
    TBackgroundSettings BackgroundSettings;
    const TGraphic* BackgroundPicture = nullptr;  // only read
    std::int32_t MonitorCount = 1;
    std::int32_t MainMonitor = 0;
    std::array<TPoint, MaxMonitors> SlotSizes{};     // window size of each slot
    std::array<TPoint, MaxMonitors> MonitorSizes{};  // size of each monitor by number
    std::filesystem::path TempFolder;
    TRandomInt Random;
    // Set when the saver closes: a job in progress stops at its next step.
    const std::atomic<bool>* Cancel = nullptr;
    std::shared_ptr<TItemsReported> Reported = std::make_shared<TItemsReported>();
};

// One slide asked for: item `Item` (negative or beyond the items: only the background) for the
// slot after `PreviousSlot`, on the monitor backgrounds in force.
struct TSlideRequest {
    std::int32_t Item = -1;
    std::int32_t PreviousSlot = -1;
    TMonitorBackgrounds Backgrounds;
};

// A prepared slide, the preparation's whole result; it belongs to whoever holds it.
struct TPreparedSlide {
    std::int32_t Item = -1;  // as asked for
    // The preparation ran to its end (a failed step leaves what was finished); false when it
    // threw.
    bool Done = false;
    TBitmap32 Slide;  // the target slot's picture; empty when none could be made
    std::int32_t TargetSlot = 0;
    // The target slot's background (opaque) and the picture as placed on it: an image frame at
    // ImageRect.
    std::shared_ptr<const TBitmap32> Background;
    TBitmap32 ImageFrame;
    TRect ImageRect;
    // An animated GIF: only its header and first frame are read here; the slide plays the rest.
    std::unique_ptr<TGifDecoder> GifDecoder;
    TGifFrameLayout GifLayout;
    std::int32_t GifFirstDelayMs = 100;
    bool AnimatedGif() const { return GifDecoder != nullptr; }
    std::filesystem::path TempFile;    // "SSIMG_t" + extension
    std::filesystem::path TempFile2;   // "SSIMG_t2" + extension
    std::vector<std::uint8_t> Stream;  // the item's bytes when they were read into memory
    // Backgrounds painted afresh for this item: the show's own once the slide is shown.
    std::optional<TMonitorBackgrounds> NewBackgrounds;
};

// Prepares the slide the request asks for. Failures of single steps end the preparation
// quietly (reported) with what was finished; the backgrounds given are only read.
TPreparedSlide PrepareSlide(const TPreparationContext& context, const TSlideRequest& request);

}  // namespace lumivale
