#pragma once
// Small pieces shared by the shaped wipes and the turning families.
#include <cstdint>

#include "platform/Clock.h"
#include "transitions/TransThread.h"

namespace lumivale {

// The family's progress: milliseconds since `start` (through a wrap of the counter) over D.
inline double Progress(std::uint32_t start, std::int32_t D) {
    return double(static_cast<std::uint32_t>(NowMs() - start)) / D;
}

// Families that read the outgoing picture row by row need it in the incoming picture's size:
// a picture of another size is placed at the top left of one that is, as the first frame shows
// it (transparent black where it does not reach).
inline void MatchOutgoingSize(TTransThread& t) {
    if (t.OldImage.Width() == t.Width && t.OldImage.Height() == t.Height) return;
    TBitmap32 sized(t.Width, t.Height);
    DrawBitmap(sized, t.OldImage.BoundsRect(), t.OldImage, TFloatRect(t.OldImage.BoundsRect()),
               TDrawMode::Opaque, 255, TResampler::Nearest);
    sized.SetDrawMode(t.OldImage.DrawMode());
    sized.SetResampler(t.OldImage.Resampler());
    t.OldImage = std::move(sized);
}

}  // namespace lumivale
