#include "Commands.h"
#include "package/ByteSink.h"
#include "package/ByteSource.h"
#include "package/DataProvider.h"
#include "package/PackageError.h"
#include "package/PackageReader.h"

namespace lumivale::pack {

int Named(const Args& args) {
    std::string file, name, out;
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
        const TPackage p = ReadPackage(FileByteSource(file));
        TSaverDataProvider provider(p.Named,
                                    [&] { return std::make_unique<FileByteSource>(file); });
        std::vector<std::uint8_t> blob;
        if (!provider.GetStream(blob, name)) {
            PrintError("no named data \"" + name + "\"");
            return kExitNotFound;
        }
        AtomicOutput target(out);
        FileSink sink(target.TempPath());
        sink.Write(blob);
        sink.Close();
        target.Commit(0644);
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
