// Effects 125 to 128: a cube turns from the outgoing face to the incoming face.
#include <cmath>
#include <numbers>

#include "transitions/Families.h"
#include "transitions/FamilyLoop.h"
#include "transitions/FamilySupport.h"
#include "transitions/TurnLayouts.h"

namespace lumivale {
namespace {

// One face: the positions of its first and second edge (left and right, or top and bottom)
// across the turn axis, with their depths, cut into 20 slices.
std::vector<TSlice> FaceSlices(std::int32_t W, std::int32_t H, bool across, double e1, double z1,
                               double e2, double z2) {
    const double w = W, h = H;
    auto at = [&](double x, double y, double z) {
        return TFloatPoint{Project(w, z, x), Project(h, z, y)};
    };
    std::vector<TSlice> slices(20);
    for (int k = 0; k < 20; ++k) {
        TSlice& s = slices[std::size_t(k)];
        const double a = 0.05 * k, b = 0.05 * (k + 1);
        if (across) {
            s.Source = {1, 1 + a * (h - 2), w - 1, 1 + b * (h - 2)};
            s.Dest = {at(e1, a * h, z1), at(e2, a * h, z2), at(e2, b * h, z2), at(e1, b * h, z1)};
        } else {
            s.Source = {1 + a * (w - 2), 1, 1 + b * (w - 2), h - 1};
            s.Dest = {at(a * w, e1, z1), at(b * w, e1, z1), at(b * w, e2, z2), at(a * w, e2, z2)};
        }
        // A face seen from behind is not drawn.
        s.Visible = s.Dest[0].X <= s.Dest[1].X && s.Dest[1].Y <= s.Dest[2].Y;
    }
    return slices;
}

}  // namespace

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
    f.Outgoing = first ? FaceSlices(W, H, across, out1, d0, out2, d1)
                       : FaceSlices(W, H, across, out1, d1, out2, d0);
    f.Incoming = first ? FaceSlices(W, H, across, a + offset, d2, L - a + offset, d0)
                       : FaceSlices(W, H, across, a + offset, d0, L - a + offset, d2);
    return f;
}

void DoCubes(TTransThread& t, int m) {
    const std::int32_t D = EffectDuration(t);
    std::vector<TPiece> pieces;
    TShapeMask drawn;
    const std::uint32_t start = NowMs();
    for (;;) {
        const double p = Progress(start, D);
        if (p >= 1) break;
        // Each frame is composed whole: the faces seen from the front, the incoming one last, on
        // black. Nothing of the previous frames shows, so the frame does not start from the
        // persistent picture and nothing drawn is kept.
        const CubeFaces faces = CubeSlices(t.Width, t.Height, m, p);
        pieces.clear();
        for (const TSlice& s : JoinSlices(faces.Outgoing, m <= 2))
            pieces.push_back({&t.OldImage, s.Source, s.Dest});
        for (const TSlice& s : JoinSlices(faces.Incoming, m <= 2))
            pieces.push_back({&t.NewImage, s.Source, s.Dest});
        ComposePieces(t.FrameImage, pieces, nullptr, drawn);
        t.Present();
        if (!t.KeepGoing()) break;
        PaceFrame(t);
    }
}

}  // namespace lumivale
