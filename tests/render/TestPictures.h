#pragma once
// Picture files made in memory for the tests: PNGs of any colour type (with or without a
// transparency chunk), GIFs with frames, delays and a transparent colour, and Qt-written
// JPEG/BMP files.
#include <QImage>
#include <cstdint>
#include <optional>
#include <vector>

namespace lumivale::test {

// Rows of raw samples (8 bits each) for the colour type: 0 grey, 2 RGB, 3 palette index,
// 4 grey+alpha, 6 RGBA.
std::vector<std::uint8_t> MakePng(int width, int height, int colorType,
                                  const std::vector<std::uint8_t>& samples,
                                  const std::vector<std::uint8_t>& palette = {},
                                  const std::vector<std::uint8_t>& trns = {});

struct GifFrame {
    std::vector<std::uint8_t> Indexes;  // width * height palette indexes
    int DelayCs = 10;                   // hundredths of a second
    std::optional<int> Transparent;     // transparent palette index
    // The frame's rectangle on the logical screen; a width of 0 covers the whole screen.
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Disposal = 0;         // 0 to 3: what becomes of the frame before the next one
    bool Interlaced = false;  // rows stored in the four interlaced passes
};
// A GIF with a four-colour global palette (RGB triples), its frames LZW-compressed.
std::vector<std::uint8_t> MakeGif(int width, int height, const std::vector<std::uint8_t>& palette,
                                  const std::vector<GifFrame>& frames, bool loops = true);
// The same with the NETSCAPE2.0 loop count given (0 for ever), or without the block.
std::vector<std::uint8_t> MakeGifWithLoopCount(int width, int height,
                                               const std::vector<std::uint8_t>& palette,
                                               const std::vector<GifFrame>& frames,
                                               std::optional<int> loopCount);

// A PNG (8-bit RGB) of one colour, made row by row: any size costs little memory.
std::vector<std::uint8_t> MakeSolidPng(int width, int height, std::uint8_t r, std::uint8_t g,
                                       std::uint8_t b);

// The image saved by Qt in a format ("JPEG", "BMP", "PNG").
std::vector<std::uint8_t> SaveImage(const QImage& image, const char* format, int quality = 95);

}  // namespace lumivale::test
