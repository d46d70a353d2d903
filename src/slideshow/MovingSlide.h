#pragma once
// The slide after its transition, until the next slide change: its picture drifts and grows
// (pan-and-zoom), grows and turns (rotate-and-zoom), and an animated GIF plays its frames, as
// the settings and the picture ask. It draws its current picture into a bitmap the caller
// gives, or composes a part of it straight into the caller's (a window's image); static
// overlays are the caller's.
#include <cstdint>
#include <memory>

#include "platform/Random.h"
#include "render/Bitmap32.h"
#include "render/GifDecoder.h"
#include "slideshow/GifAnimation.h"
#include "slideshow/GifPlayback.h"
#include "slideshow/PanZoom.h"
#include "slideshow/TransitionStats.h"

namespace lumivale {

struct TMovingSlideSetup {
    // The slide's background and its picture as placed on it: an image frame at ImageRect.
    // Both stay the caller's and live until Stop; GIF frames are exchanged into ImageFrame.
    const TBitmap32* Background = nullptr;
    TBitmap32* ImageFrame = nullptr;
    TRect ImageRect;
    TPanZoomSettings PanZoom;
    std::int32_t IntervalMs = 10000;  // the slide's display time
    // An animated GIF whose first frame the image frame shows, and how its frames are built.
    std::unique_ptr<TGifDecoder> Gif;
    TGifFrameLayout GifLayout;
    std::int32_t GifFirstDelayMs = 100;
};

class TMovingSlide {
  public:
    // Sets the motion up at `now`. False when nothing moves: a still picture without
    // pan-and-zoom or rotate-and-zoom has no frames to draw.
    bool Start(TMovingSlideSetup setup, TRandom& random, std::uint32_t now);
    bool Moving() const { return moving_; }
    // Moves on to `now`: the motion, and the GIF frame due (when it is decoded). True when the
    // picture differs from the one drawn last.
    bool Advance(std::uint32_t now);
    // Draws the current picture over the background into `dest`, which gets the
    // background's size.
    void Draw(TBitmap32& dest);
    // Composes the part `rect` of the current picture over the background straight into dest,
    // each pixel written once, as Draw draws it; false, writing nothing, unless dest has the
    // background's size.
    bool Compose(TBitmap32& dest, const TRect& rect);
    // The part of the frame that the last change (an Advance that returned true) changed: the
    // picture's places before and after it.
    const TRect& Damage() const { return damage_; }
    // Ends the motion; the GIF's statistics of the time it played, when it was one.
    std::optional<TGifStats> Stop(std::uint32_t now);

    const TPanZoomMotion& Motion() const { return motion_; }

  private:
    bool AdvanceGif(std::uint32_t now);

    TMovingSlideSetup setup_;
    TPanZoomMotion motion_;
    std::unique_ptr<TGifAnimation> gif_;
    TGifPlayback playback_;
    TGifStats gifStats_;
    std::uint32_t gifStartMs_ = 0;
    bool moving_ = false;
    bool drawnCurrent_ = false;  // the picture drawn last is the current one
    TRect pictureBounds_;        // where the picture may cover the frame now
    TRect damage_;
};

}  // namespace lumivale
