/*
 * Checks how a package is found at the end of a file and taken apart into trailer, records,
 * strings and payloads. Sound packages are built in memory by the writer and read back, so writer
 * and reader are tested against each other, while fixed offsets and sizes pin the layout itself.
 * Damaged ones start as a good package whose bytes are then patched at known trailer or record
 * positions. Reading gives a description with a layout, and payloads are fetched afterwards from
 * the same source with a block made from both.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "package/BlockExtractor.h"
#include "package/LittleEndian.h"
#include "package/PackageError.h"
#include "package/PackageReader.h"
#include "package/TestPackages.h"

namespace lumivale {
namespace {

using test::Bytes;
using test::Pattern;

// A runtime of `prefix` bytes followed by the package.
std::vector<std::uint8_t> WithRuntime(const PackageDescription& d, std::size_t prefix) {
    // The prefix uses pattern 9, which the payloads in this file do not, so a read that strays
    // into the runtime will not match an expected payload.
    MemorySink sink;
    sink.Write(Pattern(prefix, 9));
    WritePackage(d, sink);
    return std::move(sink.Bytes());
}

TEST(PackageReader, SectionsAndItemDataLieWhereTheSizesBeforeThemEnd) {
    // A 68,150-byte preview, three items whose section is 15,244,062 bytes, 192 bytes of
    // settings strings and an empty named-data block make a 15,312,950-byte package.
    PackageDescription d = test::EmptyDescription(std::string(152, 'T'));
    d.PreviewImage = PayloadSource::FromBytes(Pattern(68150, 2));
    // Three records of 844 bytes take 2,532 bytes, so the last payload is 15,244,062 - 2,532 -
    // 10,000,000 = 5,241,530 bytes. The payloads are stored raw to make these sizes exact, as a
    // packed size would depend on the compressor.
    const std::size_t payloads[] = {5000000, 5000000, 15244062 - 3 * 844 - 10000000};
    for (std::size_t i = 0; i < 3; ++i)
        d.Items.push_back(
            {TImgData{}, test::RawPayload(Pattern(payloads[i], std::uint8_t(3 + i)))});
    const std::size_t runtime = 4096;
    const auto file = WithRuntime(d, runtime);
    ASSERT_EQ(file.size(), runtime + 15312950);

    const MemoryByteSource source(file);
    const TPackage p = ReadPackage(source);
    const std::int64_t start = static_cast<std::int64_t>(runtime);
    EXPECT_EQ(p.Trailer.PackageSize, 15312950);
    EXPECT_EQ(p.Trailer.FileSizeSlot, 0);
    EXPECT_EQ(p.Trailer.PreviewImageSize, 68150);
    EXPECT_EQ(p.Trailer.ItemSectionSize, 15244062);
    // The 152 bytes of the title plus a two-byte length for each of the 20 strings: 152 + 40 =
    // 192.
    EXPECT_EQ(p.Trailer.SettingsStringsSize, 192);
    EXPECT_EQ(p.Layout.PackageStart, start);
    EXPECT_EQ(p.Layout.Start(Section::PreviewImage), start);
    EXPECT_EQ(p.Layout.Start(Section::Items), start + 68150);
    // Each start is the sum of the sizes before it: 68,150 + 15,244,062 = 15,312,212. Another 192
    // bytes of strings lead to the named block at 15,312,404.
    EXPECT_EQ(p.Layout.Start(Section::SettingsStrings), start + 15312212);
    EXPECT_EQ(p.Layout.NamedBlockStart, start + 15312404);
    // With no named data the area is empty, so it ends where it starts and the fixed-size tail
    // fills the rest of the file.
    EXPECT_EQ(p.Named.AreaStart + kTailSize, static_cast<std::int64_t>(file.size()));
    ASSERT_EQ(p.Items.size(), 3u);
    // Item offsets count from the start of the package, not of the file: 68,150 for the preview
    // plus 2,532 for the three records gives 70,682, without the 4,096 bytes of runtime.
    EXPECT_EQ(p.Items[0].DataOffset, 70682);
    EXPECT_EQ(p.Items[1].DataOffset, 70682 + 5000000);
    EXPECT_EQ(p.Strings.Title(), std::string(152, 'T'));

    std::vector<std::uint8_t> payload;
    // Payload i was made with pattern 3 + i, so the third item has to match pattern 5 and a mix-up
    // between items would show.
    ASSERT_TRUE(ExtractBlockToStream(payload, source, ItemBlock(p, p.Items[2])));
    EXPECT_EQ(payload, Pattern(payloads[2], 5));
    std::vector<std::uint8_t> preview;
    ASSERT_TRUE(ExtractBlockToStream(preview, source, SectionBlock(p, Section::PreviewImage)));
    EXPECT_EQ(preview, Pattern(68150, 2));
}

TEST(PackageReader, SettingsStringsAreStoredWithS15AfterS17) {
    PackageDescription d = test::EmptyDescription();
    d.Strings.S[15] = "translations";
    d.Strings.S[16] = "readme";
    // The length is passed explicitly so that the bytes are taken by count, as an effect string is
    // binary data and not text.
    d.Strings.S[17] = std::string("\x01\x02\x73", 3);
    d.Strings.S[18] = "http://update";
    d.Strings.S[14] = std::string(256, 'L');  // longer than a length byte could say
    d.Strings.S[1] = "line one\r\nline two \xE9";
    const auto file = WritePackageToMemory(d);
    const TPackage p = ReadPackage(MemoryByteSource(file));
    EXPECT_EQ(p.Strings.Translations(), "translations");
    EXPECT_EQ(p.Strings.ReadmeText(), "readme");
    EXPECT_EQ(p.Strings.Effect(), std::string("\x01\x02\x73", 3));
    EXPECT_EQ(p.Strings.UpdateUrl(), "http://update");
    EXPECT_EQ(p.Strings.LicenseText().size(), 256u);
    EXPECT_EQ(p.Strings.AboutText(), d.Strings.S[1]);

    // In the file, the readme (S16) and the effect string (S17) come before the translations.
    const auto* s = file.data() + p.Layout.Start(Section::SettingsStrings);
    std::size_t pos = 0;
    std::vector<std::string> stored;
    for (int i = 0; i < kSettingsStringCount; ++i) {
        // A stored string is a two-byte little-endian length followed by that many bytes, with no
        // terminator. pos therefore moves on by 2 + len, and an empty string still takes two
        // bytes.
        const std::uint16_t len = GetU16(s + pos);
        stored.emplace_back(reinterpret_cast<const char*>(s + pos + 2), len);
        pos += 2 + len;
    }
    EXPECT_EQ(stored[15], "readme");
    EXPECT_EQ(stored[16], std::string("\x01\x02\x73", 3));
    EXPECT_EQ(stored[17], "translations");
}

TEST(PackageReader, RecordsRoundTripEveryField) {
    PackageDescription d = test::EmptyDescription();
    // The values sit at the edges of their fields: a full extension, a caption of 250 bytes,
    // negative numbers, and a colour with its top bit set, which must come back unsigned.
    TImgData item;
    item.Ext = ".jpeg";  // fills all five bytes
    item.LabelPosition = 5;
    item.LabelFontColor = 0xFF000005;
    item.LabelX = -15;
    item.LabelY = 7;
    item.LabelBgColor = 0x123456;
    item.LabelFontName = "Caf\xE9";
    item.LabelFontStyle = 6;
    item.LabelFontSize = -1;
    item.LabelCaption = std::string(250, 'c');
    item.LabelTransparent = 1;
    item.LabelAntialiased = 14;
    item.LabelShadow = 1;
    item.Duration = -2;
    item.SizeMode = 6;
    item.MaskIndex = 0;
    item.EnterSoundIndex = 0;
    item.ImageFlags = 15;
    // 0x8A is 138, the highest effect value a manifest accepts, and 0xFF lies beyond it. Reader
    // and writer keep both, so the range is a rule of the manifest and not of the package format.
    item.ItemEffect = std::string("\x01\x8A\xFF", 3);
    item.ItemEffectSpeed = 9;
    item.FlashTransparent = 1;
    d.Items.push_back({item, test::PackedPayload(Pattern(3000))});
    d.Masks.push_back({1, test::RawPayload(Pattern(40))});
    d.EnterSounds.push_back({".midi", test::PackedPayload(Pattern(50))});
    TImgData melody;
    melody.Ext = ".mp3";
    d.Melodies.push_back({melody, test::RawPayload(Pattern(100, 7))});
    d.Melodies.push_back({melody, test::PackedPayload(Pattern(200, 8))});

    const auto file = WritePackageToMemory(d);
    const MemoryByteSource source(file);
    const TPackage p = ReadPackage(source);
    ASSERT_EQ(p.Items.size(), 1u);
    const TImgData& r = p.Items[0];
    EXPECT_EQ(r.Ext, ".jpeg");
    EXPECT_EQ(r.LabelFontColor, 0xFF000005u);
    EXPECT_EQ(r.LabelX, -15);
    EXPECT_EQ(r.LabelFontName, "Caf\xE9");
    EXPECT_EQ(r.LabelFontStyle, 6);
    EXPECT_EQ(r.LabelCaption, std::string(250, 'c'));
    EXPECT_EQ(r.LabelAntialiased, 14);
    EXPECT_EQ(r.Duration, -2);
    EXPECT_EQ(r.ItemEffect, std::string("\x01\x8A\xFF", 3));
    EXPECT_EQ(r.ItemEffectSpeed, 9);
    EXPECT_EQ(r.FlashTransparent, 1);
    // DataSize is the length after unpacking. StoredSize is the packed length, and 0 there means
    // that the payload is stored raw, as for the mask below.
    EXPECT_EQ(r.DataSize, 3000);
    EXPECT_GT(r.StoredSize, 0);
    EXPECT_EQ(p.ExtraItems.size(), 1u);
    EXPECT_EQ(p.Masks[0].Kind, 1);
    EXPECT_EQ(p.Masks[0].StoredSize, 0);
    EXPECT_EQ(p.EnterSounds[0].Ext, ".midi");

    // Melody offsets count from the start of their section: the first payload follows the
    // two records.
    EXPECT_EQ(p.Melodies[0].DataOffset, 2 * kItemRecordSize);
    EXPECT_EQ(p.Melodies[0].Ext, ".mp3");
    // The first melody is raw and the second packed, and both come out of the same call in their
    // original form.
    for (std::size_t i = 0; i < 2; ++i) {
        std::vector<std::uint8_t> out;
        ASSERT_TRUE(ExtractBlockToStream(out, source, MelodyBlock(p, p.Melodies[i])));
        EXPECT_EQ(out, Pattern(100 * (i + 1), std::uint8_t(7 + i)));
    }
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(ExtractBlockToStream(out, source, ItemBlock(p, p.Items[0])));
    EXPECT_EQ(out, Pattern(3000));
}

TEST(PackageReader, ALengthByteLargerThanItsFieldIsCutToTheField) {
    PackageDescription d = test::EmptyDescription();
    d.Items.push_back({TImgData{}, test::RawPayload(Pattern(10))});
    d.EnterSounds.push_back({".wav", test::RawPayload(Pattern(10))});
    auto file = WritePackageToMemory(d);
    // This first read only supplies the layout for finding the bytes to patch. The patches below
    // change no sizes, so the positions stay right.
    TPackage p = ReadPackage(MemoryByteSource(file));
    // Byte 300 of the record is the caption's length. It now claims 255 where the field has room
    // for 250, so a reader that trusted it would take in 5 bytes of the next field.
    file[p.Layout.Start(Section::Items) + 300] = 255;  // LabelCaption
    // The item's extension has no length byte and normally ends at a zero. With all five bytes
    // filled, the reader has to stop at the end of the field.
    for (int i = 0; i < 5; ++i) file[p.Layout.Start(Section::Items) + 12 + i] = 'x';  // no zero
    file[p.Layout.Start(Section::EnterSounds) + 12] = 200;  // Ext has room for 7
    p = ReadPackage(MemoryByteSource(file));
    EXPECT_EQ(p.Items[0].LabelCaption.size(), 250u);
    EXPECT_EQ(p.Items[0].Ext.size(), 5u);
    EXPECT_EQ(p.EnterSounds[0].Ext.size(), 7u);
}

TEST(PackageReader, ACountPastItsSectionReadsWhatFollows) {
    PackageDescription d = test::EmptyDescription();
    d.Masks.push_back({0, test::RawPayload(Pattern(40, 1))});
    d.Masks.push_back({1, test::RawPayload(Pattern(40, 2))});
    auto file = WritePackageToMemory(d);
    // Only the count changes, from 2 to 3; the section size in the trailer still describes two
    // masks.
    test::PatchTrailerI32(file, 16, 3);  // MaskCount
    const TPackage p = ReadPackage(MemoryByteSource(file));
    ASSERT_EQ(p.Masks.size(), 3u);
    // The third record is made of the first 16 bytes after the second: the first payload.
    const auto payload = Pattern(40, 1);
    // The payload bytes are read as if they were a record: the first four form the offset and byte
    // 12 the kind.
    EXPECT_EQ(p.Masks[2].DataOffset, GetI32(payload.data()));
    EXPECT_EQ(p.Masks[2].Kind, payload[12]);
}

TEST(PackageReader, ZeroCountsReadNothingWhereverTheirSectionStarts) {
    // Sections before the items are made to push the item section far past the end of the file,
    // the item section's own size brings everything after it back.
    auto file = WritePackageToMemory(test::EmptyDescription());
    // The two patches cancel out: 2^30 bytes are added before the items and the item section takes
    // 2^30 away again, so the strings behind it are found where they really are.
    test::PatchTrailerI32(file, 60, 1 << 30);     // FlashPlayerSize
    test::PatchTrailerI32(file, 28, -(1 << 30));  // ItemSectionSize
    const TPackage p = ReadPackage(MemoryByteSource(file));
    // Makes sure that the start really is out of range; otherwise the checks below would prove
    // nothing about zero counts.
    EXPECT_GT(p.Layout.Start(Section::Items), static_cast<std::int64_t>(file.size()));
    EXPECT_TRUE(p.Items.empty());
    EXPECT_TRUE(p.Named.Entries.empty());
    EXPECT_EQ(p.Strings.Title(), "Empty");
}

// One way to damage a good package. spoil edits the bytes in place and is a plain function
// pointer, so a lambda used here cannot capture anything. noSignature tells which of the two
// exception types must follow.
struct Spoiler {
    const char* name;
    void (*spoil)(std::vector<std::uint8_t>&);
    bool noSignature;
};

TEST(PackageReader, RefusesBrokenPackagesWithAMessage) {
    // 541 bytes is one short of the trailer. Cutting or altering the end destroys the signature,
    // while the other cases keep it and make a size or count impossible. The named-data count is
    // the four bytes right before the tail, because this package has no named entries.
    const Spoiler cases[] = {
        {"shorter than a trailer", [](auto& f) { f.resize(541); }, true},
        {"cut off", [](auto& f) { f.pop_back(); }, true},
        {"wrong-case signature", [](auto& f) { f[f.size() - 10] = 'x'; }, true},
        {"package larger than the file",
         [](auto& f) { test::PatchTrailerI32(f, 0, static_cast<std::int32_t>(f.size() + 1)); },
         false},
        {"negative item count", [](auto& f) { test::PatchTrailerI32(f, 8, -1); }, false},
        {"negative melody count", [](auto& f) { test::PatchTrailerI32(f, 12, -5); }, false},
        {"negative mask count", [](auto& f) { test::PatchTrailerI32(f, 16, -1); }, false},
        {"negative enter-sound count", [](auto& f) { test::PatchTrailerI32(f, 88, -1); }, false},
        {"huge item count", [](auto& f) { test::PatchTrailerI32(f, 8, 0x7FFFFFFF); }, false},
        {"huge melody count", [](auto& f) { test::PatchTrailerI32(f, 12, 0x7FFFFFFF); }, false},
        {"huge named-data count",
         [](auto& f) { PutU32(f.data() + f.size() - kTailSize - 4, 0xFFFFFFFFu); }, false},
        {"strings past the end",
         [](auto& f) { test::PatchTrailerI32(f, 52, test::TrailerI32(f, 52) + 2000); }, false},
        {"sections before the file", [](auto& f) { test::PatchTrailerI32(f, 60, -100000); }, false},
    };
    PackageDescription d = test::EmptyDescription();
    d.Items.push_back({TImgData{}, test::RawPayload(Pattern(10))});
    const auto good = WritePackageToMemory(d);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that the damage does not add up.
        auto file = good;
        c.spoil(file);
        try {
            ReadPackage(MemoryByteSource(file, "pkg"));
            // ADD_FAILURE records the failure and goes on, where FAIL would leave the test and
            // skip the remaining cases. An exception outside the two handlers, such as a failed
            // allocation after a huge count, fails the test as well.
            ADD_FAILURE() << "read";
        } catch (const NoSignatureError& e) {
            EXPECT_TRUE(c.noSignature) << e.what();
        } catch (const PackageError& e) {
            EXPECT_FALSE(c.noSignature) << e.what();
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
        }
    }
}

TEST(PackageReader, HugeCountIsRefusedWithNumbersInTheMessage) {
    auto file = WritePackageToMemory(test::EmptyDescription());
    // 2,147,483,647 records of 844 bytes are about 1.8 TB. That product does not fit in 32 bits,
    // so the range check needs wider arithmetic to refuse it.
    test::PatchTrailerI32(file, 8, 0x7FFFFFFF);
    try {
        ReadPackage(MemoryByteSource(file, "saver"));
        FAIL();
    } catch (const PackageError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("2147483647 records of 844 bytes"), std::string::npos) << m;
        EXPECT_NE(m.find("lies outside the file"), std::string::npos) << m;
    }
}

}  // namespace
}  // namespace lumivale
