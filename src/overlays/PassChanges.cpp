/*
 * Compares each overlay pass with the one before, draw by draw in order, and collects the
 * rectangles that differ. The last pass stays in kept_ while next_ is filled, and the two swap at
 * the end. A small enough picture that stands still is reported twice, once when it appears and
 * once when its pixels are copied, and counts as unchanged from the third pass.
 */
#include "overlays/PassChanges.h"

#include <algorithm>
#include <cstring>

namespace lumivale {
namespace {

bool SamePlace(const TRecordingCanvas::TDraw& a, const TRecordingCanvas::TDraw& b) {
    return a.Picture == b.Picture && a.Dest == b.Dest && a.Alpha == b.Alpha && a.Scaled == b.Scaled;
}

// Widened before multiplying: 65536 x 65536 would overflow 32 bits.
std::int64_t PixelCount(const TBitmap32& picture) {
    return std::int64_t{picture.Width()} * picture.Height();
}

// The count is compared before the bytes, which keeps memcmp inside both buffers. An entry whose
// pixels were not copied yet holds none, so it never matches.
bool SamePicture(const TBitmap32& picture, std::int32_t width, TResampler resampler,
                 const std::vector<std::uint32_t>& pixels) {
    // A bitmap's rows follow one another without gaps.
    return !picture.Empty() && picture.Width() == width && picture.Resampler() == resampler &&
           std::int64_t(pixels.size()) == PixelCount(picture) &&
           std::memcmp(picture.Scanline(0), pixels.data(), pixels.size() * sizeof(std::uint32_t)) ==
               0;
}

void Add(std::vector<TRect>& rects, const TRect& r) {
    if (!r.IsEmpty()) rects.push_back(r);
}

}  // namespace

const std::vector<TRect>& TPassChanges::Next(const TRecordingCanvas* now) {
    std::vector<TRect>& changed = changed_;
    std::vector<TKept>& kept = next_;
    changed.clear();
    kept.clear();
    const std::size_t count = now ? now->Draws().size() : 0;
    kept.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const TRecordingCanvas::TDraw& draw = now->Draws()[i];
        TKept k{draw, 0, TResampler::Nearest, {}};
        const bool inPlace = i < kept_.size() && SamePlace(kept_[i].Draw, draw);
        if (inPlace &&
            SamePicture(*draw.Picture, kept_[i].Width, kept_[i].Resampler, kept_[i].Pixels)) {
            // Carries the copied pixels over without copying them again; kept_[i] is not read
            // after this, since the last loop starts at count.
            k = std::move(kept_[i]);
        } else {
            if (i < kept_.size()) Add(changed, kept_[i].Draw.Seen);
            Add(changed, draw.Seen);
            // Kept from the second pass in place on: a moving picture is never copied.
            const TBitmap32& picture = *draw.Picture;
            // The limit is 2097152 pixels: 1920 x 1080 (2073600) is kept, 2560 x 1440 (3686400) is
            // not.
            if (inPlace && !picture.Empty() && PixelCount(picture) <= kMaxKeptPixels) {
                k.Width = picture.Width();
                k.Resampler = picture.Resampler();
                k.Pixels.assign(picture.Scanline(0), picture.Scanline(0) + PixelCount(picture));
            }
        }
        kept.push_back(std::move(k));
    }
    // Draws beyond the end of a shorter pass are gone, so the places they covered change.
    for (std::size_t i = count; i < kept_.size(); ++i) Add(changed, kept_[i].Draw.Seen);
    kept_.swap(kept);
    return changed;
}

}  // namespace lumivale
