/*
 * Builds small PNG and GIF files in memory byte by byte, so that tests control details such as
 * colour type, palette, transparency, disposal and interlacing. The PNG builders compress rows
 * with zlib and wrap them in checksummed chunks. The GIF builders share one path, which writes the
 * header, an optional loop block and then each frame, its pixels packed by a local LZW encoder.
 * Other formats go through Qt's own image writer.
 */
#include "TestPictures.h"

#include <zlib.h>

#include <QBuffer>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace lumivale::test {

namespace {

// Big-endian, as PNG wants its numbers: 300 becomes 0, 0, 1, 44.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(std::uint8_t(v >> s));
}

// The length counts the data alone, but the checksum covers the four type letters and the data,
// hence the joined body.
void Chunk(std::vector<std::uint8_t>& out, const char* type,
           const std::vector<std::uint8_t>& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// GIF's LZW for 2-bit indexes: codes grow from 3 to 12 bits; a full table starts again.
std::vector<std::uint8_t> Lzw(const std::vector<std::uint8_t>& indexes) {
    // Codes 0 to 3 are the colours themselves, so clear and end follow at 4 and 5 and the first
    // table entry is 6.
    constexpr std::uint32_t kClear = 4, kEnd = 5;
    std::vector<std::uint8_t> bits;
    std::uint32_t acc = 0;
    int n = 0, size = 3;
    // Codes are packed from the lowest bit up. At most 7 bits wait between calls, so a 12-bit code
    // always fits. The indexes 0, 0, 0 give the codes 4, 0, 6, 5, which pack into the bytes 0x84
    // and 0x0B.
    const auto put = [&](std::uint32_t code) {
        acc |= code << n;
        n += size;
        while (n >= 8) {
            bits.push_back(std::uint8_t(acc));
            acc >>= 8;
            n -= 8;
        }
    };
    std::unordered_map<std::uint32_t, std::uint32_t> table;
    std::uint32_t last = kEnd;  // the highest code given
    put(kClear);
    if (indexes.empty()) {
        put(kEnd);
    } else {
        std::uint32_t prefix = indexes[0];
        for (std::size_t i = 1; i < indexes.size(); ++i) {
            // A prefix code and the next index identify a longer run. The index takes the low 8
            // bits, so different pairs cannot share a key.
            const std::uint32_t key = (prefix << 8) | indexes[i];
            if (const auto it = table.find(key); it != table.end()) {
                prefix = it->second;
                continue;
            }
            put(prefix);
            table[key] = ++last;
            // The width grows when the newest entry no longer fits: entries 6 and 7 keep 3 bits,
            // entry 8 makes the next code 4 bits wide. The decoder widens at the same point, so
            // moving this step would garble what follows.
            if (last >= (1u << size)) ++size;
            // The clear code is still written with 12 bits; only after it do both sides go back to
            // 3 bits and an empty table.
            if (last == 4095) {
                put(kClear);
                table.clear();
                size = 3;
                last = kEnd;
            }
            prefix = indexes[i];
        }
        put(prefix);
        put(kEnd);
    }
    if (n > 0) bits.push_back(std::uint8_t(acc));
    return bits;
}

}  // namespace

