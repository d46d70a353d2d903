/*
 * Checks that a JSON manifest becomes the package it describes, and that a faulty one is refused
 * with a message naming the place of the mistake. Most tests hand text to the parser, then either
 * write the package to memory and read it back, or compare the error. A second path starts from
 * files on disk, because size, file type, nesting depth and repeated keys are judged on the raw
 * file. The files a manifest names have to exist in the scratch directory first, since a missing
 * one is itself an error.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "package/Manifest.h"
#include "package/PackageReader.h"
#include "package/TestPackages.h"

namespace lumivale {
namespace {

using nlohmann::json;

// The constructor creates the files that the manifests below refer to, so that a case fails for
// the mistake it shows and not for an absent file. missing.jpg must stay out of this list, because
// one case needs it absent.
class ManifestTest : public ::testing::Test {
  protected:
    ManifestTest() {
        dir_.Write("a.jpeg", test::Pattern(500));
        dir_.Write("b.png", test::Pattern(300));
        dir_.Write("m.png", test::Pattern(30));
        dir_.Write("s.wav", test::Pattern(20));
        dir_.Write("song.mp3", test::Pattern(40));
        dir_.Write("bg.jpg", test::Pattern(60));
    }
    // Relative file names are looked up in the scratch directory. json::parse keeps a single value
    // for a repeated key, so duplicates cannot be seen on this path and are tested through
    // LoadManifest.
    PackageDescription Parse(const std::string& text) {
        return ParseManifest(json::parse(text), dir_.Path());
    }
    // The placeholder begins with none of the expected messages, so a manifest that is wrongly
    // accepted fails the comparison. Exceptions of other types pass through and fail the test.
    std::string ErrorOf(const std::string& text) {
        try {
            Parse(text);
        } catch (const ManifestError& e) {
            return e.what();
        }
        return "(no error)";
    }
    test::ScratchDir dir_;
};

TEST_F(ManifestTest, BuildsAPackageThatReadsBackAsDescribed) {
    const auto d = Parse(R"({
      "pack": "auto",
      "settings": {"Seconds": 7, "ExitMouseMove": false, "BackgroundColor": "#102030",
                   "RssFontName": "Verdana", "LogoOffsetX": -15},
      "strings": {"Title": "Café", "Effect": [1, 2, 115], "Translations": "x=y"},
      "items": [
        {"file": "a.jpeg", "LabelCaption": "Hello", "Duration": -2, "MaskIndex": 0,
         "EnterSoundIndex": 0, "ItemEffect": [5], "ItemEffectSpeed": 3},
        {"file": "b.png", "pack": "raw", "ext": ".PNG"}
      ],
      "masks": ["m.png"],
      "enter_sounds": [{"file": "s.wav"}],
      "melodies": ["song.mp3"],
      "background": "bg.jpg",
      "named_data": [{"name": "o:clock:face", "file": "b.png"},
                     {"name": "o:csno:amt", "integer": 50},
                     {"name": "o:text", "text": "Grüße"}]
    })");
    const auto file = WritePackageToMemory(d);
    const TPackage p = ReadPackage(MemoryByteSource(file));
    EXPECT_EQ(p.Trailer.Seconds, 7);
    EXPECT_EQ(p.Trailer.ExitMouseMove, 0);
    EXPECT_EQ(p.Trailer.ExitESC, 1);  // the builder's default
    // #102030 is red 0x10, green 0x20, blue 0x30. The stored number has red in its lowest byte,
    // which gives 0x302010.
    EXPECT_EQ(p.Trailer.BackgroundColor, 0x302010u);
    EXPECT_EQ(p.Trailer.LogoOffsetX, -15);
    EXPECT_EQ(p.Trailer.LabelsPresent, 1);
    EXPECT_EQ(p.Trailer.BackgroundImageExt, ".jpg");
    EXPECT_GT(p.Trailer.BackgroundImageStoredSize, 0);
    // The é takes two bytes in the UTF-8 manifest and one byte, 0xE9, in the package, which holds
    // Windows-1252 text.
    EXPECT_EQ(p.Strings.Title(), "Caf\xE9");
    EXPECT_EQ(p.Strings.Effect(), std::string("\x01\x02\x73", 3));
    ASSERT_EQ(p.Items.size(), 2u);
    // Without an "ext" key the extension comes from the file name. The second item sets the key,
    // so .PNG is stored although its file is b.png.
    EXPECT_EQ(p.Items[0].Ext, ".jpeg");
    EXPECT_EQ(p.Items[0].StoredSize, 0);  // random bytes do not shrink: stored raw
    // The manifest does not mention SizeMode, so this is the default.
    EXPECT_EQ(p.Items[0].SizeMode, -1);
    EXPECT_EQ(p.Items[0].LabelCaption, "Hello");
    EXPECT_EQ(p.Items[1].Ext, ".PNG");
    EXPECT_EQ(p.Masks[0].Kind, 1);
    EXPECT_EQ(p.EnterSounds[0].Ext, ".wav");
    EXPECT_EQ(p.Melodies[0].Ext, ".mp3");
    ASSERT_EQ(p.Named.Entries.size(), 3u);
    // The integer 50 is stored as a four-byte number, not as the text "50".
    EXPECT_EQ(p.Named.Entries[1].EntrySize, 4);
}

TEST_F(ManifestTest, MistakesAreReportedWithTheirPlace) {
    // Each message starts with the path of the faulty key, with list positions counted from 0, and
    // may stop early because only the beginning is compared. MaskIndex 0 is refused since that
    // manifest has no masks, so even the first index points at nothing.
    const struct {
        const char* manifest;
        const char* message;
    } cases[] = {
        {R"({"item": []})", "item: unknown key"},
        {R"({"settings": {"ItemCount": 3}})", "settings.ItemCount: is computed by the builder"},
        {R"({"settings": {"Secs": 3}})", "settings.Secs: unknown key"},
        {R"({"settings": {"Loop": 300}})", "settings.Loop: 300 is out of range 0..255"},
        {R"({"settings": {"Seconds": "ten"}})", "settings.Seconds: expected an integer"},
        {R"({"settings": {"BackgroundColor": "#12345"}})",
         "settings.BackgroundColor: expected a colour"},
        {R"({"strings": {"Title": "日本"}})", "strings.Title: holds a character that Windows-1252"},
        {R"({"strings": {"Effect": [0]}})", "strings.Effect[0]: 0 is out of range 1..138"},
        {R"({"items": [{"file": "missing.jpg"}]})", "items[0].file: "},
        {R"({"items": [{"file": "a.jpeg", "MaskIndex": 0}]})",
         "items[0].MaskIndex: 0 names no mask"},
        {R"({"items": [{"file": "a.jpeg", "DataSize": 1}]})", "items[0].DataSize: is computed"},
        {R"({"items": [{"file": "a.jpeg", "LabelCaption": 5}]})",
         "items[0].LabelCaption: expected text"},
        {R"({"items": [{"file": "a.jpeg", "ext": ".jpeg2"}]})",
         "items[0]: extension \".jpeg2\" is longer"},
        {R"({"items": [{"file": "a.jpeg", "pack": "lzma"}]})", "items[0].pack: expected"},
        {R"({"named_data": [{"name": "x", "integer": 1}, {"name": "x", "text": "y"}]})",
         "named_data[1].name: \"x\" is the same name"},
        {R"({"named_data": [{"name": "x"}]})", "named_data[0]: needs exactly one of"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf(c.manifest);
        // rfind from position 0 can match only at the very start, so the result is 0 for a prefix
        // and npos otherwise.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.manifest << " gave: " << error;
    }
}

}  // namespace
}  // namespace lumivale

namespace lumivale {
namespace {

// The example in the manifest documentation builds.
// Manifest files made to break the builder: each is refused with a message, at once.
TEST_F(ManifestTest, HostileFilesAreRefusedWithAMessage) {
    // 100,000 open brackets would take a recursive parser equally deep and could exhaust its
    // stack, so the limit has to act before that.
    const auto deep = dir_.Write("deep.json", [] {
        std::string text(100000, '[');
        text += std::string(100000, ']');
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }());
    const auto big = dir_ / "big.json";
    // Write creates the empty file, then resizing extends it to one byte over the limit without
    // the test having to supply 16 MiB of content.
    std::filesystem::resize_file(dir_.Write("big.json", {}), kMaxManifestBytes + 1);
    const auto fifo = dir_ / "fifo.json";
    // An ordinary open of a FIFO for reading waits for a writer. None comes here, so such an open
    // would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto write = [this](const std::string& name, const std::string& text) {
        return dir_.Write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
    };
    // In quoted.json the brackets in the string and the comment far exceed the limit of 32, but
    // the real fault is the unclosed object at the end. Getting the JSON error shows that the
    // depth count passed over them.
    const struct {
        std::filesystem::path file;
        std::string message;
    } cases[] = {
        {deep, "nest deeper than 32 levels"},
        // Brackets inside strings and comments do not count.
        {write("quoted.json", "{\"strings\": {\"Title\": \"" + std::string(100, '[') + "\"}} // " +
                                  std::string(100, '{') + "\n{"),
         "not valid JSON"},
        {write("dup1.json", R"({"strings": {"Title": "a", "Title": "b"}})"),
         "strings.Title: the key appears twice"},
        {write(
             "dup2.json",
             R"({"items": [{"file": "a.jpeg"}, {"file": "a.jpeg", "Duration": 1, "Duration": 2}]})"),
         "items[1].Duration: the key appears twice"},
        {write("dup3.json", R"({"pack": "raw", "pack": "raw"})"), "pack: the key appears twice"},
        {"/dev/zero", "not a regular file"},
        {fifo, "not a regular file"},
        {big, "larger than 16777216 bytes"},
    };
    for (const auto& c : cases) {
        std::string error = "(no error)";
        try {
            LoadManifest(c.file);
        } catch (const ManifestError& e) {
            error = e.what();
        }
        EXPECT_NE(error.find(c.message), std::string::npos) << c.file << ": " << error;
    }
    // A value in a message is named, never printed whole.
    json nested = json::array();
    // Fifty wraps around an empty list make 51 levels. ErrorOf skips LoadManifest and its nesting
    // limit, so the type check is what has to describe the value.
    for (int i = 0; i < 50; ++i) nested = json::array({nested});
    const std::string message = ErrorOf(json{{"settings", {{"Seconds", nested}}}}.dump());
    EXPECT_EQ(message, "settings.Seconds: expected an integer, found a list");
}

TEST(ManifestDocs, TheDocumentedExampleIsValid) {
    const auto doc = test::ReadFile(LUMIVALE_SOURCE_DIR "/docs/manifest.md");
    const std::string text(doc.begin(), doc.end());
    const auto start = text.find("```json\n");
    ASSERT_NE(start, std::string::npos);
    // The search begins behind the 8 characters of the opening fence. From start itself it would
    // find that fence again.
    const auto end = text.find("```", start + 8);
    const std::string example = text.substr(start + 8, end - start - 8);
    test::ScratchDir dir;
    // A file name added to the documented example has to be added here too, or the parser reports
    // it as missing.
    for (const char* name : {"preview.bmp", "banner.bmp", "goodbye.png", "logo.gif", "paper.jpg",
                             "lake.jpg", "summit.jpeg", "clip.mp4", "heart.png", "star.gif",
                             "chime.wav", "theme.mp3", "night.mid", "clockface.png"})
        dir.Write(name, test::Pattern(100));
    // The last two arguments keep exceptions on and let the parser skip comments, which plain JSON
    // does not allow.
    const auto d = ParseManifest(nlohmann::json::parse(example, nullptr, true, true), dir.Path());
    EXPECT_EQ(d.Items.size(), 3u);
    EXPECT_EQ(d.Masks.size(), 2u);
    EXPECT_EQ(d.NamedData.size(), 3u);
    EXPECT_FALSE(WritePackageToMemory(d).empty());
}

}  // namespace
}  // namespace lumivale
