#pragma once
// Perspective and rotated draws for the turning transitions: a rectangle of a picture mapped
// onto four destination corners, nearest pixel, one destination row at a time.
#include <array>

#include "render/Bitmap32.h"
#include "render/Geometry.h"

namespace lumivale {

// Top-left, top-right, bottom-right, bottom-left.
using TCorners = std::array<TFloatPoint, 4>;

inline TCorners CornersOf(const TFloatRect& r) {
    return {TFloatPoint{r.Left, r.Top}, TFloatPoint{r.Right, r.Top}, TFloatPoint{r.Right, r.Bottom},
            TFloatPoint{r.Left, r.Bottom}};
}

// Draws the part `from` of `src` through the projective mapping that takes its corners to `to`,
// into `dest`, in the source's draw mode and master alpha. A destination pixel is drawn when its
// centre maps into `from` (edges included, so pieces that share an edge leave no gap); it takes
// the source pixel under the mapped point. A mapping without area (corners on one line, a
// picture seen edge-on, a scale of 0) draws nothing and gives false.
bool DrawQuadNearest(TBitmap32& dest, const TBitmap32& src, const TFloatRect& from,
                     const TCorners& to);

// The same in the source's own resampling: nearest as above, linear through the general
// projective draw of the bitmap library.
bool DrawQuad(TBitmap32& dest, const TBitmap32& src, const TFloatRect& from, const TCorners& to);

}  // namespace lumivale
