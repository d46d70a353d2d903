// lumivale-pack folder: a screen saver from folders of pictures and clips, with pleasant
// defaults and no manifest.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "Commands.h"
#include "PictureConversion.h"
#include "ProgressBar.h"
#include "SaverFile.h"
#include "artwork/OverlayArtwork.h"
#include "package/Cp1252.h"
#include "package/LittleEndian.h"
#include "package/Manifest.h"
#include "package/Records.h"
#include "pictureimport/FolderListing.h"

namespace lumivale::pack {
namespace {

constexpr std::int32_t kDefaultSeconds = 6;
// Effects are numbered from 1, and each number is stored as one byte of the selection string, so
// the highest one has to stay below 256.
constexpr int kEffectCount = 138;
// Smooth effects of many families: fades, slides, zooms, cubes, flips and an ellipse.
constexpr std::uint8_t kSmoothEffects[] = {115, 117, 118, 119, 120, 5,  6,  103,
                                           125, 126, 121, 122, 129, 71, 101};

// What the command line asks for. Title is kept in Windows-1252 rather than UTF-8, and Effects
// holds one raw byte for each effect number, so neither should be printed as it is.
struct FolderOptions {
    std::vector<std::filesystem::path> Dirs;
    std::vector<std::filesystem::path> Music;
    std::string Out, Runtime, Title;
    std::int32_t Seconds = kDefaultSeconds;
    std::string Effects;  // the selection string
    bool Clock = false, Calendar = false, Snow = false, ByDate = false;
    TImportOptions Import;
};

// Gives a value only if the whole text is a number from low to high, both included. Trailing
// characters, empty text and numbers too large for 32 bits all give nothing.
std::optional<std::int32_t> Number(const std::string& text, std::int32_t low, std::int32_t high) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// "all", or effect numbers separated by commas.
std::optional<std::string> EffectSelection(const std::string& text) {
    std::string selection;
    if (text == "all") {
        for (int e = 1; e <= kEffectCount; ++e) selection += static_cast<char>(e);
        return selection;
    }
    std::size_t start = 0;
    // The end counts as a last comma. For "5,115" the pieces are "5" at 0 and "115" at 2, after
    // which start is 6 and the loop ends. Allowing start to equal the length makes "5," yield an
    // empty last piece, which Number refuses.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const auto e = Number(text.substr(start, comma - start), 1, kEffectCount);
        if (!e) return std::nullopt;
        selection += static_cast<char>(*e);
        start = comma + 1;
    }
    return selection;
}

// Parses the command line; returns the usage problem, or "" when it is fine.
std::string Parse(const Args& args, FolderOptions& o) {
    // The default goes in first, and a later --effects replaces it as a whole instead of adding to
    // it.
    o.Effects.assign(std::begin(kSmoothEffects), std::end(kSmoothEffects));
    bool music = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An option that lacks its value fails the test in its own branch and ends up reported as
        // an unknown option.
        const bool hasValue = i + 1 < args.size();
        // From here on, bare arguments are music files until the next argument that starts with a
        // dash. In "A --music x.mid y.mid --clock B", A and B are folders and the other two are
        // music.
        if (a == "--music") {
            music = true;
            continue;
        }
        if (a.rfind("-", 0) == 0) music = false;
        if (a == "-o" && hasValue) {
            // Stepping over the value here keeps it from being read as an option, so a title or
            // path may itself start with a dash.
            o.Out = args[++i];
        } else if (a == "--runtime" && hasValue) {
            o.Runtime = args[++i];
        } else if (a == "--title" && hasValue) {
            // A title that was typed in is refused if it can't be stored exactly, whereas one
            // taken from a folder's name falls back to "Pictures" further down.
            const auto title = Utf8ToCp1252(args[++i]);
            if (!title) return "--title holds a character that Windows-1252 cannot store";
            o.Title = *title;
        } else if (a == "--seconds" && hasValue) {
            const auto seconds = Number(args[++i], 1, 3600);
            if (!seconds) return "--seconds needs a number from 1 to 3600";
            o.Seconds = *seconds;
        } else if (a == "--effects" && hasValue) {
            const auto effects = EffectSelection(args[++i]);
            if (!effects) return "--effects needs \"all\" or effect numbers 1 to 138 with commas";
            o.Effects = *effects;
        } else if (a == "--max-size" && hasValue) {
            const auto side = ParseMaxSize(args[++i]);
            if (!side) return "--max-size needs a number of pixels from 16 to 65535";
            o.Import.MaxSide = *side;
        } else if (a == "--clock") {
            o.Clock = true;
        } else if (a == "--calendar") {
            o.Calendar = true;
        } else if (a == "--snow") {
            o.Snow = true;
        } else if (a == "--by-date") {
            o.ByDate = true;
        } else if (a.rfind("-", 0) == 0) {
            return "unknown option \"" + a + "\"";
        } else if (music) {
            o.Music.emplace_back(a);
        } else {
            o.Dirs.emplace_back(a);
        }
    }
    if (o.Dirs.empty() || o.Out.empty()) return "folder needs DIR... and -o OUT";
    if (o.Title.empty()) {
        // The first folder's own name, as a person calls it.
        const auto dir = std::filesystem::absolute(o.Dirs.front()).lexically_normal();
        // A path such as "photos/" ends in a separator and has no file name of its own, so the
        // name is taken from its parent path, which gives "photos".
        const std::string name =
            (dir.has_filename() ? dir.filename() : dir.parent_path().filename()).string();
        o.Title = Utf8ToCp1252(name).value_or("Pictures");
    }
    return {};
}

