/*
 * Copies one payload of a package, chosen by kind and index, into a file. The arguments are
 * gathered into a Request, the package is read, and the kind decides which array the index is
 * checked against and which function finds the block. All four kinds then share the same copying
 * step. A file without a package has a status of its own; other failures, a wrong index among
 * them, share another.
 */
#include <charconv>
#include <optional>

#include "Commands.h"
#include "OutputFile.h"
#include "package/BlockExtractor.h"
#include "package/ByteSink.h"
#include "package/PackageError.h"

namespace lumivale::pack {
namespace {

// Accepts the text only if all of it is a number: "12x" stops early and is refused, as are an
// empty string and a value too large for the type. "-1" passes here and is turned down later by
// RequireIndex.
std::optional<long long> ParseIndex(const std::string& s) {
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

struct Request {
    std::string file, kind, out;
    long long index = 0;
};

// Returns the request, or nothing with the reason in problem, which Extract passes on to Usage.
// Options and the file name may come in any order.
std::optional<Request> ParseArgs(const Args& args, std::string& problem) {
    Request r;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--item" || a == "--mask" || a == "--sound" || a == "--melody") {
            if (!r.kind.empty() || i + 1 >= args.size()) break;
            const auto index = ParseIndex(args[++i]);
            if (!index) {
                problem = "\"" + args[i] + "\" is not an index";
                return std::nullopt;
            }
            // Drops the two dashes, so "--mask" is kept as "mask". Extract compares against these
            // words and also uses them in its messages.
            r.kind = a.substr(2);
            r.index = *index;
        } else if (a == "-o") {
            if (i + 1 >= args.size()) break;
            r.out = args[++i];
        } else if (r.file.empty()) {
            r.file = a;
        } else {
            problem = "unexpected argument \"" + a + "\"";
            return std::nullopt;
        }
    }
    if (r.file.empty() || r.kind.empty() || r.out.empty()) {
        problem = "extract needs FILE, one of --item/--mask/--sound/--melody I, and -o OUT";
        return std::nullopt;
    }
    return r;
}

template <class Array>
void RequireIndex(const Array& array, long long index, const std::string& kind) {
    // The test is made on the signed number, so a negative index is caught before it could wrap
    // into a huge unsigned one. With three items, 0 to 2 pass.
    if (index < 0 || index >= static_cast<long long>(array.size()))
        throw PackageError("there is no " + kind + " " + std::to_string(index) +
                           " (the package has " + std::to_string(array.size()) + ")");
}

}  // namespace

int Extract(const Args& args) {
    std::string problem;
    const auto r = ParseArgs(args, problem);
    if (!r) return Usage(problem);
    try {
        const FileByteSource source(r->file);
        const TPackage p = ReadPackage(source);
        BlockRef block;
        std::string what;
        // Converted before the range check, so it may only be used as an index after RequireIndex
        // has passed in the branch concerned.
        const auto i = static_cast<std::size_t>(r->index);
        if (r->kind == "item") {
            RequireIndex(p.Items, r->index, "item");
            block = ItemBlock(p, p.Items[i]);
        } else if (r->kind == "mask") {
            RequireIndex(p.Masks, r->index, "mask");
            block = MaskBlock(p, p.Masks[i]);
        } else if (r->kind == "sound") {
            RequireIndex(p.EnterSounds, r->index, "enter sound");
            block = EnterSoundBlock(p, p.EnterSounds[i]);
        } else {
            RequireIndex(p.Melodies, r->index, "melody");
            block = MelodyBlock(p, p.Melodies[i]);
        }
        // Opened only when the block has been found, so a wrong index or a bad package never
        // touches the output path.
        OutputFile out(r->out, 0644);
        // The last argument names the payload, such as "item 3", for use in messages, and the one
        // before it sets the upper limit for its size.
        ExtractBlock(source, block, out.Sink(), kMaxFileBlockSize,
                     r->kind + " " + std::to_string(i));
        out.Commit();
        return kExitOk;
    } catch (const NoSignatureError& e) {
        // This handler has to stay ahead of the general one, because handlers are tried in order
        // and the first match wins.
        PrintError(e.what());
        return kExitNoSignature;
    } catch (const std::exception& e) {
        PrintError(e.what());
        return kExitUnreadable;
    }
}

}  // namespace lumivale::pack
