/*
 * Stores bytes in memory or in a file, at the end or at a chosen offset. FileSink keeps its own
 * position and writes with pwrite, so the descriptor's file offset plays no part; Write is simply
 * WriteAt at that position.
 */
#include "package/ByteSink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace lumivale {

void MemorySink::Write(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void MemorySink::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    // A gap is filled with zeros: 3 bytes at offset 12 of a 10-byte sink make it 15 long, with
    // bytes 10 and 11 zero.
    if (offset + bytes.size() > bytes_.size()) bytes_.resize(offset + bytes.size());
    std::memcpy(bytes_.data() + offset, bytes.data(), bytes.size());
}

FileSink::FileSink(const std::filesystem::path& path, unsigned mode) : path_(path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd_ < 0)
        throw std::runtime_error(path.string() + ": cannot create: " + std::strerror(errno));
}

FileSink::FileSink(int descriptor, std::filesystem::path path)
    : path_(std::move(path)), fd_(descriptor) {}

FileSink::~FileSink() {
    if (fd_ >= 0) ::close(fd_);
}

void FileSink::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    // pwrite may take only part of the bytes or be interrupted, so the loop goes on from what was
    // written.
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw std::runtime_error(path_.string() + ": write failed: " + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
    // Patching earlier bytes leaves the position alone; only a write past it moves it.
    if (offset + bytes.size() > position_) position_ = offset + bytes.size();
}

void FileSink::Write(std::span<const std::uint8_t> bytes) {
    WriteAt(position_, bytes);
}

void FileSink::Truncate(std::uint64_t size) {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
        throw std::runtime_error(path_.string() + ": truncate failed: " + std::strerror(errno));
    position_ = size;
}

void FileSink::Close(bool sync) {
    if (fd_ < 0) return;
    const int fd = fd_;
    // Cleared before anything can throw, so neither a second Close nor the destructor closes the
    // same number again.
    fd_ = -1;
    // EINVAL comes from descriptors that cannot be synced, such as pipes, and counts as success.
    const bool synced = !sync || ::fsync(fd) == 0 || errno == EINVAL;
    // Saved because close may overwrite the error of fsync.
    const int err = errno;
    if (::close(fd) != 0 || !synced)
        throw std::runtime_error(path_.string() +
                                 ": cannot finish writing: " + std::strerror(synced ? errno : err));
}

}  // namespace lumivale