// Pictures in the order of the date they were taken; the names' order among equal dates.
void SortByDate(std::vector<std::filesystem::path>& files) {
    // Pairs each file with its date, so the date is read once for each file and not again at every
    // comparison.
    std::vector<std::pair<std::string, std::filesystem::path>> dated;
    dated.reserve(files.size());
    // Reading the date from f beside the move is fine: std::move is only a cast, and the path is
    // moved when the pair is built, after both arguments have been evaluated.
    for (auto& f : files) dated.emplace_back(PictureDateTaken(f), std::move(f));
    // The dates are compared as text. The sort has to be stable, as that alone keeps files with
    // the same date in the order they came in.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < files.size(); ++i) files[i] = std::move(dated[i].second);
}

// The result keeps its dot, so "A.JPG" gives ".jpg", and a file without an extension gives an
// empty string. The lambda takes an unsigned char because tolower is undefined for negative values
// other than EOF.
std::string LowerExtension(const std::filesystem::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Builds the record for one picture or clip. The extension comes in separately because that of a
// converted picture is taken from its outcome, not from the file found in the folder. Only the
// path is handed over here, so the file has to remain in place until the saver is written.
ItemSpec Item(const std::filesystem::path& stored, const std::string& ext) {
    ItemSpec item{DefaultItemRecord(), {PayloadSource::FromFile(stored), Packing::Raw}};
    item.Record.Ext = ext;
    // A BMP packs well; the other formats are compressed already.
    if (ext == ".bmp") item.Payload.Pack = Packing::Auto;
    return item;
}

// Adds an overlay's entries to the named data: PNG bytes as they are, integers as four bytes with
// the lowest first, so 5 becomes 05 00 00 00. The cast to unsigned keeps the bit pattern of
// negative numbers.
void AddOverlay(PackageDescription& d, const std::vector<TOverlayEntry>& entries) {
    for (const auto& entry : entries) {
        NamedDataSpec named;
        named.Name = entry.Name;
        if (const auto* png = std::get_if<std::vector<std::uint8_t>>(&entry.Value)) {
            named.Data = PayloadSource::FromBytes(*png);
        } else {
            std::vector<std::uint8_t> bytes(4);
            PutU32(bytes.data(), static_cast<std::uint32_t>(std::get<std::int32_t>(entry.Value)));
            named.Data = PayloadSource::FromBytes(std::move(bytes));
        }
        d.NamedData.push_back(std::move(named));
    }
}

// Fills in everything except the items, which Folder adds once the pictures have been imported. A
// music file that doesn't exist raises an error here, before that longer work begins.
PackageDescription Describe(const FolderOptions& o) {
    PackageDescription d;
    d.Settings = DefaultSettings();
    d.Settings.Seconds = o.Seconds;
    d.Settings.Stretch = 0;  // fit the screen
    d.Settings.DisplayOrder = 0;
    d.Strings.Title() = o.Title;
    d.Strings.S[kEffectStringIndex] = o.Effects;
    for (const auto& file : o.Music) {
        // With an error code the check doesn't throw by itself, so a path that can't be examined
        // gets the same message as a missing file.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec))
            throw std::runtime_error(file.string() + ": no such music file");
        ItemSpec melody{DefaultItemRecord(), {PayloadSource::FromFile(file), Packing::Auto}};
        // Keeps the dot and at most four more characters: ".midi" fits, while ".aiffc" would be
        // cut to ".aiff".
        melody.Record.Ext = LowerExtension(file).substr(0, 5);
        d.Melodies.push_back(std::move(melody));
    }
    if (o.Clock) AddOverlay(d, ClockOverlay());
    if (o.Calendar) AddOverlay(d, CalendarOverlay());
    if (o.Snow) AddOverlay(d, SnowOverlay());
    return d;
}

}  // namespace

