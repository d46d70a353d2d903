/*
 * Stores 32-bit pixels and draws one bitmap onto another. AllocatePixels takes large blocks on
 * Linux from a pool or a fresh mapping and others from new[], and the TPixelRelease in the owning
 * pointer records how each goes back. The DrawTo overloads all end in the clipped DrawBitmap,
 * which combines rows directly when no scaling is needed and otherwise calls StretchDraw.
 */
#include "render/Bitmap32.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "render/PixelPool.h"
#include "render/PixelRows.h"
#include "render/Resample.h"

namespace lumivale {

// The sides are tested before the product, so the multiplication runs only on values already
// within kMaxSide.
void CheckBitmapSize(std::int64_t width, std::int64_t height) {
    if (width < 0 || height < 0)
        throw TBitmapError("A bitmap cannot have a negative size (" + std::to_string(width) +
                           " x " + std::to_string(height) + ").");
    if (width > TBitmap32::kMaxSide || height > TBitmap32::kMaxSide ||
        width * height > TBitmap32::kMaxPixels)
        throw TBitmapError("A bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels is too large.");
}

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Blocks from 4 MiB, that is 1048576 pixels, are mapped; smaller ones come from new[].
constexpr std::size_t kMapFrom = std::size_t{4} << 20;
}  // namespace

// Borrowed memory is left to its owner. Mapped holds the rounded length in bytes, the same figure
// AllocatePixels passes to Take, and 0 means the block came from new[].
void TPixelRelease::operator()(std::uint32_t* pixels) const noexcept {
    if (Borrowed) return;
#ifdef __linux__
    if (Mapped > 0) {
        TPixelPool::Shared().Give(pixels, Mapped);
        return;
    }
#endif
    delete[] pixels;
}

// Sets zeroed only for a fresh mapping, which the kernel fills with zeros. A pooled block or one
// from new[] has arbitrary contents, so the caller must clear or overwrite it. A failed mapping
// falls through to new[].
TBitmap32::Pixels TBitmap32::AllocatePixels(std::size_t n, bool& zeroed) {
    zeroed = false;
#ifdef __linux__
    const std::size_t bytes = n * sizeof(std::uint32_t);
    if (bytes >= kMapFrom) {
        // Map a huge page more than needed and keep the aligned part.
        const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        if (void* kept = TPixelPool::Shared().Take(length))
            return Pixels(static_cast<std::uint32_t*>(kept), TPixelRelease{length, false});
        void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw != MAP_FAILED) {
            // If the mapping begins 0.5 MiB past a 2 MiB boundary, start lies 1.5 MiB further on;
            // that head and the 0.5 MiB left at the end are unmapped. The outer remainder keeps an
            // aligned base where it is, and then the whole spare page is cut from the end.
            char* const base = static_cast<char*>(raw);
            char* const start =
                base + (kHugePage - reinterpret_cast<std::uintptr_t>(base) % kHugePage) % kHugePage;
            if (start > base) munmap(base, static_cast<std::size_t>(start - base));
            char* const end = start + length;
            if (base + length + kHugePage > end)
                munmap(end, static_cast<std::size_t>(base + length + kHugePage - end));
#ifdef MADV_HUGEPAGE
            madvise(start, length, MADV_HUGEPAGE);
#endif
            zeroed = true;
            return Pixels(reinterpret_cast<std::uint32_t*>(start), TPixelRelease{length, false});
        }
    }
#endif
    return Pixels(new std::uint32_t[n], TPixelRelease{});
}

// The lender must keep the memory alive as long as the bitmap uses it, with rows packed width
// pixels apart. A null pointer or a zero side gives an empty bitmap. SetSize or Assign with an
// equal pixel count writes into the lent memory; another count lets go of it and allocates.
TBitmap32 TBitmap32::Borrow(std::uint32_t* bits, std::int32_t width, std::int32_t height) {
    CheckBitmapSize(width, height);
    TBitmap32 b;
    if (bits == nullptr || width <= 0 || height <= 0) return b;
    b.bits_ = Pixels(bits, TPixelRelease{0, true});
    b.width_ = width;
    b.height_ = height;
    return b;
}

TBitmap32::TBitmap32(std::int32_t width, std::int32_t height) {
    SetSize(width, height);
}

TBitmap32::TBitmap32(const TBitmap32& other)
    : drawMode_(other.drawMode_), masterAlpha_(other.masterAlpha_), resampler_(other.resampler_) {
    Assign(other);
}

TBitmap32& TBitmap32::operator=(const TBitmap32& other) {
    if (this != &other) {
        Assign(other);
        drawMode_ = other.drawMode_;
        masterAlpha_ = other.masterAlpha_;
        resampler_ = other.resampler_;
    }
    return *this;
}

