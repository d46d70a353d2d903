/*
 * Turns a JSON manifest into a PackageDescription, or throws a ManifestError that names the place
 * at fault. LoadManifest reads the file, checks the nesting on the raw text, parses it while
 * looking for duplicate keys and passes the document to ParseManifest. Parser then starts from the
 * default settings and records and overwrites what the manifest gives, so an absent key keeps its
 * default. The manifest's packing must be known before a payload is built, and item indexes can be
 * checked only once masks and enter sounds have been read.
 */
#include "package/Manifest.h"

#include <charconv>
#include <limits>
#include <set>
#include <vector>

#include "package/Cp1252.h"
#include "package/LittleEndian.h"
#include "package/NamedData.h"
#include "package/RegularFile.h"

namespace lumivale {
namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    throw ManifestError(where + ": " + what);
}

// Lists and objects are named, never printed: their text may be huge or deeply nested.
std::string Describe(const json& v) {
    if (v.is_object()) return "an object";
    if (v.is_array()) return "a list";
    std::string s = v.dump();
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}

// Both bounds are inclusive, and hi must not be negative because it is also compared unsigned.
// true and false count as 1 and 0, so flags can be written either way; 1.0 is parsed as floating
// point and refused.
std::int64_t IntegerIn(const json& v, const std::string& where, std::int64_t lo, std::int64_t hi) {
    std::int64_t n;
    if (v.is_boolean()) {
        n = v.get<bool>() ? 1 : 0;
    } else if (v.is_number_integer()) {
        // Checked before get<std::int64_t>, which would turn 18446744073709551615 into -1 and let
        // it pass a range that starts below zero.
        if (v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(hi))
            Fail(where, Describe(v) + " is out of range " + std::to_string(lo) + ".." +
                            std::to_string(hi));
        n = v.get<std::int64_t>();
    } else {
        Fail(where, "expected an integer, found " + Describe(v));
    }
    if (n < lo || n > hi)
        Fail(where, std::to_string(n) + " is out of range " + std::to_string(lo) + ".." +
                        std::to_string(hi));
    return n;
}

// Colours are Windows colours 0x00BBGGRR as a number, or "#RRGGBB" as a web colour.
std::uint32_t Colour(const json& v, const std::string& where) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if (s.size() == 7 && s[0] == '#') {
            std::uint32_t rgb = 0;
            const auto [end, error] = std::from_chars(s.data() + 1, s.data() + 7, rgb, 16);
            // The end test refuses "#12G456", where from_chars stops after two digits without an
            // error. The return swaps the outer bytes: "#FF8000" is read as 0xFF8000 and becomes
            // 0x0080FF.
            if (error == std::errc() && end == s.data() + 7)
                return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
        }
        Fail(where, "expected a colour number or \"#RRGGBB\", found " + Describe(v));
    }
    return static_cast<std::uint32_t>(IntegerIn(v, where, 0, 0xFFFFFFFFLL));
}

// Returns Windows-1252 bytes, so the length limits that callers apply count stored bytes: "é" is
// two bytes in UTF-8 and one here.
std::string Text(const json& v, const std::string& where) {
    if (!v.is_string()) Fail(where, "expected text, found " + Describe(v));
    auto bytes = Utf8ToCp1252(v.get<std::string>());
    if (!bytes) Fail(where, "holds a character that Windows-1252 cannot store");
    return *bytes;
}

// Effect numbers 1..138 as a list of integers.
std::string Selection(const json& v, const std::string& where) {
    if (!v.is_array()) Fail(where, "expected a list of effect numbers, found " + Describe(v));
    std::string bytes;
    // Numbers above 127 may turn negative as a char, so readers must go through unsigned char, as
    // SelectionJson does.
    for (std::size_t i = 0; i < v.size(); ++i)
        bytes += static_cast<char>(IntegerIn(v[i], where + "[" + std::to_string(i) + "]", 1, 138));
    return bytes;
}

