/*
 * Tells a picture's format from its first bytes and fetches those bytes from disk. ReadFileHead
 * hands over what the file really held, SniffPictureFormat tries the fixed signatures on it, and
 * only when none fits are the brands of an ISO media file searched. No state is kept between
 * calls, and a head too short for a signature simply does not match it.
 */
#include "pictureimport/PictureFormat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace lumivale {
namespace {

// The length is compared before the bytes, so a head that ends early gives false and memcmp stays
// inside the span.
bool StartsWith(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view text) {
    return bytes.size() >= at + text.size() &&
           std::memcmp(bytes.data() + at, text.data(), text.size()) == 0;
}

// An ISO media file's "ftyp" box names a major brand at 8 and compatible brands after 16.
TPictureFormat IsoBrandFormat(std::span<const std::uint8_t> head) {
    if (!StartsWith(head, 4, "ftyp")) return TPictureFormat::Unknown;
    constexpr std::array<std::string_view, 2> kAvif = {"avif", "avis"};
    constexpr std::array<std::string_view, 6> kHeif = {"heic", "heix", "heim",
                                                       "heis", "mif1", "msf1"};
    const auto brandIs = [&](std::size_t at, auto& names) {
        return std::any_of(names.begin(), names.end(),
                           [&](std::string_view name) { return StartsWith(head, at, name); });
    };
    // An AVIF may name the generic HEIF brand "mif1" first and "avif" among the others.
    bool heif = brandIs(8, kHeif);
    // An AVIF brand settles the matter at once, while a HEIF brand is only remembered, since
    // "avif" may still follow in the list.
    if (brandIs(8, kAvif)) return TPictureFormat::Avif;
    // Brands are four bytes each; a head of 32 bytes has room for those at 16, 20, 24 and 28.
    for (std::size_t at = 16; at + 4 <= head.size(); at += 4) {
        if (brandIs(at, kAvif)) return TPictureFormat::Avif;
        heif = heif || brandIs(at, kHeif);
    }
    return heif ? TPictureFormat::Heif : TPictureFormat::Unknown;
}

}  // namespace

TPictureFormat SniffPictureFormat(std::span<const std::uint8_t> head) {
    if (head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        return TPictureFormat::Jpeg;
    if (StartsWith(head, 0, "\x89PNG\r\n\x1a\n")) return TPictureFormat::Png;
    if (StartsWith(head, 0, "GIF87a") || StartsWith(head, 0, "GIF89a")) return TPictureFormat::Gif;
    // Two letters are a weak signature, so the 14 bytes of a BMP file header must be there too.
    if (StartsWith(head, 0, "BM") && head.size() >= 14) return TPictureFormat::Bmp;
    if (StartsWith(head, 0, "RIFF") && StartsWith(head, 8, "WEBP")) return TPictureFormat::WebP;
    // The length is given because these signatures contain a NUL, at which a view made from the
    // bare literal would end.
    if (StartsWith(head, 0, std::string_view("II*\0", 4)) ||
        StartsWith(head, 0, std::string_view("MM\0*", 4)))
        return TPictureFormat::Tiff;
    return IsoBrandFormat(head);
}

std::vector<std::uint8_t> ReadFileHead(const std::filesystem::path& file, std::size_t bytes) {
    // Non-blocking open: a FIFO without a writer must not hold the import up.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw std::runtime_error(file.string() + ": " + std::strerror(errno));
    struct stat st {};
    // The open descriptor is checked rather than the path, so the file examined is the very one
    // that is read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw std::runtime_error(file.string() + ": not a regular file");
    }
    std::vector<std::uint8_t> head(bytes);
    std::size_t got = 0;
    // read may deliver less than asked for, so it is repeated until the buffer is full or the file
    // ends.
    while (got < bytes) {
        const ssize_t n = ::read(fd, head.data() + got, bytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first, because close may overwrite errno.
            const int error = errno;
            ::close(fd);
            throw std::runtime_error(file.string() + ": " + std::strerror(error));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A file shorter than asked for gives a shorter vector, and an empty file an empty one.
    head.resize(got);
    return head;
}

bool IsPortableFormat(TPictureFormat format) {
    return format == TPictureFormat::Jpeg || format == TPictureFormat::Png ||
           format == TPictureFormat::Gif || format == TPictureFormat::Bmp;
}

std::string_view PictureFormatName(TPictureFormat format) {
    switch (format) {
        case TPictureFormat::Jpeg:
            return "JPEG";
        case TPictureFormat::Png:
            return "PNG";
        case TPictureFormat::Gif:
            return "GIF";
        case TPictureFormat::Bmp:
            return "BMP";
        case TPictureFormat::Heif:
            return "HEIF";
        case TPictureFormat::Avif:
            return "AVIF";
        case TPictureFormat::WebP:
            return "WebP";
        case TPictureFormat::Tiff:
            return "TIFF";
        case TPictureFormat::Unknown:
            break;
    }
    return "unknown";
}

}  // namespace lumivale
