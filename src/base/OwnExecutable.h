#pragma once
#include <filesystem>

namespace lumivale {

// The running program's own file, which carries the package.
std::filesystem::path OwnExecutablePath();

}  // namespace lumivale
