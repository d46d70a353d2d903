#pragma once
// The small bitmap operations the slide pipeline, the backgrounds and the overlays share.
// Callable from any thread; each works only on the bitmaps it is given.
#include <cstdint>
#include <filesystem>
#include <span>

#include "render/Bitmap32.h"
#include "render/Graphic.h"

namespace lumivale {

// Background picture modes.
enum TGraphicMode : std::int32_t { gmTile = 0, gmFit = 1, gmCenter = 2, gmCover = 3 };

// Draws the graphic onto the top left W x H of the canvas: tiled, fitted, centred (fitted
// when larger than the area) or covering (any other mode). Failures while scaling leave the
// canvas as it was.
void DrawGraphicByMode(TBitmap32& canvas, std::int32_t W, std::int32_t H, std::int32_t mode,
                       const TGraphic& graphic);

// Stretches `source` into `rect` of `dest` with linear filtering, through `mask` when one is
// given (its blue channel limits the alpha), then copies the result over the whole of dest
// (opaque: dest outside rect becomes transparent) or blends it on. resetAlpha makes the
// source opaque first. Should the drawing fail, the source is drawn into rect directly.
void BlendGraphicInto(TBitmap32& source, TBitmap32& dest, const TRect& rect, bool opaque,
                      bool resetAlpha, const TBitmap32* mask);
// The same for a graphic, drawn first into a bitmap of its own size; always blended.
void BlendGraphicInto(const TGraphic& source, TBitmap32& dest, const TRect& rect, bool resetAlpha,
                      const TBitmap32* mask);

// Image flags: bit 0 mirror left-right, bit 1 mirror top-bottom, bit 2 grey.
enum TImageFlag : std::int32_t {
    ifMirrorHorz = 1,
    ifMirrorVert = 2,
    ifGreyscale = 4,
    ifWhiteBorder = 8,
};
void ApplyImageEffects(TBitmap32& bitmap, std::int32_t flags);

// Each pixel's alpha becomes min(alpha, blue of the mask stretched to the bitmap), and values
// above 250 become 255. No mask, no change.
void ApplyAlphaMask(TBitmap32& bitmap, const TBitmap32* mask);

// Pixels equal to `color` become transparent black.
void ClearColorKey(TBitmap32& bitmap, TColor32 color);

// Colour and alpha from the same content drawn on opaque black and on opaque white.
void AlphaFromBlackAndWhite(TBitmap32& dest, const TBitmap32& onBlack, const TBitmap32& onWhite);

// The first frame of a GIF with transparency, drawn into the caller-sized bitmap: its
// transparent pixels transparent black, the others opaque. From the bytes when given, else
// from the file (which must end in ".GIF", any case). False when the GIF has no transparency
// or cannot be read.
bool LoadTransparentGif(TBitmap32& bitmap, const std::filesystem::path& fileName,
                        const std::span<const std::uint8_t>* bytes);

}  // namespace lumivale
