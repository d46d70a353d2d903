#pragma once
// The 32-bit bitmap every frame is drawn in: 0xAARRGGBB pixels, not premultiplied, rows top to
// bottom without padding (the memory layout of QImage::Format_ARGB32). A bitmap carries how it
// is drawn onto others (opaque or blended, master alpha, nearest or linear resampling). A
// bitmap has no lock: one thread at a time owns it, and one shared between threads is only read
// (held as `std::shared_ptr<const TBitmap32>`, replaced by a new one, never written again).
// Pixel memory from 4 MiB on (1366 x 768 and larger) is mapped in whole 2 MiB pages that the
// kernel may back with huge pages: a fresh full-screen bitmap then costs a few page faults
// instead of thousands (on a virtual machine most of its price), for at most 2 MiB unused.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "render/Color32.h"
#include "render/Geometry.h"

namespace lumivale {

enum class TDrawMode { Opaque, Blend };
enum class TResampler { Nearest, Linear };

// How a bitmap is drawn onto another: a draw given settings of its own leaves the source as it
// is (a shared source is never changed to draw it differently).
struct TDrawSettings {
    TDrawMode Mode = TDrawMode::Opaque;
    std::uint8_t MasterAlpha = 255;
    TResampler Resampler = TResampler::Nearest;
};

// A size no bitmap may have: negative, or larger than the limits below.
class TBitmapError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Releases a bitmap's pixel memory: a mapping `Mapped` bytes long, or an array; borrowed
// memory is left to its owner.
struct TPixelRelease {
    std::size_t Mapped = 0;
    bool Borrowed = false;
    void operator()(std::uint32_t* pixels) const noexcept;
};

class TBitmap32 {
  public:
    // No side above 65535 pixels and at most 2^28 pixels (1 GiB) in all.
    static constexpr std::int32_t kMaxSide = 65535;
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

    TBitmap32() = default;
    // Cleared to 0 (transparent black). Throws TBitmapError for a size beyond the limits.
    TBitmap32(std::int32_t width, std::int32_t height);
    // Copies pixels and drawing settings.
    TBitmap32(const TBitmap32& other);
    TBitmap32& operator=(const TBitmap32& other);
    TBitmap32(TBitmap32&& other) noexcept;
    TBitmap32& operator=(TBitmap32&& other) noexcept;
    ~TBitmap32() = default;

    // A bitmap over pixel memory it does not own (a window's image, which the display server
    // reads): `height` rows of `width` pixels, one after another. Drawing into it writes that
    // memory; the memory must outlive the bitmap (and a resize to another pixel count leaves it).
    static TBitmap32 Borrow(std::uint32_t* bits, std::int32_t width, std::int32_t height);

    // Resizes and clears to 0; throws TBitmapError for a size beyond the limits.
    void SetSize(std::int32_t width, std::int32_t height);
    // Pixels and size of another bitmap; the drawing settings stay.
    void Assign(const TBitmap32& other);

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    bool Empty() const { return width_ <= 0 || height_ <= 0; }
    TRect BoundsRect() const { return TRect::FromSize(width_, height_); }
    std::int64_t PixelCount() const { return std::int64_t{width_} * height_; }

    std::uint32_t* Bits() { return bits_.get(); }
    const std::uint32_t* Bits() const { return bits_.get(); }
    std::uint32_t* Scanline(std::int32_t y) { return bits_.get() + std::int64_t{y} * width_; }
    const std::uint32_t* Scanline(std::int32_t y) const {
        return bits_.get() + std::int64_t{y} * width_;
    }

    // Unchecked access; the caller keeps (x, y) inside the bitmap.
    TColor32 Pixel(std::int32_t x, std::int32_t y) const { return TColor32(Scanline(y)[x]); }
    void SetPixel(std::int32_t x, std::int32_t y, TColor32 c) { Scanline(y)[x] = c.Argb; }
    // Checked access: outside the bitmap reads give 0 and writes do nothing.
    TColor32 PixelS(std::int32_t x, std::int32_t y) const;
    void SetPixelS(std::int32_t x, std::int32_t y, TColor32 c);

