#pragma once
// The frames of an animated GIF slide, decoded while the slide plays: a thread of the
// animation's own composes each frame onto the last (TGifDecoder), stretches it to the
// picture's place in an image frame and keeps at most kFramesAhead of them ready. The GUI
// thread takes them when they are due and gives the bitmaps back to be drawn into again, so
// memory stays a few frames whatever the length of the GIF.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "render/Bitmap32.h"
#include "render/GifDecoder.h"

namespace lumivale {

// How a composed screen becomes an image frame: a transparent bitmap of FrameSize with the
// screen stretched (linear filtering, which weighs transparent pixels out) over PictureRect.
struct TGifFrameLayout {
    TPoint FrameSize;
    TRect PictureRect;
};
void BuildGifImageFrame(const TBitmap32& screen, const TGifFrameLayout& layout, TBitmap32& out);

// How many rounds an animation plays: -1 (no loop count) once, 0 for ever, n: n + 1 rounds.
bool PlaysAnotherRound(std::int32_t loopCount, std::int32_t roundsPlayed);

class TGifAnimation {
  public:
    static constexpr std::size_t kFramesAhead = 2;

    struct TFrame {
        TBitmap32 Image;  // an image frame, draw mode Blend
        std::int32_t DelayMs = 100;
        std::int32_t Index = 0;  // in its round, from 0
    };

    // `decoder` has composed the first frame (shown by the slide already); decoding goes on
    // from the second.
    TGifAnimation(std::unique_ptr<TGifDecoder> decoder, TGifFrameLayout layout);
    // Stops the thread and waits for it (at most one frame's decoding).
    ~TGifAnimation();
    TGifAnimation(const TGifAnimation&) = delete;
    TGifAnimation& operator=(const TGifAnimation&) = delete;

    // The next frame when it is ready; nothing when it is still being decoded or the
    // animation has ended. Never waits.
    std::optional<TFrame> TakeNext();
    // A bitmap taken before, to be drawn into again.
    void GiveBack(TBitmap32&& used);
    // No frame will come any more: the last round ended, or the file failed.
    bool Ended() const;
    // Waits (for tests and benchmarks) until a frame is ready or the animation has ended.
    bool WaitForNext() const;

  private:
    void Body();
    // The next frame of the animation onto the decoder's screen; false at the end.
    bool ComposeNext();

    std::unique_ptr<TGifDecoder> decoder_;  // the thread's alone
    TGifFrameLayout layout_;
    std::int32_t rounds_ = 1;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::deque<TFrame> ready_;
    std::vector<TBitmap32> spare_;
    bool ended_ = false;
    bool stop_ = false;
    std::thread thread_;  // last: started when everything above exists
};

}  // namespace lumivale
