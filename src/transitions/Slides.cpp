// Effects 1 to 22: whole pictures or tiles of them slide into place.
#include <algorithm>
#include <vector>

#include "transitions/Families.h"
#include "transitions/FamilyLoop.h"
#include "transitions/Layouts.h"

namespace lumivale {

// Lays out the tiles and folds of one member, all starting at `now`; nothing is drawn here. The
// tiles keep the picture pointers, which DoSlides compares later, so both pictures must outlive
// the set.
SlideSet MakeSlides(std::int32_t W, std::int32_t H, std::int32_t D, int m, const TBitmap32* in,
                    const TBitmap32* out, std::uint32_t now) {
    const std::int32_t W2 = W / 2, H2 = H / 2;
    SlideSet s;
    // The first four numbers are the tile's final place, (sx, sy) its offset at the start and (ex,
    // ey) at the end, where 0, 0 means at rest in that place. A dur of -1 stands for the full D.
    auto tile = [&](const TBitmap32* pic, std::int32_t l, std::int32_t tp, std::int32_t r,
                    std::int32_t b, double sx, double sy, double ex = 0, double ey = 0,
                    std::int32_t dur = -1) {
        // Tiles never reach outside the picture.
        s.tiles.emplace_back().Init(sx, sy, dur == -1 ? D : dur, ex, ey, std::max(l, 0),
                                    std::max(tp, 0), std::min(r, W), std::min(b, H), pic, now);
    };
    switch (m) {
        case 1:
            tile(in, 0, 0, W, H, -W, -H);
            break;
        case 2:
            tile(in, 0, 0, W, H, W, -H);
            break;
        case 3:
            tile(in, 0, 0, W, H, W, H);
            break;
        case 4:
            tile(in, 0, 0, W, H, -W, H);
            break;
        case 5:
            tile(in, 0, 0, W, H, -W, 0);
            break;
        case 6:
            tile(in, 0, 0, W, H, W, 0);
            break;
        case 7:
            tile(in, 0, 0, W, H, 0, H);
            break;
        case 8:
            tile(in, 0, 0, W, H, 0, -H);
            break;
        case 9:
            tile(in, 0, 0, W2, H, -W2, 0);
            tile(in, W2, 0, W, H, W2, 0);
            break;
        case 10:
            // The outgoing halves start at rest and end half a width outside, so they need end
            // offsets instead of start offsets. The folds uncover the incoming picture meanwhile.
            tile(out, 0, 0, W2, H, 0, 0, -W2, 0);
            tile(out, W2, 0, W, H, 0, 0, W2, 0);
            s.folds.emplace_back().Init(W2 - 1, 0, D, 0, 0, 2, H, in, true, now);
            s.folds.emplace_back().Init(W2 + 1, 0, D, W, 0, 0, H, in, true, now);
            break;
        case 11:
            tile(in, 0, 0, W2, H2, -W2, -H2);
            tile(in, W2, 0, W, H2, W2, -H2);
            tile(in, 0, H2, W2, H, -W2, H2);
            tile(in, W2, H2, W, H, W2, H2);
            break;
        case 12:
            tile(in, 0, 0, W2, H2, -W2, 0);
            tile(in, W2, 0, W, H2, 0, -H2);
            tile(in, 0, H2, W2, H, 0, H2);
            tile(in, W2, H2, W, H, W2, 0);
            break;
        case 13:
            for (int j = 1; j <= 5; ++j) {
                // Neighbouring strips compute their shared edge by the same formula, so rounding
                // leaves no gap: W = 645 gives 0 to 64, then 64 to 129.
                tile(in, W * (2 * j - 2) / 10, 0, W * (2 * j - 1) / 10, H, 0, -H);
                tile(in, W * (2 * j - 1) / 10, 0, 2 * j * W / 10, H, 0, H);
            }
            break;
        case 14:
            // Later strips start further away and take longer, so they land one after another.
            // With H = 480 and D = 2000, strip 1 starts at -480 and takes 1568, strip 10 starts at
            // -1560 and takes 2000.
            for (int j = 1; j <= 10; ++j)
                tile(in, W * (j - 1) / 10, 0, j * W / 10, H, 0,
                     RoundEven(0.75 * H * (j - 1) - double(j) * H), 0, 0, (H / 10) * j - H + D);
            break;
        case 15:
            for (int j = 1; j <= 5; ++j) {
                tile(in, 0, H * (2 * j - 2) / 10, W, H * (2 * j - 1) / 10, -W, 0);
                tile(in, 0, H * (2 * j - 1) / 10, W, 2 * j * H / 10, W, 0);
            }
            break;
        case 16:
            for (int j = 1; j <= 10; ++j)
                tile(in, 0, H * (j - 1) / 10, W, j * H / 10,
                     RoundEven(0.75 * W * (j - 1) - double(j) * W), 0, 0, 0, (W / 10) * j - W + D);
            break;
        case 17:
            tile(in, 0, 0, W2, H, 0, -H);
            tile(in, W2, 0, W, H, 0, H);
            break;
        case 18:
            tile(in, 0, 0, W, H2, -W, 0);
            tile(in, 0, H2, W, H, W, 0);
            break;
        case 19:
            // Each row is cut at a staircase: this loop brings the part left of the step from the
            // left, the next one the rest from the right. Row 1 is full width here, and its
            // partner, k = 10, is empty.
            for (int j = 1; j <= 10; ++j)
                tile(in, 0, H * (j - 1) / 10, RoundEven(W - 0.1 * (j - 1) * W), j * H / 10,
                     RoundEven(0.75 * W * (j - 1) - double(j) * W), 0, 0, 0, (W / 10) * j + D - W);
            for (int k = 1; k <= 10; ++k)
                tile(in, RoundEven(0.1 * k * W), H * (10 - k) / 10, W, H * (11 - k) / 10,
                     RoundEven(double(k) * W - 0.75 * W * (k - 1)), 0, 0, 0, (W / 10) * k - W + D);
            break;
        case 20:
            for (int j = 1; j <= 10; ++j)
                tile(in, W * (j - 1) / 10, 0, j * W / 10, RoundEven(H - 0.1 * (j - 1) * H), 0,
                     RoundEven(0.75 * H * (j - 1) - double(j) * H), 0, 0, (H / 10) * j + D - H);
            // The lower part begins one row higher than the step, so the two parts overlap at the
            // seam. With H = 480, k = 1 starts at 47 while its partner, j = 10, ends at 48.
            for (int k = 1; k <= 10; ++k)
                tile(in, W * (10 - k) / 10, RoundEven(0.1 * k * H) - 1, W * (11 - k) / 10, H, 0,
                     RoundEven(double(k) * H - 0.75 * H * (k - 1)), 0, 0, (H / 10) * k - H + D);
            break;
        case 21:
        case 22:
            // The strips start one strip width aside. Rounding up makes that at least the widest
            // strip: W = 645 has strips of 64 and 65 columns and an offset of 65.
            for (int j = 1; j <= 10; ++j)
                tile(in, W * (j - 1) / 10, 0, j * W / 10, H,
                     m == 21 ? -Ceil(W / 10.0) : Ceil(W / 10.0), 0);
            break;
        default:
            break;
    }
    return s;
}

TFrameSequence DoSlides(TTransThread& t, int m) {
    // Built once, before the loop, because the tiles and folds carry their own timing from frame
    // to frame.
    SlideSet s =
        MakeSlides(t.Width, t.Height, EffectDuration(t), m, &t.NewImage, &t.OldImage, t.Now());
    for (;;) {
        if (!t.BeginFrame(false, clTransparent32)) break;
        bool running = false;
        for (auto& tile : s.tiles) {
            // Stepped before the test for an empty source, so a tile that shows nothing yet still
            // keeps the effect running.
            running |= tile.Step(t.Now());
            if (tile.SourceF == TFloatRect{}) continue;
            t.SourceRect = RoundRect(tile.SourceF);
            t.DestRect = RoundRect(tile.DestF);
            t.SourceRectF = tile.SourceF;
            t.DestRectF = tile.DestF;
            t.UseFloatRects = true;
            // The choice decides what lasts: incoming pixels are kept for later frames, outgoing
            // ones are put back by the next BeginFrame.
            if (tile.Picture == &t.OldImage)
                t.DrawOutgoing(true, 255);
            else
                t.DrawIncoming(true, 255);
            t.UseFloatRects = false;
        }
        // Folds come after the tiles, so the incoming picture they uncover lies over the outgoing
        // halves drawn in this frame.
        for (auto& fold : s.folds) {
            running |= fold.Step(t.Now());
            if (!fold.DestRect.IsEmpty()) UncoverIncoming(t, true, fold.DestRect);
        }
        // Tested before the yield, so the frame in which everything has come to rest is drawn but
        // not yielded.
        if (!running) break;
        co_yield kFrameDrawn;
    }
}

}  // namespace lumivale
