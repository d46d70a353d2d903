/*
 * Puts a screen saver together by copying the program part of a runtime file and writing a package
 * straight after it. The runtime's path is settled first, then its program length is found, so
 * that a runtime which already carries a package gives up only the bytes before it. The copy and
 * the package go through one sink, whose position marks where the package begins.
 */
#include "SaverFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "OutputFile.h"
#include "ProgressBar.h"
#include "package/ByteSource.h"
#include "package/PackageReader.h"

namespace lumivale::pack {

std::filesystem::path RuntimePath(const std::string& given) {
    std::filesystem::path path = given;
    if (given.empty()) {
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        path = (ec ? std::filesystem::path(".") : self.parent_path()) / "lumivale-saver";
    }
    // With an error code the test returns false on a missing or unreachable path, so those cases
    // end in the same exception as a directory does.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        throw std::runtime_error("no runtime at " + path.string() +
                                 "; give one with --runtime PATH");
    return path;
}

std::uint64_t ProgramBytes(const std::filesystem::path& file) {
    const FileByteSource source(file);
    if (!HasSignature(source)) return source.Size();
    try {
        return static_cast<std::uint64_t>(ReadPackage(source).Layout.PackageStart);
    } catch (const std::exception&) {
        // A package our reader refuses is no package of ours: the file is all program.
        return source.Size();
    }
}

void CopyFileBytes(const std::filesystem::path& file, std::uint64_t offset, std::uint64_t bytes,
                   FileSink& out) {
    const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw std::runtime_error(file.string() + ": cannot open: " + std::strerror(errno));
    std::vector<std::uint8_t> buffer(1 << 20);
    std::uint64_t done = 0;
    while (done < bytes) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), bytes - done));
        // A short read is fine: the offset moves on by what arrived, and the loop asks for the
        // rest.
        const ssize_t n = ::pread(in, buffer.data(), want, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        // Zero means the file ended before the promised count, which must fail too, or the loop
        // would never finish.
        if (n <= 0) {
            ::close(in);
            throw std::runtime_error(file.string() + ": read failed");
        }
        out.Write({buffer.data(), static_cast<std::size_t>(n)});
        done += static_cast<std::uint64_t>(n);
    }
    ::close(in);
}

TSaverSizes WriteSaver(const PackageDescription& description, const std::filesystem::path& runtime,
                       const std::string& out) {
    OutputFile target(out, 0755);
    FileSink& sink = target.Sink();
    CopyFileBytes(runtime, 0, ProgramBytes(runtime), sink);
    const std::uint64_t packageStart = sink.Position();
    {
        ProgressBar bar;
        WritePackage(description, sink,
                     [&](std::uint64_t d, std::uint64_t t) { bar.Update(d, t); });
    }
    const std::uint64_t size = sink.Position();
    // Reached only when the copy and the package were both written; an exception above leaves
    // without committing.
    target.Commit();
    return {size - packageStart, size};
}

}  // namespace lumivale::pack
