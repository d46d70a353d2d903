/*
 * Turns rectangles, triangles, polygons, ellipses and rounded rectangles into rows of half-open
 * pixel spans, then copies or fills bitmap pixels inside or outside them. A shape is cut at the
 * centre of each pixel row it reaches, and the left and right edges found there go to AddSpan,
 * which rounds them to pixels and merges them into the row. Combine works on finished rows
 * instead, walking the edges of two masks together. The merging, the bounds and the gap walk all
 * rely on a row's spans being sorted and apart.
 */
#include "transitions/ShapeMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumivale {
namespace {

// The first pixel whose centre is at or right of (below) the edge v, limited to [0, limit].
std::int32_t FirstCentreAtOrAfter(double v, std::int32_t limit) {
    // Pixel i has its centre at i + 0.5, so an edge at 2.5 gives 2 and one at 2.6 gives 3. Two
    // shapes that share an edge round it alike, so they neither overlap nor leave a gap there.
    const double c = std::ceil(v - 0.5);
    if (!(c > 0)) return 0;  // also NaN
    // Compared as a double before the cast, because converting a value outside the int32 range is
    // undefined.
    return c >= limit ? limit : static_cast<std::int32_t>(c);
}

// Needs p.Y and q.Y to differ; the callers drop level edges first.
double XAt(TFloatPoint p, TFloatPoint q, double y) {
    return p.X + (y - p.Y) * (q.X - p.X) / (q.Y - p.Y);
}

}  // namespace

void TShapeMask::Reset(std::int32_t width, std::int32_t height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    // At an unchanged size the row vectors are kept, so their storage is reused from frame to
    // frame.
    if (width == width_ && height == height_) {
        Clear();
        return;
    }
    width_ = width;
    height_ = height;
    rows_.assign(std::size_t(height_), {});
}

void TShapeMask::Clear() {
    for (auto& row : rows_) row.clear();
}

bool TShapeMask::Empty() const {
    return std::all_of(rows_.begin(), rows_.end(), [](const auto& r) { return r.empty(); });
}

// A plain sum is enough because a row's spans do not overlap.
std::int64_t TShapeMask::PixelCount() const {
    std::int64_t n = 0;
    for (const auto& row : rows_)
        for (const TSpan& s : row) n += s.Right - s.Left;
    return n;
}

bool TShapeMask::Contains(std::int32_t x, std::int32_t y) const {
    if (y < 0 || y >= height_) return false;
    return std::any_of(rows_[std::size_t(y)].begin(), rows_[std::size_t(y)].end(),
                       [x](const TSpan& s) { return x >= s.Left && x < s.Right; });
}

TRect TShapeMask::Bounds() const {
    // Starts inside out, so the first row with spans sets all four sides. A mask without spans
    // leaves it that way and gives a default TRect.
    TRect b{width_, height_, 0, 0};
    for (std::int32_t y = 0; y < height_; ++y) {
        const auto& row = rows_[std::size_t(y)];
        if (row.empty()) continue;
        b.Left = std::min(b.Left, row.front().Left);
        b.Right = std::max(b.Right, row.back().Right);
        b.Top = std::min(b.Top, y);
        b.Bottom = y + 1;
    }
    return b.IsEmpty() ? TRect{} : b;
}

// The row y must lie within the mask, as it is not checked here; the shape methods limit their
// rows to height_ beforehand.
void TShapeMask::AddSpan(std::int32_t y, double left, double right) {
    const std::int32_t l = FirstCentreAtOrAfter(left, width_);
    const std::int32_t r = FirstCentreAtOrAfter(right, width_);
    // A sliver that covers no pixel centre adds nothing: 3.6 to 4.4 rounds to 4 and 4.
    if (l >= r) return;
    auto& row = rows_[std::size_t(y)];
    // The spans that overlap or touch [l, r) are merged with it.
    auto first = std::lower_bound(row.begin(), row.end(), l,
                                  [](const TSpan& s, std::int32_t v) { return s.Right < v; });
    // From `first` up to `last` are the spans to merge. With [2,5) and [8,10) in the row, adding
    // [5,8) touches both and leaves the single span [2,10).
    auto last = first;
    while (last != row.end() && last->Left <= r) ++last;
    if (first == last) {
        // `first` is here the first span wholly to the right of the new one, so inserting before
        // it keeps the row sorted.
        row.insert(first, TSpan{l, r});
        return;
    }
    first->Left = std::min(first->Left, l);
    first->Right = std::max((last - 1)->Right, r);
    row.erase(first + 1, last);
}

