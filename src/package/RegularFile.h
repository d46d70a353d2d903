#pragma once
// Reading a whole small file that someone else may have made: only a regular file is read (a
// FIFO, a device or a socket is refused without blocking), and never more than a stated bound.
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace lumivale {

class RegularFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file's bytes. Throws RegularFileError, with the file's name, when it cannot be opened,
// is not a regular file (symlinks are followed) or holds more than maxBytes.
std::string ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace lumivale
