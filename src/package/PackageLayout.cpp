/*
 * Turns the sizes in a trailer into absolute file positions. ComputeLayout finds the package start
 * by counting back from the end of the file, then walks the sections in number order, adding what
 * SectionSize gives for each. The position after the last one is where the named-data block
 * begins.
 */
#include "package/PackageLayout.h"

namespace lumivale {

std::int32_t SectionSize(const TPackageTrailer& t, Section s) {
    switch (s) {
        case Section::FlashPlayer:
            return t.FlashPlayerSize;
        case Section::PreviewImage:
            return t.PreviewImageSize;
        case Section::BannerImage:
            return t.BannerImageSize;
        case Section::ExitBanner:
            // The packed size, because that is what the section takes up in the file;
            // ExitBannerSize would shift the sections after it.
            return t.ExitBannerStoredSize;
        case Section::Logo:
            return t.LogoStoredSize;
        case Section::Items:
            return t.ItemSectionSize;
        case Section::Masks:
            return t.MaskSectionSize;
        case Section::EnterSounds:
            return t.EnterSoundSectionSize;
        case Section::BackgroundImage:
            return t.BackgroundImageStoredSize;
        case Section::Melodies:
            return t.MelodySectionSize;
        case Section::SettingsStrings:
            return t.SettingsStringsSize;
    }
    return 0;
}

PackageLayout ComputeLayout(const TPackageTrailer& t, std::int64_t fileSize) {
    PackageLayout layout;
    layout.FileSize = fileSize;
    // A 1000-byte file with PackageSize 400 has its package at 600; a FlashPlayerSize of 50 then
    // puts PreviewImage at 650.
    layout.PackageStart = fileSize - t.PackageSize;
    std::int64_t pos = layout.PackageStart;
    for (int k = 1; k <= 11; ++k) {
        layout.SectionStarts[k] = pos;
        pos += SectionSize(t, static_cast<Section>(k));
    }
    layout.NamedBlockStart = pos;
    return layout;
}

}  // namespace lumivale
