/*
 * Turns arbitrary text into one plain file name of limited length and claims that name in a folder
 * by creating an empty file. Creation runs every candidate through the same clean-up, so a counter
 * in front cannot push a name over the limit.
 */
#include "net/SafeFileName.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace lumivale {
namespace {

constexpr int kMaxCounter = 10000;
constexpr std::size_t kMaxKeptExtension = 16;

// The length of the longest prefix of at most `max` bytes that ends on a UTF-8 boundary.
std::size_t Utf8Prefix(std::string_view text, std::size_t max) {
    if (text.size() <= max) return text.size();
    // A byte of the form 10xxxxxx at the cut continues a character, so the cut moves back to that
    // character's first byte. With "é" in bytes 1 and 2 and a limit of 2, the result is 1.
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

std::string SanitiseName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (std::string_view("/\\:*?<>|\"").find(c) != std::string_view::npos) c = '_';
    return out;
}

std::string SafeFileName(std::string_view name) {
    std::string out = SanitiseName(name);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    if (out.size() > kMaxFileNameBytes) {
        const auto dot = out.rfind('.');
        std::string ext;
        // The 16 bytes include the dot. A 200-byte name ending in ".jpeg" keeps 115 bytes of stem
        // plus those 5.
        if (dot != std::string::npos && out.size() - dot <= kMaxKeptExtension)
            ext = out.substr(dot);
        const std::string_view stem(out.data(), out.size() - ext.size());
        out = std::string(stem.substr(0, Utf8Prefix(stem, kMaxFileNameBytes - ext.size()))) + ext;
    }
    if (out.empty() || out == "." || out == "..") out = "download" + out;
    return out;
}

std::optional<std::filesystem::path> CreateExclusiveFile(const std::filesystem::path& folder,
                                                         const std::string& name) {
    const std::string safe = SafeFileName(name);
    // The first round, at -1, tries the plain name; after it come "0photo.jpg", "1photo.jpg" and
    // so on.
    for (int counter = -1; counter < kMaxCounter; ++counter) {
        const std::string candidate = counter < 0 ? safe : std::to_string(counter) + safe;
        const std::filesystem::path path = folder / SafeFileName(candidate);
        // O_EXCL makes the check and the creation one step, so two callers cannot both get the
        // same name.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Only a taken name is worth another counter; other errors end the search.
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace lumivale
