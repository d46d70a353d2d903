// Effects 77 to 95: the incoming picture is uncovered through growing triangles and diamonds.
#include <cmath>
#include <numbers>

#include "transitions/Families.h"
#include "transitions/FamilyLoop.h"
#include "transitions/FamilySupport.h"
#include "transitions/ShapeLayouts.h"

namespace lumivale {

// Computes the triangles for progress p from scratch, without looking at earlier frames. DoShapes
// joins them in one mask by union, so overlaps and the order of corners do no harm. A member
// without a case gives an empty list, which uncovers nothing.
std::vector<TTriangle> ShapeTriangles(std::int32_t W, std::int32_t H, int m, double p) {
    std::vector<TTriangle> t;
    auto tri = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
        t.push_back({{x1, y1}, {x2, y2}, {x3, y3}});
    };
    const double w = W, h = H;
    const std::int32_t W2 = W / 2, H2 = H / 2;
    // Rounded up, so the smallest progress already moves a point by a pixel: with W = 640, p =
    // 0.001 gives 1 and p = 0.5 gives 320.
    const std::int32_t wp = Ceil(w * p), hp = Ceil(h * p);  // how far an edge point has moved
    switch (m) {
        case 1:
            // The legs grow to twice the picture's sides because the slanted edge has to reach the
            // far corner: at p = 0.5 it joins two corners and covers half, at p = 1 it passes
            // through (W, H).
            tri(0, 0, 0, Ceil(2 * h * p), Ceil(2 * w * p), 0);
            break;
        case 2:
            tri(W, 0, W, Ceil(2 * h * p), W - Ceil(2 * w * p), 0);
            break;
        case 3:
            tri(W, H, W, H - Ceil(2 * h * p), W - Ceil(2 * w * p), H);
            break;
        case 4:
            tri(0, H, 0, H - Ceil(2 * h * p), Ceil(2 * w * p), H);
            break;
        case 5:  // Propeller Clockwise
            tri(0, 0, W2, H2, wp, 0);
            tri(0, H, W2, H2, 0, H - hp);
            tri(W, H, W2, H2, W - wp, H);
            tri(W, 0, W2, H2, W, hp);
            break;
        case 6:  // Propeller Counter-Clockwise
            tri(W, 0, W2, H2, W - wp, 0);
            tri(0, 0, W2, H2, 0, hp);
            tri(0, H, W2, H2, wp, H);
            tri(W, H, W2, H2, W, H - hp);
            break;
        case 7:  // Clock: only the current quarter's triangle moves
            // From the second quarter on, the quarter before is listed whole, since a frame seldom
            // falls exactly on its end. Older quarters are left out and rely on what earlier
            // frames uncovered. With H = 480, p = 0.375 puts the moving point at Ceil(4 * 480 *
            // 0.125) = 240 on the right edge.
            if (p <= 0.25) {
                tri(0, 0, W2, H2, Ceil(4 * w * p), 0);
            } else if (p <= 0.5) {
                tri(0, 0, W2, H2, W, 0);
                tri(W, 0, W2, H2, W, Ceil(4 * h * (p - 0.25)));
            } else if (p <= 0.75) {
                tri(W, 0, W2, H2, W, H);
                tri(W, H, W2, H2, W - Ceil(4 * w * (p - 0.5)), H);
            } else {
                tri(W, H, W2, H2, 0, H);
                tri(0, H, W2, H2, 0, H - Ceil(4 * h * (p - 0.75)));
            }
            break;
        case 8:  // Clock Counter-Clockwise
            if (p <= 0.25) {
                tri(0, 0, W2, H2, 0, Ceil(4 * h * p));
            } else if (p <= 0.5) {
                tri(0, 0, W2, H2, 0, H);
                tri(0, H, W2, H2, Ceil(4 * w * (p - 0.25)), H);
            } else if (p <= 0.75) {
                tri(0, H, W2, H2, W, H);
                tri(W, H, W2, H2, W, H - Ceil(4 * h * (p - 0.5)));
            } else {
                tri(W, H, W2, H2, W, 0);
                tri(W, 0, W2, H2, W - Ceil(4 * w * (p - 0.75)), 0);
            }
            break;
        case 10:  // Window Washer
            tri(0, 0, 0, H, wp, H - hp);
            tri(W, H, W, 0, W - wp, hp);
            break;
        case 11:  // Triangles: a 7 x 7 grid
            for (std::int32_t i = 0; i <= 6; ++i)
                for (std::int32_t j = 0; j <= 6; ++j) {
                    // Multiplying before dividing keeps rounding errors from adding up. The legs
                    // end at twice a cell's size, so each slanted edge reaches its cell's far
                    // corner at p = 1. Triangles with i or j = 6 start on the right or bottom edge
                    // and are cut off by the mask.
                    const std::int32_t x = i * W / 6, y = j * H / 6;
                    tri(x, y, x, y + Ceil(h * p / 3), x + Ceil(w * p / 3), y);
                }
            break;
        case 12:
        case 13:
        case 14:
        case 15: {  // Quarter clocks: one edge, then the next
            // The point travels W + H in all around a fixed corner, (0, H) for 12 and 13, (W, 0)
            // for 14 and 15. For 640 x 480 and p = 0.75, member 12 has d = 840: the first triangle
            // is whole and the second reaches 200 down the right edge.
            const double d = (w + h) * p;
            const std::int32_t s = Ceil(d);
            if (m == 12) {
                if (s > W) {
                    tri(0, 0, 0, H, W, 0);
                    tri(W, 0, 0, H, W, Ceil(d - w));
                } else {
                    tri(0, 0, 0, H, s, 0);
                }
            } else if (m == 13) {
                if (s > H) {
                    tri(0, H, W, H, W, 0);
                    tri(W, 0, 0, H, W - Ceil(d - h), 0);
                } else {
                    tri(W, H, 0, H, W, H - s);
                }
            } else if (m == 14) {
                if (s > W) {
                    tri(W, H, W, 0, 0, H);
                    tri(0, H, W, 0, 0, H - Ceil(d - w));
                } else {
                    tri(W, H, W, 0, W - s, H);
                }
            } else {
                if (s > H) {
                    tri(W, 0, 0, 0, 0, H);
                    tri(0, H, W, 0, Ceil(d - h), H);
                } else {
                    tri(0, 0, W, 0, 0, s);
                }
            }
            break;
        }
        case 16:  // Diamond In: the four corners
            tri(0, 0, 0, hp, wp, 0);
            tri(W, 0, W, hp, W - wp, 0);
            tri(W, H, W, H - hp, W - wp, H);
            tri(0, H, 0, H - hp, wp, H);
            break;
        case 17:  // Diamond Out: four triangles from the centre
            tri(W2, H2, W2, H2 - hp, W2 - wp, H2);
            tri(W2, H2, W2, H2 - hp, W2 + wp, H2);
            tri(W2, H2, W2, H2 + hp, W2 + wp, H2);
            tri(W2, H2, W2, H2 + hp, W2 - wp, H2);
            break;
        case 18:
            tri(0, 0, 0, hp, wp, 0);
            tri(W, H, W, H - hp, W - wp, H);
            break;
        case 19:
            tri(W, 0, W, hp, W - wp, 0);
            tri(0, H, 0, H - hp, wp, H);
            break;
        default:
            break;
    }
    return t;
}

