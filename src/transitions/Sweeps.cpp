// Effects 101 and 102: a block uncovers the incoming picture along a rectangular spiral.
#include <algorithm>

#include "transitions/Families.h"
#include "transitions/FamilyLoop.h"
#include "transitions/FamilySupport.h"
#include "transitions/ShapeLayouts.h"

namespace lumivale {

void TSweep::Init(std::int32_t w, std::int32_t h, std::int32_t d, int m) {
    W = w, H = h, D = std::max(d, 1), Member = m;
    // A block at least a pixel across, so that the spiral's limits move at every turn.
    E = std::max(1, Floor(W / 8.0 + 0.001));
    F = std::max(1, Floor(H / 8.0 + 0.001));
    const std::int32_t W2 = W / 2, H2 = H / 2;
    if (m == 1) {
        X = W2 - E, Y = H2 - F;
        Right = W2, Bottom = H2, Top = H2 - F, Left = W2 - E;
    } else {
        X = 0, Y = 0;
        Right = W - E + 1, Bottom = H - F + 1, Top = -1, Left = -1;
    }
    PrevX = X, PrevY = Y;
    DX = 1, DY = 0;
    S = 0;
}

TRect TSweep::Frame() {
    const TRect r = TRect{std::min(X, PrevX), std::min(Y, PrevY), std::max(X, PrevX) + E,
                          std::max(Y, PrevY) + F}
                        .Intersect(TRect::FromSize(W, H));
    PrevX = X, PrevY = Y;
    return r;
}

void TSweep::Grow(std::int32_t& limit, std::int32_t outward) {
    limit += Member == 1 ? outward : -outward;
}

void TSweep::Advance(std::int64_t elapsed) {
    const double a = (8.0 * W + 7.0 * H) * double(elapsed) / D - S;  // still to travel
    const std::int32_t step = RoundEven(a);
    const std::int32_t nx = X + RoundEven(a * DX), ny = Y + RoundEven(a * DY);
    // At a corner the distance beyond it is kept for the next frame.
    if (DX == 1 && nx >= Right) {
        S += step - (nx - Right);
        X = Right, Y = ny;
        Grow(Top, -F);
        DX = 0, DY = 1;
    } else if (DY == 1 && ny >= Bottom) {
        S += step - (ny - Bottom);
        X = nx, Y = Bottom;
        Grow(Right, E);
        DX = -1, DY = 0;
    } else if (DX == -1 && nx <= Left) {
        S += step - (Left - nx);
        X = Left, Y = ny;
        Grow(Bottom, F);
        DX = 0, DY = -1;
    } else if (DY == -1 && ny <= Top) {
        S += step - (Top - ny);
        X = nx, Y = Top;
        Grow(Left, -E);
        DX = 1, DY = 0;
    } else {
        S += step;
        X = nx, Y = ny;
    }
}

bool TSweep::Done() const {
    return Member == 1 ? X <= 0 && Y <= 0 : Right < Left || Bottom < Top;
}

TFrameSequence DoSweeps(TTransThread& t, int m) {
    const std::int32_t D = EffectDuration(t);
    TSweep sweep;
    sweep.Init(t.Width, t.Height, D, m);
    const std::uint32_t start = t.Now();
    for (;;) {
        const bool ok = t.BeginFrame(false, clTransparent32);
        UncoverIncoming(t, ok, sweep.Frame());
        const std::int64_t elapsed = static_cast<std::uint32_t>(t.Now() - start);
        co_yield kFrameDrawn;
        // Where the spiral takes longer than its time (rounded blocks, tiny pictures) the
        // effect ends at half its length again; the final frame completes the picture.
        if (elapsed >= std::int64_t{D} * 3 / 2) break;
        sweep.Advance(elapsed);
        if (sweep.Done()) break;
    }
}

}  // namespace lumivale
