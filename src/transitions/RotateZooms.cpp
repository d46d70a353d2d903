// Effects 135 to 138: a picture spins while it grows out of the centre or shrinks into it.
#include <cmath>
#include <numbers>

#include "transitions/Families.h"
#include "transitions/FamilyLoop.h"
#include "transitions/FamilySupport.h"
#include "transitions/TurnLayouts.h"

namespace lumivale {

TCorners RotateZoomCorners(std::int32_t W, std::int32_t H, int m, double p) {
    // Clockwise on screen for m = 1 and 3; growing for m = 1 and 2.
    const double phi = (m == 1 || m == 3 ? 2 : -2) * std::numbers::pi * p;
    const double k = m <= 2 ? p : 1 - p;
    const double cx = W / 2.0, cy = H / 2.0, c = std::cos(phi), s = std::sin(phi);
    auto place = [&](double x, double y) {
        const double dx = x - cx, dy = y - cy;
        return TFloatPoint{cx + k * (c * dx - s * dy), cy + k * (s * dx + c * dy)};
    };
    return {place(1, 1), place(W - 1, 1), place(W - 1, H - 1), place(1, H - 1)};
}

TFrameSequence DoRotateZooms(TTransThread& t, int m) {
    MatchOutgoingSize(t);
    const TFloatRect inset{1, 1, t.Width - 1.0, t.Height - 1.0};
    // The picture left behind (outgoing) or revealed (incoming), and the spinning one over it.
    const TBitmap32* background = m <= 2 ? &t.OldImage : &t.NewImage;
    const TBitmap32* spinning = m <= 2 ? &t.NewImage : &t.OldImage;
    // Each frame is composed whole, so it does not start from the persistent picture.
    // Scaled to nothing the mapping has no area, and only the background shows.
    auto frames = RunComposedFrames(t, background, [&](double p, std::vector<TPiece>& pieces) {
        pieces.push_back({spinning, inset, RotateZoomCorners(t.Width, t.Height, m, p)});
    });
    while (frames.Next()) co_yield kFrameDrawn;
}

}  // namespace lumivale
