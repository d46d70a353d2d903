/*
 * Checks the package writer by building packages in memory and reading them back. One test mixes
 * small and very large payloads under different packings, then compares each extracted block and
 * whether it was stored compressed. The other gives the writer an unreadable input file and looks
 * for its path in the error.
 */
#include <gtest/gtest.h>

#include "package/BlockExtractor.h"
#include "package/PackageReader.h"
#include "package/TestPackages.h"

namespace lumivale {
namespace {

using test::Pattern;

std::vector<std::uint8_t> Text(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    // The index wraps at 7, the length of "slides ", so the literal's closing zero byte is never
    // copied.
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>("slides "[i % 7]);
    return v;
}

std::vector<std::uint8_t> Payload(const std::vector<std::uint8_t>& file, const TPackage& p,
                                  const TImgData& item) {
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(ExtractBlockToStream(out, MemoryByteSource(file), ItemBlock(p, item)));
    return out;
}

TEST(PackageWriter, PayloadsLandInOrderWhateverTheirPacking) {
    // Small and large payloads, packed on worker threads or streamed, must come out in order.
    PackageDescription d = test::EmptyDescription();
    std::vector<std::vector<std::uint8_t>> payloads;
    const Packing packings[] = {Packing::Zlib, Packing::Raw, Packing::Auto};
    for (int i = 0; i < 12; ++i) {
        payloads.push_back(i % 4 == 3 ? Text(3000 + i) : Pattern(1000 + 37 * i, std::uint8_t(i)));
        d.Items.push_back(
            {TImgData{}, {PayloadSource::FromBytes(payloads.back()), packings[i % 3]}});
    }
    payloads.push_back(Text((std::size_t{64} << 20) + 1));  // too large for the worker threads
    d.Items.push_back({TImgData{}, test::PackedPayload(payloads.back())});
    payloads.push_back(Pattern((std::size_t{64} << 20) + 1, 3));  // incompressible, streamed
    d.Items.push_back({TImgData{}, {PayloadSource::FromBytes(payloads.back()), Packing::Auto}});

    const auto file = WritePackageToMemory(d);
    const TPackage p = ReadPackage(MemoryByteSource(file));
    ASSERT_EQ(p.Items.size(), payloads.size());
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Payload(file, p, p.Items[i]), payloads[i]);
        // Zlib packs items 0, 3, 6 and 9 whatever they hold. Auto packs only the text among items
        // 2, 5, 8 and 11, which is 11. Item 7 is text too but falls to Raw, so it stays unpacked.
        // Of the two large ones, 12 is text and 13 is noise.
        const bool packedExpected = i < 12 ? (i % 3 == 0 || (i % 3 == 2 && i % 4 == 3)) : i == 12;
        EXPECT_EQ(p.Items[i].StoredSize > 0, packedExpected);
    }
    EXPECT_LT(p.Items[12].StoredSize, 1 << 20);
}

TEST(PackageWriter, AnUnreadableInputStopsTheBuildNamingIt) {
    PackageDescription d = test::EmptyDescription();
    // FromFile runs outside the try block, so the error has to come from WritePackageToMemory, not
    // from naming the file.
    d.Items.push_back(
        {TImgData{}, {PayloadSource::FromFile("/nonexistent/pic.jpg"), Packing::Zlib}});
    try {
        WritePackageToMemory(d);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/pic.jpg"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace lumivale