// Looks the key up in the field table, and the type found there picks the check, the conversion
// and the member to write. Each case returns, so the code after the loop is reached only when no
// field matched. A rejected value throws before the assignment and leaves the record as it was.
template <class Record, class Fields>
void SetField(Record& r, const Fields& fields, const std::string& key, const json& v,
              const std::string& where) {
    for (const auto& f : fields) {
        if (key != f.name) continue;
        switch (f.type) {
            case FieldType::I32:
                r.*std::get<std::int32_t Record::*>(f.member) = static_cast<std::int32_t>(
                    IntegerIn(v, where, std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::int32_t>::max()));
                return;
            case FieldType::U8:
                r.*std::get<std::uint8_t Record::*>(f.member) =
                    static_cast<std::uint8_t>(IntegerIn(v, where, 0, 255));
                return;
            case FieldType::Colour:
                r.*std::get<std::uint32_t Record::*>(f.member) = Colour(v, where);
                return;
            case FieldType::Char5:
            case FieldType::Text: {
                if constexpr (!kRecordHasText<Record>) return;
                std::string s = Text(v, where);
                // The length is taken after conversion and may equal the capacity, so no byte is
                // set aside for a terminator here.
                if (s.size() > static_cast<std::size_t>(f.capacity))
                    Fail(where, "is " + std::to_string(s.size()) + " bytes long; it has room for " +
                                    std::to_string(f.capacity));
                r.*std::get<std::string Record::*>(f.member) = std::move(s);
                return;
            }
            case FieldType::Selection: {
                if constexpr (!kRecordHasText<Record>) return;
                std::string s = Selection(v, where);
                if (s.size() > static_cast<std::size_t>(f.capacity))
                    Fail(where, "lists " + std::to_string(s.size()) + " effects; at most " +
                                    std::to_string(f.capacity) + " fit");
                r.*std::get<std::string Record::*>(f.member) = std::move(s);
                return;
            }
        }
    }
    Fail(where, "unknown key");
}

const json& ObjectAt(const json& v, const std::string& where) {
    if (!v.is_object()) Fail(where, "expected an object, found " + Describe(v));
    return v;
}
const json& ArrayAt(const json& v, const std::string& where) {
    if (!v.is_array()) Fail(where, "expected a list, found " + Describe(v));
    return v;
}

// Parse is the entry point and the only method that changes state: it sets defaultPack_, which
// Payload reads. Use one Parser for each manifest, or a manifest without "pack" would inherit the
// packing of the one before.
class Parser {
  public:
    explicit Parser(std::filesystem::path baseDir) : base_(std::move(baseDir)) {}
    PackageDescription Parse(const json& m);

  private:
    std::filesystem::path File(const json& v, const std::string& where) const;
    Packing PackingOf(const json& v, const std::string& where) const;
    PayloadSpec Payload(const json& o, const std::string& where) const;
    std::string ExtOf(const json& o, const std::filesystem::path& file, std::size_t room,
                      const std::string& where) const;
    std::optional<ImageSpec> Image(const json& v, const std::string& where) const;
    void Items(const json& v, PackageDescription& d, bool melodies) const;
    void Named(const json& v, PackageDescription& d) const;

    std::filesystem::path base_;
    Packing defaultPack_ = Packing::Zlib;
};

std::filesystem::path Parser::File(const json& v, const std::string& where) const {
    if (!v.is_string() || v.get<std::string>().empty())
        Fail(where, "expected a file name, found " + Describe(v));
    std::filesystem::path p(v.get<std::string>());
    if (p.is_relative()) p = base_ / p;
    // Passing ec makes is_regular_file return false when the status cannot be read, instead of
    // throwing filesystem_error, so the error becomes a ManifestError with its place in the
    // manifest.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec))
        Fail(where, p.string() + " is not a readable file");
    return p;
}

Packing Parser::PackingOf(const json& v, const std::string& where) const {
    if (v == "zlib") return Packing::Zlib;
    if (v == "raw") return Packing::Raw;
    if (v == "auto") return Packing::Auto;
    Fail(where, "expected \"zlib\", \"raw\" or \"auto\", found " + Describe(v));
}

