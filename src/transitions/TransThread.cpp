/*
 * Runs one effect frame by frame on two pictures: FrameImage takes the drawing, Persistent holds
 * what the next frame starts from. Prepare must come first, since it sizes the buffers and creates
 * the effect's frame sequence. DrawNextFrame then resumes that sequence between StartFrame and
 * EndFrame, while the draw calls gather the damaged area and the places to restore. An effect may
 * instead defer its last pass, which runs when ComposeInto or Materialize needs the pixels.
 * DrawFinalFrame drops the sequence and draws the incoming picture whole.
 */
#include "transitions/TransThread.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "transitions/EffectCatalogue.h"
#include "transitions/QuadDraw.h"
#include "transitions/TransitionEngine.h"

namespace lumivale {
namespace {

// Copies a rectangle (clipped to both bitmaps) between two bitmaps of the same layout.
void CopyRect(TBitmap32& dst, const TBitmap32& src, const TRect& rect) {
    // memcpy checks no bounds, and the same rectangle addresses both bitmaps, so it has to fit in
    // each of them.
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
    // Rounded outwards so that partly touched edge pixels count: 10.2 to 20.1 becomes 10 to 21.
    return {static_cast<std::int32_t>(std::floor(l)), static_cast<std::int32_t>(std::floor(t)),
            static_cast<std::int32_t>(std::ceil(r)), static_cast<std::int32_t>(std::ceil(b))};
}

}  // namespace

// The pictures are moved in, so the sizes are read from the member NewImage, not from the emptied
// parameter; NewImage must be declared before Width and Height. The engine is held by reference
// and must outlive this object.
TTransThread::TTransThread(TTransitionEngine& engine, int effect, TBitmap32 oldImage,
                           TBitmap32 newImage)
    : EffectIndex(effect),
      NewImage(std::move(newImage)),
      OldImage(std::move(oldImage)),
      Width(NewImage.Width()),
      Height(NewImage.Height()),
      engine_(engine) {
    StartTime = Now();
}

std::uint32_t TTransThread::Now() const {
    return engine_.Now();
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
    // An index of 0 is not replaced; it goes to the lookup as it is. An index without an entry
    // leaves frames_ empty, and DrawFrameOfEffect supplies the single frame.
    if (EffectIndex < 0 || EffectIndex > kEffectCount)
        EffectIndex = engine_.Random().Random(kEffectCount) + 1;
    const EffectInfo* effect = FindEffect(EffectIndex);
    noEffect_ = effect == nullptr;
    SourceRect = DestRect = TRect{};
    if (effect) frames_ = effect->Family->Entry(*this, effect->Member);
}

void TTransThread::StartFrame() {
    // Kept for the length of this frame, so that RepeatFrame can take the pass back.
    passBefore_ = std::move(lastPass_);
    lastPass_ = {};
    damage_ = {};
    damageLimit_.reset();
    framed_ = false;
    repeated_ = false;
}

// Settles the damage. A repeated frame has none, and a frame begun with BeginFrame and drawn
// directly has collected its own. Otherwise the whole frame counts, or the damage limit if there
// is a deferred pass without BeginFrame. Setting diverged_ makes the next BeginFrame restore
// everything.
void TTransThread::EndFrame() {
    passBefore_ = {};
    if (repeated_) return;
    // A frame drawn other than from the persistent picture may have changed anywhere.
    if (framed_ && !lastPass_) return;
    damage_ = FrameImage.BoundsRect();
    if (damageLimit_ && lastPass_ && !framed_) {
        damage_ = damageLimit_->Intersect(damage_);
        if (damage_.IsEmpty()) damage_ = {};
    }
    diverged_ = true;
}

void TTransThread::AddDamage(const TRect& r) {
    const TRect c = r.Intersect(FrameImage.BoundsRect());
    if (c.IsEmpty()) return;
    // The first rectangle replaces the empty one; joining it to zeros would stretch the box to the
    // top left corner. The box may cover more than was drawn: (0, 0, 10, 10) and (90, 90, 100,
    // 100) give (0, 0, 100, 100).
    damage_ = damage_.IsEmpty()
                  ? c
                  : TRect{std::min(damage_.Left, c.Left), std::min(damage_.Top, c.Top),
                          std::max(damage_.Right, c.Right), std::max(damage_.Bottom, c.Bottom)};
}

void TTransThread::NotPersistent(const TRect& r) {
    const TRect c = r.Intersect(FrameImage.BoundsRect());
    if (!c.IsEmpty()) notPersistent_.push_back(c);
}

void TTransThread::DeferLastPass(TLastPass pass, bool clips) {
    lastPass_ = std::move(pass);
    lastPassClips_ = clips;
}

void TTransThread::RepeatFrame() {
    // FrameImage still holds the frame before, or that frame's pass is pending.
    lastPass_ = std::move(passBefore_);
    passBefore_ = {};
    damage_ = {};
    repeated_ = true;
}

void TTransThread::Materialize() {
    if (!lastPass_) return;
    // Taken out before it runs, so a second call finds nothing pending and the pass is not applied
    // twice.
    const TLastPass pass = std::move(lastPass_);
    lastPass_ = {};
    pass(FrameImage, FrameImage.BoundsRect());
}

// Brings `rect` of the current frame into dest by one of three ways: a clipping pass draws just
// that part, in bands if there are workers; another pass writes a whole dest directly; otherwise
// the pass goes into FrameImage and the part is copied. The first two leave the pass pending, so
// the frame can be composed again.
void TTransThread::ComposeInto(TBitmap32& dest, const TRect& rect, TBandWorkers* bands,
                               bool holdsFrameBefore) {
    const TRect whole = FrameImage.BoundsRect();
    const TRect r = rect.Intersect(whole).Intersect(dest.BoundsRect());
    if (r.IsEmpty()) return;
    // Widened before multiplying, since 50000 x 50000 pixels would overflow 32 bits.
    const std::int64_t pixels = std::int64_t{r.Width()} * r.Height();
    if (lastPass_ && lastPassClips_) {
        const auto band = [&](std::int32_t y0, std::int32_t y1) {
            lastPass_(dest, TRect{r.Left, y0, r.Right, y1});
        };
        if (bands)
            bands->Run(r.Top, r.Bottom, pixels, band);
        else
            band(r.Top, r.Bottom);
        return;
    }
    // A pass that composes the whole frame writes it straight into dest: over the frame before,
    // a part that holds all the frame changed is the whole frame.
    const bool holdsRest = holdsFrameBefore && r.Intersect(damage_) == damage_;
    if (lastPass_ && (r == whole || holdsRest) && dest.BoundsRect() == whole) {
        passOverFrameBefore_ = holdsFrameBefore;
        lastPass_(dest, whole);
        passOverFrameBefore_ = false;
        return;
    }
    Materialize();
    const auto copy = [&](std::int32_t y0, std::int32_t y1) {
        CopyRect(dest, FrameImage, TRect{r.Left, y0, r.Right, y1});
    };
    if (bands)
        bands->Run(r.Top, r.Bottom, pixels, copy);
    else
        copy(r.Top, r.Bottom);
}

bool TTransThread::DrawNextFrame() {
    StartFrame();
    const bool drawn = DrawFrameOfEffect();
    // Also needed when the sequence has ended: DoSlides, for one, draws before it finishes, and
    // that damage must be settled too.
    EndFrame();
    return drawn;
}

bool TTransThread::DrawFrameOfEffect() {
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
    StartFrame();
    // Destroys the effect's coroutine together with its local state.
    frames_ = {};
    const bool ok = BeginFrame(false, clTransparent32);
    // An effect cut short may have left these set, and DrawSource would then use its old quads
    // instead of the rectangles below.
    UseQuads = UseFloatRects = false;
    SourceRect = DestRect = NewImage.BoundsRect();
    DrawIncoming(ok, 255);
    EndFrame();
}

// A primitive that fails (a picture that cannot be drawn) throws: the engine then ends the
// effect, reports it, and shows the incoming picture whole.
bool TTransThread::BeginFrame(bool, TColor32) {
    // Only what the frame before drew over the persistent picture needs to be put back (an
    // opaque persistent picture is copied, not blended).
    if (diverged_ || Persistent.DrawMode() != TDrawMode::Opaque) {
        Persistent.DrawTo(FrameImage, 0, 0);
        AddDamage(FrameImage.BoundsRect());
    } else {
        for (const TRect& r : notPersistent_) {
            CopyRect(FrameImage, Persistent, r);
            // Restored pixels differ from the frame before even where the effect draws nothing
            // new, so they count as damage.
            AddDamage(r);
        }
    }
    notPersistent_.clear();
    diverged_ = false;
    framed_ = true;
    return true;
}

void TTransThread::DrawSource(const TBitmap32& source, std::uint8_t alpha) {
    // The picture's own draw settings at the given opacity; the picture stays as it is.
    TDrawSettings how = source.DrawSettings();
    how.MasterAlpha = alpha;
    // At partial opacity the picture has to mix with what lies beneath, whatever its own mode.
    if (alpha != 255) how.Mode = TDrawMode::Blend;
    if (UseQuads) {
        // DestRect becomes the quad's bounds, which DrawIncoming and DrawOutgoing use after this
        // call.
        DestRect = DrawProjective(SourceQuad, source, DestQuad, how);
    } else if (SourceRect.Left >= 0 && SourceRect.Top >= 0 && SourceRect.Right <= source.Width() &&
               SourceRect.Bottom <= source.Height() && !SourceRect.IsEmpty() &&
               !DestRect.IsEmpty()) {
        DrawBitmap(FrameImage, DestRect, source, TFloatRect(SourceRect), how.Mode, how.MasterAlpha,
                   how.Resampler);
    }
    AddDamage(DestRect);
}

void TTransThread::DrawIncoming(bool, std::uint8_t alpha) {
    DrawSource(NewImage, alpha);
    // Copied back from the frame, after drawing, so that later frames start with these pixels in
    // place.
    CopyRect(Persistent, FrameImage, DestRect);
}

void TTransThread::DrawOutgoing(bool, std::uint8_t alpha) {
    DrawSource(OldImage, alpha);
    NotPersistent(DestRect);
}

void TTransThread::DrawWork(bool, bool) {
    if (UseQuads)
        DestRect = DrawProjective(SourceQuad, WorkImage, DestQuad, WorkImage.DrawSettings());
    else if (!SourceRect.IsEmpty() && !DestRect.IsEmpty())
        WorkImage.DrawTo(FrameImage, DestRect, SourceRect);
    AddDamage(DestRect);
    NotPersistent(DestRect);
}

bool TTransThread::BeginWorkTarget() {
    return false;
}

void TTransThread::EndWorkTarget(bool, bool, std::uint8_t) {}

TRect TTransThread::DrawProjective(const TQuad& sourceQuad, const TBitmap32& source,
                                   const TQuad& destQuad, const TDrawSettings& how) {
    // Corners 0 and 2 are taken as opposite corners of an upright rectangle; min and max make
    // their order irrelevant.
    const TFloatRect from{
        std::min(sourceQuad[0].X, sourceQuad[2].X), std::min(sourceQuad[0].Y, sourceQuad[2].Y),
        std::max(sourceQuad[0].X, sourceQuad[2].X), std::max(sourceQuad[0].Y, sourceQuad[2].Y)};
    // A mapping without area (a picture seen edge-on) draws nothing.
    if (!DrawQuad(FrameImage, source, from, destQuad, how)) return {};
    return QuadBounds(destQuad).Intersect(FrameImage.BoundsRect());
}

}  // namespace lumivale
