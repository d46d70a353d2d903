/*
 * Decodes an item's pictures and masks and settles what their alpha means. For a PNG, the chunks
 * ahead of the image data tell whether the decoded alpha counts; transparent GIF pixels can be
 * filled with a background colour; masks are read from the package by index. Errors in a PNG go to
 * the caller, while a mask that fails is reported and left empty.
 */
#include "slideshow/ItemPictures.h"

#include <cstring>
#include <exception>

#include "base/Report.h"
#include "package/BlockExtractor.h"
#include "render/Bitmap32Qt.h"
#include "render/ImageDecoding.h"

namespace lumivale {

namespace {

struct PngInfo {
    std::uint8_t ColorType = 0;
    bool HasTrns = false;
};

// PNG stores its numbers with the high byte first: 00 00 01 02 is 258. The caller makes sure that
// four bytes are there.
std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// Walks the chunks before the image data; every length is checked against the bytes there.
PngInfo ReadPngInfo(std::span<const std::uint8_t> b) {
    static constexpr std::uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes are the signature (8) and the whole IHDR chunk (25), so the fixed offsets read here
    // and below are in range.
    if (b.size() < 33 || std::memcmp(b.data(), kSig, 8) != 0 ||
        std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        throw TImageError("The data is not a PNG picture.");
    PngInfo info;
    // The colour type follows the signature, the chunk's length and type, the width, the height
    // and the bit depth: 8 + 8 + 4 + 4 + 1 = 25.
    info.ColorType = b[25];
    std::size_t at = 8;
    while (at + 8 <= b.size()) {
        const std::uint32_t len = Be32(b.data() + at);
        const char* type = reinterpret_cast<const char*>(b.data() + at + 4);
        if (std::memcmp(type, "tRNS", 4) == 0) info.HasTrns = true;
        // PNG requires tRNS to come before the image data, so the search can end here.
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) break;
        // The loop condition keeps this subtraction from wrapping. A length that runs past the
        // data ends the walk without an error.
        if (len > b.size() - at - 8) break;
        // The 12 bytes are length, type and checksum: from IHDR at 8 with 13 bytes of data, the
        // next chunk is at 33.
        at += 12 + std::size_t{len};
    }
    return info;
}

}  // namespace

void LoadPngWithAlpha(TBitmap32& bitmap, std::span<const std::uint8_t> bytes, bool& hasTransparency,
                      const TDecodeOptions& options) {
    const PngInfo info = ReadPngInfo(bytes);
    DecodePictureInto(bitmap, bytes, options);
    // Colour types 4 and 6 carry an alpha channel. The flag is only ever raised here, so the
    // caller must set it to false beforehand.
    if (info.HasTrns || info.ColorType == 4 || info.ColorType == 6)
        hasTransparency = true;
    else
        bitmap.ResetAlpha(255);
}

void KeyOutGifTransparency(TBitmap32& bitmap, TColor32 background) {
    const std::uint32_t keyed = background.Rgb();
    for (std::int32_t y = 0; y < bitmap.Height(); ++y) {
        // Only fully transparent pixels are replaced; those with any alpha keep their value.
        std::uint32_t* line = bitmap.Scanline(y);
        for (std::int32_t x = 0; x < bitmap.Width(); ++x)
            if ((line[x] >> 24) == 0) line[x] = keyed;
    }
}

void LoadMaskBitmap(const TPackage& package, const ByteSource& source, std::int32_t maskIndex,
                    TBitmap32& mask) {
    // Emptied first, so that an index out of range or a block that yields nothing leaves no old
    // mask behind.
    mask.SetSize(0, 0);
    if (maskIndex < 0 || static_cast<std::size_t>(maskIndex) >= package.Masks.size()) return;
    const TMaskData& record = package.Masks[static_cast<std::size_t>(maskIndex)];
    try {
        std::vector<std::uint8_t> bytes;
        if (!ExtractBlockToStream(bytes, source, MaskBlock(package, record))) return;
        const TBitmap32 picture = BitmapFromQImage(DecodePicture(bytes));
        // Kind 0 is kept just as decoded, alpha included.
        if (record.Kind == 0) {
            mask = picture;
            return;
        }
        // PNG and GIF masks are drawn onto a cleared bitmap and made opaque.
        mask.SetSize(picture.Width(), picture.Height());
        DrawBitmap(mask, mask.BoundsRect(), picture, TFloatRect(picture.BoundsRect()),
                   TDrawMode::Blend, 255, TResampler::Nearest);
        mask.ResetAlpha(255);
    } catch (const std::exception& e) {
        // The item is shown without its mask.
        ReportFailure("A mask could not be read", e);
        // The failure may come after the mask was given its size, so it is emptied again.
        mask.SetSize(0, 0);
    }
}

}  // namespace lumivale