// The manifest's default packing applies unless the object has its own "pack". Other keys are not
// looked at here; the callers refuse the unknown ones.
PayloadSpec Parser::Payload(const json& o, const std::string& where) const {
    if (!o.contains("file")) Fail(where, "has no \"file\"");
    PayloadSpec spec{PayloadSource::FromFile(File(o["file"], where + ".file")), defaultPack_};
    if (o.contains("pack")) spec.Pack = PackingOf(o["pack"], where + ".pack");
    return spec;
}

// The extension with its dot: given as "ext", else the file's own.
std::string Parser::ExtOf(const json& o, const std::filesystem::path& file, std::size_t room,
                          const std::string& where) const {
    std::string ext;
    if (o.is_object() && o.contains("ext")) {
        ext = Text(o["ext"], where + ".ext");
    } else {
        const auto own = Utf8ToCp1252(file.extension().string());
        if (!own) Fail(where, "the file's extension cannot be stored; give \"ext\"");
        ext = *own;
    }
    // room counts the dot: with 5, ".jpeg" fits and a six-byte extension does not. A file without
    // an extension gives an empty one, which passes. A given "ext" is used as written, with no dot
    // added.
    if (ext.size() > room)
        Fail(where, "extension \"" + Cp1252ToUtf8(ext) + "\" is longer than " +
                        std::to_string(room) + " bytes; give a shorter \"ext\"");
    return ext;
}

std::optional<ImageSpec> Parser::Image(const json& v, const std::string& where) const {
    // A bare string is short for an object holding only "file", so the code below sees one shape.
    // o is a copy because the short form has no object in the manifest to refer to.
    const json o = v.is_string() ? json{{"file", v}} : ObjectAt(v, where);
    for (const auto& [key, _] : o.items())
        if (key != "file" && key != "ext") Fail(where + "." + key, "unknown key");
    if (!o.contains("file")) Fail(where, "has no \"file\"");
    const auto file = File(o["file"], where + ".file");
    return ImageSpec{ExtOf(o, file, 5, where), PayloadSource::FromFile(file)};
}

// Items and melodies share record type, defaults and keys; the flag only picks the error prefix
// and the list that grows.
void Parser::Items(const json& v, PackageDescription& d, bool melodies) const {
    const char* what = melodies ? "melodies" : "items";
    ArrayAt(v, what);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::string where = std::string(what) + "[" + std::to_string(i) + "]";
        const json o = v[i].is_string() ? json{{"file", v[i]}} : ObjectAt(v[i], where);
        ItemSpec spec{DefaultItemRecord(), Payload(o, where)};
        spec.Record.Ext = ExtOf(o, *spec.Payload.Source.File, 5, where);
        for (const auto& [key, value] : o.items()) {
            if (key == "file" || key == "pack" || key == "ext") continue;
            // Tested ahead of SetField, so these values cannot be set from the manifest; the
            // extension is given as "ext" in lower case instead.
            if (key == "DataOffset" || key == "DataSize" || key == "StoredSize" || key == "Ext")
                Fail(where + "." + key, "is computed by the builder");
            SetField(spec.Record, kItemFields, key, value, where + "." + key);
        }
        (melodies ? d.Melodies : d.Items).push_back(std::move(spec));
    }
}

void Parser::Named(const json& v, PackageDescription& d) const {
    ArrayAt(v, "named_data");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::string where = "named_data[" + std::to_string(i) + "]";
        const json& o = ObjectAt(v[i], where);
        if (!o.contains("name")) Fail(where, "has no \"name\"");
        NamedDataSpec spec;
        spec.Name = Text(o["name"], where + ".name");
        if (spec.Name.empty()) Fail(where + ".name", "is empty");
        // Duplicates are judged on the padded name, not on the text as written, since two
        // different names can pad to the same bytes.
        const std::string padded = PadNamedDataBytes(spec.Name);
        if (!seen.insert(padded).second)
            Fail(where + ".name", "\"" + Cp1252ToUtf8(spec.Name) +
                                      "\" is the same name as an earlier entry in its first 16 "
                                      "characters, so it could never be found");
        int sources = 0;
        for (const auto& [key, value] : o.items()) {
            if (key == "name") continue;
            // Counts each key besides "name", so both an entry without data and one with two
            // sources fail the test after the loop.
            ++sources;
            if (key == "file") {
                spec.Data = PayloadSource::FromFile(File(value, where + ".file"));
            } else if (key == "integer") {
                std::vector<std::uint8_t> bytes(4);
                // The range covers signed and unsigned 32-bit values: -1 and 4294967295 are both
                // stored as FF FF FF FF, and GetInteger reads either back as -1.
                const auto n =
                    IntegerIn(value, where + ".integer", std::numeric_limits<std::int32_t>::min(),
                              std::numeric_limits<std::uint32_t>::max());
                PutU32(bytes.data(), static_cast<std::uint32_t>(n));
                spec.Data = PayloadSource::FromBytes(std::move(bytes));
            } else if (key == "text") {
                const std::string text = Text(value, where + ".text");
                spec.Data = PayloadSource::FromBytes({text.begin(), text.end()});
            } else {
                Fail(where + "." + key, "unknown key");
            }
        }
        if (sources != 1) Fail(where, "needs exactly one of \"file\", \"integer\" or \"text\"");
        d.NamedData.push_back(std::move(spec));
    }
}

