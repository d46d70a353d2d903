/*
 * Copies and fills rectangles of 32-bit bitmaps row by row, in one go or split by row range among
 * band workers. Empty rectangles return early; the others are not clipped, so they must lie within
 * the bitmaps.
 */
#include "render/FrameSource.h"

#include "render/PixelRows.h"

namespace lumivale {
namespace {

void RunRows(const TRect& rect, TBandWorkers* bands, const TBandDraw& draw) {
    if (bands)
        bands->Run(rect.Top, rect.Bottom, std::int64_t{rect.Width()} * rect.Height(), draw);
    else
        draw(rect.Top, rect.Bottom);
}

}  // namespace

void CopyRect(TBitmap32& dest, const TBitmap32& source, const TRect& rect, TBandWorkers* bands) {
    if (rect.IsEmpty()) return;
    RunRows(rect, bands, [&](std::int32_t y0, std::int32_t y1) {
        for (std::int32_t y = y0; y < y1; ++y)
            pixelrows::Copy(dest.Scanline(y) + rect.Left, source.Scanline(y) + rect.Left,
                            std::size_t(rect.Width()));
    });
}

void FillRect(TBitmap32& dest, const TRect& rect, std::uint32_t argb, TBandWorkers* bands) {
    if (rect.IsEmpty()) return;
    RunRows(rect, bands, [&](std::int32_t y0, std::int32_t y1) {
        for (std::int32_t y = y0; y < y1; ++y)
            pixelrows::Fill(dest.Scanline(y) + rect.Left, std::size_t(rect.Width()), argb);
    });
}

// A still's frame number stays 0, so no frame follows another; the unnamed holdsPrevious is
// ignored and the whole rect copied.
void TStillFrame::Compose(TBitmap32& dest, const TRect& rect, TBandWorkers* bands, bool) {
    CopyRect(dest, *bitmap_, rect, bands);
}

}  // namespace lumivale
