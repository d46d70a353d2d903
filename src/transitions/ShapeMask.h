#pragma once
// The masks the shaped wipes cut the incoming picture with: rectangles, polygons, ellipses and
// rounded rectangles, kept as runs of pixels (spans) on each row of the picture and combined by
// union, exclusive-or, intersection and difference.
//
// Which pixels a shape covers. This is the one rule every shape below follows:
//  - Pixel (x, y) is covered when its centre (x + 0.5, y + 0.5) lies inside the shape.
//  - A centre exactly on a left or top edge of the shape counts as inside, one exactly on a
//    right or bottom edge as outside.
//  So the rectangle (x1, y1, x2, y2) covers the columns x1 .. x2 - 1 of the rows y1 .. y2 - 1,
//  two shapes that share an edge neither overlap nor leave a gap, and a shape without area (a
//  triangle whose corners lie on one line, an ellipse of width 0) covers nothing.
//  - Corners given in reverse order (right before left, bottom before top) mean the same shape.
//  - Polygons are filled by the non-zero winding rule.
//  - Everything outside the mask's picture (0, 0, width, height) is cut off.
#include <cstdint>
#include <span>
#include <vector>

#include "render/Bitmap32.h"
#include "render/Geometry.h"

namespace lumivale {

// The columns Left .. Right - 1 of one row.
struct TSpan {
    std::int32_t Left = 0;
    std::int32_t Right = 0;
    friend constexpr bool operator==(const TSpan&, const TSpan&) = default;
};

class TShapeMask {
  public:
    TShapeMask() = default;
    TShapeMask(std::int32_t width, std::int32_t height) { Reset(width, height); }

    // A new picture size; the mask is empty afterwards.
    void Reset(std::int32_t width, std::int32_t height);
    // Empty again; the rows keep their memory for the next frame.
    void Clear();

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    bool Empty() const;
    std::int64_t PixelCount() const;
    bool Contains(std::int32_t x, std::int32_t y) const;
    // The smallest rectangle around every covered pixel; empty for an empty mask.
    TRect Bounds() const;
    // The row's spans, left to right, neither overlapping nor touching.
    const std::vector<TSpan>& Row(std::int32_t y) const { return rows_[std::size_t(y)]; }

    // Shapes are added by union.
    void AddRect(double x1, double y1, double x2, double y2);
    void AddRect(const TRect& r) { AddRect(r.Left, r.Top, r.Right, r.Bottom); }
    void AddTriangle(TFloatPoint a, TFloatPoint b, TFloatPoint c);
    void AddPolygon(std::span<const TFloatPoint> points);  // closed: the last point joins the first
    // The ellipse inscribed in the rectangle.
    void AddEllipse(double x1, double y1, double x2, double y2);
    // The rectangle with its corners rounded by quarters of an ellipse of cornerW x cornerH
    // (each at most the rectangle's own size); a corner ellipse of 0 leaves square corners.
    void AddRoundRect(double x1, double y1, double x2, double y2, double cornerW, double cornerH);

    // This = this op other, both of the same picture size.
    void Unite(const TShapeMask& other);
    void Intersect(const TShapeMask& other);
    void Xor(const TShapeMask& other);
    void Subtract(const TShapeMask& other);

  private:
    void AddSpan(std::int32_t y, double left, double right);  // centres in [left, right)
    template <class Keep>
    void Combine(const TShapeMask& other, Keep keep);

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::vector<TSpan>> rows_;
    std::vector<TSpan> scratch_;
};

// Copies the pixels of `src` that the mask covers into the same places of `dest` (all three of
// one size; anything else is clipped to the smallest).
void CopyThrough(TBitmap32& dest, const TBitmap32& src, const TShapeMask& mask);
// The same for the pixels the mask does not cover.
void CopyOutside(TBitmap32& dest, const TBitmap32& src, const TShapeMask& mask);
// Writes the colour into the pixels of `dest` that the mask does not cover.
void FillOutside(TBitmap32& dest, const TShapeMask& mask, TColor32 colour);

}  // namespace lumivale
