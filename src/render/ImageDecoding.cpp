#include "render/ImageDecoding.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <string>

// libjpeg's header wants FILE and size_t declared before it.
#include <jpeglib.h>

#include "render/Bitmap32Qt.h"
#include "render/JpegSegments.h"

namespace lumivale {

namespace {

// Room for a picture at the pixel limit in 32 bits, plus the reader's own conversions.
constexpr int kReaderAllocationLimitMb = 1024;

QByteArray View(std::span<const std::uint8_t> bytes) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                   static_cast<qsizetype>(bytes.size()));
}

struct Reader {
    QByteArray Data;
    QBuffer Buffer;
    QImageReader Image;
    explicit Reader(std::span<const std::uint8_t> bytes) : Data(View(bytes)), Buffer(&Data) {
        Buffer.open(QIODevice::ReadOnly);
        Image.setDevice(&Buffer);
        Image.setAutoTransform(true);
        Image.setAllocationLimit(kReaderAllocationLimitMb);
    }
};

std::string SizeText(std::int64_t w, std::int64_t h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

// A GIF's logical screen, from its header: the reader composes every frame on it, whatever
// size it reports.
QSize GifScreen(const QByteArray& data) {
    if (data.size() < 10) return {};
    const auto byte = [&](int i) { return static_cast<int>(static_cast<std::uint8_t>(data[i])); };
    return {byte(6) | byte(7) << 8, byte(8) | byte(9) << 8};
}

TPictureHeader Header(Reader& r) {
    QImageReader& reader = r.Image;
    if (!reader.canRead())
        throw TImageError("The picture's format is unknown or its data is damaged.");
    // Every frame of a GIF comes as its whole screen.
    const QSize screen = reader.format() == "gif" ? GifScreen(r.Data) : QSize();
    const QSize size = screen.isEmpty() ? reader.size() : screen;
    if (!size.isValid() || size.isEmpty())
        throw TImageError("The picture does not state a usable size.");
    const std::int64_t pixels = std::int64_t{size.width()} * size.height();
    if (pixels > kMaxPicturePixels)
        throw TImageError("The picture is " + SizeText(size.width(), size.height()) +
                          " pixels, more than the " + std::to_string(kMaxPicturePixels / 1000000) +
                          " megapixels allowed.");
    // The GIF reader composes every frame on a whole screen (and copies it while scaling): a
    // huge screen behind a tiny picture would cost several times its size.
    if (!screen.isEmpty() && pixels > kLargePicturePixels)
        throw TImageError("The animation's screen is " + SizeText(size.width(), size.height()) +
                          " pixels, more than the " +
                          std::to_string(kLargePicturePixels / 1000000) +
                          " megapixels allowed for a GIF.");
    TPictureHeader h;
    h.Format = reader.format();
    h.StoredWidth = size.width();
    h.StoredHeight = size.height();
    h.Turned = (reader.transformation() & QImageIOHandler::TransformationRotate90) != 0;
    h.Width = h.Turned ? h.StoredHeight : h.StoredWidth;
    h.Height = h.Turned ? h.StoredWidth : h.StoredHeight;
    return h;
}

QImage ToArgb(QImage image) {
    if (image.format() == QImage::Format_ARGB32) return image;
    if (image.format() == QImage::Format_RGB32) {
        // Same bytes, alpha already 0xFF.
        image.reinterpretAsFormat(QImage::Format_ARGB32);
        return image;
    }
    QImage converted = image.convertToFormat(QImage::Format_ARGB32);
    if (converted.isNull()) throw TImageError("Out of memory while converting the picture.");
    return converted;
}

// A picture with a colour profile other than sRGB (a camera's Adobe RGB, a phone's Display P3)
// has its pixels converted to sRGB, the colours every monitor is taken to show.
void ConvertToSrgb(QImage& image) {
    const QColorSpace space = image.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
}

// The stored size a JPEG reduced by 1/d is given at: libjpeg's 1/d picture less its last
// width % d columns and height % d rows.
QSize ReducedSize(const TPictureHeader& h, std::int32_t d) {
    return {h.StoredWidth / d, h.StoredHeight / d};
}

// Sets the reader up for a reduced JPEG decode and returns the reduction d. libjpeg scales by
// 1/d in the IDCT; the clip (the picture less its last width % d columns and height % d rows)
// makes its output exactly the reduced size, so the reader has nothing to rescale (without it
// a size not divisible by d would be resampled once more).
std::int32_t PrepareReduction(QImageReader& reader, const TPictureHeader& h,
                              const TDecodeOptions& options) {
    if (h.Format != "jpeg" || options.ShowWidth <= 0 || options.ShowHeight <= 0) return 1;
    const std::int32_t sw = h.Turned ? options.ShowHeight : options.ShowWidth;
    const std::int32_t sh = h.Turned ? options.ShowWidth : options.ShowHeight;
    const std::int32_t d = JpegReduction(h.StoredWidth, h.StoredHeight, sw, sh);
    if (d == 1) return 1;
    const QSize size = ReducedSize(h, d);
    reader.setClipRect(QRect(0, 0, size.width() * d, size.height() * d));
    reader.setScaledSize(size);
    return d;
}

// The size a picture is kept at: the show size (as stored, before any turning) when the
// picture is shown smaller, else its own.
QSize KeptSize(const TPictureHeader& h, const TDecodeOptions& options) {
    const std::int32_t sw = h.Turned ? options.ShowHeight : options.ShowWidth;
    const std::int32_t sh = h.Turned ? options.ShowWidth : options.ShowHeight;
    if (sw <= 0 || sh <= 0 || std::int64_t{sw} * sh >= std::int64_t{h.StoredWidth} * h.StoredHeight)
        return {h.StoredWidth, h.StoredHeight};
    return {std::min(sw, h.StoredWidth), std::min(sh, h.StoredHeight)};
}

// A large picture of a format other than JPEG (which reduces in its decoder) is read at the
// size it is shown at. True when the reader was told to.
bool PrepareLargeReduction(QImageReader& reader, const TPictureHeader& h,
                           const TDecodeOptions& options) {
    if (h.Format == "jpeg" || std::int64_t{h.StoredWidth} * h.StoredHeight <= kLargePicturePixels)
        return false;
    const QSize kept = KeptSize(h, options);
    if (kept == QSize(h.StoredWidth, h.StoredHeight)) return false;
    reader.setScaledSize(kept);
    return true;
}

// Reads the picture straight into the bitmap's memory when the reader makes 32-bit pixels
// the bitmap's way (a PNG, a BMP): no second full-size copy. False when it cannot (the
// bitmap is then sized but undefined).
bool ReadInPlace(QImageReader& reader, const TPictureHeader& h, TBitmap32& bitmap) {
    const QImage::Format format = reader.imageFormat();
    if (h.Turned || (format != QImage::Format_ARGB32 && format != QImage::Format_RGB32))
        return false;
    bitmap.SetSize(h.StoredWidth, h.StoredHeight);
    QImage view(reinterpret_cast<uchar*>(bitmap.Bits()), bitmap.Width(), bitmap.Height(),
                static_cast<qsizetype>(bitmap.Width()) * 4, format);
    const uchar* const bits = view.constBits();
    if (!reader.read(&view) || view.isNull())
        throw TImageError("The picture could not be decoded: " +
                          reader.errorString().toStdString());
    ConvertToSrgb(view);
    // The reader may have made an image of its own instead.
    if (view.constBits() != bits || view.format() != format) {
        AssignQImage(bitmap, ToArgb(std::move(view)));
        return true;
    }
    return true;
}

// libjpeg reports a fatal error through error_exit, which must not return: it jumps back to
// the decode with the message kept. Warnings (damaged data that still decodes) stay quiet.
struct JpegErrors {
    jpeg_error_mgr Manager;  // first: libjpeg hands this address back as info->err
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void JpegErrorExit(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->Message);
    std::longjmp(errors->Jump, 1);
}

void JpegQuiet(j_common_ptr, int) {}

enum class TJpegResult { Decoded, NotBgra, Failed };

// Decodes a JPEG reduced by 1/d into `bits` (width x height, 32-bit rows): libjpeg scales in
// its IDCT and writes blue, green, red, 0xFF bytes, which are ARGB32 words on a little-endian
// machine (alpha, red, green, blue bytes on a big-endian one), so there is no conversion
// pass. The output is libjpeg's 1/d picture (ceil(w / d) wide) less its columns and rows
// beyond width x height; `spare` (spareWidth pixels) takes each whole row when it is wider. Colour
// spaces other than YCbCr, RGB and grey (CMYK) give NotBgra and decode nothing. Only plain C
// objects live in this frame: an error longjmps back into it.
TJpegResult DecodeJpegRows(std::span<const std::uint8_t> bytes, std::int32_t d, std::uint32_t* bits,
                           std::int32_t width, std::int32_t height, std::uint32_t* spare,
                           std::size_t spareWidth, JpegErrors& errors) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&errors.Manager);
    errors.Manager.error_exit = JpegErrorExit;
    errors.Manager.emit_message = JpegQuiet;
    jpeg_create_decompress(&info);
    if (setjmp(errors.Jump) != 0) {
        jpeg_destroy_decompress(&info);
        return TJpegResult::Failed;
    }
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB &&
        info.jpeg_color_space != JCS_GRAYSCALE) {
        jpeg_destroy_decompress(&info);
        return TJpegResult::NotBgra;
    }
    info.scale_num = 1;
    info.scale_denom = static_cast<unsigned>(d);
    info.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    jpeg_start_decompress(&info);
    if (info.output_width < static_cast<JDIMENSION>(width) || info.output_width > spareWidth ||
        info.output_height < static_cast<JDIMENSION>(height)) {
        jpeg_destroy_decompress(&info);
        std::snprintf(errors.Message, sizeof errors.Message, "%s",
                      "the picture is not the size its header states");
        return TJpegResult::Failed;
    }
    const bool direct = info.output_width == static_cast<JDIMENSION>(width);
    constexpr std::int32_t kBatch = 16;
    JSAMPROW rows[kBatch];
    while (info.output_scanline < static_cast<JDIMENSION>(height)) {
        const auto y = static_cast<std::int32_t>(info.output_scanline);
        if (direct) {
            const std::int32_t n = std::min(kBatch, height - y);
            for (std::int32_t k = 0; k < n; ++k)
                rows[k] = reinterpret_cast<JSAMPROW>(bits + std::int64_t{y + k} * width);
            jpeg_read_scanlines(&info, rows, static_cast<JDIMENSION>(n));
        } else {
            rows[0] = reinterpret_cast<JSAMPROW>(spare);
            if (jpeg_read_scanlines(&info, rows, 1) == 1)
                std::copy_n(spare, width, bits + std::int64_t{y} * width);
        }
    }
    // The rows below the reduced picture are not wanted.
    jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    return TJpegResult::Decoded;
}

