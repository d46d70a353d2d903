/*
 * Gives the process one private folder, made on the first call of TempFolder and kept in a static
 * object whose destructor removes it at normal exit. TempBase picks the place and
 * MakePrivateFolder creates the folder there.
 */
#include "base/TempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace lumivale {
namespace {

// The per-user runtime folder when the session has a sound one, else TMPDIR, else /tmp.
std::filesystem::path TempBase() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        // lstat does not follow a link, so a symbolic link is refused here. The folder must belong
        // to this user with no rights for others: mode 0700 passes, 0750 does not.
        struct stat st {};
        if (::lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
            (st.st_mode & 077) == 0)
            return runtime;
    }
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) return tmp;
    return "/tmp";
}

class OwnedTempFolder {
  public:
    OwnedTempFolder() : path_(MakePrivateFolder(TempBase())) {}
    ~OwnedTempFolder() {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    OwnedTempFolder(const OwnedTempFolder&) = delete;
    OwnedTempFolder& operator=(const OwnedTempFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace

std::filesystem::path MakePrivateFolder(const std::filesystem::path& base) {
    std::string pattern = (base / "lumivale-XXXXXX").string();
    // mkdtemp writes the unique name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr)  // mkdtemp creates the folder with mode 0700
        throw std::runtime_error("cannot create a private folder under " + base.string() + ": " +
                                 std::strerror(errno));
    return std::filesystem::path(buf.data());
}

std::string TempFolder() {
    // If creating the folder throws, the static stays unset and the next call tries again.
    static const OwnedTempFolder folder;
    std::string path = folder.Path().string();
    if (path.back() != '/') path += '/';
    return path;
}

void RemoveTemporaryFile(const std::filesystem::path& file) {
    if (file.empty()) return;
    std::error_code error;
    if (!std::filesystem::remove(file, error) && error &&
        error != std::errc::no_such_file_or_directory)
        std::cerr << "The temporary file " << file << " could not be removed: " << error.message()
                  << std::endl;
}

}  // namespace lumivale
