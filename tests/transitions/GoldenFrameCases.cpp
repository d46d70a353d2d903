/*
 * Draws a transition between two generated pictures, hashes each frame it shows and picks the
 * hashes at three moments, to be set against a constant table. The test compares the two, while
 * the printing program writes new rows from the same functions. The table therefore depends on
 * everything that feeds a hash: the pattern seeds, the translucent pixel, the 1600 ms length and
 * the way frames are picked. Change one of these and the rows have to be printed again, even if
 * the effects draw as before.
 */
#include "GoldenFrameCases.h"

#include "TransitionTestSupport.h"

namespace lumivale::test {
namespace {

// FNV-1a over the pixels, row by row.
std::uint64_t Fingerprint(const TBitmap32& b) {
    // The start value, the multiplier and the order of exclusive or before multiplication are all
    // built into the stored fingerprints. The product wraps modulo 2 to the 64th, which is well
    // defined for unsigned numbers.
    std::uint64_t h = 1469598103934665603ull;
    for (std::int32_t y = 0; y < b.Height(); ++y)
        for (std::int32_t x = 0; x < b.Width(); ++x) {
            std::uint32_t p = b.Pixel(x, y).Argb;
            // Takes the lowest byte first by shifting, so the result does not depend on the byte
            // order of the machine: 0x40123456 goes in as 56, 34, 12, 40.
            for (int i = 0; i < 4; ++i, p >>= 8) h = (h ^ (p & 0xFF)) * 1099511628211ull;
        }
    return h;
}

// Two effects of each family (one where the family has one), on a small picture; the crossfade,
// a slide and a masked wipe also at a size whose frames are drawn in bands.
constexpr GoldenCase kCases[] = {
    // clang-format off
    {1, 160, 100, 0x162f9e1c7d4ee5e1ull, 0xddbcef958a816573ull, 0xe8b4c9cb9a71e7b2ull},
    {12, 160, 100, 0x92bdf08ea34a2dc3ull, 0x6e3810370a2fa210ull, 0x51b4641ebb1abf33ull},
    {23, 160, 100, 0x212d5b179b29f214ull, 0x091faa5107629348ull, 0x1b725c5858d3bb50ull},
    {50, 160, 100, 0x9608776287cf300full, 0xee3b60293efa4363ull, 0xa573c5b348265439ull},
    {65, 160, 100, 0xf76e9154f96aa1cbull, 0x7442166519c2bdbeull, 0x1545b198c794a184ull},
    {67, 160, 100, 0xda8bf07a5ecb0536ull, 0x123ac02a220ea696ull, 0xd2a5b1fa9fc17076ull},
    {69, 160, 100, 0x5bfdd5ad36e80671ull, 0x1da05ae197f22ad9ull, 0x3b6141af6a8e4d2bull},
    {70, 160, 100, 0x8dd585acdec772d3ull, 0x2ecf8e6888b80dadull, 0x9beb8fa17f4f05bdull},
    {71, 160, 100, 0x3f48466a544e622eull, 0x2b1105650d78f36bull, 0xf535edf660cfa272ull},
    {74, 160, 100, 0xa629e6f586216b27ull, 0xbb13dab95c3f2b41ull, 0xbe28c908ef9500cfull},
    {77, 160, 100, 0xa048aa6f9c6e89e3ull, 0x9edaad0778d60ffaull, 0x1f38a882c63ac61bull},
    {90, 160, 100, 0x8d489393232b74eaull, 0x39ae39bbdc54d795ull, 0x421acba25ecf22b7ull},
    {96, 160, 100, 0x962f04d246f1fed8ull, 0xa17fb9ec71a18d89ull, 0x91985c5c8cf8e586ull},
    {99, 160, 100, 0xa6705d090ca1c663ull, 0xdde08b1964e60ba0ull, 0x3ea8bd1c73b9a8aaull},
    {101, 160, 100, 0xff19edc81108d5edull, 0x82f958ee5d722c53ull, 0x77896cd43254bd50ull},
    {102, 160, 100, 0x4b002b4acaa93b10ull, 0x55a1f926f8fca47full, 0x165594b8543a2e4bull},
    {103, 160, 100, 0x9cba11e42f4ac2cfull, 0xfc289e8e0fc555efull, 0xba664ec2e05ea893ull},
    {110, 160, 100, 0xdd559e6fe5323499ull, 0xef77038bdc332409ull, 0x10446598cad98d0eull},
    {115, 160, 100, 0xeaddbe3821e5a05aull, 0xf5761f08e3f34d72ull, 0xd07afe9084ae0fa8ull},
    {116, 160, 100, 0x6bc11b11d73095d7ull, 0xa8cd79ced73fd8fdull, 0x193e5ecacb178bd0ull},
    {117, 160, 100, 0x4d7d866b43b8080cull, 0x8316a5855ba67dd8ull, 0xcaf52ddb9a6aac37ull},
    {119, 160, 100, 0x4bfc0793bb61bb30ull, 0x5cbc7fc2620371ffull, 0x2c16033721dc5f62ull},
    {121, 160, 100, 0x0a1f5ec9a24b8659ull, 0xbcff7f151dd74783ull, 0xf7b9bc9ccaa1d268ull},
    {123, 160, 100, 0x2fc3dd6c5d2ecec9ull, 0xbcff7f151dd74783ull, 0x3f379cbb598d3f77ull},
    {125, 160, 100, 0x09772919eb2069d3ull, 0x005e4ecc34d31d3dull, 0xc3b17e2e502b49beull},
    {127, 160, 100, 0x4095403f591310bbull, 0x5ed44cc8719c439bull, 0x706759b473738d07ull},
    {129, 160, 100, 0x600cc1fc437f2c7bull, 0x2e9866f1aa393b62ull, 0x185863671981fdfbull},
    {130, 160, 100, 0x3225c84c732efb74ull, 0xcde40ce2eaa20f34ull, 0x21867119e84bf4c8ull},
    {131, 160, 100, 0xad1159f9fb6b4975ull, 0x34f6c36eb8d81a52ull, 0x041a722cda4c32d1ull},
    {133, 160, 100, 0x704966eb54732cadull, 0xc053ae515e450338ull, 0x122a365c262a1fb6ull},
    {135, 160, 100, 0x5b05b207889271e6ull, 0x7ef7ff491d3928e3ull, 0xaae2297462b1ccc4ull},
    {137, 160, 100, 0xaae05a64def23631ull, 0x7789d4ee6234855dull, 0x6f14dc35c4b349f2ull},
    {115, 1920, 1080, 0x92024859b559b35eull, 0x4100fa0e57f74d5dull, 0xca360eaa5e3af438ull},
    {1, 1920, 1080, 0x34fa64d90f2b66dbull, 0xd2369e0361b19e23ull, 0x186774f351b98d8aull},
    {77, 1920, 1080, 0x394c1be68bf71cf0ull, 0xc40050af0ada69c7ull, 0x1f750add0cdd35beull},
    // clang-format on
};

}  // namespace

// The span points into a constant array that lives as long as the program, so callers may keep it.
std::span<const GoldenCase> GoldenCases() {
    return kCases;
}

std::vector<std::uint64_t> DrawnFingerprints(const GoldenCase& c) {
    const TBitmap32 oldImage = Pattern(c.Width, c.Height, 7);
    TBitmap32 newImage = Pattern(c.Width, c.Height, 0x5A5A5A);
    // Needs a picture of at least 2 x 2 pixels.
    newImage.SetPixel(1, 1, TColor32(0x40123456));  // not opaque: shown opaque
    std::vector<std::uint64_t> all;
    test::TransitionRig rig;
    // Each frame is hashed as it is shown and not kept, so the full HD cases do not hold a whole
    // transition of bitmaps in memory.
    rig.Watch(oldImage, newImage, c.Effect, 1600,
              [&](int, const TBitmap32& shown) { all.push_back(Fingerprint(shown)); });
    // With five frames n is 4 and the picks are frames 1, 2 and 3: distinct, and all before the
    // final one. Callers recognise the empty result by its size not being 3.
    if (all.size() < 5) return {};
    const std::size_t n = all.size() - 1;
    // Index n is the final frame, which is not picked. Multiplying before dividing keeps the last
    // pick close to three quarters: for n = 10 it is 7, where 3 * (10 / 4) would give 6.
    return {all[n / 4], all[n / 2], all[3 * n / 4]};
}

}  // namespace lumivale::test
