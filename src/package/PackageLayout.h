#pragma once
// Where each section of a package starts, from the trailer's sizes. Everything is 64-bit: the
// stored sizes are untrusted and may be negative or add up past the file.
#include <array>
#include <cstdint>

#include "package/Trailer.h"

namespace lumivale {

enum class Section : int {
    FlashPlayer = 1,
    PreviewImage,
    BannerImage,
    ExitBanner,
    Logo,
    Items,
    Masks,
    EnterSounds,
    BackgroundImage,
    Melodies,
    SettingsStrings,
};

struct PackageLayout {
    std::int64_t FileSize = 0;
    std::int64_t PackageStart = 0;
    std::array<std::int64_t, 12> SectionStarts{};  // index by Section; [0] unused
    std::int64_t NamedBlockStart = 0;              // right after the last section

    std::int64_t Start(Section s) const { return SectionStarts[static_cast<int>(s)]; }
};

// Stored size of a section, by section number.
std::int32_t SectionSize(const TPackageTrailer& t, Section s);

PackageLayout ComputeLayout(const TPackageTrailer& t, std::int64_t fileSize);

}  // namespace lumivale
