#pragma once
// What changed on screen from one overlay pass to the next. Overlays draw every frame, but most
// draws repeat the one before: a clock's face between two seconds, a logo. A draw that puts the
// same picture, with the same pixels, at the same place and opacity, as the draw in the same
// order of the pass before changes nothing; the others change where they were and where they
// are. The pixels are compared, not trusted: a picture redrawn in place is a change.
#include <cstdint>
#include <vector>

#include "overlays/OverlayCanvas.h"
#include "render/Bitmap32.h"
#include "render/Geometry.h"

namespace lumivale {

class TPassChanges {
  public:
    // Pictures larger than this are not kept for comparing: their draws always count as changes.
    static constexpr std::int64_t kMaxKeptPixels = std::int64_t{1} << 21;

    // The rectangles the pass `now` (nullptr: no overlays any more) changed since the pass last
    // given, one for each draw that moved, changed or went; keeps what the next call compares.
    // The list stays valid until the next call.
    const std::vector<TRect>& Next(const TRecordingCanvas* now);

  private:
    struct TKept {
        TRecordingCanvas::TDraw Draw;
        // The picture as drawn (its width, resampling and pixels); kept once a draw stood in
        // place for one pass.
        std::int32_t Width = 0;
        TResampler Resampler = TResampler::Nearest;
        std::vector<std::uint32_t> Pixels;
    };
    std::vector<TKept> kept_;
    // Kept from call to call, so that a pass allocates nothing new.
    std::vector<TKept> next_;
    std::vector<TRect> changed_;
};

}  // namespace lumivale
