#pragma once
#include <QImage>
#include <filesystem>

namespace lumivale {

// The package's still preview picture (a Windows bitmap), read from the trailer and its own
// section only: the item list is never touched. A null image when the file carries no package,
// no preview picture, or one that does not load.
QImage LoadPreviewImage(const std::filesystem::path& packageFile);

}  // namespace lumivale
