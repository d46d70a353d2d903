#include "render/Transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "render/LinearSampling.h"
#include "render/PixelRows.h"

namespace lumivale {

void TAffineTransformation::Clear() {
    m_ = {1, 0, 0, 0, 1, 0};
}

void TAffineTransformation::Compose(const std::array<double, 6>& a) {
    const auto& m = m_;
    m_ = {a[0] * m[0] + a[1] * m[3], a[0] * m[1] + a[1] * m[4], a[0] * m[2] + a[1] * m[5] + a[2],
          a[3] * m[0] + a[4] * m[3], a[3] * m[1] + a[4] * m[4], a[3] * m[2] + a[4] * m[5] + a[5]};
}

void TAffineTransformation::Translate(double dx, double dy) {
    Compose({1, 0, dx, 0, 1, dy});
}

void TAffineTransformation::Scale(double sx, double sy) {
    Compose({sx, 0, 0, 0, sy, 0});
}

void TAffineTransformation::Rotate(double cx, double cy, double degrees) {
    const double r = degrees * std::numbers::pi / 180.0;
    const double c = std::cos(r);
    const double s = std::sin(r);
    Translate(-cx, -cy);
    Compose({c, s, 0, -s, c, 0});
    Translate(cx, cy);
}

TFloatPoint TAffineTransformation::Transform(TFloatPoint p) const {
    return {m_[0] * p.X + m_[1] * p.Y + m_[2], m_[3] * p.X + m_[4] * p.Y + m_[5]};
}

bool TAffineTransformation::Invert(std::array<double, 6>& inv) const {
    const auto& m = m_;
    const double det = m[0] * m[4] - m[1] * m[3];
    if (std::abs(det) < 1e-12) return false;
    inv[0] = m[4] / det;
    inv[1] = -m[1] / det;
    inv[3] = -m[3] / det;
    inv[4] = m[0] / det;
    inv[2] = -(inv[0] * m[2] + inv[1] * m[5]);
    inv[5] = -(inv[3] * m[2] + inv[4] * m[5]);
    return true;
}

namespace {

// Destination (x, y) back to source coordinates: a 3 x 3 matrix, row-major.
using Homography = THomography;

TRect SourcePixels(const TBitmap32& src, const TFloatRect& rect) {
    if (rect.IsEmpty()) return src.BoundsRect();
    return TRect{static_cast<std::int32_t>(std::floor(rect.Left)),
                 static_cast<std::int32_t>(std::floor(rect.Top)),
                 static_cast<std::int32_t>(std::ceil(rect.Right)),
                 static_cast<std::int32_t>(std::ceil(rect.Bottom))}
        .Intersect(src.BoundsRect());
}

// Bilinear sample at (fx, fy) (pixel centres at integers), premultiplied, with pixels outside
// `area` transparent.
std::uint32_t SampleLinear(const TBitmap32& src, const TRect& area, double fx, double fy) {
    const double flx = std::floor(fx);
    const double fly = std::floor(fy);
    const auto x0 = static_cast<std::int32_t>(flx);
    const auto y0 = static_cast<std::int32_t>(fly);
    const double wx = fx - flx;
    const double wy = fy - fly;
    double acc[4] = {0, 0, 0, 0};
    const double weights[4] = {(1 - wx) * (1 - wy), wx * (1 - wy), (1 - wx) * wy, wx * wy};
    for (int k = 0; k < 4; ++k) {
        const std::int32_t x = x0 + (k & 1);
        const std::int32_t y = y0 + (k >> 1);
        if (!area.Contains({x, y})) continue;
        const TColor32 c = src.Pixel(x, y);
        const double wa = weights[k] * c.A();
        acc[0] += wa * c.B();
        acc[1] += wa * c.G();
        acc[2] += wa * c.R();
        acc[3] += wa;
    }
    if (acc[3] <= 0.5) return 0;
    const auto ch = [&](double v) {
        return std::uint8_t(std::clamp(std::lround(v / acc[3]), 0L, 255L));
    };
    return TColor32::FromArgb(std::uint8_t(std::clamp(std::lround(acc[3]), 0L, 255L)), ch(acc[2]),
                              ch(acc[1]), ch(acc[0]))
        .Argb;
}

// One row of an affine draw with linear filtering: source positions step by a constant along
// the row, in 16.16 fixed point. The row splits into the pixels whose four neighbours are all
// inside the source (nearly all of a picture), filtered in integers, and the few at the
// picture's edges, filtered by the general sample; pixels the picture does not reach are not
// touched at all. Opaque samples at full master alpha go straight into the destination.
// Positions are counted from the tile's left end whatever part [from, to) of it is drawn, so
// that a clipped draw gives the same pixels; with `under`, the part's pixels the picture does not
// reach are under's, and the picture is drawn over under's.
void DrawAffineLinear(TBitmap32& dest, const TBitmap32& src, const TDrawSettings& how,
                      const TRect& area, const Homography& h, std::int32_t left, std::int32_t right,
                      std::int32_t from, std::int32_t to, const TBitmap32* under,
                      std::vector<std::uint32_t>& row, std::int32_t y) {
    constexpr double kOne = 65536.0;
    const double px = left + 0.5, py = y + 0.5;
    const double u = h[0] * px + h[1] * py + h[2] - 0.5, v = h[3] * px + h[4] * py + h[5] - 0.5;
    const std::int64_t count = right - left;
    const TFixedStep start{std::llround(u * kOne), std::llround(v * kOne),
                           std::llround(h[0] * kOne), std::llround(h[3] * kOne)};
    const auto at = [&start](std::int64_t i) {
        return TFixedStep{start.U + i * start.DU, start.V + i * start.DV, start.DU, start.DV};
    };
    const auto both = [](TIndexRange a, TIndexRange b) {
        return TIndexRange{std::max(a.First, b.First), std::min(a.Last, b.Last)};
    };
    constexpr int kShift = 16;
    const TIndexRange part{from - left, to - left};
    // Reached: strictly between one pixel before the source and its right or bottom edge.
    TIndexRange reached =
        both(both(IndicesWithin(start.U, start.DU, (std::int64_t{area.Left - 1} << kShift) + 1,
                                std::int64_t{area.Right} << kShift, count),
                  IndicesWithin(start.V, start.DV, (std::int64_t{area.Top - 1} << kShift) + 1,
                                std::int64_t{area.Bottom} << kShift, count)),
             part);
    if (reached.First >= reached.Last) reached = {part.Last, part.Last};
    const std::uint32_t* below = under ? under->Scanline(y) + left : nullptr;
    if (below) {
        std::uint32_t* line = dest.Scanline(y) + left;
        pixelrows::Copy(line + part.First, below + part.First,
                        static_cast<std::size_t>(reached.First - part.First));
        pixelrows::Copy(line + reached.Last, below + reached.Last,
                        static_cast<std::size_t>(part.Last - reached.Last));
    }
    if (reached.First >= reached.Last) return;
    // Inside: the left and upper neighbours at least at the source's first pixel, the right
    // and lower ones at most at its last.
    TIndexRange inside =
        both(both(IndicesWithin(start.U, start.DU, std::int64_t{area.Left} << kShift,
                                std::int64_t{area.Right - 1} << kShift, count),
                  IndicesWithin(start.V, start.DV, std::int64_t{area.Top} << kShift,
                                std::int64_t{area.Bottom - 1} << kShift, count)),
             reached);
    if (inside.First >= inside.Last) inside = {reached.Last, reached.Last};

    const TDrawMode mode = how.Mode;
    const std::uint8_t master = how.MasterAlpha;
    const bool direct = mode != TDrawMode::Blend || master == 255;
    std::uint32_t* line = dest.Scanline(y) + left;
    std::uint32_t* out = direct ? line : row.data();
    const auto general = [&](std::int64_t i) {
        const TFixedStep p = at(i);
        const std::uint32_t sample =
            SampleLinear(src, area, double(p.U) / kOne, double(p.V) / kOne);
        if (direct && mode == TDrawMode::Blend)
            line[i] = BlendPixel(TColor32(sample), TColor32(below ? below[i] : line[i])).Argb;
        else
            out[i] = sample;
    };
    for (std::int64_t i = reached.First; i < inside.First; ++i) general(i);
    for (std::int64_t i = inside.First; i < inside.Last;) {
        i += static_cast<std::int64_t>(
            SampleOpaqueLinearRun(src, at(i), static_cast<std::size_t>(inside.Last - i), out + i));
        if (i < inside.Last) general(i++);
    }
    for (std::int64_t i = inside.Last; i < reached.Last; ++i) general(i);
    if (!direct && below)
        pixelrows::Mix(line + reached.First, below + reached.First, row.data() + reached.First,
                       static_cast<std::size_t>(reached.Last - reached.First), master);
    else if (!direct)
        pixelrows::Blend(line + reached.First, row.data() + reached.First,
                         static_cast<std::size_t>(reached.Last - reached.First), master);
}

// The pixels a picture with these corners may write: its bounds and a pixel around them.
TRect CornerBounds(const std::array<TFloatPoint, 4>& corners) {
    double minX = corners[0].X, maxX = minX, minY = corners[0].Y, maxY = minY;
    for (const auto& c : corners) {
        if (!std::isfinite(c.X) || !std::isfinite(c.Y)) return {};
        minX = std::min(minX, c.X);
        maxX = std::max(maxX, c.X);
        minY = std::min(minY, c.Y);
        maxY = std::max(maxY, c.Y);
    }
    return {static_cast<std::int32_t>(std::max(-1.0, std::floor(minX) - 1)),
            static_cast<std::int32_t>(std::max(-1.0, std::floor(minY) - 1)),
            static_cast<std::int32_t>(std::min(1e9, std::ceil(maxX) + 1)),
            static_cast<std::int32_t>(std::min(1e9, std::ceil(maxY) + 1))};
}

// Draws within the clip; the rows and tiles are laid out over the whole picture whatever part
// of it is drawn, so that every pixel comes out as in the unclipped draw.
void Draw(TBitmap32& dest, const TDrawClip& clip, const TBitmap32& src, const TDrawSettings& how,
          const TRect& area, const Homography& h, const std::array<TFloatPoint, 4>& corners) {
    const TRect part = clip.Rect.Intersect(dest.BoundsRect());
    if (part.IsEmpty()) return;
    const TDrawMode mode = how.Mode;
    const std::uint8_t master = how.MasterAlpha;
    const TRect box = area.IsEmpty() || (mode == TDrawMode::Blend && master == 0)
                          ? TRect{}
                          : CornerBounds(corners).Intersect(dest.BoundsRect());
    const TRect drawn = box.Intersect(part);
    const TBitmap32* under = clip.Under;
    if (under) CopyAround(dest, *under, part, drawn);
    if (drawn.IsEmpty()) return;
    const bool linear = how.Resampler == TResampler::Linear;
    const bool affine = h[6] == 0 && h[7] == 0 && h[8] == 1;
    std::vector<std::uint32_t> row(static_cast<std::size_t>(box.Width()));
    std::vector<bool> hit(row.size());
    // Source coordinates of the box's corners within the fixed-point range: the fast rows, in
    // tiles, so that a turned picture is read a few source rows at a time.
    // Sources under 32768 pixels a side keep fixed-point positions inside them in 32 bits.
    bool inRange = linear && affine && src.Width() < 32768 && src.Height() < 32768;
    for (const double x : {box.Left + 0.5, box.Right + 0.5})
        for (const double y : {box.Top + 0.5, box.Bottom + 0.5})
            inRange = inRange && std::abs(h[0] * x + h[1] * y + h[2]) < 1e8 &&
                      std::abs(h[3] * x + h[4] * y + h[5]) < 1e8;
    if (inRange) {
        constexpr std::int32_t kBand = 32, kTile = 256;
        // The first band and tile that hold a pixel of the clip, on the grid of the whole box.
        const std::int32_t firstTop = box.Top + (drawn.Top - box.Top) / kBand * kBand;
        const std::int32_t firstLeft = box.Left + (drawn.Left - box.Left) / kTile * kTile;
        for (std::int32_t top = firstTop; top < drawn.Bottom; top += kBand)
            for (std::int32_t left = firstLeft; left < drawn.Right; left += kTile) {
                const std::int32_t right = std::min(left + kTile, box.Right);
                for (std::int32_t y = std::max(top, drawn.Top);
                     y < std::min(top + kBand, drawn.Bottom); ++y)
                    DrawAffineLinear(dest, src, how, area, h, left, right,
                                     std::max(left, drawn.Left), std::min(right, drawn.Right),
                                     under, row, y);
            }
        return;
    }
    for (std::int32_t y = drawn.Top; y < drawn.Bottom; ++y) {
        bool any = false;
        for (std::int32_t x = drawn.Left; x < drawn.Right; ++x) {
            const double px = x + 0.5;
            const double py = y + 0.5;
            const double w = h[6] * px + h[7] * py + h[8];
            const auto i = static_cast<std::size_t>(x - box.Left);
            row[i] = 0;
            hit[i] = false;
            if (!(w > 1e-12)) continue;
            const double u = (h[0] * px + h[1] * py + h[2]) / w;
            const double v = (h[3] * px + h[4] * py + h[5]) / w;
            if (linear) {
                if (u <= area.Left - 0.5 || v <= area.Top - 0.5 || u >= area.Right + 0.5 ||
                    v >= area.Bottom + 0.5)
                    continue;
                row[i] = SampleLinear(src, area, u - 0.5, v - 0.5);
            } else {
                if (!(u >= area.Left && v >= area.Top && u < area.Right && v < area.Bottom))
                    continue;
                row[i] = src.Pixel(static_cast<std::int32_t>(std::floor(u)),
                                   static_cast<std::int32_t>(std::floor(v)))
                             .Argb;
            }
            hit[i] = any = true;
        }
        const std::size_t first = static_cast<std::size_t>(drawn.Left - box.Left);
        const std::size_t count = static_cast<std::size_t>(drawn.Width());
        std::uint32_t* line = dest.Scanline(y) + box.Left;
        const std::uint32_t* below = under ? under->Scanline(y) + box.Left : nullptr;
        if (!any) {
            if (below) pixelrows::Copy(line + first, below + first, count);
            continue;
        }
        if (mode == TDrawMode::Blend) {
            if (below)
                pixelrows::Mix(line + first, below + first, row.data() + first, count, master);
            else
                pixelrows::Blend(line + first, row.data() + first, count, master);
        } else {
            for (std::size_t i = first; i < first + count; ++i)
                if (hit[i])
                    line[i] = row[i];
                else if (below)
                    line[i] = below[i];
        }
    }
}

}  // namespace

void Transform(TBitmap32& dest, const TBitmap32& src, const TAffineTransformation& t) {
    Transform(dest, src, t, src.DrawSettings());
}

void Transform(TBitmap32& dest, const TBitmap32& src, const TAffineTransformation& t,
               const TDrawSettings& how) {
    Transform(dest, TDrawClip{dest.BoundsRect()}, src, t, how);
}

void Transform(TBitmap32& dest, const TDrawClip& clip, const TBitmap32& src,
               const TAffineTransformation& t, const TDrawSettings& how) {
    const TRect area = src.Empty() ? TRect{} : SourcePixels(src, t.SrcRect);
    std::array<double, 6> inv{};
    if (area.IsEmpty() || !t.Invert(inv)) {
        if (clip.Under) CopyAround(dest, *clip.Under, clip.Rect.Intersect(dest.BoundsRect()), {});
        return;
    }
    const Homography h{inv[0], inv[1], inv[2], inv[3], inv[4], inv[5], 0, 0, 1};
    const TFloatRect r(area);
    const std::array<TFloatPoint, 4> corners{
        t.Transform({r.Left, r.Top}), t.Transform({r.Right, r.Top}),
        t.Transform({r.Right, r.Bottom}), t.Transform({r.Left, r.Bottom})};
    Draw(dest, clip, src, how, area, h, corners);
}

TRect TransformBounds(const TBitmap32& src, const TAffineTransformation& t) {
    const TRect area = src.Empty() ? TRect{} : SourcePixels(src, t.SrcRect);
    std::array<double, 6> inv{};
    if (area.IsEmpty() || !t.Invert(inv)) return {};
    const TFloatRect r(area);
    return CornerBounds({t.Transform({r.Left, r.Top}), t.Transform({r.Right, r.Top}),
                         t.Transform({r.Right, r.Bottom}), t.Transform({r.Left, r.Bottom})});
}

namespace {

// The homography that maps the unit square's corners (0,0), (1,0), (1,1), (0,1) to q.
bool SquareToQuad(const std::array<TFloatPoint, 4>& q, THomography& m) {
    const double dx1 = q[1].X - q[2].X, dx2 = q[3].X - q[2].X;
    const double dy1 = q[1].Y - q[2].Y, dy2 = q[3].Y - q[2].Y;
    const double sx = q[0].X - q[1].X + q[2].X - q[3].X;
    const double sy = q[0].Y - q[1].Y + q[2].Y - q[3].Y;
    const double det = dx1 * dy2 - dx2 * dy1;
    if (!(std::abs(det) >= 1e-12)) return false;  // also NaN
    const double g = (sx * dy2 - dx2 * sy) / det;
    const double h = (dx1 * sy - sx * dy1) / det;
    m = {q[1].X - q[0].X + g * q[1].X,
         q[3].X - q[0].X + h * q[3].X,
         q[0].X,
         q[1].Y - q[0].Y + g * q[1].Y,
         q[3].Y - q[0].Y + h * q[3].Y,
         q[0].Y,
         g,
         h,
         1};
    return true;
}

bool Invert3(const THomography& m, THomography& r) {
    const double a = m[4] * m[8] - m[5] * m[7];
    const double b = m[5] * m[6] - m[3] * m[8];
    const double c = m[3] * m[7] - m[4] * m[6];
    const double det = m[0] * a + m[1] * b + m[2] * c;
    if (!(std::abs(det) > 1e-18)) return false;  // also NaN
    r = {a / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
         b / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
         c / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
    return true;
}

}  // namespace

bool QuadToRectMapping(const std::array<TFloatPoint, 4>& quad, const TFloatRect& r,
                       THomography& h) {
    THomography toQuad{}, fromQuad{};
    if (!SquareToQuad(quad, toQuad) || !Invert3(toQuad, fromQuad)) return false;
    // Destination -> unit square -> source rectangle.
    const THomography scale{r.Width(), 0, r.Left, 0, r.Height(), r.Top, 0, 0, 1};
    h = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) h[i * 3 + j] += scale[i * 3 + k] * fromQuad[k * 3 + j];
    // Points inside the quadrilateral must come out with a positive w.
    double cx = 0, cy = 0;
    for (const auto& c : quad) cx += c.X / 4, cy += c.Y / 4;
    if (h[6] * cx + h[7] * cy + h[8] < 0)
        for (double& v : h) v = -v;
    return true;
}

void Transform(TBitmap32& dest, const TBitmap32& src, const TProjectiveTransformation& t) {
    Transform(dest, src, t, src.DrawSettings());
}

void Transform(TBitmap32& dest, const TBitmap32& src, const TProjectiveTransformation& t,
               const TDrawSettings& how) {
    if (src.Empty()) return;
    const TRect area = SourcePixels(src, t.SrcRect);
    if (area.IsEmpty()) return;
    THomography h{};
    if (!QuadToRectMapping(t.Corners, TFloatRect(area), h)) return;
    Draw(dest, TDrawClip{dest.BoundsRect()}, src, how, area, h, t.Corners);
}

}  // namespace lumivale
