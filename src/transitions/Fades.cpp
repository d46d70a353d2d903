// Effects 115 and 116: the crossfade, and the fade through black.
#include <algorithm>

#include "render/PixelRows.h"
#include "transitions/Families.h"
#include "transitions/FamilyLoop.h"
#include "transitions/FamilySupport.h"
#include "transitions/TurnLayouts.h"

namespace lumivale {

std::int32_t FadeLevel(std::int64_t elapsed, std::int32_t D) {
    const std::int32_t level = RoundEven(double(elapsed) / D * 255);
    return level < 1 ? 0 : level;
}

TFrameSequence DoFades(TTransThread& t, int m) {
    const std::int32_t D = EffectDuration(t);
    MatchOutgoingSize(t);
    t.NewImage.ResetAlpha(255);
    if (m == 2) t.OldImage.ResetAlpha(255);
    const std::uint32_t start = t.Now();
    // The picture and opacity of the frame before: a frame that would draw the same is that
    // frame again, and changes no pixel.
    const TBitmap32* overBefore = nullptr;
    std::int32_t alphaBefore = -1;
    // The level counts one above the last frame's; the first frame starts from 1.
    for (std::int32_t next = 1; next < 255;) {
        const std::int32_t P = FadeLevel(static_cast<std::uint32_t>(t.Now() - start), D);
        // The picture of the level is composed in the frame row by row: the crossfade is the
        // incoming picture at opacity P over the outgoing one; the fade through black is the
        // outgoing picture fading out, then the incoming one fading in, over opaque black.
        // Every pixel is drawn anew, so the frame does not start from the persistent picture.
        const TBitmap32* over = m == 1 || P >= 127 ? &t.NewImage : &t.OldImage;
        const std::int32_t alpha = std::min(m == 1     ? P
                                            : P >= 127 ? (P - 127) * 2
                                                       : 255 - 2 * P,
                                            255);
        if (over == overBefore && alpha == alphaBefore) {
            t.RepeatFrame();
            co_yield kFrameDrawn;
            next = P + 1;
            continue;
        }
        overBefore = over;
        alphaBefore = alpha;
        // The pass writes each pixel once, where the frame is shown.
        t.DeferLastPass(
            [&t, m, over, alpha](TBitmap32& dest, const TRect& r) {
                const auto w = std::size_t(r.Width());
                for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
                    std::uint32_t* row = dest.Scanline(y) + r.Left;
                    if (m == 1) {
                        pixelrows::Mix(row, t.OldImage.Scanline(y) + r.Left,
                                       over->Scanline(y) + r.Left, w,
                                       std::uint8_t(std::max(alpha, 0)));
                    } else {
                        pixelrows::Fill(row, w, clBlack32.Argb);
                        if (alpha > 0)
                            pixelrows::Blend(row, over->Scanline(y) + r.Left, w,
                                             std::uint8_t(alpha));
                    }
                }
            },
            true);
        co_yield kFrameDrawn;
        next = P + 1;
    }
}

}  // namespace lumivale
