/*
 * Turns a JSON manifest into a finished screen saver, with two optional text files beside it. The
 * command line is read first, and a mistake there ends the run before any file is opened. The
 * manifest then becomes a description in memory, whose pictures are converted in a temporary
 * folder before the description is written out behind the runtime. The side files take their title
 * and text from the same description. Any exception on the way is printed as one line and gives
 * the status for a failed build.
 */
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "Commands.h"
#include "HackDescription.h"
#include "OutputFile.h"
#include "PictureConversion.h"
#include "SaverFile.h"
#include "package/Manifest.h"

namespace lumivale::pack {
namespace {

// Uses OutputFile just as the commands' main outputs do, with the commit as the last step once all
// the text is written. The mode has no execute bits, as this is plain data. Errors travel up to
// the handler in Build.
void WriteText(const std::string& path, const std::string& text) {
    OutputFile file(path, 0644);
    file.Sink().Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    file.Commit();
}

}  // namespace

int Build(const Args& args) {
    std::string manifest, out, runtime;
    bool hackXml = false, desktopEntry = false;
    TImportOptions importOptions;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--max-size" && i + 1 < args.size()) {
            const auto side = ParseMaxSize(args[++i]);
            if (!side) return Usage("--max-size needs a number of pixels from 16 to 65535");
            importOptions.MaxSide = *side;
        } else if (args[i] == "--hack-xml") {
            hackXml = true;
        } else if (args[i] == "--desktop-entry") {
            desktopEntry = true;
        } else if (args[i] == "-o" && i + 1 < args.size()) {
            out = args[++i];
        } else if (args[i] == "--runtime" && i + 1 < args.size()) {
            runtime = args[++i];
        } else if (manifest.empty()) {
            manifest = args[i];
        } else {
            return Usage("unexpected argument \"" + args[i] + "\"");
        }
    }
    if (manifest.empty() || out.empty()) return Usage("build needs MANIFEST.json and -o OUT");
    try {
        PackageDescription description = LoadManifest(manifest);
        const std::filesystem::path runtimePath = RuntimePath(runtime);
        // Has to live until WriteSaver has returned, because the description may by then refer to
        // converted pictures inside this folder.
        const TemporaryFolder work;
        ConvertManifestPictures(description, importOptions, work.Path());
        const TSaverSizes sizes = WriteSaver(description, runtimePath, out);
        // Beside the saver: OUT.xml and OUT.desktop.
        const std::string& title = description.Strings.Title();
        // The side files come after the saver, so a failed build leaves no new description
        // pointing to it. The XML gets only the saver's file name, while the desktop entry gets
        // its absolute path and so doesn't depend on the current folder.
        if (hackXml)
            WriteText(out + ".xml",
                      HackDescriptionXml(std::filesystem::path(out).filename().string(), title,
                                         description.Strings.AboutText()));
        if (desktopEntry)
            WriteText(out + ".desktop",
                      ConfigurationDesktopEntry(std::filesystem::absolute(out).string(), title));
        std::printf(
            "%s: %zu items, %zu melodies, %zu named data; package %llu bytes, file %llu bytes\n",
            out.c_str(), description.Items.size(), description.Melodies.size(),
            description.NamedData.size(), static_cast<unsigned long long>(sizes.Package),
            static_cast<unsigned long long>(sizes.File));
        return kExitOk;
    } catch (const std::exception& e) {
        PrintError(e.what());
        return kExitNotFound;
    }
}

}  // namespace lumivale::pack