[[noreturn]] void DecodeFailed(const QImageReader& reader) {
    throw TImageError("The picture could not be decoded: " + reader.errorString().toStdString());
}

}  // namespace

std::int32_t JpegReduction(std::int32_t w, std::int32_t h, std::int32_t sw, std::int32_t sh) {
    if (sw <= 0 || sh <= 0) return 1;
    std::int32_t d = 1;
    for (const std::int32_t next : {2, 4, 8})
        if (w / next >= sw && h / next >= sh) d = next;
    return d;
}

TPictureHeader ReadPictureHeader(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    return Header(r);
}

QImage DecodePicture(std::span<const std::uint8_t> bytes, const TDecodeOptions& options) {
    Reader r(bytes);
    const TPictureHeader h = Header(r);
    if (!PrepareLargeReduction(r.Image, h, options)) PrepareReduction(r.Image, h, options);
    QImage image = r.Image.read();
    if (image.isNull()) DecodeFailed(r.Image);
    image = ToArgb(std::move(image));
    ConvertToSrgb(image);
    return image;
}

bool DecodePictureInto(TBitmap32& bitmap, std::span<const std::uint8_t> bytes,
                       const TDecodeOptions& options) {
    Reader r(bytes);
    const TPictureHeader h = Header(r);
    const std::int32_t d = PrepareReduction(r.Image, h, options);
    const bool jpeg = h.Format == "jpeg";
    if (jpeg && r.Image.transformation() == QImageIOHandler::TransformationNone &&
        !JpegHasIccProfile(bytes)) {
        // Upright and in sRGB: libjpeg decodes straight into the bitmap's memory.
        const QSize size = ReducedSize(h, d);
        bitmap.SetSize(size.width(), size.height());
        std::vector<std::uint32_t> spare(static_cast<std::size_t>(h.StoredWidth / d + 1));
        JpegErrors errors;
        switch (DecodeJpegRows(bytes, d, bitmap.Bits(), size.width(), size.height(), spare.data(),
                               spare.size(), errors)) {
            case TJpegResult::Decoded:
                return true;
            case TJpegResult::Failed:
                throw TImageError(std::string("The picture could not be decoded: ") +
                                  errors.Message);
            case TJpegResult::NotBgra:
                break;  // Qt's reader converts it
        }
    }
    // Large and shown smaller: read at the shown size. Else, where the reader's pixels are the
    // bitmap's, straight into it.
    if (!PrepareLargeReduction(r.Image, h, options) && !jpeg && ReadInPlace(r.Image, h, bitmap))
        return false;
    // Qt's reader makes its own image (another format, a CMYK JPEG, a turned picture).
    QImage image;
    if (!r.Image.read(&image) || image.isNull()) DecodeFailed(r.Image);
    image = ToArgb(std::move(image));
    ConvertToSrgb(image);
    AssignQImage(bitmap, std::move(image));
    return jpeg;
}

}  // namespace lumivale
