/*
 * Copies one named data entry of a package into a file of its own. The arguments are sorted out
 * first, then the package is read and the name looked up, and only a found entry leads to an
 * output file being opened. A failure up to that point therefore leaves an existing output as it
 * was.
 */
#include "Commands.h"
#include "OutputFile.h"
#include "package/BlockExtractor.h"
#include "package/ByteSink.h"
#include "package/ByteSource.h"
#include "package/NamedData.h"
#include "package/PackageError.h"
#include "package/PackageReader.h"

namespace lumivale::pack {

int Named(const Args& args) {
    std::string file, name, out;
    // A flag of its own, because an empty string is accepted as NAME and could not be told from a
    // missing one.
    bool haveName = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) {
            out = args[++i];
        } else if (file.empty()) {
            file = args[i];
        } else if (!haveName) {
            name = args[i];
            haveName = true;
        } else {
            return Usage("unexpected argument \"" + args[i] + "\"");
        }
    }
    if (file.empty() || !haveName || out.empty()) return Usage("named needs FILE NAME -o OUT");
    try {
        const FileByteSource source(file);
        const TPackage p = ReadPackage(source);
        const auto padded = PadNamedDataName(name);
        // A name that cannot be padded counts as not found, the same as one that no entry carries.
        const auto index = padded ? FindNamedEntry(p.Named.Entries, *padded) : std::nullopt;
        if (!index) {
            PrintError("no named data \"" + name + "\"");
            return kExitNotFound;
        }
        // Streamed like a payload, so a large blob never has to fit in memory.
        const TNamedDataLookup& entry = p.Named.Entries[*index];
        const BlockRef blob{p.Named.AreaStart + entry.EntryOffset, entry.EntrySize, 0, false};
        OutputFile target(out, 0644);
        ExtractBlock(source, blob, target.Sink(), kMaxFileBlockSize, "named data \"" + name + "\"");
        // Until this call a regular output file exists only under its temporary name; an exception
        // from the extraction leaves the target alone.
        target.Commit();
        return kExitOk;
    } catch (const NoSignatureError& e) {
        PrintError(e.what());
        return kExitNoSignature;
    } catch (const std::exception& e) {
        PrintError(e.what());
        return kExitUnreadable;
    }
}

}  // namespace lumivale::pack
