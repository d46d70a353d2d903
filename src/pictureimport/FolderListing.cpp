/*
 * Collects the files below a list of folders in a natural reading order. ListFolderFiles walks
 * each folder, skips what Hidden reports, and sorts that folder's files with NaturalLess before
 * adding them to the result.
 */
#include "pictureimport/FolderListing.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace lumivale {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool Hidden(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return !name.empty() && name[0] == '.';
}

}  // namespace

// Walks both names in step, taking a run of digits on both sides as one unit. It must stay a
// strict ordering, since std::sort relies on it.
bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Compare the runs' values: leading zeros skipped, then length, then digits.
            std::size_t ei = i, ej = j;
            while (ei < a.size() && IsDigit(a[ei])) ++ei;
            while (ej < b.size() && IsDigit(b[ej])) ++ej;
            std::size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0') ++si;
            while (sj + 1 < ej && b[sj] == '0') ++sj;
            // With leading zeros gone the longer run is the larger number: "2" has one digit, "10"
            // two, so 2 comes first. No run is turned into an integer, so long ones cannot
            // overflow.
            if (ei - si != ej - sj) return ei - si < ej - sj;
            const int order = a.compare(si, ei - si, b, sj, ej - sj);
            if (order != 0) return order < 0;
            i = ei;
            j = ej;
            continue;
        }
        // tolower is undefined for negative values, which a plain char above 127 may have, hence
        // the cast.
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[j]));
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    // One name is used up here; the one with nothing left goes first, so "IMG" precedes "IMG_2".
    if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
    return a < b;  // equal but for case or leading zeros: a fixed order all the same
}

std::vector<std::filesystem::path> ListFolderFiles(const std::vector<std::filesystem::path>& dirs) {
    std::vector<std::filesystem::path> all;
    for (const auto& dir : dirs) {
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec))
            throw std::runtime_error(dir.string() + ": not a folder");
        std::vector<std::filesystem::path> files;
        std::filesystem::recursive_directory_iterator it(
            dir, std::filesystem::directory_options::skip_permission_denied, ec);
        if (ec) throw std::runtime_error(dir.string() + ": cannot be read: " + ec.message());
        for (; it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) throw std::runtime_error(dir.string() + ": cannot be read: " + ec.message());
            if (Hidden(it->path())) {
                // Must happen before the next increment, which would otherwise descend into the
                // hidden folder.
                if (it->is_directory(ec)) it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file(ec)) files.push_back(it->path());
        }
        // Sorted per folder and then appended, so the order of dirs is kept; a file reached
        // through two of them is listed twice.
        std::sort(files.begin(), files.end(), [&](const auto& a, const auto& b) {
            return NaturalLess(a.lexically_relative(dir).string(),
                               b.lexically_relative(dir).string());
        });
        all.insert(all.end(), files.begin(), files.end());
    }
    return all;
}

}  // namespace lumivale