// Zeroing the source's sides along with taking its pixels leaves it a valid empty bitmap, not one
// with a size but no memory.
TBitmap32::TBitmap32(TBitmap32&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      bits_(std::move(other.bits_)),
      drawMode_(other.drawMode_),
      masterAlpha_(other.masterAlpha_),
      resampler_(other.resampler_) {}

TBitmap32& TBitmap32::operator=(TBitmap32&& other) noexcept {
    if (this != &other) {
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        bits_ = std::move(other.bits_);
        drawMode_ = other.drawMode_;
        masterAlpha_ = other.masterAlpha_;
        resampler_ = other.resampler_;
    }
    return *this;
}

// Only the pixel count decides whether the block is kept: going from 200 x 300 to 300 x 200 reuses
// it. Old pixels do not survive either way.
void TBitmap32::SetSize(std::int32_t width, std::int32_t height) {
    CheckBitmapSize(width, height);
    const std::int64_t n = std::int64_t{width} * height;
    bool zeroed = false;
    if (n != PixelCount() || !bits_) {
        // Letting go first means the old and new blocks need not exist together. With the sides at
        // 0, a throwing allocation leaves an empty bitmap.
        bits_.reset();
        width_ = height_ = 0;
        if (n > 0) bits_ = AllocatePixels(static_cast<std::size_t>(n), zeroed);
    }
    width_ = width;
    height_ = height;
    // Skipping a fresh mapping avoids touching all its pages just to write zeros over zeros.
    if (!zeroed) Clear();
}

// Copies size and pixels only; the copy constructor and copy assignment carry the drawing settings
// themselves. The zeroed result is not needed, as every pixel is overwritten.
void TBitmap32::Assign(const TBitmap32& other) {
    if (this == &other) return;
    if (PixelCount() != other.PixelCount() || !bits_) {
        bits_.reset();
        width_ = height_ = 0;
        bool zeroed = false;
        if (other.PixelCount() > 0)
            bits_ = AllocatePixels(static_cast<std::size_t>(other.PixelCount()), zeroed);
    }
    width_ = other.width_;
    height_ = other.height_;
    if (PixelCount() > 0)
        pixelrows::Copy(bits_.get(), other.bits_.get(), static_cast<std::size_t>(PixelCount()));
}

TColor32 TBitmap32::PixelS(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return clTransparent32;
    return Pixel(x, y);
}

void TBitmap32::SetPixelS(std::int32_t x, std::int32_t y, TColor32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    SetPixel(x, y, c);
}

void TBitmap32::Clear(TColor32 color) {
    if (PixelCount() > 0)
        pixelrows::Fill(bits_.get(), static_cast<std::size_t>(PixelCount()), color.Argb);
}

void TBitmap32::FillRect(const TRect& rect, TColor32 color) {
    const TRect r = rect.Intersect(BoundsRect());
    if (r.IsEmpty()) return;
    for (std::int32_t y = r.Top; y < r.Bottom; ++y)
        pixelrows::Fill(Scanline(y) + r.Left, static_cast<std::size_t>(r.Width()), color.Argb);
}

// Blending wants a source row, so one row of the colour is built and reused for each line. The 255
// applies no further fading beyond the colour's own alpha.
void TBitmap32::FillRectBlend(const TRect& rect, TColor32 color) {
    const TRect r = rect.Intersect(BoundsRect());
    if (r.IsEmpty()) return;
    const std::unique_ptr<std::uint32_t[]> row(new std::uint32_t[r.Width()]);
    pixelrows::Fill(row.get(), static_cast<std::size_t>(r.Width()), color.Argb);
    for (std::int32_t y = r.Top; y < r.Bottom; ++y)
        pixelrows::Blend(Scanline(y) + r.Left, row.get(), static_cast<std::size_t>(r.Width()), 255);
}

// The edges lie inside the rectangle: {0, 0, 10, 5} draws its bottom on row 4 and its right side
// on column 9. Corners are filled twice, which is harmless because FillRect replaces pixels.
// FillRect clips each edge on its own, so an edge outside the bitmap does not appear at the
// border.
void TBitmap32::FrameRect(const TRect& rect, TColor32 color) {
    if (rect.IsEmpty()) return;
    FillRect({rect.Left, rect.Top, rect.Right, rect.Top + 1}, color);
    FillRect({rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom}, color);
    FillRect({rect.Left, rect.Top, rect.Left + 1, rect.Bottom}, color);
    FillRect({rect.Right - 1, rect.Top, rect.Right, rect.Bottom}, color);
}

void TBitmap32::ResetAlpha(std::uint8_t alpha) {
    if (PixelCount() > 0)
        pixelrows::SetAlpha(bits_.get(), static_cast<std::size_t>(PixelCount()), alpha);
}

void TBitmap32::FlipHorz() {
    for (std::int32_t y = 0; y < height_; ++y) std::reverse(Scanline(y), Scanline(y) + width_);
}

// The middle row of an odd height stays put: with 5 rows, 0 swaps with 4 and 1 with 3.
void TBitmap32::FlipVert() {
    for (std::int32_t y = 0; y < height_ / 2; ++y)
        std::swap_ranges(Scanline(y), Scanline(y) + width_, Scanline(height_ - 1 - y));
}

// Mode, master alpha and resampler come from this bitmap, the source, not from dest.
void TBitmap32::DrawTo(TBitmap32& dest, std::int32_t x, std::int32_t y) const {
    DrawTo(dest, TRect{x, y, x + width_, y + height_}, BoundsRect());
}

void TBitmap32::DrawTo(TBitmap32& dest, const TRect& dstRect) const {
    DrawTo(dest, dstRect, BoundsRect());
}

void TBitmap32::DrawTo(TBitmap32& dest, const TRect& dstRect, const TRect& srcRect) const {
    DrawBitmap(dest, dstRect, *this, TFloatRect(srcRect), drawMode_, masterAlpha_, resampler_);
}

void TBitmap32::DrawTo(TBitmap32& dest, const TRect& dstRect, const TFloatRect& srcRect) const {
    DrawBitmap(dest, dstRect, *this, srcRect, drawMode_, masterAlpha_, resampler_);
}

void DrawBitmap(TBitmap32& dest, const TRect& dstRect, const TBitmap32& src,
                const TFloatRect& srcRect, TDrawMode mode, std::uint8_t masterAlpha,
                TResampler resampler) {
    DrawBitmap(dest, TDrawClip{dest.BoundsRect()}, dstRect, src, srcRect, mode, masterAlpha,
               resampler);
}

// With clip.Under set, the whole clipped area is written: the picture is combined over Under's
// pixels, and Under alone fills the rest. That is why the early exits call under({}), whose empty
// hole copies the full area. Under is read at dest's coordinates and must cover that area.
void DrawBitmap(TBitmap32& dest, const TDrawClip& clip, const TRect& dstRect, const TBitmap32& src,
                const TFloatRect& srcRect, TDrawMode mode, std::uint8_t masterAlpha,
                TResampler resampler) {
    const TRect area = clip.Rect.Intersect(dest.BoundsRect());
    if (area.IsEmpty()) return;
    const auto under = [&](const TRect& drawn) {
        if (clip.Under) CopyAround(dest, *clip.Under, area, drawn);
    };
    if (dstRect.IsEmpty() || (mode == TDrawMode::Blend && masterAlpha == 0)) return under({});
    // The cast drops fractions, so comparing back shows whether srcRect lies on whole pixels. A
    // left edge of 0.5 becomes 0, differs and goes to StretchDraw, as does any change of size.
    const TRect whole{
        static_cast<std::int32_t>(srcRect.Left), static_cast<std::int32_t>(srcRect.Top),
        static_cast<std::int32_t>(srcRect.Right), static_cast<std::int32_t>(srcRect.Bottom)};
    if (TFloatRect(whole) != srcRect || dstRect.Width() != whole.Width() ||
        dstRect.Height() != whole.Height()) {
        StretchDraw(dest, clip, dstRect, src, srcRect, mode, masterAlpha, resampler);
        return;
    }
    // Unscaled: clip the source to its bitmap and the destination to the area, in step.
    TRect from = whole.Intersect(src.BoundsRect());
    // For a 100 x 100 source drawn at (-20, 10), to is cut to columns 0 to 80 and rows 10 to 110.
    // Moving it back gives source columns 20 to 100 and rows 0 to 100, so both stay in step.
    TRect to = from.Offset(dstRect.Left - whole.Left, dstRect.Top - whole.Top);
    to = to.Intersect(area);
    if (to.IsEmpty()) return under({});
    under(to);
    from = to.Offset(whole.Left - dstRect.Left, whole.Top - dstRect.Top);
    for (std::int32_t row = 0; row < to.Height(); ++row) {
        std::uint32_t* line = dest.Scanline(to.Top + row) + to.Left;
        const std::uint32_t* picture = src.Scanline(from.Top + row) + from.Left;
        if (clip.Under)
            CombineRowOver(line, clip.Under->Scanline(to.Top + row) + to.Left, picture, to.Width(),
                           mode, masterAlpha, false);
        else
            CombineRow(line, picture, to.Width(), mode, masterAlpha);
    }
}

// Does no clipping against the bitmaps, so area must lie inside both. For columns 0 to 10 with a
// hole from 3 to 7, a row crossing the hole copies 0 to 3 and 7 to 10. Pieces of no width are
// skipped.
void CopyAround(TBitmap32& dest, const TBitmap32& from, const TRect& area, const TRect& hole) {
    const TRect inner = hole.Intersect(area);
    const auto copy = [&](std::int32_t y, std::int32_t left, std::int32_t right) {
        if (right > left)
            pixelrows::Copy(dest.Scanline(y) + left, from.Scanline(y) + left,
                            static_cast<std::size_t>(right - left));
    };
    for (std::int32_t y = area.Top; y < area.Bottom; ++y) {
        if (inner.IsEmpty() || y < inner.Top || y >= inner.Bottom) {
            copy(y, area.Left, area.Right);
        } else {
            copy(y, area.Left, inner.Left);
            copy(y, inner.Right, area.Right);
        }
    }
}

}  // namespace lumivale
