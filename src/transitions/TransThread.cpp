#include "transitions/TransThread.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Clock.h"
#include "transitions/EffectCatalogue.h"
#include "transitions/QuadDraw.h"
#include "transitions/TransitionEngine.h"

namespace lumivale {
namespace {

// Copies a rectangle (clipped to both bitmaps) between two bitmaps of the same layout.
void CopyRect(TBitmap32& dst, const TBitmap32& src, const TRect& rect) {
    const TRect r = rect.Intersect(src.BoundsRect()).Intersect(dst.BoundsRect());
    if (r.IsEmpty()) return;
    const auto bytes = static_cast<std::size_t>(r.Width()) * sizeof(std::uint32_t);
    for (std::int32_t y = r.Top; y < r.Bottom; ++y)
        std::memcpy(dst.Scanline(y) + r.Left, src.Scanline(y) + r.Left, bytes);
}

TRect QuadBounds(const TQuad& q) {
    double l = q[0].X, t = q[0].Y, r = q[0].X, b = q[0].Y;
    for (const auto& p : q) {
        l = std::min(l, p.X);
        t = std::min(t, p.Y);
        r = std::max(r, p.X);
        b = std::max(b, p.Y);
    }
    return {static_cast<std::int32_t>(std::floor(l)), static_cast<std::int32_t>(std::floor(t)),
            static_cast<std::int32_t>(std::ceil(r)), static_cast<std::int32_t>(std::ceil(b))};
}

}  // namespace

TTransThread::TTransThread(TTransitionEngine& engine, int effect, TBitmap32 oldImage,
                           TBitmap32 newImage)
    : EffectIndex(effect),
      NewImage(std::move(newImage)),
      OldImage(std::move(oldImage)),
      Width(NewImage.Width()),
      Height(NewImage.Height()),
      engine_(engine) {
    StartTime = NowMs();
}

std::int32_t TTransThread::Duration() const {
    return engine_.TransitionDuration();
}

void TTransThread::Prepare() {
    WorkImage.SetSize(Width, Height);
    FrameImage.SetSize(Width, Height);
    OldImage.DrawTo(FrameImage, 0, 0);
    Persistent = OldImage;
    NewImage.ResetAlpha(255);
    if (EffectIndex < 0 || EffectIndex > kEffectCount)
        EffectIndex = engine_.Random().Random(kEffectCount) + 1;
    const EffectInfo* effect = FindEffect(EffectIndex);
    noEffect_ = effect == nullptr;
    SourceRect = DestRect = TRect{};
    if (effect) frames_ = effect->Family->Entry(*this, effect->Member);
}

bool TTransThread::DrawNextFrame() {
    if (noEffect_) {
        // No effect: the incoming picture at once, as the only frame.
        noEffect_ = false;
        const bool ok = BeginFrame(false, clTransparent32);
        SourceRect = DestRect = TRect::FromSize(Width, Height);
        DrawIncoming(ok, 255);
        return true;
    }
    return frames_.Next();
}

void TTransThread::DrawFinalFrame() {
    frames_ = {};
    const bool ok = BeginFrame(false, clTransparent32);
    UseQuads = UseFloatRects = false;
    SourceRect = DestRect = NewImage.BoundsRect();
    DrawIncoming(ok, 255);
}

// A primitive that fails (a picture that cannot be drawn) throws: the engine then ends the
// effect, reports it, and shows the incoming picture whole.
bool TTransThread::BeginFrame(bool, TColor32) {
    Persistent.DrawTo(FrameImage, 0, 0);
    return true;
}

void TTransThread::DrawSource(const TBitmap32& constSource, std::uint8_t alpha) {
    // The draw settings of the picture change only for this draw.
    auto& source = const_cast<TBitmap32&>(constSource);
    const TDrawMode mode = source.DrawMode();
    source.SetMasterAlpha(alpha);
    if (alpha != 255) source.SetDrawMode(TDrawMode::Blend);
    if (UseQuads) {
        DestRect = DrawProjective(SourceQuad, source, DestQuad);
    } else if (SourceRect.Left >= 0 && SourceRect.Top >= 0 && SourceRect.Right <= source.Width() &&
               SourceRect.Bottom <= source.Height() && !SourceRect.IsEmpty() &&
               !DestRect.IsEmpty()) {
        source.DrawTo(FrameImage, DestRect, SourceRect);
    }
    source.SetMasterAlpha(255);
    source.SetDrawMode(mode);
}

void TTransThread::DrawIncoming(bool, std::uint8_t alpha) {
    DrawSource(NewImage, alpha);
    CopyRect(Persistent, FrameImage, DestRect);
}

void TTransThread::DrawOutgoing(bool, std::uint8_t alpha) {
    DrawSource(OldImage, alpha);
}

void TTransThread::DrawWork(bool, bool) {
    if (UseQuads)
        DestRect = DrawProjective(SourceQuad, WorkImage, DestQuad);
    else if (!SourceRect.IsEmpty() && !DestRect.IsEmpty())
        WorkImage.DrawTo(FrameImage, DestRect, SourceRect);
}

bool TTransThread::BeginWorkTarget() {
    return false;
}

void TTransThread::EndWorkTarget(bool, bool, std::uint8_t) {}

TRect TTransThread::DrawProjective(const TQuad& sourceQuad, const TBitmap32& source,
                                   const TQuad& destQuad) {
    const TFloatRect from{
        std::min(sourceQuad[0].X, sourceQuad[2].X), std::min(sourceQuad[0].Y, sourceQuad[2].Y),
        std::max(sourceQuad[0].X, sourceQuad[2].X), std::max(sourceQuad[0].Y, sourceQuad[2].Y)};
    // A mapping without area (a picture seen edge-on) draws nothing.
    if (!DrawQuad(FrameImage, source, from, destQuad)) return {};
    return QuadBounds(destQuad).Intersect(FrameImage.BoundsRect());
}

}  // namespace lumivale