void TShapeMask::AddRect(double x1, double y1, double x2, double y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const std::int32_t top = FirstCentreAtOrAfter(y1, height_);
    const std::int32_t bottom = FirstCentreAtOrAfter(y2, height_);
    for (std::int32_t y = top; y < bottom; ++y) AddSpan(y, x1, x2);
}

void TShapeMask::AddTriangle(TFloatPoint a, TFloatPoint b, TFloatPoint c) {
    // Sorted by height: every row between a and c crosses the long edge a-c and one short edge.
    if (b.Y < a.Y) std::swap(a, b);
    if (c.Y < b.Y) std::swap(b, c);
    // The second swap may have brought the highest point into b: heights 3, 2, 1 become 2, 3, 1,
    // then 2, 1, 3, and only this step gives 1, 2, 3.
    if (b.Y < a.Y) std::swap(a, b);
    // A flat triangle would make the long edge divide by zero.
    if (!(c.Y > a.Y)) return;
    const std::int32_t top = FirstCentreAtOrAfter(a.Y, height_);
    const std::int32_t bottom = FirstCentreAtOrAfter(c.Y, height_);
    for (std::int32_t y = top; y < bottom; ++y) {
        const double yc = y + 0.5;
        const double x1 = XAt(a, c, yc);
        // A level short edge is not evaluated: with a and b at one height no row centre lies above
        // b, and with b and c at one height none from b on is left.
        const double x2 = yc < b.Y ? XAt(a, b, yc) : XAt(b, c, yc);
        AddSpan(y, std::min(x1, x2), std::max(x1, x2));
    }
}

// Fills by the nonzero winding rule, closing the outline from the last point to the first. Parts
// that the outline goes round twice in the same direction stay filled.
void TShapeMask::AddPolygon(std::span<const TFloatPoint> points) {
    struct Crossing {
        std::int32_t Y;
        double X;
        int Winding;
    };
    std::vector<Crossing> crossings;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        TFloatPoint p = points[i], q = points[(i + 1) % n];
        if (p.Y == q.Y) continue;
        const int winding = q.Y > p.Y ? 1 : -1;
        // The direction is taken before this swap, which only puts the upper end first for the row
        // range.
        if (q.Y < p.Y) std::swap(p, q);
        // The range includes the upper end and excludes the lower one, so where an outline runs
        // down through a vertex on a row centre, only one of the two edges counts.
        const std::int32_t top = FirstCentreAtOrAfter(p.Y, height_);
        const std::int32_t bottom = FirstCentreAtOrAfter(q.Y, height_);
        for (std::int32_t y = top; y < bottom; ++y)
            crossings.push_back({y, XAt(p, q, y + 0.5), winding});
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& u, const Crossing& v) {
        return u.Y != v.Y ? u.Y < v.Y : u.X < v.X;
    });
    int winding = 0;
    double start = 0;
    for (const Crossing& c : crossings) {
        // Each row's windings add up to 0, so a row starts with 0.
        if (winding == 0) start = c.X;
        // Crossings at 1, 3, 6 and 9 with windings 1, 1, -1, -1 sum to 1, 2, 1, 0, which gives one
        // span from 1 to 9.
        winding += c.Winding;
        if (winding == 0) AddSpan(c.Y, start, c.X);
    }
}

