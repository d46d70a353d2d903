#pragma once
// The licence and read-me texts of a package, written as a text file the user's viewer opens:
// under the user's cache folder (it must outlive the saver's private temporary folder), as a
// new file that replaces the old one only once it is complete.
#include <filesystem>
#include <string>
#include <string_view>

namespace lumivale {

// Writes utf8Text to folder/name with the line ends of this system, creating the folder.
// False (with the reason in error) when it cannot.
bool WriteTextForViewing(const std::filesystem::path& folder, const std::string& name,
                         std::string_view utf8Text, std::string* error = nullptr);

}  // namespace lumivale
