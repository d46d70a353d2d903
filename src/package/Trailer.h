/*
 * Holds the trailer as a plain struct, with the table and functions that carry it between memory
 * and the package's bytes. The block starts kTailSize bytes before the end of the file;
 * DecodeTrailer takes it from there and EncodeTrailer produces it. Comparing the bytes behind it
 * with kSignature is the caller's part, since neither function sees them. A new field needs a
 * member, a table row and a larger array size.
 */
#pragma once
// The 532-byte trailer at the end of every screen saver: section sizes, record counts and the
// package's defaults of the user's settings. The ten signature bytes follow it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "package/RecordLayout.h"

namespace lumivale {

// The named fields end at offset 527, so the last four bytes, 528 to 531, are reserved but still
// count.
inline constexpr int kTrailerSize = 532;
inline constexpr int kSignatureSize = 10;
// The trailer sits 542 bytes before the end of the file.
inline constexpr int kTailSize = kTrailerSize + kSignatureSize;
// Its ten characters must stay equal to kSignatureSize, because kTailSize is built from that
// number and not from this text. The view leaves out the literal's closing zero.
inline constexpr std::string_view kSignature = "XQPack.sig";

// Not an image of the stored bytes: it has std::string members and the compiler's own padding, so
// it must go through the table and never be copied as raw memory.
struct TPackageTrailer {
    std::int32_t PackageSize = 0;
    std::int32_t FileSizeSlot = 0;
    std::int32_t ItemCount = 0;
    std::int32_t MelodyCount = 0;
    std::int32_t MaskCount = 0;
    std::int32_t Seconds = 0;
    std::int32_t DisplayOrder = 0;
    std::int32_t ItemSectionSize = 0;
    std::int32_t BackgroundImageStoredSize = 0;
    std::int32_t BackgroundImageSize = 0;
    std::int32_t MaskSectionSize = 0;
    std::int32_t PreviewImageSize = 0;
    std::int32_t MelodySectionSize = 0;
    std::int32_t SettingsStringsSize = 0;
    std::int32_t BannerImageSize = 0;
    std::int32_t FlashPlayerSize = 0;
    std::int32_t ExitBannerStoredSize = 0;
    std::int32_t ExitBannerSize = 0;
    std::int32_t LogoSize = 0;
    std::int32_t LogoStoredSize = 0;
    std::int32_t EnterSoundSectionSize = 0;
    std::int32_t EnterSoundCount = 0;
    std::uint32_t BackgroundColor = 0;
    std::uint32_t BackgroundColor2 = 0;
    std::int32_t BackgroundStyle = 0;
    std::int32_t BackgroundImageMode = 0;
    // Flags are whole bytes and not bool, so the member has room for a stored value other than 0
    // or 1.
    std::uint8_t BackgroundTwoColor = 0;
    std::uint8_t BackgroundFromDesktop = 0;
    std::uint8_t RandomBackgroundColor = 0;
    std::uint8_t RandomBackgroundStyle = 0;
    std::uint8_t RepaintBackgroundEachItem = 0;
    std::int32_t Stretch = 0;
    std::uint8_t Loop = 0;
    std::uint8_t Mute = 0;
    std::uint8_t ShuffleMelody = 0;
    std::uint8_t DesktopStart = 0;
    std::uint8_t StartWithFirstItem = 0;
    std::uint8_t MuteVideo = 0;
    std::uint8_t AllowCustomPlaylist = 0;
    std::uint8_t PlayOneRandom = 0;
    std::uint8_t ExitMouseMove = 0;
    std::uint8_t ExitMouseButton = 0;
    std::uint8_t ExitKeyboard = 0;
    std::uint8_t ExitESC = 0;
    std::uint8_t DisableTwoMonitors = 0;
    std::uint8_t WallpaperKey = 0;
    std::uint8_t HideGeneralTab = 0;
    std::uint8_t HidePositionTab = 0;
    std::uint8_t HideEffectsTab = 0;
    std::uint8_t HideSoundTab = 0;
    std::uint8_t HideBehaviorTab = 0;
    std::uint8_t HideFeaturesTab = 0;
    std::int32_t EffectSpeed = 0;
    std::uint8_t EffectSlideZoom = 0;
    std::uint8_t EffectRotateZoom = 0;
    std::int32_t ZoomStrength = 0;
    std::uint8_t ZoomRandom = 0;
    // The table spaces the three extensions five bytes apart, at 153, 158 and 163.
    std::string BackgroundImageExt;
    std::string ExitBannerExt;
    std::string LogoExt;
    std::int32_t LogoPosition = 0;
    std::int32_t LogoOffsetX = 0;
    std::int32_t LogoOffsetY = 0;
    std::uint8_t AllowPresentationMode = 0;
    std::uint8_t AutoUpdateAvailable = 0;
    std::int32_t RssOption = 0;
    std::int32_t RssBackground = 0;
    std::int32_t RssPosition = 0;
    std::int32_t RssMargin = 0;
    std::uint8_t RssTextFlag = 0;
    std::uint8_t RssShadow = 0;
    std::uint32_t RssFontColor = 0;
    // Its slot is 250 bytes from offset 260 and ends at 509; RssItalic follows at 511, not 510.
    std::string RssFontName;  // Windows-1252
    std::uint8_t RssItalic = 0;
    std::uint8_t RssBold = 0;
    std::int32_t RssFontSize = 0;
    std::uint8_t CopyFrameToBackground = 0;
    std::uint8_t HideClock = 0;
    std::uint8_t HideCalendar = 0;
    std::uint8_t DisableRSS = 0;
    std::uint8_t DisableAutoupdate = 0;
    std::uint8_t HideLabels = 0;
    std::uint8_t LabelsPresent = 0;
    std::uint8_t VideoLibrariesEmbedded = 0;
};

using TrailerField = FieldDesc<TPackageTrailer>;
// The count stands here and in the definition and must match the rows. A const table has internal
// linkage by default; this extern declaration makes it visible to other sources.
extern const std::array<TrailerField, 84> kTrailerFields;

TPackageTrailer DecodeTrailer(const std::uint8_t* bytes);
std::array<std::uint8_t, kTrailerSize> EncodeTrailer(const TPackageTrailer& trailer);

// The fields the writer computes (sizes, counts, FileSizeSlot); a manifest may not set them.
bool IsComputedTrailerField(std::string_view name);

}  // namespace lumivale
