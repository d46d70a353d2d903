// Effects 65 to 68: a moving edge uncovers the picture while the line at the edge is stretched
// over the part still to come.
#include "transitions/Families.h"
#include "transitions/FamilyLoop.h"

namespace lumivale {

// Band mode (fromStart is false) gives DestRect only the strip the edge crossed since the previous
// step, so a strip that is skipped is not offered again. On the step that reaches the end, Step
// returns false and the loop stops without yielding a frame for it.
TFrameSequence DoLineDrops(TTransThread& t, int m) {
    const std::int32_t W = t.Width, H = t.Height, D = EffectDuration(t);
    TSmoothFold fold;
    switch (m) {
        case 1:
            fold.Init(0, 0, D, W, 0, 0, H, &t.NewImage, false, t.Now());
            break;
        case 2:
            fold.Init(W, 0, D, 0, 0, 0, H, &t.NewImage, false, t.Now());
            break;
        case 3:
            fold.Init(0, 0, D, 0, H, W, 0, &t.NewImage, false, t.Now());
            break;
        default:
            fold.Init(0, H, D, 0, 0, W, 0, &t.NewImage, false, t.Now());
            break;
    }
    while (fold.Step(t.Now())) {
        const bool ok = t.BeginFrame(false, clTransparent32);
        UncoverIncoming(t, ok, fold.DestRect);
        const std::int32_t x = RoundEven(fold.CurX), y = RoundEven(fold.CurY);
        switch (m) {
            case 1:
                // With W = 800 and the edge at x = 200, the one-pixel column 200 to 201 is
                // stretched over 200 to 800, the part the edge has yet to cross.
                t.SourceRect = {x, 0, x + 1, H}, t.DestRect = {x, 0, W, H};
                break;
            case 2:
                t.SourceRect = {x, 0, x + 1, H}, t.DestRect = {0, 0, x, H};
                break;
            case 3:
                t.SourceRect = {0, y, W, y + 1}, t.DestRect = {0, y, W, H};
                break;
            default:
                t.SourceRect = {0, y, W, y + 1}, t.DestRect = {0, 0, W, y};
                break;
        }
        t.DrawIncoming(ok, 255);
        co_yield kFrameDrawn;
    }
}

}  // namespace lumivale
