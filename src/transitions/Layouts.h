#pragma once
// The moving parts each member of the slide and unfold families starts with, for a picture of
// W x H and a transition of D ms: pure geometry, so it is checked without drawing.
#include <cstdint>
#include <vector>

#include "transitions/MovingParts.h"

namespace lumivale {

struct SlideSet {
    std::vector<TSmoothSlide> tiles;
    std::vector<TSmoothFold> folds;
};

struct UnfoldSet {
    std::vector<TFold> strips;
    std::vector<TSmoothFold> folds;
};

// `in` and `out` are the incoming and outgoing pictures (W x H); parts start at `now`.
SlideSet MakeSlides(std::int32_t W, std::int32_t H, std::int32_t D, int m, const TBitmap32* in,
                    const TBitmap32* out, std::uint32_t now);
UnfoldSet MakeUnfolds(std::int32_t W, std::int32_t H, std::int32_t D, int m, const TBitmap32* in,
                      std::uint32_t now);

}  // namespace lumivale
