/*
 * Lays out the item, mask and enter-sound records as tables of field offsets, and sorts items into
 * kinds by extension. The templates in Records.h walk a table and hand each entry to DecodeField
 * or EncodeField, so reading and writing share the same offsets. Bytes that no entry covers are
 * ignored in both directions.
 */
#include "package/Records.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace lumivale {

// A text field takes its length byte plus its room: LabelFontName at 40 with room 250 ends at byte
// 290, so byte 291 is a gap before LabelFontStyle at 292. Encoding does not touch such gaps, so
// the buffer must start zero-filled.
const std::array<FieldDesc<TImgData>, 24> kItemFields = {{
    I32Field("DataOffset", 0, &TImgData::DataOffset),
    I32Field("DataSize", 4, &TImgData::DataSize),
    I32Field("StoredSize", 8, &TImgData::StoredSize),
    Char5Field("Ext", 12, &TImgData::Ext),
    I32Field("LabelPosition", 20, &TImgData::LabelPosition),
    ColourField("LabelFontColor", 24, &TImgData::LabelFontColor),
    I32Field("LabelX", 28, &TImgData::LabelX),
    I32Field("LabelY", 32, &TImgData::LabelY),
    ColourField("LabelBgColor", 36, &TImgData::LabelBgColor),
    TextField("LabelFontName", 40, 250, &TImgData::LabelFontName),
    I32Field("LabelFontStyle", 292, &TImgData::LabelFontStyle),
    I32Field("LabelFontSize", 296, &TImgData::LabelFontSize),
    TextField("LabelCaption", 300, 250, &TImgData::LabelCaption),
    I32Field("LabelTransparent", 552, &TImgData::LabelTransparent),
    I32Field("LabelAntialiased", 556, &TImgData::LabelAntialiased),
    I32Field("LabelShadow", 560, &TImgData::LabelShadow),
    I32Field("Duration", 564, &TImgData::Duration),
    I32Field("SizeMode", 568, &TImgData::SizeMode),
    I32Field("MaskIndex", 572, &TImgData::MaskIndex),
    I32Field("EnterSoundIndex", 576, &TImgData::EnterSoundIndex),
    I32Field("ImageFlags", 580, &TImgData::ImageFlags),
    SelectionField("ItemEffect", 584, 250, &TImgData::ItemEffect),
    I32Field("ItemEffectSpeed", 836, &TImgData::ItemEffectSpeed),
    U8Field("FlashTransparent", 840, &TImgData::FlashTransparent),
}};

const std::array<FieldDesc<TMaskData>, 4> kMaskFields = {{
    I32Field("DataOffset", 0, &TMaskData::DataOffset),
    I32Field("DataSize", 4, &TMaskData::DataSize),
    I32Field("StoredSize", 8, &TMaskData::StoredSize),
    U8Field("Kind", 12, &TMaskData::Kind),
}};

// The length byte at 12 and seven bytes of text end at byte 19, which fills kEnterSoundRecordSize
// exactly.
const std::array<FieldDesc<TEnterSoundData>, 4> kEnterSoundFields = {{
    I32Field("DataOffset", 0, &TEnterSoundData::DataOffset),
    I32Field("DataSize", 4, &TEnterSoundData::DataSize),
    I32Field("StoredSize", 8, &TEnterSoundData::StoredSize),
    TextField("Ext", 12, 7, &TEnterSoundData::Ext),
}};

ItemKind KindOfItem(const std::string& ext) {
    std::string upper = ext;
    // std::toupper is undefined for negative values, so each byte goes in as unsigned char.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // The Windows formats, and the clips phones, cameras and browsers make.
    static constexpr std::string_view kVideo[] = {".ASF", ".WMV", ".AVI",  ".MPEG", ".MPG", ".MOV",
                                                  ".MP4", ".MKV", ".WEBM", ".M4V",  ".OGV"};
    if (upper == ".SWF" || upper == ".FLA") return ItemKind::Flash;
    if (std::find(std::begin(kVideo), std::end(kVideo), upper) != std::end(kVideo))
        return ItemKind::Video;
    // An empty extension, or one without its dot such as "swf", also ends here.
    return ItemKind::Picture;
}

}  // namespace lumivale
