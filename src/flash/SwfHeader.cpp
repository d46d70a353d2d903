/*
 * Reads the stage size from the rectangle at the start of a movie's body, unpacking no more than
 * the 17 bytes it can take when the movie is packed. The fields are picked out bit by bit, and the
 * size comes from the two upper bounds. A rectangle that is not wholly there gives nothing.
 */
#include "flash/SwfHeader.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace lumivale {
namespace {

constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kRectBytes = 17;  // room for four fields of up to 31 bits

// The first bytes of a zlib stream, as many as fit; fewer when the stream ends or is broken.
std::size_t Inflate(std::span<const std::uint8_t> in, std::array<std::uint8_t, kRectBytes>& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return 0;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(in.size(), 1u << 30));
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int status = Z_OK;
    while (z.avail_out > 0 && status == Z_OK) status = inflate(&z, Z_SYNC_FLUSH);
    // What came out before an error or the end still counts; the caller checks whether it is
    // enough.
    const std::size_t produced = out.size() - z.avail_out;
    inflateEnd(&z);
    return produced;
}

}  // namespace

std::optional<TPoint> ReadSwfFrameSize(std::span<const std::uint8_t> movie) {
    if (movie.size() < kHeaderBytes + 1) return std::nullopt;
    std::array<std::uint8_t, kRectBytes> rect{};
    std::size_t have = 0;
    if (movie[0] == 'C' && movie[1] == 'W' && movie[2] == 'S') {
        have = Inflate(movie.subspan(kHeaderBytes), rect);
    } else {
        have = std::min(kRectBytes, movie.size() - kHeaderBytes);
        std::copy_n(movie.begin() + kHeaderBytes, have, rect.begin());
    }
    if (have == 0) return std::nullopt;
    const int n = rect[0] >> 3;
    const std::size_t bitsNeeded = 5 + 4 * std::size_t(n);
    if ((bitsNeeded + 7) / 8 > have) return std::nullopt;
    std::size_t bit = 5;
    const auto field = [&]() -> std::int32_t {
        std::int64_t value = 0;
        for (int i = 0; i < n; ++i, ++bit)
            value = (value << 1) | ((rect[bit / 8] >> (7 - bit % 8)) & 1);
        // Signed, as the header stores it.
        if (n > 0 && (value >> (n - 1)) & 1) value -= std::int64_t{1} << n;
        return static_cast<std::int32_t>(value);
    };
    // Each call moves the shared bit position on, so the unused fields have to be read too, and in
    // this order.
    field();  // Xmin
    const std::int32_t xMax = field();
    field();  // Ymin
    const std::int32_t yMax = field();
    // 11000 twips come out as 550 pixels; the division drops a fraction.
    return TPoint{xMax / 20, yMax / 20};
}

}  // namespace lumivale
