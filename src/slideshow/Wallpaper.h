#pragma once
// The picture of the item on screen made into the desktop's wallpaper file: the item's own
// picture at its own size (none of the background, overlays or effects), always a Windows
// bitmap, written as a new file that replaces the old one only once complete.
#include <cstdint>
#include <filesystem>

#include "package/ByteSource.h"
#include "package/PackageReader.h"
#include "platform/DesktopWallpaper.h"

namespace lumivale {

// The wallpaper file under the user's data folder.
std::filesystem::path WallpaperFile(const std::filesystem::path& dataFolder);

// The style for the global size mode: stretched for "Stretch (change proportions)" (1),
// centred for any other.
TWallpaperStyle WallpaperStyleFor(std::int32_t stretch);

// Writes the picture of item `index` (its external file when a media update added it, else its
// payload) as a bitmap at `target`. The picture is decoded within the usual size limits.
// Throws (with the reason) when it cannot; the file at `target` is then as it was.
void WriteItemWallpaper(const TPackage& package, const ByteSource& source, std::int32_t index,
                        const std::filesystem::path& target);

}  // namespace lumivale
