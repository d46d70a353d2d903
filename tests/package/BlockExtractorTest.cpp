/*
 * Checks that a block is cut out of a larger file at exactly its place and size, whether it is
 * copied raw or inflated, and that bad references are refused. The tests wrap a block in junk
 * bytes, describe it by a BlockRef (offset, declared size, stored size, packed flag) and compare
 * what arrives in a sink. ExtractBlock reports failure by throwing PackageError. The stream and
 * file extractors report it through their result instead, and must leave their target as it was.
 */
#include <gtest/gtest.h>

#include "package/BlockExtractor.h"
#include "package/PackageError.h"
#include "package/TestPackages.h"

namespace lumivale {
namespace {

using test::Pattern;
using test::Zlib;

// A file of 100 junk bytes, then a block, then 50 junk bytes.
struct Fixture {
    std::vector<std::uint8_t> file;
    std::int64_t at = 100;
    // The junk in front has to be as long as `at`. The junk on both sides differs from the block,
    // so a read that starts early or runs on shows up in the comparison.
    explicit Fixture(const std::vector<std::uint8_t>& block) {
        file = Pattern(100, 4);
        file.insert(file.end(), block.begin(), block.end());
        const auto tail = Pattern(50, 5);
        file.insert(file.end(), tail.begin(), tail.end());
    }
};

// The label "item 3" is what the refusal test later expects at the front of each error message.
std::vector<std::uint8_t> Extract(const Fixture& f, BlockRef b,
                                  std::int64_t limit = kMaxMemoryBlockSize) {
    MemorySink sink;
    ExtractBlock(MemoryByteSource(f.file), b, sink, limit, "item 3");
    return std::move(sink.Bytes());
}

TEST(BlockExtractor, CopiesRawAndInflatesPackedBlocks) {
    const auto data = Pattern(1 << 20, 7);  // spans several copy chunks
    const Fixture raw(data);
    // For a raw block the declared size alone gives the length; its stored size is 0.
    EXPECT_EQ(Extract(raw, {raw.at, std::int64_t(data.size()), 0, false}), data);

    const auto packed = Zlib(data);
    const Fixture z(packed);
    EXPECT_EQ(Extract(z, {z.at, std::int64_t(data.size()), std::int64_t(packed.size()), true}),
              data);
}

TEST(BlockExtractor, PackedBlocksGiveAtMostTheirDeclaredSize) {
    const auto data = Pattern(5000, 7);
    const auto packed = Zlib(data);
    const Fixture f(packed);
    const auto stored = std::int64_t(packed.size());
    // A stream holding more than declared gives its first bytes.
    EXPECT_EQ(Extract(f, {f.at, 1234, stored, true}),
              std::vector<std::uint8_t>(data.begin(), data.begin() + 1234));
    // A stream that ends properly before the declared size gives what it produced.
    EXPECT_EQ(Extract(f, {f.at, 9000, stored, true}), data);
    // Nothing declared, nothing produced.
    EXPECT_TRUE(Extract(f, {f.at, 0, stored, true}).empty());
}

// The file goes on for 60 bytes from this offset, 10 of the block and 50 of junk, so treating size
// 0 as "up to the end" would return them.
TEST(BlockExtractor, BothSizesZeroIsAnEmptyBlockNotTheRestOfTheFile) {
    const Fixture f(Pattern(10));
    EXPECT_TRUE(Extract(f, {f.at, 0, 0, false}).empty());
}

TEST(BlockExtractor, RefusesBadBlocksNamingThePlace) {
    const auto data = Pattern(5000, 7);
    const auto packed = Zlib(data);
    const Fixture f(packed);
    const auto stored = std::int64_t(packed.size());
    auto badHeader = packed;
    // The low four bits of the first zlib byte name the method, and deflate is 8; 0x12 gives 2, so
    // the stream fails at its header.
    badHeader[0] = 0x12;
    const Fixture bh(badHeader);
    // Random bytes deflate to stored blocks; text deflates to codes that can be broken.
    std::vector<std::uint8_t> text;
    // The text repeats every 63 bytes (9 letters, 7 shifts), which lets deflate shorten it.
    for (int i = 0; i < 2000; ++i)
        text.push_back(static_cast<std::uint8_t>("lumivale "[i % 9] + i % 7));
    auto corrupt = Zlib(text);
    // The two header bytes and the four checksum bytes at the end stay intact, so the refusal
    // comes from the deflate data between them.
    for (std::size_t i = 4; i < corrupt.size() - 4; ++i) corrupt[i] ^= 0xA5;
    const Fixture cr(corrupt);
    // Cases hold their fixture by reference, so each fixture must be declared before the table.
    // Sizes of `stored + 51` reach one byte beyond the 50 junk bytes, the smallest overrun of the
    // file. Half of the stored bytes is an error, unlike a stream that ends properly before its
    // declared size.
    struct Case {
        const char* name;
        const Fixture& f;
        BlockRef b;
        std::int64_t limit;
    } cases[] = {
        {"raw past the end", f, {f.at, stored + 51, 0, false}, kMaxMemoryBlockSize},
        {"raw before the start", f, {-1, 10, 0, false}, kMaxMemoryBlockSize},
        {"packed past the end", f, {f.at, 5000, stored + 51, true}, kMaxMemoryBlockSize},
        {"negative size", f, {f.at, -1, 0, false}, kMaxMemoryBlockSize},
        {"bad zlib header", bh, {bh.at, 5000, stored, true}, kMaxMemoryBlockSize},
        {"corrupt zlib data",
         cr,
         {cr.at, 2000, std::int64_t(corrupt.size()), true},
         kMaxMemoryBlockSize},
        {"stored bytes cut short", f, {f.at, 5000, stored / 2, true}, kMaxMemoryBlockSize},
        {"declared size above the limit", f, {f.at, 0x7FFFFFFF, stored, true}, kMaxFileBlockSize},
        {"raw size above the limit", f, {f.at, 200, 0, false}, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only a PackageError counts as a refusal; another exception leaves the loop and fails the
        // test.
        try {
            Extract(c.f, c.b, c.limit);
            ADD_FAILURE() << "extracted";
        } catch (const PackageError& e) {
            // rfind with position 0 matches only at the front, so the message has to begin with
            // the label.
            EXPECT_EQ(std::string(e.what()).rfind("item 3: ", 0), 0u) << e.what();
        }
    }
}

TEST(BlockExtractor, AZlibBombStopsAtTheDeclaredSize) {
    const std::vector<std::uint8_t> zeros(64 << 20, 0);
    const auto bomb = Zlib(zeros, 9);  // about 64 KiB
    const Fixture f(bomb);
    // Counts without keeping anything: memory stays flat however far the stream inflates.
    struct CountingSink final : ByteSink {
        std::uint64_t n = 0;
        void Write(std::span<const std::uint8_t> b) override { n += b.size(); }
        std::uint64_t Position() const override { return n; }
    } sink;
    // 64 MiB of zeros are declared as 1 MiB: both the returned count and the bytes that reached
    // the sink must stop at 1,048,576.
    EXPECT_EQ(
        ExtractBlock(MemoryByteSource(f.file), {f.at, 1 << 20, std::int64_t(bomb.size()), true},
                     sink, kMaxMemoryBlockSize, "bomb"),
        1u << 20);
    EXPECT_EQ(sink.n, 1u << 20);
}

TEST(BlockExtractor, RuntimeExtractorsLeaveNothingBehindOnFailure) {
    const auto data = Pattern(300, 3);
    const Fixture f(data);
    const MemoryByteSource source(f.file);
    std::vector<std::uint8_t> stream = {1, 2, 3};
    // The block is appended, and the result is the offset where it begins: 3, after the three
    // bytes already there.
    const auto at = ExtractBlockToStream(stream, source, {f.at, 300, 0, false});
    ASSERT_EQ(at, std::optional<std::size_t>(3));
    EXPECT_EQ(std::vector<std::uint8_t>(stream.begin() + 3, stream.end()), data);
    // Raw bytes passed off as a packed block do not inflate; the stream must keep its 3 + 300
    // bytes.
    EXPECT_FALSE(ExtractBlockToStream(stream, source, {f.at, 300, 50, true}));
    EXPECT_EQ(stream.size(), 303u);

    test::ScratchDir dir;
    EXPECT_TRUE(ExtractBlockToFile(source, dir / "ok.bin", {f.at, 300, 0, false}));
    EXPECT_EQ(test::ReadFile(dir / "ok.bin"), data);
    EXPECT_FALSE(ExtractBlockToFile(source, dir / "bad.bin", {f.at, 300, 50, true}));
    EXPECT_FALSE(std::filesystem::exists(dir / "bad.bin"));
}

}  // namespace
}  // namespace lumivale

namespace lumivale {
namespace {

TEST(BlockExtractor, FlashPlayerCodeComesFromSectionOne) {
    test::ScratchDir dir;
    PackageDescription d = test::EmptyDescription();
    // The two payloads differ in length and content, so taking the wrong section cannot pass.
    d.FlashPlayer = PayloadSource::FromBytes(test::Pattern(700, 2));
    d.PreviewImage = PayloadSource::FromBytes(test::Pattern(50, 3));
    auto file = test::Pattern(333);  // the runtime
    const auto package = WritePackageToMemory(d);
    file.insert(file.end(), package.begin(), package.end());
    const auto saver = dir.Write("saver", file);

    std::vector<std::uint8_t> stream = {9};
    EXPECT_TRUE(ExtractFlashPlayer(stream, saver));
    EXPECT_EQ(std::vector<std::uint8_t>(stream.begin() + 1, stream.end()), test::Pattern(700, 2));

    // A readable file without a package counts as success but adds nothing; a file that is absent
    // gives false. The check at the end covers both calls.
    stream = {9};
    EXPECT_TRUE(ExtractFlashPlayer(stream, dir.Write("plain", test::Pattern(1000))));
    EXPECT_FALSE(ExtractFlashPlayer(stream, dir / "absent"));
    EXPECT_EQ(stream, std::vector<std::uint8_t>{9});
}

}  // namespace
}  // namespace lumivale
