// The per-user settings store and the saver's settings read over the package defaults.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <set>
#include <variant>

#include "package/TestPackages.h"
#include "settings/SaverSettings.h"
#include "settings/SettingValueNames.h"
#include "settings/SettingsStore.h"

namespace lumivale {
namespace {

// Puts values through the settings store and reads them back from its files, each test with a
// fresh fixture and a store below its own scratch folder. A key is changed in memory and reaches
// the disk only through SaveKey, so a test saves first and then opens the key again by its path.
// Some tests write or damage key files by hand to get content that saving would not give. The
// derived fixture further down reads stored values over package defaults.
class Store : public ::testing::Test {
  protected:
    // Must stay declared before store_, whose path is built from it: members are initialised in
    // the order of declaration.
    test::ScratchDir dir_;
    TSettingsStore store_{dir_ / "registry"};
};

TEST_F(Store, ValuesKeepTheirTypesAndBytesAcrossASave) {
    TRegistryKey key = store_.OpenOrCreateKey("Software\\Lumivale\\Demo");
    // The explicit length carries the zero byte in, where a plain C string would end. Line breaks
    // must not split the value in the file, and the literal "%20" must not come back as a space.
    const std::string selection("\x01\x8A%20 \n\r\x00x", 9);
    // Written as a subtraction because 2147483648 does not fit an int; the result is the smallest
    // 32-bit value.
    key.WriteInteger("Seconds", -2147483647 - 1);
    key.WriteString("Effect", selection);
    key.WriteString("Empty", "");
    key.WriteString("Name With Space", "v");
    ASSERT_TRUE(store_.SaveKey(key));

    const auto back = store_.OpenKey("software\\LUMIVALE\\demo");  // paths ignore case
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->ReadInteger("seconds"), -2147483647 - 1);
    EXPECT_EQ(back->ReadString("Effect"), selection);
    EXPECT_EQ(back->ReadString("Empty"), "");
    EXPECT_EQ(back->ReadString("Name With Space"), "v");
    // A value of the other type reads as absent.
    EXPECT_EQ(back->ReadString("Seconds"), std::nullopt);
    EXPECT_EQ(back->ReadInteger("Effect"), std::nullopt);
    EXPECT_EQ(back->ReadBool("Effect"), std::nullopt);
}

TEST_F(Store, OpeningAMissingKeyCreatesNothing) {
    EXPECT_EQ(store_.OpenKey("Software\\Lumivale\\Nobody"), std::nullopt);
    // Not even the root folder exists: neither making the store nor a failed look-up writes to the
    // disk.
    EXPECT_FALSE(std::filesystem::exists(store_.Root()));
}

TEST_F(Store, TitlesNeverLeaveTheStoreFolder) {
    // Path climbing, slashes, a backslash as used between the parts of a key path, a title far
    // longer than a file name may be, and bytes that are not valid UTF-8.
    const std::vector<std::string> titles = {
        "../../escape", "a/b", "..", "x\\PlayList", std::string(3000, 'L'), "Caf\xE9 \x01"};
    std::set<std::filesystem::path> files;
    for (const auto& title : titles) {
        TRegistryKey key = store_.OpenOrCreateKey(SettingsKeyPath(title));
        // The lengths 12, 3, 2, 10, 3000 and 6 all differ, so a title that read another title's
        // file would show the wrong number.
        key.WriteInteger("Seconds", static_cast<std::int32_t>(title.size()));
        ASSERT_TRUE(store_.SaveKey(key)) << title;
        const auto file = store_.KeyFile(key.Path());
        EXPECT_EQ(file.parent_path(), store_.Root()) << title;
        // Common Linux file systems take names of at most 255 bytes, so the title of 3000 letters
        // cannot be used whole.
        EXPECT_LE(file.filename().string().size(), 255u);
        files.insert(file);
        EXPECT_EQ(store_.OpenKey(SettingsKeyPath(title))->ReadInteger("Seconds"),
                  static_cast<std::int32_t>(title.size()));
    }
    EXPECT_EQ(files.size(), titles.size());
    // Counting the folder's entries also shows a temporary file that a save left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(store_.Root()),
                            std::filesystem::directory_iterator()),
              static_cast<long>(titles.size()));
}

