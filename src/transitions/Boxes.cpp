// Effects 69 and 70: a centred box of the incoming picture grows; the outgoing picture shrinks
// to nothing inside the incoming one.
#include <cstring>

#include "transitions/Families.h"
#include "transitions/FamilyLoop.h"

namespace lumivale {
namespace {

// Milliseconds of the transition's time since `start`.
std::int64_t Since(const TTransThread& t, std::uint32_t start) {
    // The difference is taken modulo 2^32, so it stays right when the millisecond counter wraps:
    // start 4294967290 and now 10 give 16.
    return static_cast<std::uint32_t>(t.Now() - start);
}

}  // namespace

TFrameSequence DoBoxOut(TTransThread& t, int) {
    const std::int32_t W = t.Width, H = t.Height, D = EffectDuration(t);
    const std::int32_t c = W / 2, H2 = H / 2;
    std::int32_t d = 1;
    const std::uint32_t start = t.Now();
    while (d < c) {
        const bool ok = t.BeginFrame(false, clTransparent32);
        // The size follows the elapsed time, so slow frames make bigger steps, not a longer
        // effect. With W 800, H 600, D 1000 and 250 ms gone, d is 100 and h is 75: the box spans
        // 300 to 500 across and 225 to 375 down.
        d = Ceil(double(c) / D * Since(t, start));
        const std::int32_t h = RoundEven(double(H) / W * d);
        UncoverIncoming(t, ok, {c - d, H2 - h, c + d, H2 + h});
        co_yield kFrameDrawn;
    }
}

TFrameSequence DoBoxIn(TTransThread& t, int) {
    const std::int32_t W = t.Width, H = t.Height, D = EffectDuration(t);
    const std::int32_t c = W / 2, H2 = H / 2;
    std::int32_t d = c;
    const std::uint32_t start = t.Now();
    const TRect whole = TRect::FromSize(W, H);
    while (d > 0) {
        const bool ok = t.BeginFrame(false, clTransparent32);
        // g is how far the left edge has moved in. With W 800, H 600, D 1000 at 250 ms, g is 100,
        // d 300 and h 225, so the old picture keeps 100 to 700 by 75 to 525.
        const std::int32_t g = Ceil(double(c) / D * Since(t, start));
        d = c - g;
        const std::int32_t h = RoundEven(double(H) / W * d);
        const TRect inner = TRect{g, H2 - h, c + d, H2 + h}.Intersect(whole);
        // The incoming picture goes down whole first, as the rows of the outgoing one are copied
        // over it.
        t.NewImage.DrawTo(t.WorkImage, 0, 0);
        // The row copy has no bounds check of its own; if the box reaches beyond the outgoing
        // image, it is left out and the frame shows the incoming picture alone.
        if (!inner.IsEmpty() && inner.Right <= t.OldImage.Width() &&
            inner.Bottom <= t.OldImage.Height()) {
            const auto bytes = static_cast<std::size_t>(inner.Width()) * sizeof(std::uint32_t);
            for (std::int32_t y = inner.Top; y < inner.Bottom; ++y)
                std::memcpy(t.WorkImage.Scanline(y) + inner.Left,
                            t.OldImage.Scanline(y) + inner.Left, bytes);
        }
        t.SourceRect = t.DestRect = whole;
        t.DrawWork(ok, true);
        co_yield kFrameDrawn;
    }
}

}  // namespace lumivale