void TShapeMask::AddEllipse(double x1, double y1, double x2, double y2) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    const double rx = (x2 - x1) / 2, ry = (y2 - y1) / 2;
    if (!(rx > 0) || !(ry > 0)) return;
    const double cx = x1 + rx, cy = y1 + ry;
    const std::int32_t top = FirstCentreAtOrAfter(y1, height_);
    const std::int32_t bottom = FirstCentreAtOrAfter(y2, height_);
    for (std::int32_t y = top; y < bottom; ++y) {
        // Height of the row centre from -1 to 1. For a 4 x 4 ellipse at the origin, row 0 has t =
        // -0.75 and half width 1.32, so it covers pixels 1 and 2, while row 1 covers all four.
        const double t = (y + 0.5 - cy) / ry;
        if (t * t >= 1) continue;
        const double dx = rx * std::sqrt(1 - t * t);
        AddSpan(y, cx - dx, cx + dx);
    }
}

void TShapeMask::AddRoundRect(double x1, double y1, double x2, double y2, double cornerW,
                              double cornerH) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // cornerW and cornerH are the full size of the corner ellipse, halved to radii here. Capping
    // them at the sides keeps opposite corners from crossing.
    const double rx = std::min(std::abs(cornerW), x2 - x1) / 2;
    const double ry = std::min(std::abs(cornerH), y2 - y1) / 2;
    if (!(rx > 0) || !(ry > 0)) {
        AddRect(x1, y1, x2, y2);
        return;
    }
    const std::int32_t top = FirstCentreAtOrAfter(y1, height_);
    const std::int32_t bottom = FirstCentreAtOrAfter(y2, height_);
    for (std::int32_t y = top; y < bottom; ++y) {
        const double yc = y + 0.5;
        double d = 0;  // how far into a corner's quarter ellipse the row lies, 0..1
        if (yc < y1 + ry)
            d = (y1 + ry - yc) / ry;
        else if (yc > y2 - ry)
            d = (yc - (y2 - ry)) / ry;
        // At the outer edge d is 1 and the inset is the whole rx; between the corners it is 0.
        // With rx = 4 and d = 0.6 the inset is 0.8. The max keeps rounding from giving the root a
        // negative value.
        const double inset = rx * (1 - std::sqrt(std::max(0.0, 1 - d * d)));
        AddSpan(y, x1 + inset, x2 - inset);
    }
}

// `keep` decides from membership in this mask and in `other` whether a pixel stays. It must be
// false for (false, false): rows empty in both are skipped, and the last edge has to close an open
// span.
template <class Keep>
void TShapeMask::Combine(const TShapeMask& other, Keep keep) {
    const std::int32_t rows = std::min(height_, other.height_);
    for (std::int32_t y = 0; y < height_; ++y) {
        static const std::vector<TSpan> none;
        const auto& a = rows_[std::size_t(y)];
        // Rows below the end of `other` count as empty there, so Unite and Subtract leave them as
        // they are and Intersect clears them.
        const auto& b = y < rows ? other.rows_[std::size_t(y)] : none;
        if (a.empty() && b.empty()) continue;
        // Walk the edges of both rows from left to right; each edge toggles its row's side.
        scratch_.clear();
        std::size_t i = 0, j = 0;
        bool inA = false, inB = false, open = false;
        std::int32_t start = 0;
        const std::size_t ea = 2 * a.size(), eb = 2 * b.size();
        while (i < ea || j < eb) {
            // Even indices are left edges and odd ones right edges; a row that has run out gives
            // INT32_MAX, so the other row supplies the next edge.
            const std::int32_t xa = i < ea ? (i % 2 ? a[i / 2].Right : a[i / 2].Left) : INT32_MAX;
            const std::int32_t xb = j < eb ? (j % 2 ? b[j / 2].Right : b[j / 2].Left) : INT32_MAX;
            const std::int32_t x = std::min(xa, xb);
            // Edges at the same x are both taken before `keep` is asked, so uniting [0,5) with
            // [5,8) gives [0,8) and not two touching spans. For Xor, [2,6) and [4,9) give [2,4)
            // and [6,9).
            if (xa == x) inA = !inA, ++i;
            if (xb == x) inB = !inB, ++j;
            const bool in = keep(inA, inB);
            if (in && !open) {
                start = x;
                open = true;
            } else if (!in && open) {
                scratch_.push_back({start, std::min(x, width_)});
                open = false;
            }
        }
        // Swapped in only after both rows have been read, so a mask can be combined with itself.
        // The old row's storage serves as scratch for the next row.
        rows_[std::size_t(y)].swap(scratch_);
    }
}

