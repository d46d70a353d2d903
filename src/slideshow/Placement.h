#pragma once
// Where an item's picture goes on its slide, by the seven size modes, with exact integer
// arithmetic (divisions truncate toward zero).
#include <cstdint>

#include "render/Bitmap32.h"
#include "slideshow/RandomSource.h"

namespace lumivale {

enum TSizeMode : std::int32_t {
    smFit = 0,
    smStretch = 1,
    smCenter = 2,
    smRandom = 3,
    smFitBigCenter = 4,
    smFitBigRandom = 5,
    smFill = 6,
};

// The rectangle of a w x h picture on a W x H slide. Random modes draw from `random`.
TRect ComputePlacement(std::int32_t W, std::int32_t H, std::int32_t w, std::int32_t h,
                       std::int32_t mode, bool stretch, const TRandomInt& random);

// Places the picture on the slide (stretched with linear filtering, its alpha respected) and
// returns its rectangle. `fullSize`, when given, is the picture's size before a reduced
// decode: the rectangle follows it, so placement does not depend on the reduction.
TRect PlaceImage(TBitmap32& image, TBitmap32& slide, std::int32_t mode, bool stretch,
                 const TRandomInt& random, const TPoint* fullSize = nullptr);

}  // namespace lumivale