TEST_F(Store, UnreadableLinesAreLeftOutAndTheRestIsKept) {
    TRegistryKey key = store_.OpenOrCreateKey("K");
    key.WriteInteger("Good", 3);
    ASSERT_TRUE(store_.SaveKey(key));
    {
        std::ofstream f(store_.KeyFile("K"), std::ios::app);
        // In turn: a number beyond 32 bits, text for a number, a broken percent escape, an unknown
        // type and a line of no known form. The block closes the stream, so the lines are on disk
        // before the key is opened.
        f << "integer Big 99999999999\ninteger Text abc\nstring Bad %zz\nfloat F 1.5\njunk\n";
    }
    const auto back = store_.OpenKey("K");
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->ReadInteger("Good"), 3);
    EXPECT_EQ(back->Values().size(), 1u);
}

// Key files that are not plain small files read as empty keys at once: nothing blocks or grows.
TEST_F(Store, HostileKeyFilesReadAsEmptyKeys) {
    std::filesystem::create_directories(store_.Root());
    const auto fifo = store_.KeyFile("Fifo"), zero = store_.KeyFile("Zero"),
               big = store_.KeyFile("Big");
    // Opening a pipe for plain reading waits until a writer comes, and none ever does here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Reading this link to its end would never finish.
    std::filesystem::create_symlink("/dev/zero", zero);
    {
        std::ofstream f(big);
        f << "LumivaleSettings 1\nkey Big\ninteger Seconds 4\n";
    }
    // One byte over the limit, filled up with zeros. The valid lines at the start must not be read
    // either, so "Seconds" stays absent.
    std::filesystem::resize_file(big, TSettingsStore::kMaxKeyFileBytes + 1);
    for (const char* path : {"Fifo", "Zero", "Big"}) {
        const auto key = store_.OpenKey(path);
        // The file is there, so the key is found but empty, unlike a missing key, which gives no
        // key at all.
        ASSERT_TRUE(key.has_value()) << path;
        EXPECT_TRUE(key->Values().empty()) << path;
    }
}

