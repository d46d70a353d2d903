// Effects 115 and 116: the crossfade, and the fade through black.
#include <algorithm>

#include "platform/Clock.h"
#include "transitions/Families.h"
#include "transitions/FamilyLoop.h"
#include "transitions/TurnLayouts.h"

namespace lumivale {

std::int32_t FadeLevel(std::int64_t elapsed, std::int32_t D) {
    const std::int32_t level = RoundEven(double(elapsed) / D * 255);
    return level < 1 ? 0 : level;
}

void DoFades(TTransThread& t, int m) {
    const std::int32_t D = EffectDuration(t);
    t.NewImage.ResetAlpha(255);
    if (m == 2) t.OldImage.ResetAlpha(255);
    const TRect whole = TRect::FromSize(t.Width, t.Height);
    const std::uint32_t start = NowMs();
    // The level counts one above the last frame's; the first frame starts from 1.
    for (std::int32_t next = 1; next < 255 && t.KeepGoing();) {
        const std::int32_t P = FadeLevel(static_cast<std::uint32_t>(NowMs() - start), D);
        const bool ok = t.BeginFrame(m == 2, clBlack32);
        // The picture of this level is composed in the frame itself; the outgoing picture is
        // what the frame starts from, as nothing is kept during a fade.
        auto over = [&](const TBitmap32& picture, std::int32_t alpha) {
            if (ok && alpha > 0)
                DrawBitmap(t.FrameImage, whole, picture, TFloatRect(whole), TDrawMode::Blend,
                           std::uint8_t(std::min(alpha, 255)), picture.Resampler());
        };
        if (m == 1) {
            over(t.NewImage, P);
        } else {
            // Through black: the picture of the level over opaque black.
            if (ok) t.FrameImage.Clear(clBlack32);
            if (P >= 127)
                over(t.NewImage, (P - 127) * 2);
            else
                over(t.OldImage, 255 - 2 * P);
        }
        t.Present();
        PaceFrame(t);
        next = P + 1;
    }
}

}  // namespace lumivale
