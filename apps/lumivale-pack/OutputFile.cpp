#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace lumivale::pack {
namespace {

constexpr int kMaxLinks = 40;

std::runtime_error CannotWrite(const std::string& out, int error) {
    return std::runtime_error(out + ": cannot be written: " + std::strerror(error));
}

// The path with every symlink at its end followed; a dangling link gives the path it names.
std::filesystem::path FollowLinks(std::filesystem::path path, const std::string& out) {
    for (int i = 0; i < kMaxLinks; ++i) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
        const std::filesystem::path link = std::filesystem::read_symlink(path, ec);
        if (ec) throw std::runtime_error(out + ": cannot read the link: " + ec.message());
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    throw CannotWrite(out, ELOOP);
}

// An unnamed file in the temporary folder, gone when closed.
int AnonymousFile(const std::string& out) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = (dir / "lumivale-pack-XXXXXX").string();
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(out + ": no temporary file: " + std::strerror(errno));
    ::unlink(name.c_str());
    return fd;
}

}  // namespace

OutputFile::OutputFile(std::string out, unsigned mode) : out_(std::move(out)), mode_(mode) {
    // Opened by the name as given: the kernel follows every link, also those that name no
    // path (/dev/stdout on a pipe).
    struct stat st {};
    through_ = ::stat(out_.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
    if (through_) {
        target_ = out_;
        sink_ = std::make_unique<FileSink>(AnonymousFile(out_), out_);
        return;
    }
    target_ = FollowLinks(out_, out_);
    // Appended piece by piece: GCC 12 at -O3 warns wrongly about "." + string.
    std::string partial = ".";
    partial += target_.filename().string();
    partial += ".partial-";
    partial += std::to_string(::getpid());
    temp_ = target_.parent_path() / partial;
    // Never through a name someone else put there.
    const int fd = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int error = errno;
        temp_.clear();
        throw CannotWrite(out_, error);
    }
    sink_ = std::make_unique<FileSink>(fd, temp_);
}

OutputFile::~OutputFile() {
    if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void OutputFile::Commit() {
    if (through_) {
        CopyThrough();
        sink_->Close();
    } else {
        sink_->Close(/*sync=*/true);
        if (::chmod(temp_.c_str(), mode_) != 0 || std::rename(temp_.c_str(), target_.c_str()) != 0)
            throw CannotWrite(out_, errno);
    }
    committed_ = true;
}

void OutputFile::CopyThrough() {
    // No O_TRUNC and no O_CREAT: a device or FIFO is written to, never replaced.
    const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw CannotWrite(out_, errno);
    std::vector<char> buffer(1 << 20);
    const std::uint64_t size = sink_->Position();
    std::uint64_t done = 0;
    int error = 0;
    while (done < size && error == 0) {
        const ssize_t n =
            ::pread(sink_->Descriptor(), buffer.data(),
                    std::min<std::uint64_t>(buffer.size(), size - done), static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        for (ssize_t put = 0; put < n;) {
            const ssize_t w = ::write(fd, buffer.data() + put, static_cast<std::size_t>(n - put));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                error = w < 0 ? errno : EIO;
                break;
            }
            put += w;
        }
        done += static_cast<std::uint64_t>(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) throw CannotWrite(out_, error);
}

}  // namespace lumivale::pack
