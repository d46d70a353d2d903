// Effects 115 and 116: the crossfade, and the fade through black.
#include <algorithm>

#include "platform/Clock.h"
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
    const std::size_t w = std::size_t(t.Width);
    const std::uint32_t start = NowMs();
    // The level counts one above the last frame's; the first frame starts from 1.
    for (std::int32_t next = 1; next < 255;) {
        const std::int32_t P = FadeLevel(static_cast<std::uint32_t>(NowMs() - start), D);
        // The picture of the level is composed in the frame row by row: the crossfade is the
        // incoming picture at opacity P over the outgoing one; the fade through black is the
        // outgoing picture fading out, then the incoming one fading in, over opaque black.
        // Every pixel is drawn anew, so the frame does not start from the persistent picture.
        const TBitmap32* over = m == 1 || P >= 127 ? &t.NewImage : &t.OldImage;
        const std::int32_t alpha = std::min(m == 1     ? P
                                            : P >= 127 ? (P - 127) * 2
                                                       : 255 - 2 * P,
                                            255);
        for (std::int32_t y = 0; y < t.Height; ++y) {
            std::uint32_t* row = t.FrameImage.Scanline(y);
            if (m == 1) {
                pixelrows::Mix(row, t.OldImage.Scanline(y), over->Scanline(y), w,
                               std::uint8_t(std::max(alpha, 0)));
            } else {
                pixelrows::Fill(row, w, clBlack32.Argb);
                if (alpha > 0) pixelrows::Blend(row, over->Scanline(y), w, std::uint8_t(alpha));
            }
        }
        co_yield kFrameDrawn;
        next = P + 1;
    }
}

}  // namespace lumivale
