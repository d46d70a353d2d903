/*
 * Extracts the stored logo block, decodes it by its extension and turns it into a 32-bit bitmap,
 * with separate paths for GIF, PNG and the rest. Failures along the way end in an empty bitmap,
 * not an exception.
 */
#include "overlays/LogoPicture.h"

#include <span>

#include "package/BlockExtractor.h"
#include "render/BitmapHelpers.h"
#include "render/Graphic.h"
#include "render/PixelRows.h"

namespace lumivale {

TBitmap32 LoadLogo(const TPackage& package, const ByteSource& source) {
    if (package.Trailer.LogoStoredSize <= 0) return {};
    try {
        std::vector<std::uint8_t> bytes;
        if (!ExtractBlockToStream(bytes, source, SectionBlock(package, Section::Logo))) return {};
        std::unique_ptr<TGraphic> picture = CreateGraphicForExtension(package.Trailer.LogoExt);
        if (!picture) picture = std::make_unique<TAnyPicture>();
        picture->LoadFromBytes(bytes);

        TBitmap32 logo(picture->Width(), picture->Height());
        logo.Clear(clTransparent32);
        if (picture->Kind() == TGraphicKind::Gif) {
            const std::span<const std::uint8_t> view(bytes);
            // A GIF that fails here falls through to the plain drawing below and comes out opaque.
            if (LoadTransparentGif(logo, {}, &view)) return logo;
        }
        if (picture->Kind() == TGraphicKind::Png) return picture->TakePicture();
        picture->Draw(logo, 0, 0);
        // Runs after Draw, so the cleared transparent background becomes opaque as well.
        logo.ResetAlpha(255);
        return logo;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace lumivale
