/*
 * Checks the conversion between Windows-1252 bytes and UTF-8 both ways, and that encoding gives no
 * result for text it cannot store.
 */
#include <gtest/gtest.h>

#include "package/Cp1252.h"

namespace lumivale {
namespace {

TEST(Cp1252, DecodesEveryByteAndEncodesBack) {
    const struct {
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"Caf\xE9 \xDCn\xEF"
         "code",
         "Café Ünïcode"},
        {"\x80\x99\x9F", "€™Ÿ"},
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\r\n", "\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(c.bytes), c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.bytes);
    }
    // The five bytes without a Windows-1252 character decode to the control code of the same
    // number (0x81 to U+0081), so all 256 values survive the round trip.
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, RefusesWhatItCannotStore) {
    EXPECT_FALSE(Utf8ToCp1252("日本"));
    EXPECT_FALSE(Utf8ToCp1252("\xC2\x85"));  // a C1 control that Windows-1252 maps elsewhere
    EXPECT_FALSE(Utf8ToCp1252("\xE9"));      // not UTF-8
    EXPECT_FALSE(Utf8ToCp1252("\xE2\x82"));  // cut short
}

}  // namespace
}  // namespace lumivale
