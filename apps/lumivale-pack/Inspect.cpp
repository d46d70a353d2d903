/*
 * Reads one package file and prints its contents as JSON on stdout, turning a failure to read or
 * to write into a message and an exit status.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "Commands.h"
#include "package/ByteSource.h"
#include "package/InspectJson.h"
#include "package/PackageError.h"
#include "package/PackageReader.h"

namespace lumivale::pack {

int Inspect(const Args& args) {
    if (args.size() != 1) return Usage("inspect takes one file");
    try {
        const FileByteSource source(args[0]);
        const TPackage package = ReadPackage(source);
        const std::string json = InspectJson(package).dump(1);
        std::fwrite(json.data(), 1, json.size(), stdout);
        std::fputc('\n', stdout);
        // fwrite may only fill the stdio buffer, so a full disk can first show at the flush;
        // ferror also catches a write that failed before it.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            PrintError(std::string("the output could not be written: ") + std::strerror(errno));
            return kExitUnreadable;
        }
        return kExitOk;
    } catch (const NoSignatureError& e) {
        PrintError(e.what());
        return kExitNoSignature;
    } catch (const PackageError& e) {
        PrintError(e.what());
        return kExitUnreadable;
    }
}

}  // namespace lumivale::pack