PackageDescription Parser::Parse(const json& m) {
    ObjectAt(m, "manifest");
    PackageDescription d;
    d.Settings = DefaultSettings();
    // Must come before the loop: the json type walks its keys in sorted order, so "enter_sounds"
    // and "masks" would otherwise be built before "pack" is seen.
    if (m.contains("pack")) defaultPack_ = PackingOf(m["pack"], "pack");
    bool labelsPresentSet = false;
    for (const auto& [key, value] : m.items()) {
        if (key == "pack" || key == "items" || key == "melodies" || key == "named_data") continue;
        if (key == "compression_level") {
            d.CompressionLevel = static_cast<int>(IntegerIn(value, key, 1, 9));
        } else if (key == "settings") {
            for (const auto& [name, v] : ObjectAt(value, key).items()) {
                const std::string where = "settings." + name;
                if (IsComputedTrailerField(name)) Fail(where, "is computed by the builder");
                SetField(d.Settings, kTrailerFields, name, v, where);
                labelsPresentSet |= name == "LabelsPresent";
            }
        } else if (key == "strings") {
            for (const auto& [name, v] : ObjectAt(value, key).items()) {
                const std::string where = "strings." + name;
                const auto index = SettingsStringIndex(name);
                if (!index) Fail(where, "unknown key");
                std::string s = *index == kEffectStringIndex ? Selection(v, where) : Text(v, where);
                // The limit counts stored bytes; in the effect list each number takes one.
                if (s.size() > 0xFFFF) Fail(where, "is longer than 65535 bytes");
                d.Strings.S[*index] = std::move(s);
            }
        } else if (key == "preview") {
            d.PreviewImage = PayloadSource::FromFile(File(value, key));
        } else if (key == "banner") {
            d.BannerImage = PayloadSource::FromFile(File(value, key));
        } else if (key == "flash_player") {
            d.FlashPlayer = PayloadSource::FromFile(File(value, key));
        } else if (key == "exit_banner") {
            d.ExitBanner = Image(value, key);
        } else if (key == "logo") {
            d.Logo = Image(value, key);
        } else if (key == "background") {
            d.BackgroundImage = Image(value, key);
        } else if (key == "masks") {
            ArrayAt(value, key);
            for (std::size_t i = 0; i < value.size(); ++i) {
                const std::string where = "masks[" + std::to_string(i) + "]";
                const json o =
                    value[i].is_string() ? json{{"file", value[i]}} : ObjectAt(value[i], where);
                MaskSpec spec{0, Payload(o, where)};
                std::string ext = spec.Payload.Source.File->extension().string();
                for (auto& c : ext)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                // The extension decides unless "Kind" is given below: "Mask.BMP" gives 0,
                // "mask.png" gives 1, and another extension or none gives 2.
                spec.Kind = ext == ".bmp" ? 0 : ext == ".png" ? 1 : 2;
                for (const auto& [k, kv] : o.items()) {
                    if (k == "file" || k == "pack") continue;
                    if (k != "Kind") Fail(where + "." + k, "unknown key");
                    spec.Kind = static_cast<std::uint8_t>(IntegerIn(kv, where + ".Kind", 0, 255));
                }
                d.Masks.push_back(std::move(spec));
            }
        } else if (key == "enter_sounds") {
            ArrayAt(value, key);
            for (std::size_t i = 0; i < value.size(); ++i) {
                const std::string where = "enter_sounds[" + std::to_string(i) + "]";
                const json o =
                    value[i].is_string() ? json{{"file", value[i]}} : ObjectAt(value[i], where);
                for (const auto& [k, kv] : o.items())
                    if (k != "file" && k != "pack" && k != "ext")
                        Fail(where + "." + k, "unknown key");
                EnterSoundSpec spec{"", Payload(o, where)};
                spec.Ext = ExtOf(o, *spec.Payload.Source.File, 7, where);
                d.EnterSounds.push_back(std::move(spec));
            }
        } else {
            Fail(key, "unknown key");
        }
    }
    if (m.contains("items")) Items(m["items"], d, false);
    if (m.contains("melodies")) Items(m["melodies"], d, true);
    if (m.contains("named_data")) Named(m["named_data"], d);

    for (std::size_t i = 0; i < d.Items.size(); ++i) {
        const auto& r = d.Items[i].Record;
        const std::string where = "items[" + std::to_string(i) + "]";
        // The count is cast to a signed type so that the default -1 passes; compared with the
        // unsigned size it would become huge and be refused. With two masks, 0 and 1 pass and 2
        // fails.
        if (r.MaskIndex >= static_cast<std::int64_t>(d.Masks.size()))
            Fail(where + ".MaskIndex", std::to_string(r.MaskIndex) +
                                           " names no mask (the manifest has " +
                                           std::to_string(d.Masks.size()) + ")");
        if (r.EnterSoundIndex >= static_cast<std::int64_t>(d.EnterSounds.size()))
            Fail(where + ".EnterSoundIndex", std::to_string(r.EnterSoundIndex) +
                                                 " names no enter sound (the manifest has " +
                                                 std::to_string(d.EnterSounds.size()) + ")");
        // One caption is enough to turn labels on, but a LabelsPresent given in the manifest wins,
        // even when it is 0.
        if (!labelsPresentSet && !r.LabelCaption.empty()) d.Settings.LabelsPresent = 1;
    }
    return d;
}

}  // namespace