// A key with very many values loads whole, the last of equal names winning, in one pass.
TEST_F(Store, ManyValuesLoadAndKeepTheirOrder) {
    // Enough to expose a search through all earlier names for each line: that would take about
    // 200000 * 200000 / 2, or 20 billion, comparisons.
    constexpr int kCount = 200000;
    {
        std::filesystem::create_directories(store_.Root());
        std::ofstream f(store_.KeyFile("Many"));
        f << "LumivaleSettings 1\nkey Many\n";
        for (int i = 0; i < kCount; ++i) f << "integer V" << i << ' ' << i % 10 << '\n';
        // The same name as V7 in another case and with another type: it replaces that value and
        // adds none, so the count stays at kCount.
        f << "string v7 seven\n";
    }
    auto key = store_.OpenKey("Many");
    ASSERT_TRUE(key.has_value());
    ASSERT_EQ(key->Values().size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(key->ReadInteger("v199998"), 8);
    EXPECT_EQ(key->ReadString("V7"), "seven");
    // The replaced value keeps its first place and its first spelling.
    EXPECT_EQ(key->Values()[7].first, "V7");
    EXPECT_TRUE(key->DeleteValue("V3"));
    // Each later value moves up by one place. Looking up V4 by name must follow that move: its old
    // place now holds V5, whose number is 5.
    EXPECT_EQ(key->Values()[3].first, "V4");
    EXPECT_EQ(key->ReadInteger("V4"), 4);
    EXPECT_EQ(key->ReadInteger("V3"), std::nullopt);
}

// The package defaults and the user's values over them.
class SaverSettings : public Store {
  protected:
    SaverSettings() {
        trailer_.Seconds = 5;
        trailer_.Mute = 0;
        trailer_.ExitKeyboard = 1;
    }
    // Defaults go in first and stored values over them; without a key the defaults stand alone.
    TSaverConfig Read() {
        TSaverConfig c = ConfigFromPackage(trailer_, "\x01\x02");
        if (const auto key = store_.OpenKey(SettingsKeyPath("My Saver"))) ReadSettings(*key, c);
        return c;
    }
    // Changes the key as it is stored, so values from earlier calls stay unless the change touches
    // them. It returns void because the ASSERT macros leave the function they stand in; a failed
    // save ends this helper, not the test.
    void Store(const std::function<void(TRegistryKey&)>& change) {
        TRegistryKey key = store_.OpenOrCreateKey(SettingsKeyPath("My Saver"));
        change(key);
        ASSERT_TRUE(store_.SaveKey(key));
    }
    TPackageTrailer trailer_;
};

TEST_F(SaverSettings, AStoredValueWinsAndDeletingItBringsTheDefaultBack) {
    EXPECT_EQ(Read().Seconds, 5);
    Store([](TRegistryKey& k) { k.WriteInteger("Seconds", 12); });
    EXPECT_EQ(Read().Seconds, 12);
    Store([](TRegistryKey& k) { k.DeleteValue("Seconds"); });
    EXPECT_EQ(Read().Seconds, 5);
}

TEST_F(SaverSettings, BooleansAreAnyNonZeroInteger) {
    // 256 has a low byte of zero, so a value cut down to 8 bits would read as false.
    for (const std::int32_t stored : {1, 7, -1, 256}) {
        Store([&](TRegistryKey& k) {
            k.WriteInteger("Mute", stored);
            k.WriteInteger("UseCustomPlaylist", stored);
        });
        const TSaverConfig c = Read();
        EXPECT_TRUE(c.Mute) << stored;
        EXPECT_TRUE(c.UseCustomPlaylist) << stored;
    }
    // The package default is 1 here, so false can only come from the stored 0.
    Store([](TRegistryKey& k) { k.WriteInteger("ExitKeyboard", 0); });
    EXPECT_FALSE(Read().ExitKeyboard);
}

TEST_F(SaverSettings, AWrongTypedValueReadsAsAbsent) {
    // The string "12" is not converted to a number, nor the integer 3 to an effect code; both
    // settings fall back to the package's values.
    Store([](TRegistryKey& k) {
        k.WriteString("Seconds", "12");
        k.WriteInteger("Effect", 3);
        k.WriteString("Mute", "1");
        k.WriteInteger("Stretch", 4);
    });
    const TSaverConfig c = Read();
    EXPECT_EQ(c.Seconds, 5);
    EXPECT_EQ(c.Effect, "\x01\x02");
    EXPECT_FALSE(c.Mute);
    EXPECT_EQ(c.Stretch, 4);  // the rest is still read
}

TEST_F(SaverSettings, WritingStoresEveryValueOfTheTableWithItsType) {
    TSaverConfig c = ConfigFromPackage(trailer_, std::string("\x7F\x80\x01", 3));
    c.EffectSpeed = 9;
    c.UseCustomPlaylist = true;
    TRegistryKey key = store_.OpenOrCreateKey(SettingsKeyPath("My Saver"));
    WriteSettings(key, c);
    ASSERT_TRUE(store_.SaveKey(key));
    const auto back = store_.OpenKey(SettingsKeyPath("My Saver"));
    ASSERT_TRUE(back.has_value());
    // Every value of the key, in order; "Effect" the only string, the others integers.
    std::vector<std::string> names;
    for (const auto& [name, value] : back->Values()) {
        names.push_back(name);
        EXPECT_EQ(std::holds_alternative<std::string>(value), name == "Effect") << name;
    }
    // Comparing whole lists catches a missing, an added and a misplaced value alike.
    EXPECT_EQ(names, test::kSettingValueNames);
    EXPECT_EQ(back->ReadString("Effect"), std::string("\x7F\x80\x01", 3));
    EXPECT_EQ(back->ReadInteger("EffectSpeed"), 9);
    EXPECT_EQ(back->ReadInteger("UseCustomPlaylist"), 1);
    // A false setting is written as 0 rather than left out, so it still wins over a package
    // default of 1.
    EXPECT_EQ(back->ReadInteger("Mute"), 0);
}

}  // namespace
}  // namespace lumivale
