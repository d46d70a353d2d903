#pragma once
// The fixed-size records at the start of the item, mask, enter-sound and melody sections.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "package/RecordLayout.h"

namespace lumivale {

inline constexpr int kItemRecordSize = 844;
inline constexpr int kMaskRecordSize = 16;
inline constexpr int kEnterSoundRecordSize = 20;

// One item of the slideshow; melodies use the same layout.
struct TImgData {
    std::int32_t DataOffset = 0;  // from PackageStart (melodies: from the start of their section)
    std::int32_t DataSize = 0;
    std::int32_t StoredSize = 0;  // > 0: zlib-packed
    std::string Ext;              // with its dot, up to five bytes
    std::int32_t LabelPosition = 0;
    std::uint32_t LabelFontColor = 0;
    std::int32_t LabelX = 0;
    std::int32_t LabelY = 0;
    std::uint32_t LabelBgColor = 0;
    std::string LabelFontName;  // Windows-1252
    std::int32_t LabelFontStyle = 0;
    std::int32_t LabelFontSize = 0;
    std::string LabelCaption;  // Windows-1252
    std::int32_t LabelTransparent = 0;
    std::int32_t LabelAntialiased = 0;
    std::int32_t LabelShadow = 0;
    std::int32_t Duration = 0;
    std::int32_t SizeMode = 0;
    std::int32_t MaskIndex = 0;
    std::int32_t EnterSoundIndex = 0;
    std::int32_t ImageFlags = 0;
    std::string ItemEffect;  // effect numbers as bytes
    std::int32_t ItemEffectSpeed = 0;
    std::uint8_t FlashTransparent = 0;
};

struct TMaskData {
    std::int32_t DataOffset = 0;
    std::int32_t DataSize = 0;
    std::int32_t StoredSize = 0;
    std::uint8_t Kind = 0;  // 0 BMP, 1 PNG, else GIF
};

template <>
inline constexpr bool kRecordHasText<TMaskData> = false;

struct TEnterSoundData {
    std::int32_t DataOffset = 0;
    std::int32_t DataSize = 0;
    std::int32_t StoredSize = 0;
    std::string Ext;  // up to seven bytes
};

// Runtime companion of an item: the external file that replaces the package payload.
struct TExtraIMGData {
    std::string Path;
};

using TImgDataArray = std::vector<TImgData>;
using TMaskDataArray = std::vector<TMaskData>;
using TEnterSoundDataArray = std::vector<TEnterSoundData>;
using TExtraImgDataArray = std::vector<TExtraIMGData>;

extern const std::array<FieldDesc<TImgData>, 24> kItemFields;
extern const std::array<FieldDesc<TMaskData>, 4> kMaskFields;
extern const std::array<FieldDesc<TEnterSoundData>, 4> kEnterSoundFields;

template <class Record, std::size_t N>
Record DecodeFields(const std::array<FieldDesc<Record>, N>& fields, const std::uint8_t* bytes) {
    Record r{};
    for (const auto& f : fields) DecodeField(f, bytes, r);
    return r;
}

template <class Record, std::size_t N>
void EncodeFields(const std::array<FieldDesc<Record>, N>& fields, const Record& r,
                  std::uint8_t* bytes) {
    for (const auto& f : fields) EncodeField(f, r, bytes);
}

// Picture, Flash or video, by the item's extension (case does not matter): ".SWF" and ".FLA" are
// Flash; ".ASF", ".WMV", ".AVI", ".MPEG", ".MPG", ".MOV", ".MP4", ".MKV", ".WEBM", ".M4V" and
// ".OGV" are video; everything else is a picture.
enum class ItemKind { Picture, Flash, Video };
ItemKind KindOfItem(const std::string& ext);

}  // namespace lumivale
