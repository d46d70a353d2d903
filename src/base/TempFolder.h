#pragma once
#include <filesystem>
#include <string>

namespace lumivale {

// The folder into which sections are unpacked as files, always ending with a separator so a
// file name can be appended directly. It is private to this process and user (mode 0700,
// created with a unique name) and removed with everything in it when the program ends.
std::string TempFolder();

// Makes a fresh private folder under `base` (mode 0700, unique name); throws
// std::runtime_error when it cannot.
std::filesystem::path MakePrivateFolder(const std::filesystem::path& base);

// Removes a temporary file; an empty path or a file already gone is fine, any other failure
// is reported on stderr (what is left goes with the private folder when the program ends).
void RemoveTemporaryFile(const std::filesystem::path& file);

}  // namespace lumivale
