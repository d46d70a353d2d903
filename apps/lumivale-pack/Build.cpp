#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "Commands.h"
#include "HackDescription.h"
#include "OutputFile.h"
#include "ProgressBar.h"
#include "package/ByteSink.h"
#include "package/ByteSource.h"
#include "package/Manifest.h"
#include "package/PackageReader.h"
#include "package/PackageWriter.h"

namespace lumivale::pack {
namespace {

std::filesystem::path DefaultRuntime() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::path(".") : self.parent_path()) / "lumivale-saver";
}

// How much of the runtime to copy: all of it, or only the program when it already carries a
// package (rebuilding from an earlier screen saver replaces its package).
std::uint64_t ProgramBytes(const std::filesystem::path& runtime) {
    const FileByteSource source(runtime);
    if (!HasSignature(source)) return source.Size();
    try {
        return static_cast<std::uint64_t>(ReadPackage(source).Layout.PackageStart);
    } catch (const std::exception&) {
        return source.Size();
    }
}

void CopyRuntime(const std::filesystem::path& runtime, std::uint64_t bytes, FileSink& out) {
    const int in = ::open(runtime.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw std::runtime_error(runtime.string() + ": cannot open: " + std::strerror(errno));
    std::vector<std::uint8_t> buffer(1 << 20);
    std::uint64_t done = 0;
    while (done < bytes) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), bytes - done));
        const ssize_t n = ::read(in, buffer.data(), want);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(in);
            throw std::runtime_error(runtime.string() + ": read failed");
        }
        out.Write({buffer.data(), static_cast<std::size_t>(n)});
        done += static_cast<std::uint64_t>(n);
    }
    ::close(in);
}

void WriteText(const std::string& path, const std::string& text) {
    OutputFile file(path, 0644);
    file.Sink().Write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    file.Commit();
}

}  // namespace

int Build(const Args& args) {
    std::string manifest, out, runtime;
    bool hackXml = false, desktopEntry = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--hack-xml") {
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
    const std::filesystem::path runtimePath =
        runtime.empty() ? DefaultRuntime() : std::filesystem::path(runtime);
    try {
        const PackageDescription description = LoadManifest(manifest);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(runtimePath, ec))
            throw std::runtime_error("no runtime at " + runtimePath.string() +
                                     "; give one with --runtime PATH");
        OutputFile target(out, 0755);
        FileSink& sink = target.Sink();
        CopyRuntime(runtimePath, ProgramBytes(runtimePath), sink);
        const std::uint64_t packageStart = sink.Position();
        {
            ProgressBar bar;
            WritePackage(description, sink,
                         [&](std::uint64_t d, std::uint64_t t) { bar.Update(d, t); });
        }
        const std::uint64_t size = sink.Position();
        target.Commit();
        // Beside the saver: OUT.xml and OUT.desktop.
        const std::string& title = description.Strings.Title();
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
            description.NamedData.size(), static_cast<unsigned long long>(size - packageStart),
            static_cast<unsigned long long>(size));
        return kExitOk;
    } catch (const std::exception& e) {
        PrintError(e.what());
        return kExitNotFound;
    }
}

}  // namespace lumivale::pack
