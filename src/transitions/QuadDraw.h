#pragma once
// Perspective and rotated draws for the turning transitions: a rectangle of a picture mapped
// onto four destination corners, nearest pixel, one destination row at a time.
#include <array>
#include <vector>

#include "render/Bitmap32.h"
#include "render/Geometry.h"
#include "transitions/ShapeMask.h"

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
// picture seen edge-on, a scale of 0) draws nothing and gives false. The pixels drawn are added
// to `drawn` when given (a mask of dest's size).
bool DrawQuadNearest(TBitmap32& dest, const TBitmap32& src, const TFloatRect& from,
                     const TCorners& to, TShapeMask* drawn = nullptr);

// The same in the source's own draw settings, or in those given: nearest as above, linear
// through the general projective draw of the bitmap library.
bool DrawQuad(TBitmap32& dest, const TBitmap32& src, const TFloatRect& from, const TCorners& to);
bool DrawQuad(TBitmap32& dest, const TBitmap32& src, const TFloatRect& from, const TCorners& to,
              const TDrawSettings& how);

// A part of a picture, where its corners go, and how it is drawn: in the picture's own draw
// mode at full opacity, opaque whatever that mode, or blended at Alpha.
struct TPiece {
    const TBitmap32* Picture = nullptr;
    TFloatRect Source;
    TCorners Dest{};
    std::uint8_t Alpha = 255;
    bool Opaque = false;
};

// A frame of pieces over a background: the whole of `background` (of the frame's size), or
// opaque black when none. Each pixel is written once where the pieces allow it (opaque and
// nearest-pixel: they are drawn first and the background fills the rest); otherwise the
// background is laid first and the pieces drawn over it. Later pieces cover earlier ones.
// True when the pieces were drawn the first way: `scratch` then holds the pixels they drew.
// `before`, when given, is what `scratch` held after composing the frame that `frame` still
// holds, over the same background: then only the pixels the pieces drew then and do not draw
// now are restored from the background, as the rest of the frame holds it already.
bool ComposePieces(TBitmap32& frame, const std::vector<TPiece>& pieces, const TBitmap32* background,
                   TShapeMask& scratch, const TShapeMask* before = nullptr);

}  // namespace lumivale
