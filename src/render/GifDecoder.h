#pragma once
// An animated GIF read frame by frame while it plays (giflib), each frame composed onto the
// previous one as browsers do: the logical screen starts transparent; a frame's pixels of its
// transparent colour leave the screen as it was; after a frame, disposal 2 clears the frame's
// area to transparent (whatever the file's background colour) and disposal 3 (and 4, which
// some writers use for it) puts the screen back as it was before the frame. Frames reaching
// outside the logical screen are clipped to it.
//
// Memory follows the logical screen, never the file: the composed screen, the copy that a
// disposal-3 frame asks for, one row of indexes and giflib's few bytes of state. The screen
// is at most kMaxGifScreenPixels, a frame's own area at most kMaxGifFramePixels (a frame
// may reach beyond the screen, but may not make the decoder read billions of pixels).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "package/ByteSource.h"
#include "render/Bitmap32.h"

namespace lumivale {

inline constexpr std::int64_t kMaxGifScreenPixels = 16'000'000;
inline constexpr std::int64_t kMaxGifFramePixels = 16'000'000;

// The bytes of one GIF, read from the start once for each round of the animation: bytes in
// memory, or a range of a file (the package, or an external picture) read as they are needed.
class TGifInput {
  public:
    static TGifInput FromBytes(std::shared_ptr<const std::vector<std::uint8_t>> bytes);
    static TGifInput FromSource(std::shared_ptr<const ByteSource> source, std::uint64_t offset,
                                std::uint64_t size);
    // Copies up to out.size() bytes; fewer only at the end. Throws PackageError when the
    // source cannot be read.
    std::size_t Read(std::span<std::uint8_t> out);
    void Rewind() {
        at_ = 0;
        buffered_ = bufferAt_ = 0;
    }

  private:
    std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
    std::shared_ptr<const ByteSource> source_;
    std::uint64_t offset_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t at_ = 0;
    // Reads from a source go through a small buffer: giflib asks for a few bytes at a time.
    std::vector<std::uint8_t> buffer_;
    std::size_t buffered_ = 0, bufferAt_ = 0;
};

// How long a frame stands: its delay in hundredths of a second, 0 and 1 (0 and 10 ms) taken
// as 100 ms as browsers take them.
std::int32_t GifDelayMs(std::int32_t delayCs);

class TGifDecoder {
  public:
    // Reads the header and the logical screen; throws TImageError for data that is no GIF,
    // a screen of no pixels or one above kMaxGifScreenPixels.
    explicit TGifDecoder(TGifInput input);
    ~TGifDecoder();
    TGifDecoder(const TGifDecoder&) = delete;
    TGifDecoder& operator=(const TGifDecoder&) = delete;

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }

    // Composes the next frame of this round onto the screen; false (and the screen unchanged)
    // when the round has no more frames. Throws TImageError for damaged data or a frame above
    // the limit; the screen then keeps the last whole frame.
    bool NextFrame();
    // Whether the round holds another frame, reading only the extensions before it.
    bool HasNextFrame();
    // Starts the next round: the file from its start, the screen transparent.
    void Restart();

    // The logical screen as the frames so far composed it (ARGB, alpha 0 or 255).
    const TBitmap32& Screen() const { return screen_; }
    // Of the frame composed last: how long it stands, and its rectangle on the screen.
    std::int32_t DelayMs() const { return delayMs_; }
    // Frames composed in this round.
    std::int32_t FrameIndex() const { return frameIndex_; }
    // The NETSCAPE2.0 loop count as far as read: -1 without one (the animation plays once),
    // 0 for ever, n for n more rounds after the first.
    std::int32_t LoopCount() const { return loopCount_; }

  private:
    struct TState;
    void Open();
    // Reads records up to the next image descriptor; false at the trailer.
    bool ReadUpToImage();
    void ReadExtensionBlocks(int code, std::uint8_t* block);
    [[noreturn]] void Fail(const char* what);
    void DisposePrevious();
    void DrawImage();

    TGifInput input_;
    std::pair<TGifInput*, std::string*> readContext_{};  // giflib's way back to the input
    std::unique_ptr<TState> gif_;
    std::int32_t width_ = 0, height_ = 0;
    TBitmap32 screen_;
    TBitmap32 previous_;  // the screen before the last frame, when that frame disposes to it
    std::vector<std::uint8_t> row_;
    // The graphic control extension read for the coming frame.
    std::int32_t pendingDelayCs_ = 0;
    std::int32_t pendingDisposal_ = 0;
    std::int32_t pendingTransparent_ = -1;
    bool atImage_ = false;  // an image descriptor is next
    bool atEnd_ = false;
    // The last frame's disposal and its clipped rectangle.
    std::int32_t lastDisposal_ = 0;
    TRect lastRect_;
    std::int32_t delayMs_ = 100;
    std::int32_t frameIndex_ = 0;
    std::int32_t loopCount_ = -1;
};

}  // namespace lumivale
