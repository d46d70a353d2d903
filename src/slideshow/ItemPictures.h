#pragma once
// Decoding steps of the slide pipeline that depend on the picture format: PNG transparency,
// GIF transparency keyed to the background colour, and item masks.
#include <cstdint>
#include <span>

#include "package/ByteSource.h"
#include "package/PackageReader.h"
#include "render/Bitmap32.h"
#include "render/ImageDecoding.h"

namespace lumivale {

// Decodes a PNG into the bitmap. PNGs with a transparency chunk or an alpha channel keep
// their per-pixel alpha and set hasTransparency; all others are made opaque and leave it as it
// was. A large PNG shown smaller is decoded at the size `options` gives. Throws TImageError
// for data that is not a readable PNG.
void LoadPngWithAlpha(TBitmap32& bitmap, std::span<const std::uint8_t> bytes, bool& hasTransparency,
                      const TDecodeOptions& options = {});

// Every pixel the decoder left transparent (the GIF's transparent colour) becomes the
// background colour's RGB with alpha 0.
void KeyOutGifTransparency(TBitmap32& bitmap, TColor32 background);

// The item's mask picture (BMP, PNG or GIF by the record's Kind) into the bitmap; the bitmap
// is left empty for an index outside the records or a mask that cannot be read.
void LoadMaskBitmap(const TPackage& package, const ByteSource& source, std::int32_t maskIndex,
                    TBitmap32& mask);

}  // namespace lumivale
