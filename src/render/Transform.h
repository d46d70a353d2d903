#pragma once
// Drawing a bitmap through an affine or a projective mapping (pan-and-zoom, rotation,
// transitions). The source bitmap's draw mode, master alpha and resampler apply; with linear
// resampling the picture's edges are smoothed, as pixels outside the source rectangle count as
// transparent.
#include <array>

#include "render/Bitmap32.h"

namespace lumivale {

// Maps source coordinates to destination coordinates. Operations compose in call order:
// each one is applied after those before it.
class TAffineTransformation {
  public:
    TFloatRect SrcRect;  // the part of the source that is drawn; empty means the whole bitmap

    void Clear();
    void Translate(double dx, double dy);
    void Scale(double sx, double sy);
    // Turns by `degrees` about (cx, cy); positive angles turn counter-clockwise on screen.
    void Rotate(double cx, double cy, double degrees);

    TFloatPoint Transform(TFloatPoint p) const;
    // The inverse mapping; false when the mapping is singular.
    bool Invert(std::array<double, 6>& inverse) const;
    const std::array<double, 6>& Matrix() const { return m_; }

  private:
    // x' = m0 x + m1 y + m2, y' = m3 x + m4 y + m5
    std::array<double, 6> m_{1, 0, 0, 0, 1, 0};
    void Compose(const std::array<double, 6>& after);
};

// (x, y, 1) of the destination to (u w, v w, w) of the source, row-major.
using THomography = std::array<double, 9>;

// The projective mapping from destination points back to the source rectangle whose corners
// (top left, top right, bottom right, bottom left) land on `quad`; w is positive inside the
// quadrilateral. False when the quadrilateral has no area or the mapping is singular.
bool QuadToRectMapping(const std::array<TFloatPoint, 4>& quad, const TFloatRect& source,
                       THomography& h);

// Maps the corners of the source rectangle (top left, top right, bottom right, bottom left)
// onto four destination points.
struct TProjectiveTransformation {
    TFloatRect SrcRect;  // empty means the whole bitmap
    std::array<TFloatPoint, 4> Corners{};
};

// In the source's own draw settings, or in those given.
void Transform(TBitmap32& dest, const TBitmap32& src, const TAffineTransformation& t);
void Transform(TBitmap32& dest, const TBitmap32& src, const TProjectiveTransformation& t);
void Transform(TBitmap32& dest, const TBitmap32& src, const TAffineTransformation& t,
               const TDrawSettings& how);
void Transform(TBitmap32& dest, const TBitmap32& src, const TProjectiveTransformation& t,
               const TDrawSettings& how);
// Within a clip (see TDrawClip).
void Transform(TBitmap32& dest, const TDrawClip& clip, const TBitmap32& src,
               const TAffineTransformation& t, const TDrawSettings& how);
// The pixels the affine draw may write, before it is clipped to the destination.
TRect TransformBounds(const TBitmap32& src, const TAffineTransformation& t);

}  // namespace lumivale
