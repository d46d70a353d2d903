/*
 * Reads exact byte ranges at absolute offsets, either from a file held open or from a span of
 * bytes that the caller must keep alive. Contains lets a caller test a range before allocating for
 * it; ReadAt then fills the whole buffer or throws. Reads leave no position behind, so they can
 * come in any order.
 */
#include "package/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "package/PackageError.h"

namespace lumivale {

bool ByteSource::Contains(std::int64_t offset, std::int64_t length) const {
    if (offset < 0 || length < 0) return false;
    const auto size = static_cast<std::int64_t>(Size());
    // Comparing with size - offset avoids the overflow that offset + length could have: with size
    // 100 and offset 90, length 10 passes and 11 fails.
    return offset <= size && length <= size - offset;
}

FileByteSource::FileByteSource(const std::filesystem::path& path) : path_(path) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is then refused as not regular.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) throw PackageError(path.string() + ": cannot open: " + std::strerror(errno));
    struct stat st {};
    // The destructor does not run when the constructor throws, so the descriptor must be closed
    // here.
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw PackageError(path.string() + ": not a regular file");
    }
    size_ = static_cast<std::uint64_t>(st.st_size);
}

FileByteSource::~FileByteSource() {
    if (fd_ >= 0) ::close(fd_);
}

void FileByteSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n =
            ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw PackageError(Name() + ": read at " + std::to_string(offset + done) +
                               " failed: " + std::strerror(errno));
        // pread gives 0 at the end of the file; without this throw the loop would not finish.
        if (n == 0)
            throw PackageError(Name() + ": " + std::to_string(out.size()) + " bytes at " +
                               std::to_string(offset) + " lie past the end of the file");
        done += static_cast<std::size_t>(n);
    }
}

void MemoryByteSource::ReadAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (offset > bytes_.size() || out.size() > bytes_.size() - offset)
        throw PackageError(Name() + ": " + std::to_string(out.size()) + " bytes at " +
                           std::to_string(offset) + " lie past the end of the file");
    // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
    if (out.empty()) return;
    std::memcpy(out.data(), bytes_.data() + offset, out.size());
}

}  // namespace lumivale
