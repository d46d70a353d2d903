/*
 * Checks the layout of the package trailer record, both as a field table and as encoded bytes. One
 * test claims the bytes of each table field in a set; another encodes a filled record, looks at
 * fixed offsets and decodes it again; the last expects an exception for text that is too long.
 */
#include <gtest/gtest.h>

#include <set>

#include "package/LittleEndian.h"
#include "package/Trailer.h"

namespace lumivale {
namespace {

TEST(Trailer, FieldsDoNotOverlapAndFitTheRecord) {
    std::set<int> used;
    for (const auto& f : kTrailerFields) {
        int size = 4;
        if (f.type == FieldType::U8) size = 1;
        if (f.type == FieldType::Char5) size = 5;
        // Text takes one length byte and then its capacity.
        if (f.type == FieldType::Text) size = 1 + f.capacity;
        // insert reports false for a byte that another field has claimed, which shows an overlap.
        for (int b = f.offset; b < f.offset + size; ++b)
            EXPECT_TRUE(used.insert(b).second) << f.name;
        EXPECT_LE(f.offset + size, kTrailerSize) << f.name;
    }
}

TEST(Trailer, EncodesAtTheStoredOffsets) {
    TPackageTrailer t;
    t.PackageSize = 591;
    t.LogoOffsetX = -15;
    t.BackgroundColor = 0xFF000005;
    t.ExitESC = 14;
    t.LogoExt = ".jpeg";
    t.BackgroundImageExt = ".png";
    t.RssFontName = "Arial";
    t.RssItalic = 1;
    t.VideoLibrariesEmbedded = 1;
    const auto bytes = EncodeTrailer(t);
    EXPECT_EQ(GetI32(&bytes[0]), 591);
    EXPECT_EQ(GetI32(&bytes[220]), -15);
    EXPECT_EQ(GetU32(&bytes[92]), 0xFF000005u);
    EXPECT_EQ(bytes[131], 14);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[163]), 5), ".jpeg");
    // The length byte of "Arial", ahead of its characters.
    EXPECT_EQ(bytes[260], 5);
    EXPECT_EQ(bytes[511], 1);
    EXPECT_EQ(bytes[527], 1);

    const TPackageTrailer back = DecodeTrailer(bytes.data());
    EXPECT_EQ(back.LogoExt, ".jpeg");  // no zero byte, and the next field is not part of it
    EXPECT_EQ(back.BackgroundImageExt, ".png");
    EXPECT_EQ(back.RssFontName, "Arial");
    EXPECT_EQ(back.ExitESC, 14);
    EXPECT_EQ(back.BackgroundColor, 0xFF000005u);
}

TEST(Trailer, TooLongTextIsRefusedByTheWriter) {
    TPackageTrailer t;
    // Six characters, one more than the five that ".jpeg" fills.
    t.LogoExt = ".jpeg2";
    EXPECT_THROW(EncodeTrailer(t), std::length_error);
}

}  // namespace
}  // namespace lumivale
