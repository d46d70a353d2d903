/*
 * Turns encoded pictures into a bitmap that each graphic owns and that drawing only reads. A file
 * is read whole and handed to the virtual LoadFromBytes; the base version decodes through the
 * virtual DecodeInto, while a GIF takes the first screen composed by its own decoder. DecodeInto
 * reads the show size as it runs, so a size set after loading has no effect until the next load.
 * Failures are exceptions, and picture_ is replaced only once decoding has succeeded.
 */
#include "render/Graphic.h"

#include <fstream>

#include "base/AsciiCase.h"
#include "render/Bitmap32Qt.h"
#include "render/GifDecoder.h"

namespace lumivale {

namespace {

// The canvas draw: blended, so transparent pixels leave the canvas as it was.
void DrawPicture(const TBitmap32& picture, TBitmap32& canvas, std::int32_t x, std::int32_t y) {
    if (picture.Empty()) return;
    DrawBitmap(canvas, picture.BoundsRect().Offset(x, y), picture, TFloatRect(picture.BoundsRect()),
               TDrawMode::Blend, 255, TResampler::Nearest);
}

bool HasTransparentPixel(const TBitmap32& image) {
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        const std::uint32_t* line = image.Scanline(y);
        for (std::int32_t x = 0; x < image.Width(); ++x)
            if ((line[x] >> 24) == 0) return true;
    }
    return false;
}

}  // namespace

std::vector<std::uint8_t> ReadPictureFile(const std::filesystem::path& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) throw TImageError("The picture file " + path.string() + " cannot be read.");
    if (size > static_cast<std::uintmax_t>(kMaxPictureFileBytes))
        throw TImageError("The picture file " + path.string() + " is too large.");
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // The size was taken before the file was opened, so a file that has shrunk since fails here
    // instead of giving a partly filled buffer.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        throw TImageError("The picture file " + path.string() + " cannot be read.");
    return bytes;
}

void TGraphic::LoadFromBytes(std::span<const std::uint8_t> bytes) {
    TBitmap32 decoded;
    // Decoding goes to a local bitmap because a failed decode leaves its target undefined; a throw
    // here keeps the previous picture_ and opaque_.
    const bool opaque = DecodeInto(decoded, bytes);
    picture_ = std::move(decoded);
    opaque_ = opaque;
}

void TGraphic::LoadFromFile(const std::filesystem::path& path) {
    const auto bytes = ReadPictureFile(path);
    LoadFromBytes(bytes);
}

bool TGraphic::DecodeInto(TBitmap32& picture, std::span<const std::uint8_t> bytes) {
    return DecodePictureInto(picture, bytes, ShowOptions());
}

TBitmap32 TGraphic::TakePicture() {
    TBitmap32 taken = std::move(picture_);
    opaque_ = false;
    return taken;
}

void TGraphic::Draw(TBitmap32& canvas, std::int32_t x, std::int32_t y) const {
    DrawPicture(picture_, canvas, x, y);
}

void TGifImage::LoadFromBytes(std::span<const std::uint8_t> bytes) {
    TGifDecoder decoder(TGifInput::FromBytes(
        std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end())));
    if (!decoder.NextFrame()) throw TImageError("The GIF has no frame.");
    picture_.Assign(decoder.Screen());
    // Screen areas outside the first frame count too, since the screen starts at alpha 0: an
    // opaque 5 x 5 frame on a 10 x 10 screen gives true.
    transparent_ = HasTransparentPixel(picture_);
    opaque_ = false;
}

bool TThreadSafeJpegImage::DecodeInto(TBitmap32& picture, std::span<const std::uint8_t> bytes) {
    const TPictureHeader header = ReadPictureHeader(bytes);
    // Taken from the header because the bitmap may be smaller: a 4000 x 3000 JPEG shown at 1000 x
    // 750 decodes at 1/4, yet full_ is 4000 x 3000.
    full_ = {header.Width, header.Height};
    return DecodePictureInto(picture, bytes, ShowOptions());
}

std::unique_ptr<TGraphic> CreateGraphicForExtension(const std::string& ext) {
    const std::string e = UpperAscii(ext);
    if (e == ".GIF") return std::make_unique<TGifImage>();
    if (e == ".PNG") return std::make_unique<TPngGraphic>();
    if (e == ".JPG" || e == ".JPEG") return std::make_unique<TThreadSafeJpegImage>();
    if (e == ".BMP") return std::make_unique<TThreadSafeBitmap>();
    return nullptr;
}

}  // namespace lumivale
