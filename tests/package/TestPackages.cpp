/*
 * Makes the inputs the package tests share: repeatable bytes, payload specs, an empty package
 * description and scratch files on disk. The payload helpers wrap bytes as a source with a fixed
 * packing, ready to go into a description's items. The trailer helpers work on a finished file,
 * counting back from its end.
 */
#include "package/TestPackages.h"

#include <zlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "base/TempFolder.h"
#include "package/LittleEndian.h"
#include "package/Manifest.h"
#include "package/Trailer.h"

namespace lumivale::test {

std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> v(size);
    // Unsigned arithmetic wraps, so a size and seed give the same bytes on each run; seed 0 starts
    // from x = 1.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : v) {
        x = x * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so bits 16 to 23 are taken.
        b = static_cast<std::uint8_t>(x >> 16);
    }
    return v;
}

std::vector<std::uint8_t> Zlib(const std::vector<std::uint8_t>& data, int level) {
    // compressBound gives the worst case, so the buffer cannot be too small; compress2 then
    // overwrites size with the length really used.
    uLongf size = compressBound(data.size());
    std::vector<std::uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), data.size(), level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

PayloadSpec RawPayload(std::vector<std::uint8_t> bytes) {
    return {PayloadSource::FromBytes(std::move(bytes)), Packing::Raw};
}
PayloadSpec PackedPayload(std::vector<std::uint8_t> bytes) {
    return {PayloadSource::FromBytes(std::move(bytes)), Packing::Zlib};
}

PackageDescription EmptyDescription(std::string title) {
    PackageDescription d;
    d.Settings = DefaultSettings();
    d.Strings.Title() = std::move(title);
    return d;
}

void PatchTrailerI32(std::vector<std::uint8_t>& file, int offset, std::int32_t value) {
    PutI32(file.data() + file.size() - kTailSize + offset, value);
}
std::int32_t TrailerI32(const std::vector<std::uint8_t>& file, int offset) {
    return GetI32(file.data() + file.size() - kTailSize + offset);
}

ScratchDir::ScratchDir() : path_(MakePrivateFolder(std::filesystem::temp_directory_path())) {}
ScratchDir::~ScratchDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path ScratchDir::Write(const std::string& name,
                                        const std::vector<std::uint8_t>& bytes) const {
    const auto p = path_ / name;
    // The temporary stream closes at the end of this statement, before the path is returned. It
    // makes no folders: the parent of a nested name must exist.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return p;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace lumivale::test
