/*
 * Converts the 532 bytes of a package trailer to a TPackageTrailer and back, driven by one table.
 * Each row of kTrailerFields ties a name and a byte offset to a struct member, and both directions
 * walk the same rows, so reading and writing cannot drift apart. A third function tells by name
 * which members follow from the package's contents and which are left for a manifest to set. Names
 * there and in the table are plain text, so renaming a computed row needs the same change in both
 * places. No file is opened here and the signature is not looked at.
 */
#include "package/Trailer.h"

#include <algorithm>

namespace lumivale {

// Offsets and types of the trailer's named fields; the gaps are reserved bytes.
const std::array<TrailerField, 84> kTrailerFields = {{
    I32Field("PackageSize", 0, &TPackageTrailer::PackageSize),
    I32Field("FileSizeSlot", 4, &TPackageTrailer::FileSizeSlot),
    I32Field("ItemCount", 8, &TPackageTrailer::ItemCount),
    I32Field("MelodyCount", 12, &TPackageTrailer::MelodyCount),
    I32Field("MaskCount", 16, &TPackageTrailer::MaskCount),
    I32Field("Seconds", 20, &TPackageTrailer::Seconds),
    I32Field("DisplayOrder", 24, &TPackageTrailer::DisplayOrder),
    I32Field("ItemSectionSize", 28, &TPackageTrailer::ItemSectionSize),
    I32Field("BackgroundImageStoredSize", 32, &TPackageTrailer::BackgroundImageStoredSize),
    I32Field("BackgroundImageSize", 36, &TPackageTrailer::BackgroundImageSize),
    I32Field("MaskSectionSize", 40, &TPackageTrailer::MaskSectionSize),
    I32Field("PreviewImageSize", 44, &TPackageTrailer::PreviewImageSize),
    I32Field("MelodySectionSize", 48, &TPackageTrailer::MelodySectionSize),
    I32Field("SettingsStringsSize", 52, &TPackageTrailer::SettingsStringsSize),
    I32Field("BannerImageSize", 56, &TPackageTrailer::BannerImageSize),
    I32Field("FlashPlayerSize", 60, &TPackageTrailer::FlashPlayerSize),
    I32Field("ExitBannerStoredSize", 68, &TPackageTrailer::ExitBannerStoredSize),
    I32Field("ExitBannerSize", 72, &TPackageTrailer::ExitBannerSize),
    I32Field("LogoSize", 76, &TPackageTrailer::LogoSize),
    I32Field("LogoStoredSize", 80, &TPackageTrailer::LogoStoredSize),
    I32Field("EnterSoundSectionSize", 84, &TPackageTrailer::EnterSoundSectionSize),
    I32Field("EnterSoundCount", 88, &TPackageTrailer::EnterSoundCount),
    ColourField("BackgroundColor", 92, &TPackageTrailer::BackgroundColor),
    ColourField("BackgroundColor2", 96, &TPackageTrailer::BackgroundColor2),
    I32Field("BackgroundStyle", 100, &TPackageTrailer::BackgroundStyle),
    I32Field("BackgroundImageMode", 104, &TPackageTrailer::BackgroundImageMode),
    U8Field("BackgroundTwoColor", 108, &TPackageTrailer::BackgroundTwoColor),
    U8Field("BackgroundFromDesktop", 109, &TPackageTrailer::BackgroundFromDesktop),
    U8Field("RandomBackgroundColor", 110, &TPackageTrailer::RandomBackgroundColor),
    U8Field("RandomBackgroundStyle", 111, &TPackageTrailer::RandomBackgroundStyle),
    U8Field("RepaintBackgroundEachItem", 112, &TPackageTrailer::RepaintBackgroundEachItem),
    I32Field("Stretch", 116, &TPackageTrailer::Stretch),
    U8Field("Loop", 120, &TPackageTrailer::Loop),
    U8Field("Mute", 121, &TPackageTrailer::Mute),
    U8Field("ShuffleMelody", 122, &TPackageTrailer::ShuffleMelody),
    U8Field("DesktopStart", 123, &TPackageTrailer::DesktopStart),
    U8Field("StartWithFirstItem", 124, &TPackageTrailer::StartWithFirstItem),
    U8Field("MuteVideo", 125, &TPackageTrailer::MuteVideo),
    U8Field("AllowCustomPlaylist", 126, &TPackageTrailer::AllowCustomPlaylist),
    U8Field("PlayOneRandom", 127, &TPackageTrailer::PlayOneRandom),
    U8Field("ExitMouseMove", 128, &TPackageTrailer::ExitMouseMove),
    U8Field("ExitMouseButton", 129, &TPackageTrailer::ExitMouseButton),
    U8Field("ExitKeyboard", 130, &TPackageTrailer::ExitKeyboard),
    U8Field("ExitESC", 131, &TPackageTrailer::ExitESC),
    U8Field("DisableTwoMonitors", 132, &TPackageTrailer::DisableTwoMonitors),
    U8Field("WallpaperKey", 133, &TPackageTrailer::WallpaperKey),
    U8Field("HideGeneralTab", 134, &TPackageTrailer::HideGeneralTab),
    U8Field("HidePositionTab", 135, &TPackageTrailer::HidePositionTab),
    U8Field("HideEffectsTab", 136, &TPackageTrailer::HideEffectsTab),
    U8Field("HideSoundTab", 137, &TPackageTrailer::HideSoundTab),
    U8Field("HideBehaviorTab", 138, &TPackageTrailer::HideBehaviorTab),
    U8Field("HideFeaturesTab", 139, &TPackageTrailer::HideFeaturesTab),
    I32Field("EffectSpeed", 140, &TPackageTrailer::EffectSpeed),
    U8Field("EffectSlideZoom", 144, &TPackageTrailer::EffectSlideZoom),
    U8Field("EffectRotateZoom", 145, &TPackageTrailer::EffectRotateZoom),
    I32Field("ZoomStrength", 148, &TPackageTrailer::ZoomStrength),
    U8Field("ZoomRandom", 152, &TPackageTrailer::ZoomRandom),
    Char5Field("BackgroundImageExt", 153, &TPackageTrailer::BackgroundImageExt),
    Char5Field("ExitBannerExt", 158, &TPackageTrailer::ExitBannerExt),
    Char5Field("LogoExt", 163, &TPackageTrailer::LogoExt),
    I32Field("LogoPosition", 216, &TPackageTrailer::LogoPosition),
    I32Field("LogoOffsetX", 220, &TPackageTrailer::LogoOffsetX),
    I32Field("LogoOffsetY", 224, &TPackageTrailer::LogoOffsetY),
    U8Field("AllowPresentationMode", 232, &TPackageTrailer::AllowPresentationMode),
    U8Field("AutoUpdateAvailable", 233, &TPackageTrailer::AutoUpdateAvailable),
    I32Field("RssOption", 236, &TPackageTrailer::RssOption),
    I32Field("RssBackground", 240, &TPackageTrailer::RssBackground),
    I32Field("RssPosition", 244, &TPackageTrailer::RssPosition),
    I32Field("RssMargin", 248, &TPackageTrailer::RssMargin),
    U8Field("RssTextFlag", 252, &TPackageTrailer::RssTextFlag),
    U8Field("RssShadow", 253, &TPackageTrailer::RssShadow),
    ColourField("RssFontColor", 256, &TPackageTrailer::RssFontColor),
    TextField("RssFontName", 260, 250, &TPackageTrailer::RssFontName),
    U8Field("RssItalic", 511, &TPackageTrailer::RssItalic),
    U8Field("RssBold", 512, &TPackageTrailer::RssBold),
    I32Field("RssFontSize", 516, &TPackageTrailer::RssFontSize),
    U8Field("CopyFrameToBackground", 520, &TPackageTrailer::CopyFrameToBackground),
    U8Field("HideClock", 521, &TPackageTrailer::HideClock),
    U8Field("HideCalendar", 522, &TPackageTrailer::HideCalendar),
    U8Field("DisableRSS", 523, &TPackageTrailer::DisableRSS),
    U8Field("DisableAutoupdate", 524, &TPackageTrailer::DisableAutoupdate),
    U8Field("HideLabels", 525, &TPackageTrailer::HideLabels),
    U8Field("LabelsPresent", 526, &TPackageTrailer::LabelsPresent),
    U8Field("VideoLibrariesEmbedded", 527, &TPackageTrailer::VideoLibrariesEmbedded),
}};

// Starts from a default trailer and lets each table row fill its own member; the rows do not
// overlap, so their order does not matter. The pointer carries no length and is not tested here:
// the caller must have kTrailerSize readable bytes behind it, as the last row already reaches
// offset 527. Sizes and counts are not compared here with each other or with the file's length, so
// code that uses one as an offset has to do that first.
TPackageTrailer DecodeTrailer(const std::uint8_t* bytes) {
    TPackageTrailer t;
    // Bytes in the gaps have no row and are dropped: 64 to 67 between FlashPlayerSize and
    // ExitBannerStoredSize, 168 to 215 after LogoExt, or the single byte 510 after RssFontName.
    // Decoding a trailer and encoding it again therefore does not bring back what such bytes held.
    for (const auto& f : kTrailerFields) DecodeField(f, bytes, t);
    return t;
}

// Mirror of DecodeTrailer: each row writes its member at its own offset into a block of fixed
// size, returned by value. The ten signature bytes are not part of the result and have to be added
// by the caller. Sizes and counts must already be final in the struct, since nothing here works
// them out.
std::array<std::uint8_t, kTrailerSize> EncodeTrailer(const TPackageTrailer& trailer) {
    // The braces matter: without them the array would start with indeterminate bytes, and as no
    // row covers the gaps, offsets such as 64 to 67 or 528 to 531 would reach the package with
    // whatever was in memory. This way they come out as zero.
    std::array<std::uint8_t, kTrailerSize> bytes{};
    for (const auto& f : kTrailerFields) EncodeField(f, trailer, bytes.data());
    return bytes;
}

// Looks the name up by exact, case-sensitive comparison: "ItemCount" gives true, "itemcount" and
// "Seconds" give false. False does not prove that the field exists, as a misspelt name gives it
// too; only kTrailerFields can tell that. Besides the sizes and counts, the list holds the three
// picture extensions.
bool IsComputedTrailerField(std::string_view name) {
    // A new size or count in the trailer has to be added here as well. Left out, it would pass for
    // an ordinary setting, and a manifest could give it a value that disagrees with the sections
    // actually written.
    static constexpr std::string_view kComputed[] = {"PackageSize",
                                                     "FileSizeSlot",
                                                     "ItemCount",
                                                     "MelodyCount",
                                                     "MaskCount",
                                                     "ItemSectionSize",
                                                     "BackgroundImageStoredSize",
                                                     "BackgroundImageSize",
                                                     "MaskSectionSize",
                                                     "PreviewImageSize",
                                                     "MelodySectionSize",
                                                     "SettingsStringsSize",
                                                     "BannerImageSize",
                                                     "FlashPlayerSize",
                                                     "ExitBannerStoredSize",
                                                     "ExitBannerSize",
                                                     "LogoSize",
                                                     "LogoStoredSize",
                                                     "EnterSoundSectionSize",
                                                     "EnterSoundCount",
                                                     "BackgroundImageExt",
                                                     "ExitBannerExt",
                                                     "LogoExt"};
    // The end pointer is the "not found" result, so an empty name, which is not in the list, gives
    // false.
    return std::find(std::begin(kComputed), std::end(kComputed), name) != std::end(kComputed);
}

}  // namespace lumivale
