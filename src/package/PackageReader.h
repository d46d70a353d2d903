#pragma once
// Reads everything a screen saver needs to know about its package at start, without touching
// any payload: trailer, settings strings, the record arrays and the named-data directory.
#include <memory>
#include <string_view>

#include "package/ByteSource.h"
#include "package/NamedData.h"
#include "package/PackageLayout.h"
#include "package/Records.h"
#include "package/SettingsStrings.h"
#include "package/Trailer.h"

namespace lumivale {

// The only message a user sees when the saver's package cannot be read.
inline constexpr std::string_view kReadDataErrorText =
    "The screen saver can not run because of one of the following reasons:\r\n\r\n"
    "* The file is corrupted\r\n* Your computer is out of resources\r\n* Windows error";

struct TPackage {
    TPackageTrailer Trailer;  // as stored: FileSizeSlot is what the file holds (0)
    PackageLayout Layout;
    TSCVarSizeInfo Strings;
    TImgDataArray Items;
    TExtraImgDataArray ExtraItems;  // one empty path per item read from the package
    TMaskDataArray Masks;
    TEnterSoundDataArray EnterSounds;
    TImgDataArray Melodies;
    TNamedDataDirectory Named;
};

// Throws NoSignatureError when the source carries no package, PackageError when it carries one
// that cannot be read. Counts are checked against the bytes that exist before any allocation.
TPackage ReadPackage(const ByteSource& source);

// True when the source ends with the signature (and is long enough to hold a trailer).
bool HasSignature(const ByteSource& source);

}  // namespace lumivale
