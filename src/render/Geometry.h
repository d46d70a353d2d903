/*
 * Holds positions and areas as plain values, in whole or fractional coordinates, with arithmetic
 * that can run at compile time. Nothing puts edges in order: a rectangle whose edges cross is kept
 * as it is and its Width or Height comes out negative, so IsEmpty is the test to make before a
 * size is used.
 */
#pragma once
// Points and rectangles. A rectangle's right and bottom edges are exclusive.
#include <algorithm>
#include <cstdint>

namespace lumivale {

struct TPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TFloatPoint {
    double X = 0;
    double Y = 0;
    friend constexpr bool operator==(const TFloatPoint&, const TFloatPoint&) = default;
};

struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    static constexpr TRect FromSize(std::int32_t w, std::int32_t h) { return {0, 0, w, h}; }
    constexpr std::int32_t Width() const { return Right - Left; }
    constexpr std::int32_t Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr TRect Offset(std::int32_t dx, std::int32_t dy) const {
        return {Left + dx, Top + dy, Right + dx, Bottom + dy};
    }
    // Grows by dx on both sides, so a width of 10 with dx 2 becomes 14; negative values shrink and
    // may make the edges cross.
    constexpr TRect Inflate(std::int32_t dx, std::int32_t dy) const {
        return {Left - dx, Top - dy, Right + dx, Bottom + dy};
    }
    // The common part; empty rectangles come out with Right <= Left or Bottom <= Top.
    constexpr TRect Intersect(const TRect& o) const {
        // Columns 0 to 10 and 20 to 30 give Left 20 and Right 10, a Width of -10.
        return {std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right),
                std::min(Bottom, o.Bottom)};
    }
    constexpr bool Contains(TPoint p) const {
        return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
    }
    friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

struct TFloatRect {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;

    constexpr TFloatRect() = default;
    constexpr TFloatRect(double l, double t, double r, double b)
        : Left(l), Top(t), Right(r), Bottom(b) {}
    constexpr explicit TFloatRect(const TRect& r)
        : Left(r.Left), Top(r.Top), Right(r.Right), Bottom(r.Bottom) {}
    constexpr double Width() const { return Right - Left; }
    constexpr double Height() const { return Bottom - Top; }
    // The negated comparisons make a rectangle with a NaN edge count as empty.
    constexpr bool IsEmpty() const { return !(Right > Left) || !(Bottom > Top); }
    friend constexpr bool operator==(const TFloatRect&, const TFloatRect&) = default;
};

}  // namespace lumivale
