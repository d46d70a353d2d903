// Effects 129 and 130: zooming through the centre of the pictures.
#include "transitions/Families.h"
#include "transitions/FamilyLoop.h"
#include "transitions/FamilySupport.h"
#include "transitions/TurnLayouts.h"

namespace lumivale {

ZoomInOutFrame ZoomInOutAt(std::int32_t W, std::int32_t H, int m, double p) {
    const TRect whole = TRect::FromSize(W, H);
    ZoomInOutFrame f;
    if (m == 1) {
        // The outgoing picture is magnified into its centre until nothing is left at half time;
        // then the incoming picture starts magnified and widens to its whole.
        const double k = p < 0.5 ? p : 1 - p;
        const std::int32_t r = RoundEven(k * W), s = RoundEven(k * H);
        (p < 0.5 ? f.OutSource : f.InSource) = {r, s, W - r, H - s};
        (p < 0.5 ? f.OutDest : f.InDest) = whole;
        return f;
    }
    // The outgoing picture is magnified slowly while the incoming one grows from a small centred
    // copy, at full size from 0.95 on and fading in during the first fifth.
    const std::int32_t r = RoundEven(p * W * 0.5), s = RoundEven(p * H * 0.5);
    f.OutSource = {r, s, W - r, H - s};
    f.OutDest = whole;
    f.InSource = whole;
    if (p < 0.95) {
        const double g = 0.025 / (1 - p);
        f.InDest = {RoundEven(W / 2.0 - W * g), RoundEven(H / 2.0 - H * g),
                    RoundEven(W / 2.0 + W * g), RoundEven(H / 2.0 + H * g)};
    } else {
        f.InDest = whole;
    }
    f.InAlpha = p < 0.2 ? std::uint8_t(RoundEven(5 * p * 255) & 0xFF) : 255;
    return f;
}

TFrameSequence DoZoomInOut(TTransThread& t, int m) {
    // Composed straight into the frame over the persistent picture (the outgoing one): each
    // pixel is written once, and nothing of it needs keeping, as every later frame is drawn
    // whole again.
    auto frames = RunComposedFrames(t, &t.Persistent, [&](double p, std::vector<TPiece>& pieces) {
        const ZoomInOutFrame f = ZoomInOutAt(t.Width, t.Height, m, p);
        if (!f.OutSource.IsEmpty() && !f.OutDest.IsEmpty())
            pieces.push_back(
                {&t.OldImage, TFloatRect(f.OutSource), CornersOf(TFloatRect(f.OutDest))});
        if (!f.InSource.IsEmpty() && !f.InDest.IsEmpty())
            pieces.push_back(
                {&t.NewImage, TFloatRect(f.InSource), CornersOf(TFloatRect(f.InDest)), f.InAlpha});
    });
    while (frames.Next()) co_yield kFrameDrawn;
}

}  // namespace lumivale
