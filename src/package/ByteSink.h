#pragma once
// Where the package writer and the block extractors put bytes.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace lumivale {

class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void Write(std::span<const std::uint8_t> bytes) = 0;
    virtual std::uint64_t Position() const = 0;
};

// A sink that can go back and patch bytes already written (record tables written before their
// payloads are known).
class SeekableSink : public ByteSink {
  public:
    virtual void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
    virtual void Truncate(std::uint64_t size) = 0;
};

class MemorySink final : public SeekableSink {
  public:
    void Write(std::span<const std::uint8_t> bytes) override;
    std::uint64_t Position() const override { return bytes_.size(); }
    void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    void Truncate(std::uint64_t size) override { bytes_.resize(size); }
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

  private:
    std::vector<std::uint8_t> bytes_;
};

// Writes at the end of an open file; throws std::runtime_error with the file's name on failure.
class FileSink final : public SeekableSink {
  public:
    // Creates or truncates the file.
    explicit FileSink(const std::filesystem::path& path, unsigned mode = 0644);
    // Takes over a descriptor already open for writing; path names it in messages.
    FileSink(int descriptor, std::filesystem::path path);
    ~FileSink() override;
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    void Write(std::span<const std::uint8_t> bytes) override;
    std::uint64_t Position() const override { return position_; }
    void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) override;
    void Truncate(std::uint64_t size) override;
    // Closes, first flushing to disk when asked; errors surface here rather than being lost in
    // the destructor.
    void Close(bool sync = false);
    int Descriptor() const { return fd_; }
    // Counts bytes that the kernel copied to the end of the file on our behalf.
    void Advance(std::uint64_t n) { position_ += n; }

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::uint64_t position_ = 0;
};

}  // namespace lumivale
