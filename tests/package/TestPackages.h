#pragma once
// Small packages made by the writer for the package tests, and ways to spoil them.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "package/PackageWriter.h"

namespace lumivale::test {

std::vector<std::uint8_t> Bytes(std::string_view text);
std::vector<std::uint8_t> Pattern(std::size_t size, std::uint8_t seed = 1);
std::vector<std::uint8_t> Zlib(const std::vector<std::uint8_t>& data, int level = 6);

PayloadSpec RawPayload(std::vector<std::uint8_t> bytes);
PayloadSpec PackedPayload(std::vector<std::uint8_t> bytes);

// A package with the builder's default settings, a title and nothing else.
PackageDescription EmptyDescription(std::string title = "Empty");

// The trailer's i32 at `offset` within the trailer of a whole file.
void PatchTrailerI32(std::vector<std::uint8_t>& file, int offset, std::int32_t value);
std::int32_t TrailerI32(const std::vector<std::uint8_t>& file, int offset);

// A scratch folder removed with the object.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Write(const std::string& name,
                                const std::vector<std::uint8_t>& bytes) const;

  private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);

}  // namespace lumivale::test
