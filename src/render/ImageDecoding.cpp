#include "render/ImageDecoding.h"

#include <QBuffer>
#include <QImageReader>
#include <string>

#include "render/Bitmap32Qt.h"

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

TPictureHeader Header(QImageReader& reader) {
    if (!reader.canRead())
        throw TImageError("The picture's format is unknown or its data is damaged.");
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        throw TImageError("The picture does not state a usable size.");
    const std::int64_t pixels = std::int64_t{size.width()} * size.height();
    if (pixels > kMaxPicturePixels)
        throw TImageError("The picture is " + SizeText(size.width(), size.height()) +
                          " pixels, more than the " + std::to_string(kMaxPicturePixels / 1000000) +
                          " megapixels allowed.");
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

// Sets the reader up for a reduced JPEG decode and returns the stored size it will give.
// libjpeg scales by 1/d in the IDCT; the clip (the picture less its last width % d columns
// and height % d rows) makes its output exactly the scaled size, so the reader has nothing to
// rescale (without it a size not divisible by d would be resampled once more).
QSize PrepareReduction(QImageReader& reader, const TPictureHeader& h,
                       const TDecodeOptions& options) {
    const QSize stored(h.StoredWidth, h.StoredHeight);
    if (h.Format != "jpeg" || options.ShowWidth <= 0 || options.ShowHeight <= 0) return stored;
    const std::int32_t sw = h.Turned ? options.ShowHeight : options.ShowWidth;
    const std::int32_t sh = h.Turned ? options.ShowWidth : options.ShowHeight;
    const std::int32_t d = JpegReduction(h.StoredWidth, h.StoredHeight, sw, sh);
    if (d == 1) return stored;
    const std::int32_t w = h.StoredWidth - h.StoredWidth % d;
    const std::int32_t ht = h.StoredHeight - h.StoredHeight % d;
    reader.setClipRect(QRect(0, 0, w, ht));
    reader.setScaledSize(QSize(w / d, ht / d));
    return {w / d, ht / d};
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
    return Header(r.Image);
}

QImage DecodePicture(std::span<const std::uint8_t> bytes, const TDecodeOptions& options) {
    Reader r(bytes);
    PrepareReduction(r.Image, Header(r.Image), options);
    QImage image = r.Image.read();
    if (image.isNull()) DecodeFailed(r.Image);
    return ToArgb(std::move(image));
}

bool DecodePictureInto(TBitmap32& bitmap, std::span<const std::uint8_t> bytes,
                       const TDecodeOptions& options) {
    Reader r(bytes);
    const TPictureHeader h = Header(r.Image);
    const QSize size = PrepareReduction(r.Image, h, options);
    QImage image;
    const uchar* own = nullptr;
    if (h.Format == "jpeg" && r.Image.transformation() == QImageIOHandler::TransformationNone) {
        // The JPEG reader fills a 32-bit RGB image of the size it makes in place: with alpha
        // 0xFF, the same bytes as ARGB32.
        bitmap.SetSize(size.width(), size.height());
        own = reinterpret_cast<const uchar*>(bitmap.Bits());
        image = QImage(reinterpret_cast<uchar*>(bitmap.Bits()), size.width(), size.height(),
                       static_cast<qsizetype>(size.width()) * 4, QImage::Format_RGB32);
    }
    if (!r.Image.read(&image) || image.isNull()) DecodeFailed(r.Image);
    const bool jpeg = h.Format == "jpeg";
    if (own != nullptr && image.constBits() == own) {
        if (image.size() == size && image.format() == QImage::Format_RGB32) return jpeg;
        image = image.copy();  // not what was asked for: let go of the bitmap's memory first
    }
    // The reader made its own image (another format, a grey JPEG, a turned picture).
    AssignQImage(bitmap, ToArgb(std::move(image)));
    return jpeg;
}

std::vector<TAnimationFrame> DecodeAnimation(std::span<const std::uint8_t> bytes,
                                             std::int64_t budgetBytes) {
    Reader r(bytes);
    const TPictureHeader h = Header(r.Image);
    const std::int64_t frameBytes = std::int64_t{h.Width} * h.Height * 4;
    const int stated = r.Image.imageCount();
    const bool all = stated > 0 && frameBytes > 0 && stated <= budgetBytes / frameBytes;
    std::vector<TAnimationFrame> frames;
    std::int64_t used = 0;
    do {
        const int delay = r.Image.nextImageDelay();
        QImage image = r.Image.read();
        if (image.isNull()) break;
        used += std::int64_t{image.width()} * image.height() * 4;
        if (!frames.empty() && used > budgetBytes) {  // the count was wrong: keep the still
            frames.resize(1);
            break;
        }
        frames.push_back({ToArgb(std::move(image)), delay});
    } while (all && r.Image.canRead());
    if (frames.empty())
        throw TImageError("The animation could not be decoded: " +
                          r.Image.errorString().toStdString());
    return frames;
}

}  // namespace lumivale
