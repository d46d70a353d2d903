// What each monitor of the slideshow shows, and the moving slide: set up when a slide's
// transition has ended, composed where it is shown, and stopped where it stands when the next
// slide comes.
#include <iostream>

#include "base/Report.h"
#include "platform/Clock.h"
#include "slideshow/Slideshow.h"

namespace lumivale {

const TBitmap32* TSlideshow::DisplayBuffer(std::int32_t slot) const {
    if (slot < 0 || slot >= MaxMonitors) return nullptr;
    if (const TBitmap32* video = media_->Frame(slot)) return video;
    if (slot == motionSlot_ && !movingFrame_.Bitmap().Empty()) return &movingFrame_.Bitmap();
    if (slot == transitionSlot_)
        if (const TBitmap32* frame = engine_->Frame()) return frame;
    return cleanFrames_[slot].Empty() ? nullptr : &cleanFrames_[slot];
}

TFrameSource* TSlideshow::Source(std::int32_t slot) {
    if (slot < 0 || slot >= MaxMonitors) return nullptr;
    const auto i = static_cast<std::size_t>(slot);
    if (const TBitmap32* video = media_->Frame(slot)) {
        stills_[i].Show(video);
        return &stills_[i];
    }
    if (slot == motionSlot_ && !movingFrame_.Bitmap().Empty()) return &movingFrame_;
    if (slot == transitionSlot_ && engine_->Frame()) return &transitionFrame_;
    if (cleanFrames_[i].Empty()) return nullptr;
    stills_[i].Show(&cleanFrames_[i]);
    return &stills_[i];
}

void TSlideshow::SetComposedByCaller(bool composed) {
    engine_->SetComposedByCaller(composed);
    movingFrame_.SetComposedByCaller(composed);
}

void TSlideshow::AnimateGif() {
    if (engine_->Active() || slideSlot_ < 0 || cleanFrames_[slideSlot_].Empty()) return;
    const TSaverConfig& c = *setup_.Config;
    const TPackageTrailer& t = setup_.Package->Trailer;
    TMovingSlideSetup moving;
    moving.Background = background_.get();
    moving.ImageFrame = &imageFrame_;
    moving.ImageRect = imageRect_;
    moving.PanZoom = {c.EffectSlideZoom, c.EffectRotateZoom, t.ZoomStrength, t.ZoomRandom != 0};
    moving.IntervalMs = interval_;
    moving.Gif = std::move(gifDecoder_);
    moving.GifLayout = gifLayout_;
    moving.GifFirstDelayMs = gifFirstDelayMs_;
    // A still picture that does not move needs no frames at all. The window may paint before
    // the next tick: the frame it shows is this slide's.
    if (!movingFrame_.Start(std::move(moving), *setup_.Random, NowMs())) return;
    motionSlot_ = slideSlot_;
    movingFrame_.Step(NowMs());
    if (setup_.Clock) setup_.Clock->Wake();
}

bool TSlideshow::ComposeMovingSlide(std::int32_t slot, TBitmap32& dest, const TRect& rect) {
    if (!MovingFrameShown(slot)) return false;
    if (movingFrame_.ComposeDirect(dest, rect)) return true;
    movingFrame_.Pixels();  // the bitmap holds the frame
    return false;
}

std::optional<TMovingFrame> TSlideshow::MovingFrame(std::int32_t slot) const {
    if (!MovingFrameShown(slot)) return std::nullopt;
    return TMovingFrame{movingFrame_.Number(), movingFrame_.Damage()};
}

bool TSlideshow::MovingFrameShown(std::int32_t slot) const {
    return movingFrame_.ComposedByCaller() && slot == motionSlot_ &&
           DisplayBuffer(slot) == &movingFrame_.Bitmap();
}

void TSlideshow::WriteGifStats(TGifStats stats) {
    if (setup_.StatsFile.empty()) return;
    stats.Slot = motionSlot_;
    std::string error;
    if (!AppendStatsLine(setup_.StatsFile, StatsJsonLine(stats), &error))
        std::cerr << "The GIF statistics could not be written: " << error << std::endl;
}

void TSlideshow::StopGif() {
    if (motionSlot_ >= 0) {
        const std::int32_t slot = motionSlot_;
        try {
            // The picture as last seen stays: the next transition starts from it.
            if (!setup_.StopRequested->load()) {
                std::swap(cleanFrames_[slot], movingFrame_.Finish());
            }
        } catch (const std::exception& e) {
            ReportFailure("The moving slide could not be stopped where it was", e);
        }
        if (std::optional<TGifStats> stats = movingFrame_.Stop(NowMs())) WriteGifStats(*stats);
        motionSlot_ = -1;
        if (setup_.Clock) setup_.Clock->Invalidate(slot);
    }
    gifDecoder_.reset();
}

}  // namespace lumivale
