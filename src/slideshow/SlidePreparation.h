#pragma once
// Preparing one item as a slide, the preloader's job: extraction (package or external file),
// decoding by extension, effects, mask, placement on the target monitor's background, the
// white border and the image frame. Everything here works on bitmaps the preparer owns, plus
// the monitor backgrounds under their canvas locks.
#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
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
                          TMonitorBackgrounds& backgrounds, std::int32_t mainMonitor,
                          const std::array<TPoint, MaxMonitors>& slotSizes,
                          const std::array<TPoint, MaxMonitors>& monitorSizes, std::int32_t count,
                          TPoint mainSize, bool backgroundsDiffer = false);

// An item's extension as it may appear in a file name: a dot and one to four letters or
// digits; anything else is refused.
bool IsSafeExtension(const std::string& ext);

// What one preparation needs to know besides the item index.
struct TPreparationContext {
    const TPackage* Package = nullptr;
    const ByteSource* Source = nullptr;
    // The same source, shared: an animated GIF stored raw goes on reading its frames from it
    // while it plays. Without it the GIF's bytes are read into memory.
    std::shared_ptr<const ByteSource> SharedSource;
    TSaverConfig Settings;  // the configuration in force, its background colours drawn
    TBackgroundSettings BackgroundSettings;
    TMonitorBackgrounds* Backgrounds = nullptr;
    const TGraphic* BackgroundPicture = nullptr;
    std::int32_t MonitorCount = 1;
    std::int32_t MainMonitor = 0;
    std::array<TPoint, MaxMonitors> SlotSizes{};     // window size of each slot
    std::array<TPoint, MaxMonitors> MonitorSizes{};  // size of each monitor by number
    std::filesystem::path TempFolder;
    TRandomInt Random;
    // Set when the saver closes: a job in progress stops at its next step.
    const std::atomic<bool>* Cancel = nullptr;
};

class TSlidePreparer {
  public:
    explicit TSlidePreparer(TPreparationContext context);

    // Prepares item `index` (negative or beyond the items: only the background) for the slot
    // after `previousSlot`. Failures end the job quietly with what was finished.
    void Prepare(std::int32_t index, std::int32_t previousSlot);

    std::unique_ptr<TBitmap32> SlideBitmap;
    std::array<std::unique_ptr<TBitmap32>, MaxMonitors> MonitorSlideBitmaps;
    std::unique_ptr<TBitmap32> BackgroundBitmap = std::make_unique<TBitmap32>();
    std::unique_ptr<TBitmap32> ImageFrameBitmap = std::make_unique<TBitmap32>();
    TRect ImageRect;
    // An animated GIF: only its header and first frame are read here; the slide plays the rest.
    std::unique_ptr<TGifDecoder> GifDecoder;
    TGifFrameLayout GifLayout;
    std::int32_t GifFirstDelayMs = 100;
    bool AnimatedGif() const { return GifDecoder != nullptr; }
    bool Done = false;
    std::int32_t TargetSlot = 0;
    std::filesystem::path TempFile;    // "SSIMG_t" + extension
    std::filesystem::path TempFile2;   // "SSIMG_t2" + extension
    std::vector<std::uint8_t> Stream;  // the item's bytes when they were read into memory

    TPreparationContext& Context() { return context_; }

  private:
    void PrepareItem(std::int32_t index, std::int32_t previousSlot);
    TPreparationContext context_;
};

}  // namespace lumivale
