/*
 * Decodes a GIF ahead of its display, as a producer and a consumer around a short queue. The
 * thread in Body composes a frame, stretches it into a bitmap and queues it; TakeNext removes it
 * and GiveBack returns the bitmap for reuse. lock_ guards the queue, the spares and the two flags,
 * and changed_ wakes whichever side waits. Once the thread runs, the decoder and the round count
 * are used by it alone, without the lock.
 */
#include "slideshow/GifAnimation.h"

#include "base/Report.h"

namespace lumivale {

void BuildGifImageFrame(const TBitmap32& screen, const TGifFrameLayout& layout, TBitmap32& out) {
    if (out.Width() != layout.FrameSize.X || out.Height() != layout.FrameSize.Y)
        out.SetSize(layout.FrameSize.X, layout.FrameSize.Y);
    else if (!(layout.PictureRect == out.BoundsRect()))
        out.Clear(clTransparent32);
    out.SetDrawMode(TDrawMode::Blend);
    out.SetResampler(TResampler::Linear);
    if (screen.Empty() || layout.PictureRect.IsEmpty()) return;
    DrawBitmap(out, layout.PictureRect, screen, TFloatRect(screen.BoundsRect()), TDrawMode::Opaque,
               255, TResampler::Linear);
}

bool PlaysAnotherRound(std::int32_t loopCount, std::int32_t roundsPlayed) {
    if (loopCount < 0) return false;
    // With loopCount 2, the answer is true after rounds 1 and 2 and false after round 3: three
    // rounds in all.
    return loopCount == 0 || roundsPlayed <= loopCount;
}

TGifAnimation::TGifAnimation(std::unique_ptr<TGifDecoder> decoder, TGifFrameLayout layout)
    : decoder_(std::move(decoder)), layout_(layout), thread_([this] { Body(); }) {}

TGifAnimation::~TGifAnimation() {
    {
        const std::lock_guard guard(lock_);
        // Set under the lock, so the thread cannot miss it between testing its condition and going
        // to sleep.
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

std::optional<TGifAnimation::TFrame> TGifAnimation::TakeNext() {
    std::optional<TFrame> next;
    {
        const std::lock_guard guard(lock_);
        if (ready_.empty()) return next;
        next = std::move(ready_.front());
        ready_.pop_front();
    }
    // A place in the queue is free, so the thread may be waiting for this.
    changed_.notify_all();
    return next;
}

void TGifAnimation::GiveBack(TBitmap32&& used) {
    const std::lock_guard guard(lock_);
    // Bitmaps beyond the bound are dropped. Nobody is woken, because the thread does not wait for
    // a spare: it starts with an empty bitmap instead.
    if (spare_.size() < kFramesAhead) spare_.push_back(std::move(used));
}

bool TGifAnimation::Ended() const {
    const std::lock_guard guard(lock_);
    // Frames still queued count as to come, so the last ones are shown before the animation
    // reports its end.
    return ended_ && ready_.empty();
}

bool TGifAnimation::WaitForNext() const {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return !ready_.empty() || ended_; });
    return !ready_.empty();
}

bool TGifAnimation::ComposeNext() {
    if (decoder_->NextFrame()) return true;
    // The round has ended. A GIF of one frame has nothing more to show.
    if (decoder_->FrameIndex() < 2 && rounds_ == 1) return false;
    if (!PlaysAnotherRound(decoder_->LoopCount(), rounds_)) return false;
    ++rounds_;
    decoder_->Restart();
    return decoder_->NextFrame();
}

void TGifAnimation::Body() {
    try {
        for (;;) {
            TBitmap32 image;
            {
                std::unique_lock guard(lock_);
                // Waiting before decoding bounds the memory. The lock is released before the slow
                // work, so TakeNext does not have to sit out a frame's decoding.
                changed_.wait(guard, [this] { return stop_ || ready_.size() < kFramesAhead; });
                if (stop_) return;
                if (!spare_.empty()) {
                    image = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            if (!ComposeNext()) break;
            BuildGifImageFrame(decoder_->Screen(), layout_, image);
            {
                const std::lock_guard guard(lock_);
                ready_.push_back(
                    {std::move(image), decoder_->DelayMs(), decoder_->FrameIndex() - 1});
            }
            changed_.notify_all();
        }
    } catch (const std::exception& e) {
        // The decoding thread's error boundary: the animation stays on its last good frame.
        ReportFailure("The animated GIF stops", e);
    }
    {
        // Reached after a normal end and after a failure alike; without it WaitForNext would sleep
        // for ever.
        const std::lock_guard guard(lock_);
        ended_ = true;
    }
    changed_.notify_all();
}

}  // namespace lumivale
