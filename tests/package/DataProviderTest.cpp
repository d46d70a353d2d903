/*
 * Checks how a saver's named data is looked up and read as text, integers or streams, and how
 * values set at run time behave. The fixture writes a package to memory, reads its directory back
 * and gives the provider that directory with a function that opens the bytes, so each lookup
 * covers writer, reader and provider together. A missing name leaves the caller's variable alone,
 * while a damaged entry throws.
 */
#include <gtest/gtest.h>

#include "package/DataProvider.h"
#include "package/LittleEndian.h"
#include "package/PackageError.h"
#include "package/PackageReader.h"
#include "package/TestPackages.h"

namespace lumivale {
namespace {

using test::Bytes;

// The length byte is separate from the name's real length; an entry where it is not 16 cannot be
// found.
NamedDataSpec Named(std::string name, std::vector<std::uint8_t> data, std::uint8_t length = 16) {
    return {std::move(name), length, PayloadSource::FromBytes(std::move(data))};
}

class NamedDataTest : public ::testing::Test {
  protected:
    void Make(std::vector<NamedDataSpec> entries) {
        PackageDescription d = test::EmptyDescription();
        d.NamedData = std::move(entries);
        file_ = WritePackageToMemory(d);
        package_ = ReadPackage(MemoryByteSource(file_));
        // The opener reads file_ through `this` when called, so file_ must stay as written while
        // the provider is in use.
        provider_ = std::make_unique<TSaverDataProvider>(
            package_.Named, [this] { return std::make_unique<MemoryByteSource>(file_); });
    }
    std::string Text(std::string_view name) {
        // The starting text tells "not found", which leaves it alone, from an entry that was read.
        std::string text = "unchanged";
        provider_->GetString(text, name);
        return text;
    }

    std::vector<std::uint8_t> file_;
    TPackage package_;
    std::unique_ptr<TSaverDataProvider> provider_;
};

TEST_F(NamedDataTest, NamesArePaddedOrCutToSixteenAndCompareExactly) {
    Make({Named("o:clock:face", Bytes("face")),           // 12 characters
          Named("o:sixteen:chars!", Bytes("sixteen")),    // 16
          Named("o:twenty:characters", Bytes("twenty")),  // 20, stored cut to 16
          Named("o:clock:face", Bytes("second")),         // duplicate: never found
          Named("o:short", Bytes("short"), 7)});          // length byte not 16
    EXPECT_EQ(Text("o:clock:face"), "face");
    EXPECT_EQ(Text("o:clock:face    "), "face");
    EXPECT_EQ(Text("O:clock:face"), "unchanged");
    EXPECT_EQ(Text("o:sixteen:chars!"), "sixteen");
    EXPECT_EQ(Text("o:twenty:characters"), "twenty");
    EXPECT_EQ(Text("o:twenty:charact"), "twenty");
    // The name asked for is cut to 16 characters as well, so the trailing XYZ plays no part.
    EXPECT_EQ(Text("o:twenty:charactXYZ"), "twenty");
    EXPECT_EQ(Text("o:short"), "unchanged");
    EXPECT_FALSE(provider_->DataExists("o:short"));
    EXPECT_FALSE(provider_->DataExists("日本"));
    // Duplicates and entries that cannot be found still stay in the directory.
    ASSERT_EQ(package_.Named.Entries.size(), 5u);
    EXPECT_EQ(NamedEntryDisplayName(package_.Named.Entries[2]), "o:twenty:charact");
}

TEST_F(NamedDataTest, IntegersNeedFourBytes) {
    std::vector<std::uint8_t> four(4);
    PutI32(four.data(), -7);
    Make({Named("int", four), Named("short", {1, 2})});
    std::int32_t v = 99;
    EXPECT_TRUE(provider_->GetInteger(v, "int"));
    EXPECT_EQ(v, -7);
    v = 99;
    EXPECT_FALSE(provider_->GetInteger(v, "short"));
    // An entry that exists but has the wrong size sets the value to 0; a missing one leaves it at
    // 99.
    EXPECT_EQ(v, 0);
    v = 99;
    EXPECT_FALSE(provider_->GetInteger(v, "missing"));
    EXPECT_EQ(v, 99);
}

TEST_F(NamedDataTest, StreamsAreReplacedWhenFoundAndKeptWhenNot) {
    Make({Named("art", Bytes("PNGDATA")), Named("empty", {})});
    std::vector<std::uint8_t> stream = Bytes("old contents");
    EXPECT_FALSE(provider_->GetStream(stream, "nothing"));
    EXPECT_EQ(stream, Bytes("old contents"));
    EXPECT_TRUE(provider_->GetStream(stream, "art"));
    EXPECT_EQ(stream, Bytes("PNGDATA"));
    // An entry of zero bytes counts as found, so the old contents are cleared.
    EXPECT_TRUE(provider_->GetStream(stream, "empty"));
    EXPECT_TRUE(stream.empty());
}

TEST_F(NamedDataTest, AnEmptyDirectoryFindsNothing) {
    Make({});
    EXPECT_FALSE(provider_->DataExists("o:clock:face"));
    EXPECT_EQ(Text("o:clock:face"), "unchanged");
}

TEST_F(NamedDataTest, ABlobOutsideTheFileIsAnError) {
    Make({Named("art", Bytes("PNGDATA"))});
    // One GiB reaches far beyond the file in memory, so reading the entry must throw rather than
    // report it as missing.
    package_.Named.Entries[0].EntrySize = 1 << 30;
    TSaverDataProvider provider(package_.Named,
                                [this] { return std::make_unique<MemoryByteSource>(file_); });
    std::string text;
    EXPECT_THROW(provider.GetString(text, "art"), PackageError);
}

TEST(OverlayDataProvider, RuntimeValuesFollowNameValueListRules) {
    // Run-time values need no package: the directory is empty and the opener returns no source.
    TSaverDataProvider provider({}, [] { return std::unique_ptr<ByteSource>(); });
    provider.SetValue("ClockCorner", "2");
    provider.SetValue("clockcorner", "3");  // same name: replaces
    provider.SetValue("Other", "x");
    EXPECT_EQ(provider.GetValue("CLOCKCORNER"), "3");
    provider.SetValue("ClockCorner", "");  // empty removes
    EXPECT_EQ(provider.GetValue("ClockCorner"), "");
    EXPECT_EQ(provider.GetValue("other"), "x");
    int resets = 0;
    provider.ResetOverlays(false);  // no overlays yet: nothing happens
    // A call with false adds 1 and one with true adds 10, so a total of 1 means a single call with
    // false, and that the reset made before the handler was set is not repeated.
    provider.SetResetHandler([&](bool flag) { resets += flag ? 10 : 1; });
    provider.ResetOverlays(false);
    EXPECT_EQ(resets, 1);
}

}  // namespace
}  // namespace lumivale
