// Effects 121 to 124: the picture turns over about its centre line in perspective; the
// incoming picture is its back.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "transitions/Families.h"
#include "transitions/FamilyLoop.h"
#include "transitions/FamilySupport.h"
#include "transitions/TurnLayouts.h"

namespace lumivale {

double Project(double s, double z, double v) {
    // The eye is three lengths of the axis away from the picture.
    const double d = z + 3 * s;
    if (z == 0 || d == 0) return v;
    return s / 2 + 3 * s * (v - s / 2) / d;
}

std::vector<TSlice> FaceSlices(std::int32_t W, std::int32_t H, bool across, double e1, double z1,
                               double e2, double z2, bool cullBack) {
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
        if (cullBack) s.Visible = s.Dest[0].X <= s.Dest[1].X && s.Dest[1].Y <= s.Dest[2].Y;
    }
    return slices;
}

std::vector<TSlice> FlipSlices(std::int32_t W, std::int32_t H, int m, double p) {
    const double w = W, h = H;
    const double theta = std::numbers::pi * p;
    const bool across = m == 1 || m == 2;  // turning about the vertical centre line
    const double L = across ? w : h;
    const double c = L * (1 - std::cos(theta)) / 2;
    const double E = (across ? 3 : 4) * L * std::min(p, 1 - p);
    const double F = E + L * std::sin(theta);
    // Depths of the first (left or top) and second (right or bottom) edge.
    const double z1 = m == 1 || m == 3 ? E : F;
    const double z2 = m == 1 || m == 3 ? F : E;
    // Both sides of a flipping picture show: its mirror image after the middle.
    return FaceSlices(W, H, across, c, z1, L - c, z2, false);
}

std::vector<TSlice> JoinSlices(const std::vector<TSlice>& slices, bool across) {
    std::vector<TSlice> pieces;
    bool joining = false;
    for (const TSlice& s : slices) {
        if (!s.Visible) {
            joining = false;
            continue;
        }
        if (!joining) {
            pieces.push_back(s);
            joining = true;
            continue;
        }
        TSlice& piece = pieces.back();
        piece.Source.Right = s.Source.Right;
        piece.Source.Bottom = s.Source.Bottom;
        if (across) {
            piece.Dest[2] = s.Dest[2];
            piece.Dest[3] = s.Dest[3];
        } else {
            piece.Dest[1] = s.Dest[1];
            piece.Dest[2] = s.Dest[2];
        }
    }
    return pieces;
}

TFrameSequence DoFlips(TTransThread& t, int m) {
    // The back of the picture: its mirror image, drawn through the mirrored slices.
    t.WorkImage.Assign(t.NewImage);
    if (m == 1 || m == 2)
        t.WorkImage.FlipHorz();
    else
        t.WorkImage.FlipVert();
    // Each frame is composed whole: the turning picture on black. Nothing of the previous
    // frames shows, so the frame does not start from the persistent picture.
    auto frames = RunComposedFrames(t, nullptr, [&](double p, std::vector<TPiece>& pieces) {
        for (const TSlice& s : JoinSlices(FlipSlices(t.Width, t.Height, m, p), m <= 2))
            pieces.push_back({p <= 0.5 ? &t.OldImage : &t.WorkImage, s.Source, s.Dest});
    });
    while (frames.Next()) co_yield kFrameDrawn;
}

}  // namespace lumivale
