#pragma once
// Random-access reading of a package: the own executable, any file, or bytes in memory.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lumivale {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads exactly out.size() bytes at offset; throws PackageError when they are not all there.
    virtual void ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
    // Names the source in messages.
    virtual std::string Name() const = 0;

    // True when [offset, offset + length) lies inside the source. Offsets may be negative or
    // far out of range: everything is checked in 64 bits before any read or allocation.
    bool Contains(std::int64_t offset, std::int64_t length) const;
};

// Opened read-only; the descriptor is closed with the object.
class FileByteSource final : public ByteSource {
  public:
    explicit FileByteSource(const std::filesystem::path& path);
    ~FileByteSource() override;
    FileByteSource(const FileByteSource&) = delete;
    FileByteSource& operator=(const FileByteSource&) = delete;

    std::uint64_t Size() const override { return size_; }
    void ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;
    std::string Name() const override { return path_.string(); }
    int Descriptor() const { return fd_; }

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
};

class MemoryByteSource final : public ByteSource {
  public:
    explicit MemoryByteSource(std::span<const std::uint8_t> bytes, std::string name = "memory")
        : bytes_(bytes), name_(std::move(name)) {}
    std::uint64_t Size() const override { return bytes_.size(); }
    void ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const override;
    std::string Name() const override { return name_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::string name_;
};

}  // namespace lumivale
