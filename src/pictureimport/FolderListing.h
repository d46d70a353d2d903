#pragma once
// The files of the folders a saver is made from: every regular file below them, hidden files
// and folders (".thumbnails", ".nomedia") left out, in the order a person reads the names.
#include <filesystem>
#include <string>
#include <vector>

namespace lumivale {

// Names compared as a person reads them: case does not matter, and runs of digits compare by
// their value, so "IMG_2.jpg" comes before "IMG_10.jpg".
bool NaturalLess(const std::string& a, const std::string& b);

// Every regular file below each folder, folder by folder in the order given, each folder's
// files sorted by NaturalLess on their path inside it. Symbolic links to folders are not
// followed (no loops); links to files are listed. Throws std::runtime_error naming a folder
// that cannot be read.
std::vector<std::filesystem::path> ListFolderFiles(const std::vector<std::filesystem::path>& dirs);

}  // namespace lumivale
