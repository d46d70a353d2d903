/*
 * Reads a whole file into a string under a size bound. The file is opened first and then checked
 * through its descriptor, so the check and the reads concern the same file even if the path
 * changes meanwhile. The reported size only sets the first buffer; the read loop finds the real
 * end.
 */
#include "package/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace lumivale {
namespace {

// Owns the descriptor, so each throw below still closes it; a copy would close it twice.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::string ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.Get() < 0)
        throw RegularFileError(path.string() + ": cannot open: " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        throw RegularFileError(path.string() + ": cannot read: " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) throw RegularFileError(path.string() + ": not a regular file");
    const auto tooLarge = [&] {
        return RegularFileError(path.string() + ": larger than " + std::to_string(maxBytes) +
                                " bytes");
    };
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) throw tooLarge();
    // The size may change while we read: one byte more than the bound tells a grown file.
    std::string bytes(static_cast<std::size_t>(st.st_size) + 1, '\0');
    std::size_t done = 0;
    while (true) {
        // With maxBytes 10000 and a reported size of 100, the buffer grows from 101 to 4298 to
        // 10001 bytes; filling the last means the file is too large.
        if (done == bytes.size()) {
            if (bytes.size() > maxBytes) throw tooLarge();
            bytes.resize(std::min(maxBytes + 1, bytes.size() * 2 + 4096));
        }
        const ssize_t n = ::read(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw RegularFileError(path.string() + ": cannot read: " + std::strerror(errno));
        // Zero means end of file only because the step above leaves room to read into.
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done > maxBytes) throw tooLarge();
    bytes.resize(done);
    return bytes;
}

}  // namespace lumivale
