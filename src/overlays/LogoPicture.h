#pragma once
// The logo drawn over every slide: read once at start from the package into a 32-bit bitmap.
#include "package/ByteSource.h"
#include "package/PackageReader.h"
#include "render/Bitmap32.h"

namespace lumivale {

// The package's logo at its own size: a PNG keeps its alpha, a GIF's transparent colour becomes
// transparent, any other picture is opaque. Empty when the package has no logo or it cannot be
// read (the slideshow then shows none).
TBitmap32 LoadLogo(const TPackage& package, const ByteSource& source);

}  // namespace lumivale
