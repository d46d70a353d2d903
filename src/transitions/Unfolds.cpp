// Effects 23 to 64: the incoming picture is uncovered in place by moving edges and strips.
#include <algorithm>
#include <vector>

#include "transitions/Families.h"
#include "transitions/FamilyLoop.h"
#include "transitions/Layouts.h"

namespace lumivale {

// Turns member m (1..42) into the parts that uncover the picture: folds, whose edge travels from a
// start to an end point, and strips, thin bars laid at a regular step. Every part gets the same
// `now`, so a part with a shorter duration ends earlier. No part waits for another: one that
// should show up late starts outside the picture and has a longer way to go. Any other m yields an
// empty set, with which DoUnfolds ends before its first frame.
UnfoldSet MakeUnfolds(std::int32_t W, std::int32_t H, std::int32_t D, int m, const TBitmap32* pic,
                      std::uint32_t now) {
    const std::int32_t W2 = W / 2, H2 = H / 2;
    // Strip passes are counted and spaced on these rounded sizes, so that passes from opposite
    // edges interlock; the excess lies past the right and bottom edges.
    const std::int32_t W4 = RoundUpTo(W, 4), H4 = RoundUpTo(H, 4);
    const std::int32_t W8 = RoundUpTo(W, 8), H8 = RoundUpTo(H, 8);
    const double w = W, h = H;
    UnfoldSet s;
    // A band moves along one axis only: the extent is 0 on that axis and gives the band's fixed
    // size on the other. A `dur` of -1 stands for the whole duration D.
    auto band = [&](double sx, double sy, double ex, double ey, std::int32_t extX,
                    std::int32_t extY, std::int32_t dur = -1) {
        s.folds.emplace_back().Init(RoundEven(sx), RoundEven(sy), dur == -1 ? D : dur,
                                    RoundEven(ex), RoundEven(ey), extX, extY, pic, false, now);
    };
    // A box moves on both axes, from a corner of the picture, so it has no fixed extent to pass.
    auto box = [&](std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey) {
        s.folds.emplace_back().Init(sx, sy, D, ex, ey, 0, 0, pic, true, now);
    };
    // A negative sw or sh lays each strip left of x or above y, as the passes that start at the
    // right or bottom edge need.
    auto strips = [&](double x, double y, double sw, double sh, double stepX, double stepY,
                      std::int32_t count, std::int32_t dur) {
        s.strips.emplace_back().Init(x, y, sw, sh, count, stepX, stepY, dur, pic, now);
    };
    // Rounded up, so that the bands leave no gap: for w = 805 a tenth is 81, where ten bands of 80
    // would miss 5 columns.
    const std::int32_t cw10 = Ceil(w / 10), ch10 = Ceil(h / 10);
    const std::int32_t cw32 = Ceil(w / 32), ch32 = Ceil(h / 32);
    switch (m) {
        case 1:
            band(0, 0, W, 0, 0, H);
            break;
        case 2:
            band(W, 0, 0, 0, 0, H);
            break;
        case 3:
            band(0, 0, 0, H, W, 0);
            break;
        case 4:
            band(0, H, 0, 0, W, 0);
            break;
        case 5:
            box(0, 0, W, H);
            break;
        case 6:
            box(W, 0, 0, H);
            break;
        case 7:
            box(W, H, 0, 0);
            break;
        case 8:
            box(0, H, W, 0);
            break;
        // Ceil for one side and Floor for the other make the halves overlap when W is odd: for W =
        // 5 the left edge stops at 3 and the right one at 2.
        case 9:
            band(0, 0, Ceil(w / 2), 0, 0, H);
            band(W, 0, Floor(w / 2), 0, 0, H);
            break;
        case 10:
            band(Ceil(w / 2), 0, 0, 0, 0, H);
            band(Floor(w / 2), 0, W, 0, 0, H);
            break;
        case 11:
            box(0, 0, W2, H2);
            box(0, H, W2, H2);
            box(W, 0, W2, H2);
            box(W, H, W2, H2);
            break;
        // Each band uncovers one quarter in its own direction: top left rightwards, bottom right
        // leftwards, top right downwards, bottom left upwards.
        case 12:
            band(0, 0, Ceil(w / 2), 0, 0, Ceil(h / 2));
            band(W, Floor(h / 2), Floor(w / 2), Floor(h / 2), 0, Ceil(h / 2));
            band(Floor(w / 2), 0, Floor(w / 2), Ceil(h / 2), Ceil(w / 2), 0);
            band(0, H, 0, Floor(h / 2), Ceil(w / 2), 0);
            break;
        case 13:
            for (int i = 1; i <= 10; ++i) {
                const double x = RoundEven(w * (i - 1) / 10);
                if (i % 2)
                    band(x, 0, x, H, cw10, 0);
                else
                    band(x, H, x, 0, cw10, 0);
            }
            break;
        // Each column starts half a height further above the picture than the one before and runs
        // a tenth of D longer. With D = 1000, column 1 goes from 0 to H in 100 ms and column 10
        // from -4.5 H to H in 1000 ms.
        case 14:
            for (int i = 1; i <= 10; ++i) {
                const double x = RoundEven(w * (i - 1) / 10);
                band(x, RoundEven(-(h / 2) * (i - 1)), x, H, cw10, 0, i * D / 10);
            }
            break;
        case 15:
            for (int i = 1; i <= 10; ++i) {
                const double y = RoundEven(h * (i - 1) / 10);
                if (i % 2)
                    band(0, y, W, y, 0, ch10);
                else
                    band(W, y, 0, y, 0, ch10);
            }
            break;
        case 16:
            for (int i = 1; i <= 10; ++i) {
                const double y = RoundEven(h * (i - 1) / 10);
                band(RoundEven(-(w / 2) * (i - 1)), y, W, y, 0, ch10, i * D / 10);
            }
            break;
        case 17:
            band(0, 0, 0, H, Ceil(w / 2), 0);
            band(Floor(w / 2), H, Floor(w / 2), 0, Ceil(w / 2), 0);
            break;
        case 18:
            band(0, 0, W, 0, 0, Ceil(h / 2));
            band(W, Floor(h / 2), 0, Floor(h / 2), 0, Ceil(h / 2));
            break;
        // Every row is closed from both sides, and its two edges pass each other by a tenth of the
        // width. For w = 1000, row 3 has a left edge going from -500 to 800 and a right edge going
        // from 2750 to 700.
        case 19:
            for (int i = 1; i <= 10; ++i) {
                const double y = H * (i - 1) / 10;
                band(RoundEven(-w * (i - 1) / 4), y, Ceil(w - w * (i - 1) / 10), y, 0, ch10);
            }
            for (int k = 1; k <= 10; ++k) {
                const double y = H * (k - 1) / 10;
                band(RoundEven(w + w * (10 - k) / 4), y, Floor(w * (10 - k) / 10), y, 0, ch10);
            }
            break;
        case 20:
            for (int i = 1; i <= 10; ++i) {
                const double x = W * (i - 1) / 10;
                band(x, RoundEven(-h * (i - 1) / 4), x, Ceil(h - h * (i - 1) / 10), cw10, 0);
            }
            for (int k = 1; k <= 10; ++k) {
                const double x = W * (k - 1) / 10;
                band(x, RoundEven(h + h * (10 - k) / 4), x, Floor(h * (10 - k) / 10), cw10, 0);
            }
            break;
        // Two interlocking combs: from the left, columns 0-1, 4-5 and so on; from the right, the
        // two columns between them. This fits only because W4 is a multiple of 4.
        case 21: {
            const std::int32_t c = W4 / 4;
            strips(0, 0, 2, H, 4, 0, c, D);
            strips(W4, 0, -2, H, -4, 0, c, D);
            break;
        }
        case 22: {
            const std::int32_t r = H4 / 4;
            strips(0, 0, W, 2, 0, 4, r, D);
            strips(0, H4, W, -2, 0, -4, r, D);
            break;
        }
        // The second comb starts a full width outside, so half its strips fall beyond the picture
        // while the first comb runs. For W4 = 800 it has 400 strips from x = 1600, and strip 201
        // is the first at 800. Its strips are 3 wide and overlap the first comb by a column.
        case 23: {
            const std::int32_t c = W4 / 4;
            strips(0, 0, 2, H, 4, 0, c, D / 2);
            strips(2 * W4, 0, -3, H, -4, 0, 2 * c, D);
            break;
        }
        case 24: {
            const std::int32_t r = H4 / 4;
            strips(0, 0, W, 2, 0, 4, r, D / 2);
            strips(0, 2 * H4, W, -3, 0, -4, 2 * r, D);
            break;
        }
        case 25:
        case 26:
        case 27:
        case 28:
        case 29:
            for (int i = 1; i <= 32; ++i) {
                // Rows are spaced by the rounded-up height, so the last ones can fall below a
                // small picture: for H = 100, ch32 is 4 and row 26 already starts at y = 100.
                const double y = double(i - 1) * ch32;
                const bool odd = i % 2;
                // In members 25 to 28 odd rows cross W in D / 2 and even rows 2 W in D, starting a
                // width outside: the same average speed, with the even rows arriving later.
                switch (m) {
                    case 25:
                        if (odd)
                            band(0, y, W, y, 0, ch32, D / 2);
                        else
                            band(-W, y, W, y, 0, ch32, D);
                        break;
                    case 26:
                        if (odd)
                            band(W, y, 0, y, 0, ch32, D / 2);
                        else
                            band(2.0 * W, y, 0, y, 0, ch32, D);
                        break;
                    case 27:
                        if (odd)
                            band(0, y, W, y, 0, ch32, D / 2);
                        else
                            band(2.0 * W, y, 0, y, 0, ch32, D);
                        break;
                    case 28:
                        if (odd)
                            band(W, y, 0, y, 0, ch32, D / 2);
                        else
                            band(-W, y, W, y, 0, ch32, D);
                        break;
                    default:
                        if (odd)
                            band(0, y, W, y, 0, ch32);
                        else
                            band(W, y, 0, y, 0, ch32);
                        break;
                }
            }
            break;
        case 30:
        case 31:
        case 32:
        case 33:
        case 34:
            for (int i = 1; i <= 32; ++i) {
                // The same scheme as the 32 rows above, turned by a quarter: columns spaced by
                // cw32, the even ones starting a height outside in members 30 to 33.
                const double x = double(i - 1) * cw32;
                const bool odd = i % 2;
                switch (m) {
                    case 30:
                        if (odd)
                            band(x, 0, x, H, cw32, 0, D / 2);
                        else
                            band(x, -H, x, H, cw32, 0, D);
                        break;
                    case 31:
                        if (odd)
                            band(x, H, x, 0, cw32, 0, D / 2);
                        else
                            band(x, 2.0 * H, x, 0, cw32, 0, D);
                        break;
                    case 32:
                        if (odd)
                            band(x, 0, x, H, cw32, 0, D / 2);
                        else
                            band(x, 2.0 * H, x, 0, cw32, 0, D);
                        break;
                    case 33:
                        if (odd)
                            band(x, H, x, 0, cw32, 0, D / 2);
                        else
                            band(x, -H, x, H, cw32, 0, D);
                        break;
                    default:
                        if (odd)
                            band(x, 0, x, H, cw32, 0);
                        else
                            band(x, H, x, 0, cw32, 0);
                        break;
                }
            }
            break;
        case 35:
        case 36:
        case 37:
        case 38: {
            // Columns and rows share one strip count, taken from the shorter side, so both
            // directions advance in step. For 800 x 600, k is 150, sx 5.33 and sy 4. The lower
            // bound of 1 keeps the divisions below from dividing by zero.
            const std::int32_t k = std::max(1, std::min(W4 / 4, H4 / 4));
            const double sx = double(W4) / k, sy = double(H4) / k;
            const double hx = Ceil(sx / 2), hy = Ceil(sy / 2);
            // One pixel more than hx and hy, for the full-length passes of members 36 to 38, which
            // thus overlap the strips of the first passes.
            const double hx1 = Ceil(sx / 2 + 1), hy1 = Ceil(sy / 2 + 1);
            // Each member pairs two passes of k strips over D / 2 with two of 2 k strips over D.
            // The long ones begin one picture size outside, so their first k strips fall beyond
            // the edge and the rest fill the gaps.
            switch (m) {
                case 35:
                    strips(0, 0, hx, H4, sx, 0, k, D / 2);
                    strips(0, H4 - 1, W4, -hy, 0, -sy, k, D / 2);
                    strips(0, -H4 - 1, W4, hy, 0, sy, 2 * k, D);
                    strips(2 * W4, 0, -hx, H4, -sx, 0, 2 * k, D);
                    break;
                case 36:
                    strips(0, 0, hx, H4, sx, 0, k, D / 2);
                    strips(0, 0, W4, hy, 0, sy, k, D / 2);
                    strips(0, 2 * H4, W4, -hy1, 0, -sy, 2 * k, D);
                    strips(2 * W4, 0, -hx1, H4, -sx, 0, 2 * k, D);
                    break;
                case 37:
                    strips(W4 - 1, 0, -hx, H4, -sx, 0, k, D / 2);
                    strips(0, H4 - 1, W4, -hy, 0, -sy, k, D / 2);
                    strips(0, -H4 - 1, W4, hy1, 0, sy, 2 * k, D);
                    strips(-W4 - 1, 0, hx1, H4, sx, 0, 2 * k, D);
                    break;
                default:
                    strips(W4 - 1, 0, -hx, H4, -sx, 0, k, D / 2);
                    strips(0, 0, W4, hy, 0, sy, k, D / 2);
                    strips(0, 2 * H4, W4, -hy1, 0, -sy, 2 * k, D);
                    strips(-W4 - 1, 0, hx1, H4, sx, 0, 2 * k, D);
                    break;
            }
            break;
        }
        // Column i travels i heights in i tenths of D, so all have the same average speed and
        // enter the picture one after another. With D = 1000, column 4 starts at 4 H and reaches 0
        // after 400 ms.
        case 39:
            for (int i = 1; i <= 10; ++i) {
                const double x = RoundEven(w * (i - 1) / 10);
                if (i % 2)
                    band(x, -(i - 1) * h, x, H, cw10, 0, i * (D / 10));
                else
                    band(x, i * h, x, 0, cw10, 0, i * (D / 10));
            }
            break;
        case 40:
            for (int i = 1; i <= 10; ++i) {
                const double y = RoundEven(h * (i - 1) / 10);
                if (i % 2)
                    band(-(i - 1) * w, y, W, y, 0, ch10, i * (D / 10));
                else
                    band(i * w, y, 0, y, 0, ch10, i * (D / 10));
            }
            break;
        case 41: {
            // Fewer than eight columns still make one strip per pass.
            const std::int32_t e = std::max(1, W / 8);
            // Dividing by the real strip count stretches the step so that e strips span W8
            // exactly: W = 15 gives one strip per pass, a step of 16 and a strip width of 4.
            const double step = double(W8) / e, sw = Ceil(step / 4);
            // Pass p fills the p-th quarter of every step and starts p - 1 widths outside, so the
            // passes follow each other. For W = 800, pass 3 has 300 strips from x = 4 - 1600, and
            // strip 201 lands at x = 4. The last pass takes D itself, as 4 * (D / 4) can fall
            // short: 1000 for D = 1002.
            for (int p = 1; p <= 4; ++p)
                strips((p - 1) * sw - double(p - 1) * W8, 0, sw, H, step, 0, p * e,
                       p < 4 ? p * (D / 4) : D);
            break;
        }
        case 42: {
            const std::int32_t g = std::max(1, H8 / 8);
            const double step = double(H8) / g, sh = Ceil(step / 4);
            for (int p = 1; p <= 4; ++p)
                strips(0, (p - 1) * sh - double(p - 1) * H8, W, sh, 0, step, p * g,
                       p < 4 ? p * (D / 4) : D);
            break;
        }
        default:
            break;
    }
    return s;
}

// A coroutine that draws one frame each time it is resumed, and keeps the parts in `s` between
// frames. It holds `t` by reference, so `t` must outlive the sequence.
TFrameSequence DoUnfolds(TTransThread& t, int m) {
    UnfoldSet s = MakeUnfolds(t.Width, t.Height, EffectDuration(t), m, &t.NewImage, t.Now());
    for (;;) {
        // The frame is not cleared, so what earlier frames uncovered stays; the loops below rely
        // on it.
        const bool ok = t.BeginFrame(false, clTransparent32);
        bool running = false;
        for (auto& strip : s.strips) {
            // `|=` does not short-circuit, so every part is stepped in every frame, even once
            // another is known to be running.
            running |= strip.Step(t.Now());
            // Only the strips new in this step are drawn; the older ones are already in the
            // picture.
            for (const TRect& r : strip.NewDests) UncoverIncoming(t, ok, r);
        }
        for (auto& fold : s.folds) {
            running |= fold.Step(t.Now());
            UncoverIncoming(t, ok, fold.DestRect);
        }
        // Ends without a yield once no part runs: the engine then draws the final frame, which
        // shows the incoming picture whole and covers any remainder the parts left.
        if (!running) break;
        co_yield kFrameDrawn;
    }
}

}  // namespace lumivale
