// lumivale-pack adopt: a screen saver made for another system (a program followed by a package
// in our format) becomes one of ours: the package is appended, unchanged, to our runtime.
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "Commands.h"
#include "OutputFile.h"
#include "SaverFile.h"
#include "package/ByteSource.h"
#include "package/NamedData.h"
#include "package/PackageReader.h"

namespace lumivale::pack {
namespace {

// The named data of the video-decoder libraries such a package may carry for its own player.
constexpr const char* kVideoLibraryNames[] = {"sdl",        "avdevice", "avcodec",
                                              "avfilter",   "avformat", "avutil",
                                              "swresample", "swscale",  "postproc"};

// Lines on stdout naming what the package holds that this runtime does not use.
void ReportPassedOver(const TPackage& package) {
    if (package.Trailer.FlashPlayerSize > 0)
        std::printf(
            "passed over: the embedded Flash player code (%d bytes); Flash items play in "
            "this system's own player\n",
            package.Trailer.FlashPlayerSize);
    std::int64_t libraryBytes = 0;
    int libraries = 0;
    // Each name is padded before the search because the entries are looked up by their padded
    // form. Names that aren't in the package are simply not counted.
    for (const char* name : kVideoLibraryNames)
        if (const auto i = FindNamedEntry(package.Named.Entries, PadNamedDataBytes(name))) {
            ++libraries;
            libraryBytes += package.Named.Entries[*i].EntrySize;
        }
    // The trailer's flag is enough for the message, so it may report 0 libraries when the flag is
    // set but none of the listed names is found.
    if (libraries > 0 || package.Trailer.VideoLibrariesEmbedded != 0)
        std::printf(
            "passed over: the embedded video codec libraries (%d of them, %lld bytes); "
            "clips play in this system's own player\n",
            libraries, static_cast<long long>(libraryBytes));
}

}  // namespace

// Reads the old package only to check it and learn where it starts, then copies its bytes as they
// stand behind the runtime program. Nothing is written until the old file has been read in full as
// a package.
int Adopt(const Args& args) {
    std::string old, out, runtime;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            out = args[++i];
        } else if (args[i] == "--runtime" && i + 1 < args.size()) {
            runtime = args[++i];
        } else if (old.empty()) {
            old = args[i];
        } else {
            return Usage("unexpected argument \"" + args[i] + "\"");
        }
    }
    if (old.empty() || out.empty()) return Usage("adopt needs OLD and -o NEW");
    TPackage package;
    // Declared outside the try block, like the package, because the copying further down needs
    // both after the source has been closed.
    std::uint64_t oldSize = 0;
    try {
        const FileByteSource source(old);
        oldSize = source.Size();
        // Tested apart from ReadPackage so that a file without a package gets its own exit status,
        // while a damaged package ends in the handler below.
        if (!HasSignature(source)) {
            PrintError(old + ": no package in the file");
            return kExitNoSignature;
        }
        package = ReadPackage(source);
    } catch (const std::exception& e) {
        PrintError(old + ": " + e.what());
        return kExitUnreadable;
    }
    // A second try block, because failures from here on concern the runtime or the output and
    // return a different status from a bad input file.
    try {
        const std::filesystem::path runtimePath = RuntimePath(runtime);
        const auto start = static_cast<std::uint64_t>(package.Layout.PackageStart);
        // The mode includes the execute bits because the result is a program.
        OutputFile target(out, 0755);
        CopyFileBytes(runtimePath, 0, ProgramBytes(runtimePath), target.Sink());
        // Everything from the package's start to the end of the old file is copied. With a file of
        // 5000 bytes and a package starting at 1200, that is 3800 bytes.
        CopyFileBytes(old, start, oldSize - start, target.Sink());
        // The position after both copies is the size of the new file, taken before the output is
        // finished.
        const std::uint64_t size = target.Sink().Position();
        target.Commit();
        // Comes after the commit, so these lines and the summary appear only once the new file has
        // been completed.
        ReportPassedOver(package);
        std::printf(
            "%s: %zu items, %zu melodies; package %llu bytes kept as it was, file %llu "
            "bytes\n",
            out.c_str(), package.Items.size(), package.Melodies.size(),
            static_cast<unsigned long long>(oldSize - start),
            static_cast<unsigned long long>(size));
        return kExitOk;
    } catch (const std::exception& e) {
        PrintError(e.what());
        return kExitNotFound;
    }
}

}  // namespace lumivale::pack
