#pragma once
// The two small pictures the effect preview changes between (240 x 150 each): a day and a night
// landscape, drawn once when the panel is made.
#include "render/Bitmap32.h"

namespace lumivale {

inline constexpr int kPreviewWidth = 240;
inline constexpr int kPreviewHeight = 150;

TBitmap32 DayPicture();    // ImgPT1
TBitmap32 NightPicture();  // ImgPT2, shown first

}  // namespace lumivale