// Lists the files, imports the pictures among them in one go, then walks the list again to add
// pictures and clips in their common order. A picture that can't be used is skipped with a line on
// stderr, while any exception ends the run with the status for a failed build.
int Folder(const Args& args) {
    FolderOptions o;
    if (const std::string problem = Parse(args, o); !problem.empty()) return Usage(problem);
    try {
        // Settled before the pictures are converted, so a problem with the runtime shows up before
        // the long part of the work.
        const std::filesystem::path runtime = RuntimePath(o.Runtime);
        PackageDescription description = Describe(o);
        std::vector<std::filesystem::path> files = ListFolderFiles(o.Dirs);
        if (o.ByDate) SortByDate(files);
        // Clips go in as they are; everything else is tried as a picture.
        std::vector<std::filesystem::path> pictures;
        // Keeps the order of files, which the matching of outcomes further down relies on.
        for (const auto& f : files)
            if (KindOfItem(LowerExtension(f)) != ItemKind::Video) pictures.push_back(f);
        // Converted pictures are stored in here and the items refer to them by path, so the folder
        // has to outlive the call to WriteSaver.
        const TemporaryFolder work;
        std::vector<TPictureOutcome> outcomes;
        {
            // The block around the bar ends its life before the lines about skipped files go to
            // stderr.
            ProgressBar bar(2, "pictures");
            outcomes = ImportPictures(pictures, o.Import, work.Path(),
                                      [&](std::size_t d, std::size_t t) { bar.Update(d, t); });
        }
        std::size_t picture = 0, clips = 0, converted = 0, skipped = 0;
        for (const auto& f : files) {
            const std::string ext = LowerExtension(f);
            if (KindOfItem(ext) == ItemKind::Video) {
                description.Items.push_back(Item(f, ext));
                ++clips;
                continue;
            }
            // Outcomes are matched to files by position, one for each entry in pictures. For
            // a.jpg, b.mp4, c.png the outcomes are 0 for a.jpg and 1 for c.png; the clip leaves
            // the counter alone. A skipped picture must still advance it, or every later one would
            // get its neighbour's result.
            const TPictureOutcome& out = outcomes[picture++];
            if (out.Result == TPictureOutcome::Kind::Skipped) {
                std::fprintf(stderr, "skipped %s: %s\n", f.c_str(), out.Note.c_str());
                ++skipped;
                continue;
            }
            if (out.Result == TPictureOutcome::Kind::Converted) ++converted;
            description.Items.push_back(Item(out.Stored, out.Ext));
        }
        // Also reached when files were found but every one of them was skipped, so an empty saver
        // is never written.
        if (description.Items.empty())
            throw std::runtime_error("no pictures or clips found in the folders");
        const TSaverSizes sizes = WriteSaver(description, runtime, o.Out);
        // Skipped files never became items, so items minus clips gives the pictures: of 10 files
        // with 2 clips and 1 skipped, 9 are items and 7 are pictures.
        std::printf(
            "%s: %zu items: %zu pictures (%zu converted), %zu clips; %zu files skipped; "
            "package %llu bytes, file %llu bytes\n",
            o.Out.c_str(), description.Items.size(), description.Items.size() - clips, converted,
            clips, skipped, static_cast<unsigned long long>(sizes.Package),
            static_cast<unsigned long long>(sizes.File));
        return kExitOk;
    } catch (const std::exception& e) {
        PrintError(e.what());
        return kExitNotFound;
    }
}

}  // namespace lumivale::pack
