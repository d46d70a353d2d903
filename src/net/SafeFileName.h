#pragma once
// Names for downloaded files: taken from an address, so made safe before they name anything on
// disk, and created exclusively so that nothing existing is overwritten.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumivale {

inline constexpr std::size_t kMaxFileNameBytes = 120;

// Each of / \ : * ? < > | and the double quote becomes "_" (as for the title's folder).
std::string SanitiseName(std::string_view name);

// A name that is one plain file name: sanitised, control characters made "_", never empty,
// "." or "..", at most kMaxFileNameBytes bytes (the extension kept when it is short, a UTF-8
// sequence never cut).
std::string SafeFileName(std::string_view name);

// Creates a new empty file in the folder named `name`, or, while that name is taken, the
// decimal counter 0, 1, 2, ... put in front of it. Nothing is ever opened that exists already.
// The path of the new file, or nothing when none could be made.
std::optional<std::filesystem::path> CreateExclusiveFile(const std::filesystem::path& folder,
                                                         const std::string& name);

}  // namespace lumivale
