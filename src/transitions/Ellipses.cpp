// Effects 71 to 76: the incoming picture is uncovered through a growing ellipse.
#include <algorithm>

#include "transitions/Families.h"
#include "transitions/FamilyLoop.h"
#include "transitions/FamilySupport.h"
#include "transitions/ShapeLayouts.h"

namespace lumivale {

void EllipseMask(TShapeMask& mask, std::int32_t W, std::int32_t H, int m, double p) {
    mask.Reset(W, H);  // everything is cut to the picture
    const double t = 1.5 * p;
    const std::int32_t W2 = W / 2, H2 = H / 2, B = W + 1, Y = H + 1;
    // The corner ellipse's size once the shape has reached the far edge: it closes during the
    // last third of the time (at half that rate across for Ellipse From Right).
    auto closing = [&](std::int32_t size, double rate) {
        return std::max(0, size - Ceil(size * (t - 1) * rate));
    };
    switch (m) {
        case 1:
        case 2: {
            const double s = 0.75 * (m == 1 ? p : 1 - p);
            const std::int32_t dx = Ceil(W * s), dy = Ceil(H * s);
            if (m == 1) {
                mask.AddRoundRect(W2 - dx, H2 - dy, W2 + dx, H2 + dy, W, H);
            } else {
                // Everything outside the shrinking shape.
                TShapeMask inside(W, H);
                inside.AddRoundRect(W2 - dx, H2 - dy, W2 + dx, H2 + dy, W, H);
                mask.AddRect(0, 0, W, H);
                mask.Xor(inside);
            }
            break;
        }
        case 3:
            if (t < 1)
                mask.AddRoundRect(-Ceil(B * t), 0, Ceil(B * t), Y, B, H);
            else
                mask.AddRoundRect(-W - 1, 0, B, Y, closing(B, 2), closing(H, 2));
            break;
        case 4:
            if (t < 1)
                mask.AddRoundRect(B - Ceil(B * t), 0, B + Ceil(B * t), Y, B, H);
            else
                mask.AddRoundRect(0, 0, 2 * W + 2, Y, closing(B, 1), closing(H, 2));
            break;
        case 5:
            if (t < 1)
                mask.AddRoundRect(0, -Ceil(Y * t), B, Ceil(Y * t), W, Y);
            else
                mask.AddRoundRect(0, -H - 1, B, Y, closing(W, 2), closing(Y, 2));
            break;
        default:
            if (t < 1)
                mask.AddRoundRect(0, Y - Ceil(Y * t), B, Y + Ceil(Y * t), W, Y);
            else
                mask.AddRoundRect(0, 0, B, 2 * H + 2, closing(W, 2), closing(Y, 2));
            break;
    }
}

TFrameSequence DoEllipses(TTransThread& t, int m) {
    const std::int32_t D = EffectDuration(t);
    StartMaskedWipe(t);
    TShapeMask mask;
    const std::uint32_t start = t.Now();
    // The frame in which p passes 1 is still drawn.
    for (double p = 0; p < 1;) {
        p = Progress(t, start, D);
        EllipseMask(mask, t.Width, t.Height, m, p);
        ShowMaskedFrame(t, mask);
        co_yield kFrameDrawn;
    }
}

}  // namespace lumivale