std::vector<TTriangle> TChaosStar::Step(std::int32_t W, std::int32_t H, double p) {
    // The horizontal offsets are scaled by H and the vertical ones by W.
    std::vector<TTriangle> t;
    const double cx = W / 2, cy = H / 2;
    // Count lives on between calls, so a call returns just the triangles that have fallen due
    // since the last one, several after a slow frame. At p = 0.1 the count stops at 26. One star
    // must therefore serve the whole effect.
    while (Count < 256 * p) {
        ++Count;
        // k is both the angle in radians and, over 256, the radius, so the triangles spiral
        // outwards; q is a quarter turn ahead of k.
        const double k = Count, r = k / 256;
        const double q = k + std::numbers::pi / 2;
        t.push_back({{cx, cy},
                     {RoundEven(std::cos(k) * H * r) + cx, RoundEven(std::sin(k) * W * r) + cy},
                     {RoundEven(std::cos(q) * H * r) + cx, RoundEven(std::sin(q) * W * r) + cy}});
    }
    return t;
}

TFrameSequence DoShapes(TTransThread& t, int m) {
    const std::int32_t D = EffectDuration(t);
    StartMaskedWipe(t);
    TShapeMask mask;
    TChaosStar star;
    const std::uint32_t start = t.Now();
    // The frame in which p passes 1 is still drawn.
    for (double p = 0; p < 1;) {
        p = Progress(t, start, D);
        // The mask holds this frame's triangles alone; it is emptied before they are added.
        mask.Reset(t.Width, t.Height);
        for (const TTriangle& tri :
             m == 9 ? star.Step(t.Width, t.Height, p) : ShapeTriangles(t.Width, t.Height, m, p))
            mask.AddTriangle(tri.A, tri.B, tri.C);
        ShowMaskedFrame(t, mask);
        co_yield kFrameDrawn;
    }
}

}  // namespace lumivale