std::vector<std::uint8_t> MakeSolidPng(int width, int height, std::uint8_t r, std::uint8_t g,
                                       std::uint8_t b) {
    // The extra first byte stays 0, which tells PNG that the row is unfiltered. This one row is
    // fed to the compressor once per line of the picture.
    std::vector<std::uint8_t> row(1 + static_cast<std::size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        row[1 + x * 3] = r;
        row[2 + x * 3] = g;
        row[3 + x * 3] = b;
    }
    z_stream z{};
    deflateInit(&z, Z_DEFAULT_COMPRESSION);
    std::vector<std::uint8_t> packed;
    std::vector<std::uint8_t> chunk(1 << 16);
    // One round more than there are rows: the last has no input and only finishes the stream.
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = last ? nullptr : row.data();
        z.avail_in = last ? 0 : static_cast<uInt>(row.size());
        do {
            z.next_out = chunk.data();
            z.avail_out = static_cast<uInt>(chunk.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            packed.insert(packed.end(), chunk.data(), z.next_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    Put32(ihdr, static_cast<std::uint32_t>(width));
    Put32(ihdr, static_cast<std::uint32_t>(height));
    // 8 bits per sample and colour type 2, plain RGB, with no interlacing.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    return out;
}

std::vector<std::uint8_t> MakePng(int width, int height, int colorType,
                                  const std::vector<std::uint8_t>& samples,
                                  const std::vector<std::uint8_t>& palette,
                                  const std::vector<std::uint8_t>& trns) {
    // Types 2, 4 and 6 are RGB, grey with alpha and RGBA. The rest, grey and palette, have one
    // sample per pixel. A 2 by 2 RGBA picture thus needs a stride of 8 and 16 samples, or the
    // check below throws.
    const int channels = colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    if (samples.size() != stride * height) throw std::logic_error("sample count");
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        raw.insert(raw.end(), samples.begin() + static_cast<long>(y * stride),
                   samples.begin() + static_cast<long>((y + 1) * stride));
    }
    // The bound is the worst case; compress then replaces it with the real length, to which the
    // buffer is cut.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(packedSize);

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    Put32(ihdr, static_cast<std::uint32_t>(width));
    Put32(ihdr, static_cast<std::uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(colorType), 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    // PNG requires the palette before the transparency chunk, and both before the pixel data.
    if (!palette.empty()) Chunk(out, "PLTE", palette);
    if (!trns.empty()) Chunk(out, "tRNS", trns);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    return out;
}

std::vector<std::uint8_t> MakeGif(int width, int height, const std::vector<std::uint8_t>& palette,
                                  const std::vector<GifFrame>& frames, bool loops) {
    // A count of 0 means endless repetition; a single frame, or no wish to loop, leaves the loop
    // block out altogether.
    return MakeGifWithLoopCount(width, height, palette, frames,
                                frames.size() > 1 && loops ? std::optional<int>(0) : std::nullopt);
}

std::vector<std::uint8_t> MakeGifWithLoopCount(int width, int height,
                                               const std::vector<std::uint8_t>& palette,
                                               const std::vector<GifFrame>& frames,
                                               std::optional<int> loopCount) {
    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    // GIF stores its numbers low byte first, unlike PNG.
    const auto put16 = [&](int v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    put16(width);
    put16(height);
    out.insert(out.end(), {0x81, 0, 0});  // global table of 4 colours
    std::vector<std::uint8_t> table = palette;
    // Four colours of three bytes each: a shorter palette is filled up with black, a longer one is
    // cut.
    table.resize(12, 0);
    out.insert(out.end(), table.begin(), table.end());
    if (loopCount) {
        out.insert(out.end(),
                   {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1});
        put16(*loopCount);
        out.push_back(0);
    }
    for (const auto& f : frames) {
        // The disposal method sits in bits 2 to 4 and the transparency flag in bit 0, so disposal
        // 2 with transparency gives 9.
        out.insert(out.end(),
                   {0x21, 0xF9, 4, std::uint8_t((f.Transparent ? 1 : 0) | (f.Disposal & 7) << 2)});
        put16(f.DelayCs);
        out.insert(out.end(), {std::uint8_t(f.Transparent.value_or(0)), 0});
        // A width of 0 stands for the whole canvas, and the frame's height is then ignored too.
        const int w = f.Width > 0 ? f.Width : width, h = f.Width > 0 ? f.Height : height;
        out.push_back(0x2C);
        put16(f.Left);
        put16(f.Top);
        put16(w);
        put16(h);
        out.push_back(f.Interlaced ? 0x40 : 0);
        out.push_back(2);  // minimum code size
        std::vector<std::uint8_t> rows;
        if (f.Interlaced) {
            // Interlaced rows are stored in four passes. For a height of 8 the order is 0, then 4,
            // then 2 and 6, then 1, 3, 5 and 7. The indexes are given in normal order and must
            // cover the full frame.
            for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = start; y < h; y += step)
                    rows.insert(rows.end(), f.Indexes.begin() + y * w,
                                f.Indexes.begin() + (y + 1) * w);
        }
        const std::vector<std::uint8_t> bits = Lzw(f.Interlaced ? rows : f.Indexes);
        // Data goes out in blocks of at most 255 bytes, each led by its length: 600 bytes become
        // 255, 255 and 90. The zero length after the loop ends the frame's data.
        for (std::size_t at = 0; at < bits.size(); at += 255) {
            const std::size_t len = std::min<std::size_t>(255, bits.size() - at);
            out.push_back(std::uint8_t(len));
            out.insert(out.end(), bits.begin() + static_cast<long>(at),
                       bits.begin() + static_cast<long>(at + len));
        }
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

std::vector<std::uint8_t> SaveImage(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Throws when Qt cannot write the format, so a test never goes on with an empty file.
    if (!image.save(&buffer, format, quality)) throw std::runtime_error("cannot save");
    return {bytes.begin(), bytes.end()};
}

}  // namespace lumivale::test