// The starting point of Parse; fields not assigned here keep what TPackageTrailer itself gives
// them, and LabelsPresent may still be switched on by item captions.
TPackageTrailer DefaultSettings() {
    TPackageTrailer t;
    t.Seconds = 10;
    t.BackgroundStyle = 1;
    t.Loop = 1;
    t.AllowCustomPlaylist = 1;
    t.ExitMouseMove = 1;
    t.ExitMouseButton = 1;
    t.ExitKeyboard = 1;
    t.ExitESC = 1;
    t.EffectSpeed = 5;
    t.ZoomStrength = 50;
    t.LogoPosition = 4;
    t.RssBackground = 1;
    t.RssPosition = 6;
    t.RssMargin = 10;
    t.RssTextFlag = 1;
    t.RssFontColor = 0xFFFFFF;
    t.RssFontName = "Arial";
    t.RssFontSize = 12;
    return t;
}

// The start of each item and melody record. MaskIndex and EnterSoundIndex begin at -1 because 0
// already names the first entry, and negative values pass the range check in Parse.
TImgData DefaultItemRecord() {
    TImgData r;
    r.LabelPosition = 3;
    r.LabelFontColor = 0xFFFFFF;
    r.LabelX = 10;
    r.LabelY = 10;
    r.LabelFontSize = -1;
    r.LabelTransparent = 1;
    r.LabelAntialiased = 1;
    r.SizeMode = -1;
    r.MaskIndex = -1;
    r.EnterSoundIndex = -1;
    r.ItemEffectSpeed = -1;
    return r;
}

// baseDir is the folder for relative file names. The checks of size, nesting and duplicate keys
// belong to LoadManifest, as they need the text or the running parse.
PackageDescription ParseManifest(const json& manifest, const std::filesystem::path& baseDir) {
    return Parser(baseDir).Parse(manifest);
}

