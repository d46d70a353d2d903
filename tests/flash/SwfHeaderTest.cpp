// The stage size read from a movie's header, plain and packed, and headers that give none.
#include <gtest/gtest.h>

#include "flash/SwfHeader.h"
#include "package/TestPackages.h"

namespace lumivale::test {
namespace {

// A movie header: signature, version, length, then the frame-size rectangle.
std::vector<std::uint8_t> SwfHeader(const char* signature, std::int32_t xMax, std::int32_t yMax,
                                    int bits = 16) {
    std::vector<std::uint8_t> rect;
    std::uint64_t acc = 0;
    int used = 0;
    // Bits go out most significant first: each shifts into acc from the right, and every eighth
    // one flushes a byte. Fields therefore run across byte borders.
    const auto put = [&](std::int64_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            acc = (acc << 1) | ((value >> i) & 1);
            if (++used == 8) {
                rect.push_back(std::uint8_t(acc));
                acc = 0;
                used = 0;
            }
        }
    };
    put(bits, 5);
    put(0, bits);
    put(xMax, bits);
    put(0, bits);
    put(yMax, bits);
    // The last byte is filled with zero bits on the right. With 16-bit fields the rectangle takes
    // 5 + 4 * 16 = 69 bits, so 5 bits are left over and shift by 3 into a ninth byte.
    if (used) rect.push_back(std::uint8_t(acc << (8 - used)));
    rect.insert(rect.end(), {0, 24, 1, 0});  // frame rate and count
    std::vector<std::uint8_t> movie = {std::uint8_t(signature[0]),
                                       std::uint8_t(signature[1]),
                                       std::uint8_t(signature[2]),
                                       10,
                                       0,
                                       0,
                                       0,
                                       0};
    // The eight bytes before the body stay unpacked in either form.
    const std::vector<std::uint8_t> body = signature[0] == 'C' ? Zlib(rect) : rect;
    movie.insert(movie.end(), body.begin(), body.end());
    return movie;
}

TEST(SwfHeader, StageSizeOfPlainAndPackedMovies) {
    EXPECT_EQ(ReadSwfFrameSize(SwfHeader("FWS", 11000, 8000)), (TPoint{550, 400}));
    EXPECT_EQ(ReadSwfFrameSize(SwfHeader("CWS", 11000, 8000)), (TPoint{550, 400}));
    // Sizes are in twentieths of a pixel and round down: 11019 / 20 = 550.95 gives 550, 8039 / 20
    // = 401.95 gives 401. 31 is the widest field the five-bit count can state.
    EXPECT_EQ(ReadSwfFrameSize(SwfHeader("FWS", 11019, 8039, 31)), (TPoint{550, 401}));
    // Zero-width fields leave just the five count bits, which is a valid empty stage.
    EXPECT_EQ(ReadSwfFrameSize(SwfHeader("FWS", 0, 0, 0)), (TPoint{0, 0}));
}

TEST(SwfHeader, CutOrBrokenHeadersHaveNoSize) {
    std::vector<std::uint8_t> cut = SwfHeader("FWS", 11000, 8000);
    cut.resize(10);  // the rectangle needs 9 bytes after the file header
    EXPECT_FALSE(ReadSwfFrameSize(cut));
    EXPECT_FALSE(ReadSwfFrameSize(Bytes("FWS")));
    EXPECT_FALSE(ReadSwfFrameSize({}));
    std::vector<std::uint8_t> broken = SwfHeader("CWS", 11000, 8000);
    // The signature still promises a zlib stream, but its first bytes are no longer a zlib header.
    for (std::size_t i = 8; i < broken.size(); ++i) broken[i] = 0xFF;
    EXPECT_FALSE(ReadSwfFrameSize(broken));
}

}  // namespace
}  // namespace lumivale::test
