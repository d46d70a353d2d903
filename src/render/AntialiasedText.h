#pragma once
// Text with smooth edges drawn into a bitmap: rendered white (enlarged 2^quality times for
// quality 1 to 4), its coverage turned into alpha, then blended on in the colour's RGB with
// the colour's alpha as master alpha.
#include <QFont>
#include <QString>
#include <cstdint>

#include "render/Bitmap32.h"

namespace lumivale {

// Nothing happens, and the sizes are left as they were, when the bitmap is empty.
void RenderAntialiasedText(TBitmap32& bitmap, const QFont& font, std::int32_t x, std::int32_t y,
                           std::int32_t& outWidth, std::int32_t& outHeight, TColor32 color,
                           std::int32_t quality, const QString& text);

}  // namespace lumivale
