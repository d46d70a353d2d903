// Effects 125 to 128: a cube turns from the outgoing face to the incoming face.
#include <cmath>
#include <numbers>

#include "transitions/Families.h"
#include "transitions/FamilyLoop.h"
#include "transitions/FamilySupport.h"
#include "transitions/TurnLayouts.h"

namespace lumivale {

CubeFaces CubeSlices(std::int32_t W, std::int32_t H, int m, double p) {
    const double theta = std::numbers::pi / 2 * p;
    const double S = std::sin(theta), C = std::cos(theta), S2 = std::sin(2 * theta);
    const bool across = m == 1 || m == 2;
    const bool first = m == 1 || m == 3;  // the incoming face comes in at the left or the top
    const double L = across ? W : H;
    const double shift = (first ? 1 : -1) * L / 2 * S;
    const double out1 = L * (1 - C) / 2 + shift, out2 = L * (1 + C) / 2 + shift;
    const double d0 = L * S2, d1 = L * S + L * S2, d2 = L * C + L * S2;
    const double a = L * (1 - S) / 2;
    const double offset = first ? a + out1 - L : out2 - a;
    CubeFaces f;
    f.Outgoing = first ? FaceSlices(W, H, across, out1, d0, out2, d1, true)
                       : FaceSlices(W, H, across, out1, d1, out2, d0, true);
    f.Incoming = first ? FaceSlices(W, H, across, a + offset, d2, L - a + offset, d0, true)
                       : FaceSlices(W, H, across, a + offset, d0, L - a + offset, d2, true);
    return f;
}

TFrameSequence DoCubes(TTransThread& t, int m) {
    // Each frame is composed whole: the faces seen from the front, the incoming one last, on
    // black. Nothing of the previous frames shows, so the frame does not start from the
    // persistent picture and nothing drawn is kept.
    auto frames = RunComposedFrames(t, nullptr, [&](double p, std::vector<TPiece>& pieces) {
        const CubeFaces faces = CubeSlices(t.Width, t.Height, m, p);
        for (const TSlice& s : JoinSlices(faces.Outgoing, m <= 2))
            pieces.push_back({&t.OldImage, s.Source, s.Dest});
        for (const TSlice& s : JoinSlices(faces.Incoming, m <= 2))
            pieces.push_back({&t.NewImage, s.Source, s.Dest});
    });
    while (frames.Next()) co_yield kFrameDrawn;
}

}  // namespace lumivale