    TDrawMode DrawMode() const { return drawMode_; }
    void SetDrawMode(TDrawMode mode) { drawMode_ = mode; }
    std::uint8_t MasterAlpha() const { return masterAlpha_; }
    void SetMasterAlpha(std::uint8_t alpha) { masterAlpha_ = alpha; }
    TResampler Resampler() const { return resampler_; }
    void SetResampler(TResampler resampler) { resampler_ = resampler; }
    TDrawSettings DrawSettings() const { return {drawMode_, masterAlpha_, resampler_}; }

    void Clear(TColor32 color = clTransparent32);
    // Writes the colour into the part of `rect` inside the bitmap.
    void FillRect(const TRect& rect, TColor32 color);
    // Blends the colour over the part of `rect` inside the bitmap.
    void FillRectBlend(const TRect& rect, TColor32 color);
    // A one-pixel outline just inside `rect` (right and bottom edges exclusive), clipped.
    void FrameRect(const TRect& rect, TColor32 color);
    // Sets every pixel's alpha, colours unchanged.
    void ResetAlpha(std::uint8_t alpha = 255);
    void FlipHorz();
    void FlipVert();

    // Draws this bitmap onto `dest` with its own draw mode, master alpha and resampler.
    // Unscaled at (x, y):
    void DrawTo(TBitmap32& dest, std::int32_t x, std::int32_t y) const;
    // Stretched (or not) from a source rectangle into a destination rectangle. Parts of
    // either outside their bitmap are clipped; the scale stays that of the whole rectangles.
    void DrawTo(TBitmap32& dest, const TRect& dstRect) const;
    void DrawTo(TBitmap32& dest, const TRect& dstRect, const TRect& srcRect) const;
    void DrawTo(TBitmap32& dest, const TRect& dstRect, const TFloatRect& srcRect) const;

  private:
    using Pixels = std::unique_ptr<std::uint32_t[], TPixelRelease>;
    // Memory for n pixels; `zeroed` tells whether every pixel is known to be 0.
    static Pixels AllocatePixels(std::size_t n, bool& zeroed);

    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    Pixels bits_;
    TDrawMode drawMode_ = TDrawMode::Opaque;
    std::uint8_t masterAlpha_ = 255;
    TResampler resampler_ = TResampler::Nearest;
};

// The draw behind DrawTo with the settings given instead of the source's own.
void DrawBitmap(TBitmap32& dest, const TRect& dstRect, const TBitmap32& src,
                const TFloatRect& srcRect, TDrawMode mode, std::uint8_t masterAlpha,
                TResampler resampler);

// Where a clipped draw writes: only the pixels of `Rect` (within the destination). With `Under`,
// a bitmap of the destination's size, every pixel of Rect is written once, as if Under's pixels
// had been copied there before the draw: Under's own where the picture does not reach, the
// picture over Under's where it does. Each pixel comes out as in the unclipped draw.
struct TDrawClip {
    TRect Rect;
    const TBitmap32* Under = nullptr;
};

// DrawBitmap within a clip.
void DrawBitmap(TBitmap32& dest, const TDrawClip& clip, const TRect& dstRect, const TBitmap32& src,
                const TFloatRect& srcRect, TDrawMode mode, std::uint8_t masterAlpha,
                TResampler resampler);

// Copies `from`'s pixels (a bitmap of dest's size) into the part of `area` outside `hole`.
void CopyAround(TBitmap32& dest, const TBitmap32& from, const TRect& area, const TRect& hole);

// Throws TBitmapError unless a bitmap of width x height may be made.
void CheckBitmapSize(std::int64_t width, std::int64_t height);

}  // namespace lumivale
