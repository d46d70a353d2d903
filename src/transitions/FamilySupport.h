#pragma once
// Small pieces shared by the shaped wipes and the turning families.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "transitions/FamilyLoop.h"
#include "transitions/QuadDraw.h"
#include "transitions/ShapeMask.h"
#include "transitions/TransThread.h"

namespace lumivale {

// The family's progress: milliseconds of the transition's time since `start` (through a wrap
// of the counter) over D.
inline double Progress(const TTransThread& t, std::uint32_t start, std::int32_t D) {
    return double(static_cast<std::uint32_t>(t.Now() - start)) / D;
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

// The masked wipes keep what they uncovered in the work picture, which starts as the outgoing
// picture.
inline void StartMaskedWipe(TTransThread& t) {
    t.OldImage.DrawTo(t.WorkImage, 0, 0);
}

// One frame of a masked wipe: the incoming picture is copied through the mask into the work
// picture, and the work picture is drawn whole (so the frame need not start from the
// persistent picture).
inline void ShowMaskedFrame(TTransThread& t, const TShapeMask& mask) {
    const bool okW = t.BeginWorkTarget();
    CopyThrough(t.WorkImage, t.NewImage, mask);
    t.EndWorkTarget(okW, true, 255);
    t.SourceRect = t.DestRect = TRect::FromSize(t.Width, t.Height);
    // The work picture is the frame: copied once, where the frame is shown.
    t.DeferLastPass(
        [&t](TBitmap32& dest, const TRect& r) {
            const auto bytes = std::size_t(r.Width()) * sizeof(std::uint32_t);
            for (std::int32_t y = r.Top; y < r.Bottom; ++y)
                std::memcpy(dest.Scanline(y) + r.Left, t.WorkImage.Scanline(y) + r.Left, bytes);
        },
        true);
}

// The bounds of both rectangles (of the one that is not empty).
inline TRect BoundsOfBoth(const TRect& a, const TRect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
            std::max(a.Bottom, b.Bottom)};
}

// Where pieces may draw in a frame of W x H: the bounds of their corners, with a margin for the
// linear draw's edge pixels; the whole frame when a corner is not a number.
inline TRect PiecesBounds(const std::vector<TPiece>& pieces, std::int32_t W, std::int32_t H) {
    const TRect frame = TRect::FromSize(W, H);
    TRect all;
    for (const TPiece& p : pieces) {
        double l = p.Dest[0].X, t = p.Dest[0].Y, r = l, b = t;
        for (const TFloatPoint& c : p.Dest) {
            if (!std::isfinite(c.X) || !std::isfinite(c.Y)) return frame;
            l = std::min(l, c.X), r = std::max(r, c.X);
            t = std::min(t, c.Y), b = std::max(b, c.Y);
        }
        // Limited to the frame before rounding, so that no coordinate overflows.
        const auto limit = [](double v, std::int32_t hi) { return std::clamp(v, -4.0, hi + 4.0); };
        const TRect box = TRect{std::int32_t(std::floor(limit(l, W))) - 2,
                                std::int32_t(std::floor(limit(t, H))) - 2,
                                std::int32_t(std::ceil(limit(r, W))) + 2,
                                std::int32_t(std::ceil(limit(b, H))) + 2}
                              .Intersect(frame);
        if (!box.IsEmpty()) all = BoundsOfBoth(all, box);
    }
    return all;
}

// The frames of the effects composed whole at every frame: until the transition's time is up,
// makePieces(p, pieces) lists the pieces of the frame at progress p (the list comes cleared),
// which are composed over `background` (nullptr: black).
template <class MakePieces>
TFrameSequence RunComposedFrames(TTransThread& t, const TBitmap32* background,
                                 MakePieces makePieces) {
    const std::int32_t D = EffectDuration(t);
    std::vector<TPiece> pieces;
    // The pixels the pieces of the last two frames composed drew (frame n's in drawn[n % 2]),
    // and the last frame composed so (none yet).
    TShapeMask drawn[2];
    std::uint64_t composed = 0;
    TRect placedBefore;  // where the pieces of the frame before may have drawn
    const std::uint32_t start = t.Now();
    for (std::uint64_t frame = 1;; ++frame) {
        const double p = Progress(t, start, D);
        if (p >= 1) break;
        pieces.clear();
        makePieces(p, pieces);
        // Over the background, only where the pieces of the frame before were and where these
        // are can the frame differ from the one before.
        const TRect placed = PiecesBounds(pieces, t.Width, t.Height);
        if (frame > 1) t.LimitDamage(BoundsOfBoth(placed, placedBefore));
        placedBefore = placed;
        // Composed whole where the frame is shown; the pieces stay until the next frame. Over
        // the frame before, only what its pieces drew and these do not is restored.
        t.DeferLastPass(
            [&t, &pieces, background, &drawn, &composed, frame](TBitmap32& dest, const TRect&) {
                const bool over = t.PassOverFrameBefore() && composed != 0 && composed + 1 == frame;
                const bool once = ComposePieces(dest, pieces, background, drawn[frame % 2],
                                                over ? &drawn[(frame + 1) % 2] : nullptr);
                composed = once ? frame : 0;
            },
            false);
        co_yield kFrameDrawn;
    }
}

}  // namespace lumivale
