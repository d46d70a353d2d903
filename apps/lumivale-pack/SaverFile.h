#pragma once
// Writing a screen saver: a copy of the runtime's program followed by a package.
#include <cstdint>
#include <filesystem>
#include <string>

#include "package/ByteSink.h"
#include "package/PackageWriter.h"

namespace lumivale::pack {

// The runtime named by --runtime, or lumivale-saver beside this program. Throws
// std::runtime_error when it is not a regular file.
std::filesystem::path RuntimePath(const std::string& given);

// How much of a file is program: all of it, or only what lies before its package when it
// carries one (rebuilding from a screen saver replaces its package).
std::uint64_t ProgramBytes(const std::filesystem::path& file);

// Appends `bytes` bytes of the file, from `offset`, to the sink.
void CopyFileBytes(const std::filesystem::path& file, std::uint64_t offset, std::uint64_t bytes,
                   FileSink& out);

struct TSaverSizes {
    std::uint64_t Package = 0;
    std::uint64_t File = 0;
};

// Writes OUT (see OutputFile): the runtime's program and the package, with a progress bar for a
// large package. Throws std::runtime_error.
TSaverSizes WriteSaver(const PackageDescription& description, const std::filesystem::path& runtime,
                       const std::string& out);

}  // namespace lumivale::pack
