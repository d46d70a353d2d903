#pragma once
// Decoding pictures with Qt's image readers, and upright JPEGs with libjpeg itself straight
// into a bitmap. Picture headers come from packages and from the network, so sizes are
// checked before anything is decoded: a picture above the pixel limit is refused like a
// picture that cannot be read. (GIFs are read by the GIF decoder.)
#include <QImage>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "render/Bitmap32.h"
#include "render/Geometry.h"

namespace lumivale {

// A picture that cannot be (or may not be) decoded; the message says why.
class TImageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::int64_t kMaxPicturePixels = 100'000'000;
// A picture of more pixels than this that is shown smaller is decoded straight to the size it
// is shown at: the full-size picture lives only inside the reader while it is read. A GIF's
// screen may not be larger.
inline constexpr std::int64_t kLargePicturePixels = 16'000'000;

struct TPictureHeader {
    QByteArray Format;       // as Qt names it: "jpeg", "png", "gif", "bmp", ...
    std::int32_t Width = 0;  // as shown, after the EXIF orientation is applied
    std::int32_t Height = 0;
    std::int32_t StoredWidth = 0;  // as stored in the file
    std::int32_t StoredHeight = 0;
    bool Turned = false;  // the orientation turns the picture by a quarter
};

// Reads the header only. Throws TImageError for unreadable data or a picture over the limit.
TPictureHeader ReadPictureHeader(std::span<const std::uint8_t> bytes);

struct TDecodeOptions {
    // The size the picture is shown at. When set, a JPEG at least twice as large in both
    // directions is decoded reduced by 1/2, 1/4 or 1/8 (the largest reduction that still covers
    // this size, given as shown); a picture of another format with more than
    // kLargePicturePixels pixels, shown smaller, is decoded at exactly this size; the frames
    // of an animation are kept at this size when they are shown smaller.
    std::int32_t ShowWidth = 0;
    std::int32_t ShowHeight = 0;
};

// The first picture of the data, upright, as ARGB32 (not premultiplied). Throws TImageError.
// A reduced JPEG is decoded at exactly 1/d of its size (less the last width % d columns and
// height % d rows), never resampled again by the reader.
QImage DecodePicture(std::span<const std::uint8_t> bytes, const TDecodeOptions& options = {});

// The same picture into the bitmap, sized to it. A JPEG that needs no turning is decoded by
// libjpeg straight into the bitmap's memory (same pixels as Qt's reader gives); other
// pictures are read by Qt and converted into it. Returns true when
// every pixel is known to be opaque (a JPEG). Throws TImageError (TBitmapError for a picture
// no bitmap may hold); the bitmap's content is then undefined.
bool DecodePictureInto(TBitmap32& bitmap, std::span<const std::uint8_t> bytes,
                       const TDecodeOptions& options = {});

// The reduction (1, 2, 4 or 8) a JPEG of stored size w x h gets to show at sw x sh.
std::int32_t JpegReduction(std::int32_t w, std::int32_t h, std::int32_t sw, std::int32_t sh);

}  // namespace lumivale
