// Effects 117 to 120: an edge uncovers the incoming picture behind a soft band that travels
// just ahead of it.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "transitions/Families.h"
#include "transitions/FamilyLoop.h"
#include "transitions/TransitionEngine.h"
#include "transitions/TurnLayouts.h"

namespace lumivale {
namespace {

// Both ends count as inside, so an edge lying exactly on the picture's border passes.
bool Within(double v, std::int32_t limit) {
    return v >= 0 && v <= limit;
}

// Clips `r` to the picture, moving the matching edges of `inBand` by the same amounts.
void ClipBand(TRect& r, TRect& inBand, std::int32_t w, std::int32_t h) {
    // The overhang is read from r before r is overwritten: Left = -30 with inBand.Left = 0 becomes
    // 0 and 30, so each remaining pixel keeps its place in the band.
    if (r.Top < 0) inBand.Top -= r.Top, r.Top = 0;
    if (r.Left < 0) inBand.Left -= r.Left, r.Left = 0;
    if (r.Right > w) inBand.Right -= r.Right - w, r.Right = w;
    if (r.Bottom > h) inBand.Bottom -= r.Bottom - h, r.Bottom = h;
}

// With n = 11, i = 5 gives (1275 + 9) / 10 = 128, and the ends give exactly 0 and 255.
std::uint8_t Ramp(std::int32_t i, std::int32_t n) {
    // i of 0 .. n - 1 to 0 .. 255, rounded up; a band one pixel across is opaque.
    return n <= 1 ? 255 : std::uint8_t((i * 255 + n - 2) / (n - 1));
}

}  // namespace

// Only the pointers to the pictures are stored, so the bitmaps must outlive the steps. picture is
// read here for its size and must not be null; random may be.
void TFoldFade::Init(double startX, double startY, double bandW, double bandH,
                     std::int32_t duration, double endX, double endY, const TBitmap32* picture,
                     const TBitmap32* outgoing, int mode, TRandom* random, std::uint32_t now) {
    StartX = CurX = startX;
    StartY = CurY = startY;
    EndX = endX;
    EndY = endY;
    BandW = bandW;
    BandH = bandH;
    Picture = picture;
    Outgoing = outgoing;
    PicWidth = picture->Width();
    PicHeight = picture->Height();
    Mode = mode;
    Random = random;
    DurationMs = duration;
    Band.SetSize(std::max(0, Ceil(std::abs(bandW))), std::max(0, Ceil(std::abs(bandH))));
    BandRect = {RoundEven(startX), RoundEven(startY), RoundEven(startX + bandW),
                RoundEven(startY + bandH)};
    StartTime = now;
}

// Returns false once the duration is reached, leaving the rectangles as the previous step set
// them. True means the time is still running, even when no part of the band shows.
bool TFoldFade::Step(std::uint32_t now) {
    // The unsigned difference survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const std::int64_t e = static_cast<std::uint32_t>(now - StartTime);
    // This test also keeps a duration of zero from reaching the division.
    if (e >= DurationMs) return false;
    const double f = double(e) / DurationMs;
    CurX = StartX + (EndX - StartX) * f;
    CurY = StartY + (EndY - StartY) * f;
    const double x = CurX, y = CurY;
    // A negative BandW or BandH extends the band left or up from its position; min and max keep
    // the edges in order.
    BandRect = SourceRect = {RoundEven(std::min(x, x + BandW)), RoundEven(std::min(y, y + BandH)),
                             RoundEven(std::max(x, x + BandW)), RoundEven(std::max(y, y + BandH))};
    InBandRect = SourceRect.Offset(-SourceRect.Left, -SourceRect.Top);
    ClipBand(SourceRect, InBandRect, PicWidth, PicHeight);
    // The edges were rounded separately and need not lie exactly Band's size apart; this cut keeps
    // the row copies inside the bitmap.
    InBandRect = InBandRect.Intersect(Band.BoundsRect());
    // One edge inside the picture is enough on each axis, so a band of full height passes at y =
    // 0.
    const bool visible = (Within(x, PicWidth) || Within(x + BandW, PicWidth)) &&
                         (Within(y, PicHeight) || Within(y + BandH, PicHeight));
    // Callers recognise a band outside the picture by its empty DestRect.
    if (!visible || SourceRect.IsEmpty() || InBandRect.IsEmpty()) {
        SourceRect = DestRect = {};
        return true;
    }
    DestRect = SourceRect;
    // The band's pixels, then their opacity across the band.
    const std::int32_t w = std::min(SourceRect.Width(), InBandRect.Width());
    const std::int32_t h = std::min(SourceRect.Height(), InBandRect.Height());
    for (std::int32_t j = 0; j < h; ++j)
        std::memcpy(Band.Scanline(InBandRect.Top + j) + InBandRect.Left,
                    Picture->Scanline(SourceRect.Top + j) + SourceRect.Left,
                    std::size_t(w) * sizeof(std::uint32_t));
    // The copied rows brought the picture's own alpha, so it is replaced over the whole band. The
    // ramp counts from the band's edge, not the clipped one: with 30 columns cut off at the left,
    // the first one shown has i = 30.
    const std::int32_t bw = Band.Width(), bh = Band.Height();
    const bool across = Mode == 1 || Mode == 2, down = Mode == 3 || Mode == 4;
    for (std::int32_t j = 0; j < bh; ++j) {
        std::uint32_t* row = Band.Scanline(j);
        // The trailing side is opaque and the leading side transparent: mode 3 moves down and is
        // opaque at the top, mode 4 moves up and is opaque at the bottom. Modes 1 and 2 do the
        // same across.
        const std::uint8_t rowAlpha = Mode == 3 ? Ramp(bh - 1 - j, bh) : Ramp(j, bh);
        for (std::int32_t i = 0; i < bw; ++i) {
            std::uint8_t a;
            if (across)
                a = Mode == 1 ? Ramp(bw - 1 - i, bw) : Ramp(i, bw);
            else if (down)
                a = rowAlpha;
            else
                a = std::uint8_t(Random ? Random->Random(256) : 255);
            row[i] = (row[i] & 0x00FFFFFFu) | (std::uint32_t{a} << 24);
        }
    }
    return true;
}

// The band's opaque side gets the same start and end as the edge, and both share one duration and
// start time. For m = 2 and W = 800, cw is 80: the band's left side goes from 800 to -80, so its
// right side goes from 880 to 0, the values given to Fold.
FadeUnfoldParts MakeFadeUnfold(std::int32_t W, std::int32_t H, std::int32_t D, int m,
                               const TBitmap32* in, const TBitmap32* out, TRandom* random,
                               std::uint32_t now) {
    const std::int32_t cw = Ceil(0.1 * W), ch = Ceil(0.1 * H);
    FadeUnfoldParts s;
    switch (m) {
        case 1:
            s.Fold.Init(-cw, 0, D, W + cw, 0, 0, H, in, false, now);
            s.Fade.Init(-cw, 0, cw, H, D, W + cw, 0, in, out, 1, random, now);
            break;
        case 2:
            s.Fold.Init(W + cw, 0, D, 0, 0, 0, H, in, false, now);
            s.Fade.Init(W, 0, cw, H, D, -cw, 0, in, out, 2, random, now);
            break;
        case 3:
            s.Fold.Init(0, -ch, D, 0, H + ch, W, 0, in, false, now);
            s.Fade.Init(0, -ch, W, ch, D, 0, H + ch, in, out, 3, random, now);
            break;
        default:
            s.Fold.Init(0, H + ch, D, 0, 0, W, 0, in, false, now);
            s.Fade.Init(0, H, W, ch, D, 0, -ch, in, out, 4, random, now);
            break;
    }
    return s;
}

// The edge decides when the sequence ends; the band's own result is not used. The parts live in
// the coroutine, so their state carries over from one frame to the next.
TFrameSequence DoFadeUnfolds(TTransThread& t, int m) {
    FadeUnfoldParts s = MakeFadeUnfold(t.Width, t.Height, EffectDuration(t), m, &t.NewImage,
                                       &t.OldImage, &t.Engine().Random(), t.Now());
    TFoldFade& fade = s.Fade;
    // Blending makes the alpha written by Step count when the band is drawn.
    fade.Band.SetDrawMode(TDrawMode::Blend);
    for (;;) {
        const bool ok = t.BeginFrame(false, clTransparent32);
        // The soft band, drawn anew over the outgoing picture every frame and never kept.
        fade.Step(t.Now());
        const TRect r = fade.DestRect;
        // Rows are copied from the outgoing picture, which may be smaller than the incoming one; a
        // band reaching past it is not drawn.
        if (!r.IsEmpty() && r.Right <= t.OldImage.Width() && r.Bottom <= t.OldImage.Height()) {
            for (std::int32_t y = r.Top; y < r.Bottom; ++y)
                std::memcpy(t.WorkImage.Scanline(y) + r.Left, t.OldImage.Scanline(y) + r.Left,
                            std::size_t(r.Width()) * sizeof(std::uint32_t));
            TRect to = r, part = fade.InBandRect;
            ClipBand(to, part, t.WorkImage.Width(), t.WorkImage.Height());
            if (part.Right <= fade.Band.Width() && part.Bottom <= fade.Band.Height() &&
                !part.IsEmpty())
                fade.Band.DrawTo(t.WorkImage,
                                 {to.Left, to.Top, to.Left + part.Width(), to.Top + part.Height()},
                                 part);
            t.SourceRect = t.DestRect = r;
            t.DrawWork(ok, true);
        }
        // The edge uncovers the incoming picture for good.
        const bool running = s.Fold.Step(t.Now());
        // Comes before the test of running, so the rectangle of the stopping step is still
        // uncovered, though no further frame is yielded for it.
        UncoverIncoming(t, ok, s.Fold.DestRect);
        if (!running) break;
        co_yield kFrameDrawn;
    }
}

}  // namespace lumivale
