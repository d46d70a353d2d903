/*
 * Builds a whole PNG in memory: the shader fills the raw rows, zlib packs them, and the chunk
 * lambda appends header, data and end in the order the format requires.
 */
#include "artwork/PngEncoder.h"

#include <zlib.h>

namespace lumivale {
namespace {

// PNG stores its numbers with the highest byte first: 258 becomes 0, 0, 1, 2.
void PutBig32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

std::vector<std::uint8_t> EncodeShadedPng(int w, int h, const TAlphaShader& shade) {
    std::vector<std::uint8_t> raw;
    raw.reserve(static_cast<std::size_t>(w * 4 + 1) * h);
    for (int y = 0; y < h; ++y) {
        // Each row starts with its filter type, 0 for none, hence w * 4 + 1 bytes a row.
        raw.push_back(0);
        for (int x = 0; x < w; ++x) {
            std::uint8_t rgba[4];
            // The array is not initialised, so the shader must set all four bytes.
            shade(x, y, rgba);
            raw.insert(raw.end(), rgba, rgba + 4);
        }
    }
    uLongf packedSize = compressBound(raw.size());
    std::vector<std::uint8_t> packed(packedSize);
    // packedSize goes in as the room available and comes back as the length used, to which the
    // buffer is then cut.
    compress(packed.data(), &packedSize, raw.data(), raw.size());
    packed.resize(packedSize);
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto chunk = [&png](const char* tag, const std::vector<std::uint8_t>& data) {
        PutBig32(png, static_cast<std::uint32_t>(data.size()));
        // Taken after the length is written, because the checksum covers the tag and data but not
        // the length.
        const std::size_t start = png.size();
        png.insert(png.end(), tag, tag + 4);
        png.insert(png.end(), data.begin(), data.end());
        PutBig32(png, static_cast<std::uint32_t>(crc32(0, png.data() + start, png.size() - start)));
    };
    std::vector<std::uint8_t> header;
    PutBig32(header, static_cast<std::uint32_t>(w));
    PutBig32(header, static_cast<std::uint32_t>(h));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return png;
}

}  // namespace lumivale