namespace {

// Lists and objects nested deeper than this are refused before parsing; a real manifest needs
// three levels.
constexpr int kMaxManifestDepth = 32;

// Throws when brackets outside strings and comments nest deeper than kMaxManifestDepth. Counts
// without building anything, so any depth is safe to look at.
void CheckNesting(const std::string& text, const std::string& name) {
    // Text such as [[1],[2]] reaches a depth of 2, since each closing bracket takes one off. A
    // stray closing bracket makes the count negative and is left to the parser, which stops there.
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // Brackets inside a string must not count. Skipping the character after a backslash
            // keeps an escaped quote from ending the string early.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = text.find('\n', i);
            if (i == std::string::npos) return;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            // Searching from i + 2 keeps the star of the opening mark from also closing the
            // comment; the increment below then moves i onto the final slash.
            i = text.find("*/", i + 2);
            if (i == std::string::npos) return;
            ++i;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxManifestDepth)
                throw ManifestError(name + ": lists and objects nest deeper than " +
                                    std::to_string(kMaxManifestDepth) + " levels");
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

// Follows the parser through the document and refuses a key that its object already has, with
// the key's place ("items[2].Duration").
class DuplicateKeyCheck {
  public:
    // Called by the parser for each event; returning true keeps the element. frames_ mirrors the
    // open objects and lists, innermost last, so the depth argument is not needed. An exception
    // thrown here leaves json::parse and reaches LoadManifest.
    bool operator()(int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                frames_.push_back({event == json::parse_event_t::object_start, {}, {}, 0});
                break;
            case json::parse_event_t::key: {
                Frame& top = frames_.back();
                top.key = parsed.get<std::string>();
                // Without this test the document would keep only one of the two values and give no
                // message.
                if (!top.keys.insert(top.key).second)
                    throw ManifestError(Path() + ": the key appears twice in its object");
                break;
            }
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                // The closed container is popped first, so ValueDone counts it as an element of
                // its parent.
                frames_.pop_back();
                ValueDone();
                break;
            case json::parse_event_t::value:
                ValueDone();
                break;
        }
        return true;
    }

  private:
    // index is the number of finished elements, which is also the position of the current one in a
    // list; keys and key serve objects only.
    struct Frame {
        bool object;
        std::set<std::string> keys;
        std::string key;
        std::size_t index;
    };
    // Only lists count elements. frames_ is empty when the outermost value ends.
    void ValueDone() {
        if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
    }
    // Joins the key or index of the open frames. When the second mask repeats "Kind", the frames
    // hold key "masks", index 1 and key "Kind", giving "masks[1].Kind". A list that is itself the
    // innermost frame adds nothing.
    std::string Path() const {
        std::string path;
        for (const Frame& f : frames_) {
            if (f.object)
                path += (path.empty() ? "" : ".") + f.key;
            else if (&f != &frames_.back())
                path += "[" + std::to_string(f.index) + "]";
        }
        return path;
    }
    std::vector<Frame> frames_;
};

}  // namespace

PackageDescription LoadManifest(const std::filesystem::path& file) {
    std::string text;
    try {
        text = ReadRegularFile(file, kMaxManifestBytes);
    } catch (const RegularFileError& e) {
        throw ManifestError(e.what());
    }
    // Stands outside the try below because its message already has the file name, which the second
    // handler would add again.
    CheckNesting(text, file.string());
    json m;
    try {
        // Comments are allowed, and CheckNesting skips the same two forms. Each parse gets a new
        // DuplicateKeyCheck, as its frames must start empty.
        m = json::parse(text, DuplicateKeyCheck(), true, /*ignore_comments=*/true);
    } catch (const json::parse_error& e) {
        std::string msg = e.what();
        for (auto& c : msg)
            if (c == '\n') c = ' ';
        throw ManifestError(file.string() + ": not valid JSON: " + msg);
    } catch (const ManifestError& e) {
        throw ManifestError(file.string() + ": " + e.what());
    }
    // A bare name such as "manifest.json" has an empty parent path, and "." then stands for the
    // current folder.
    return ParseManifest(m, file.parent_path().empty() ? "." : file.parent_path());
}

}  // namespace lumivale
