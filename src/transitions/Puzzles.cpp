// Effects 131 to 134: square tiles change one by one, crossfading or through black.
#include <algorithm>
#include <cstring>

#include "render/PixelRows.h"
#include "transitions/Families.h"
#include "transitions/FamilyLoop.h"
#include "transitions/FamilySupport.h"
#include "transitions/TransitionEngine.h"
#include "transitions/TurnLayouts.h"

namespace lumivale {

std::vector<TPuzzleTile> MakePuzzleTiles(std::int32_t W, std::int32_t H, int m, TRandom& random) {
    std::vector<TPuzzleTile> tiles;
    if (W <= 0 || H <= 0) return tiles;
    const std::int32_t s = Ceil(H / 10.0);
    const std::int32_t rows = (H + s - 1) / s;
    const std::int32_t columns = std::min((W + s - 1) / s, 30);
    for (std::int32_t i = 0; i < columns; ++i)
        for (std::int32_t j = 0; j < rows; ++j) {
            TPuzzleTile& tile = tiles.emplace_back();
            tile.X = i * s;
            tile.Y = j * s;
            // At most 30 columns: the last one then reaches the right edge. Tiles end at the
            // picture's edges, so the last column and row are drawn like the others.
            const std::int32_t right = i == 29 ? W : std::min(W, tile.X + s);
            tile.TileW = right - tile.X;
            tile.TileH = std::min(H, tile.Y + s) - tile.Y;
            if (m == 1 || m == 3) {
                tile.TileStart = random.Fraction() * 0.75;
                tile.TileSpan = 0.25;
            } else {
                tile.TileStart = 0;
                tile.TileSpan = random.Fraction();
            }
        }
    return tiles;
}

TFrameSequence DoPuzzles(TTransThread& t, int m) {
    const std::int32_t D = EffectDuration(t);
    const std::vector<TPuzzleTile> tiles =
        MakePuzzleTiles(t.Width, t.Height, m, t.Engine().Random());
    MatchOutgoingSize(t);
    t.OldImage.ResetAlpha(255);
    const bool black = m == 3 || m == 4;
    const std::uint32_t start = t.Now();
    for (;;) {
        const double p = Progress(t, start, D);
        if (p >= 1) break;
        // Every tile is composed straight into the frame, so each pixel is written once: the
        // outgoing tile, the incoming one, or the two at the tile's level (through opaque
        // black for the fades to black). The tiles cover the frame, so it does not start from
        // the persistent picture, and nothing is kept between frames.
        for (const TPuzzleTile& tile : tiles) {
            const double u = tile.TileSpan > 0 ? (p - tile.TileStart) / tile.TileSpan : 1;
            const TBitmap32* under = &t.OldImage;  // drawn first, opaque
            const TBitmap32* over = nullptr;       // then blended at `alpha`
            std::int32_t alpha = 255;
            if (p > tile.TileStart + tile.TileSpan) {
                under = &t.NewImage;
            } else if (p > tile.TileStart) {
                if (!black) {
                    over = &t.NewImage;
                    alpha = RoundEven(u * 255);
                } else if (u >= 0.5) {
                    under = nullptr;
                    over = &t.NewImage;
                    alpha = RoundEven((2 * u - 1) * 255);
                } else {
                    under = nullptr;
                    over = &t.OldImage;
                    alpha = 255 - RoundEven(2 * u * 255);
                }
            }
            const auto bytes = std::size_t(tile.TileW) * sizeof(std::uint32_t);
            for (std::int32_t y = tile.Y; y < tile.Y + tile.TileH; ++y) {
                std::uint32_t* row = t.FrameImage.Scanline(y) + tile.X;
                if (under)
                    std::memcpy(row, under->Scanline(y) + tile.X, bytes);
                else
                    pixelrows::Fill(row, std::size_t(tile.TileW), clBlack32.Argb);
                if (over && alpha > 0)
                    pixelrows::Blend(row, over->Scanline(y) + tile.X, std::size_t(tile.TileW),
                                     std::uint8_t(std::clamp(alpha, 0, 255)));
            }
        }
        co_yield kFrameDrawn;
    }
}

}  // namespace lumivale
