/*
 * Computes where a movie's panel stands on the monitor, from the two sizes, the mode and a random
 * source passed in. The extension tests just ask KindOfItem.
 */
#include "slideshow/MediaPanel.h"

#include "package/Records.h"
#include "render/RectFit.h"

namespace lumivale {

bool IsFlashExtension(const std::string& ext) {
    return KindOfItem(ext) == ItemKind::Flash;
}

bool IsVideoExtension(const std::string& ext) {
    return KindOfItem(ext) == ItemKind::Video;
}

TRect PlaceMediaPanel(std::int32_t mode, const TRect& movie, TPoint monitor,
                      const TRandomInt& random) {
    const std::int32_t W = monitor.X, H = monitor.Y;
    const std::int32_t w = movie.Right - movie.Left, h = movie.Bottom - movie.Top;
    // VideoSize takes this empty rectangle as a video without a picture.
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return {};
    const auto sized = [](std::int32_t left, std::int32_t top, std::int32_t width,
                          std::int32_t height) {
        return TRect{left, top, left + width, top + height};
    };
    const auto fitted = [&](const TRect& r) {
        // Adds a pixel each way: Left 0 and Right 1919 give a width of 1920.
        return sized(r.Left, r.Top, r.Right - r.Left + 1, r.Bottom - r.Top + 1);
    };
    switch (mode) {
        case 1:
            return {0, 0, W, H};
        case 2:
        case 4:
            if (W >= w && H >= h) {
                const std::int32_t width = movie.Right + 1, height = movie.Bottom + 1;
                // A movie of 0, 0, 640, 480 on 1920 by 1080 becomes 641 by 481, at left 960 - 320
                // = 640 and top 540 - 240 = 300.
                return sized(W / 2 - width / 2, H / 2 - height / 2, width, height);
            }
            return fitted(FitInsideRect(W, H, w + 1, h + 1));
        case 0:
            return fitted(FitInsideRect(W, H, w + 1, h + 1));
        case 6:
            return fitted(CoverRect(W, H, w + 1, h + 1));
        default: {
            std::int32_t width = movie.Right + 1, height = movie.Bottom + 1;
            if (W < w || H < h) {
                const TRect r = FitInsideRect(W, H, w, h);
                width = r.Width();
                height = r.Height();
            }
            // The size is settled first because the range is the space left over: a width of 641
            // on 1920 asks for random(1279).
            return sized(random(W - width), random(H - height), width, height);
        }
    }
}

}  // namespace lumivale