void TShapeMask::Unite(const TShapeMask& other) {
    Combine(other, [](bool a, bool b) { return a || b; });
}
void TShapeMask::Intersect(const TShapeMask& other) {
    Combine(other, [](bool a, bool b) { return a && b; });
}
void TShapeMask::Xor(const TShapeMask& other) {
    Combine(other, [](bool a, bool b) { return a != b; });
}
void TShapeMask::Subtract(const TShapeMask& other) {
    Combine(other, [](bool a, bool b) { return a && !b; });
}

// Works in the area common to both bitmaps and the mask. The two bitmaps must not share pixels, as
// memcpy does not allow overlap.
void CopyThrough(TBitmap32& dest, const TBitmap32& src, const TShapeMask& mask) {
    const std::int32_t w = std::min({dest.Width(), src.Width(), mask.Width()});
    const std::int32_t h = std::min({dest.Height(), src.Height(), mask.Height()});
    for (std::int32_t y = 0; y < h; ++y) {
        std::uint32_t* to = dest.Scanline(y);
        const std::uint32_t* from = src.Scanline(y);
        for (const TSpan& s : mask.Row(y)) {
            const std::int32_t r = std::min(s.Right, w);
            if (r > s.Left)
                std::memcpy(to + s.Left, from + s.Left, std::size_t(r - s.Left) * sizeof(*to));
        }
    }
}

namespace {

// Calls gap(y, left, right) for every run of pixels of dest's rows that the mask leaves out.
template <class Gap>
void ForEachGap(const TBitmap32& dest, const TShapeMask& mask, Gap gap) {
    for (std::int32_t y = 0; y < dest.Height(); ++y) {
        // x is the end of what is covered so far. In a row 10 wide, spans [2,4) and [7,12) give
        // the gaps 0 to 2 and 4 to 7, and no tail.
        std::int32_t x = 0;
        if (y < mask.Height())
            for (const TSpan& s : mask.Row(y)) {
                const std::int32_t l = std::min(s.Left, dest.Width());
                if (l > x) gap(y, x, l);
                x = std::max(x, std::min(s.Right, dest.Width()));
            }
        if (x < dest.Width()) gap(y, x, dest.Width());
    }
}

}  // namespace

void CopyOutside(TBitmap32& dest, const TBitmap32& src, const TShapeMask& mask) {
    const std::int32_t h = std::min(dest.Height(), src.Height());
    ForEachGap(dest, mask, [&](std::int32_t y, std::int32_t l, std::int32_t r) {
        // Gaps are measured on dest, so they are cut to the size of src; dest pixels beyond it
        // keep their value.
        r = std::min(r, src.Width());
        if (y < h && r > l)
            std::memcpy(dest.Scanline(y) + l, src.Scanline(y) + l,
                        std::size_t(r - l) * sizeof(std::uint32_t));
    });
}

void FillOutside(TBitmap32& dest, const TShapeMask& mask, TColor32 colour) {
    ForEachGap(dest, mask, [&](std::int32_t y, std::int32_t l, std::int32_t r) {
        std::fill(dest.Scanline(y) + l, dest.Scanline(y) + r, colour.Argb);
    });
}

}  // namespace lumivale
