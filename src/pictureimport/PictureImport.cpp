/*
 * Turns a picture file into either a note that it can be stored as it is or newly encoded bytes.
 * ImportPicture sniffs the format and sends HEIF and AVIF through libheif, and everything else,
 * unknown formats included, through Qt. Both ways gather a text of the changes made and finish in
 * Encode, but only the Qt way can leave early with the file kept. Pixel counts are checked before
 * decoding where the size is known by then. PictureDateTaken stands apart and answers with an
 * empty string where the import would throw.
 */
#include "pictureimport/PictureImport.h"

#include <sys/stat.h>
#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <ctime>

#include "pictureimport/ColourToSrgb.h"
#include "render/JpegSegments.h"

namespace lumivale {
namespace {

// Room for a picture at the pixel limit in 32 bits, plus the reader's own conversions.
constexpr int kReaderAllocationLimitMb = 1024;

std::string SizeText(std::int64_t w, std::int64_t h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

// The sides come as 64-bit values, so the product of two int sizes cannot overflow. Exactly 10000
// x 10000 still passes; one more column is refused.
void CheckPixels(std::int64_t w, std::int64_t h) {
    if (w * h > kMaxImportPixels)
        throw TPictureImportError("the picture is " + SizeText(w, h) + " pixels, more than the " +
                                  std::to_string(kMaxImportPixels / 1000000) +
                                  " megapixels allowed");
}

// The size with its long side at most maxSide, proportions kept; the size itself when it fits.
QSize Reduced(QSize size, std::int32_t maxSide) {
    const int longSide = std::max(size.width(), size.height());
    // A limit of zero or less means no limit.
    if (maxSide <= 0 || longSide <= maxSide) return size;
    const double f = static_cast<double>(maxSide) / longSide;
    // With a limit of 3840, 6000 x 4000 gives f = 0.64 and so 3840 x 2560. The floor of 1 matters
    // for thin strips: 10000 x 1 would otherwise round to a height of 0.
    return {std::max(1, static_cast<int>(size.width() * f + 0.5)),
            std::max(1, static_cast<int>(size.height() * f + 0.5))};
}

// Looks at the pixels themselves, since a picture may have an alpha channel and still be opaque
// throughout. Rows are read as QRgb, so the image must already be in a 32-bit format that is not
// premultiplied.
bool HasTransparency(const QImage& argb) {
    if (!argb.hasAlphaChannel()) return false;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        if (std::any_of(row, row + argb.width(), [](QRgb p) { return qAlpha(p) != 255; }))
            return true;
    }
    return false;
}

// Brings the image to the pixel layout HasTransparency reads. A null result of the conversion is
// turned into an error here, before it can reach the encoder as an empty picture.
QImage ToArgb(QImage image) {
    if (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32)
        return image;
    QImage converted = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                     : QImage::Format_RGB32);
    if (converted.isNull()) throw TPictureImportError("out of memory while converting");
    return converted;
}

void AddChange(std::string& changes, const std::string& change) {
    if (!changes.empty()) changes += ", ";
    changes += change;
}

// JPEG, or PNG for a picture with transparency or one that was stored without loss.
TImportedPicture Encode(const QImage& image, std::string changes, bool lossless) {
    TImportedPicture out;
    // The pixels are scanned only when the source does not already call for PNG.
    const bool png = lossless || HasTransparency(image);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, png ? "png" : "jpeg");
    if (!png) writer.setQuality(kImportJpegQuality);
    // Opaque pixels go to the JPEG writer as RGB32, so no alpha is blended in.
    const QImage toWrite = png ? image : image.convertToFormat(QImage::Format_RGB32);
    if (!writer.write(toWrite))
        throw TPictureImportError("the picture cannot be written: " +
                                  writer.errorString().toStdString());
    // Kept stays false, which tells the caller to store these bytes instead of the file.
    out.Bytes.assign(bytes.begin(), bytes.end());
    out.Ext = png ? ".png" : ".jpg";
    out.Changes = std::move(changes);
    return out;
}

TImportedPicture ImportHeif(const std::filesystem::path& file, TPictureFormat format,
                            const TImportOptions& options) {
    THeifPicture picture = ReadHeif(file, kMaxImportPixels);
    std::string changes = "converted from " + std::string(PictureFormatName(format));
    // A profile other than sRGB goes before stated primaries, and the two branches exclude each
    // other, so the colours are converted at most once. The change is noted only when the
    // conversion reports success.
    if (!picture.Icc.empty() && !IsSrgbProfile(picture.Icc)) {
        if (ConvertIccToSrgb(picture.Image, picture.Icc)) AddChange(changes, "colours to sRGB");
    } else if (picture.Primaries) {
        if (ConvertPrimariesToSrgb(picture.Image, *picture.Primaries))
            AddChange(changes, "colours to sRGB");
    }
    const QSize target = Reduced(picture.Image.size(), options.MaxSide);
    if (target != picture.Image.size()) {
        // The target already has the right proportions, so ignoring the aspect ratio here just
        // makes the result hit the rounded size exactly.
        picture.Image =
            picture.Image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        AddChange(changes, "reduced to " + SizeText(target.width(), target.height()));
    }
    return Encode(picture.Image, std::move(changes), false);
}

// Called for portable formats only, so the default case stands for JPEG.
std::string KeptExt(TPictureFormat format) {
    switch (format) {
        case TPictureFormat::Png:
            return ".png";
        case TPictureFormat::Gif:
            return ".gif";
        case TPictureFormat::Bmp:
            return ".bmp";
        default:
            return ".jpg";
    }
}

TImportedPicture ImportWithQt(const std::filesystem::path& file, TPictureFormat format,
                              const TImportOptions& options) {
    QImageReader reader(QString::fromStdString(file.string()));
    // The turn is applied by read(), while size() keeps reporting the stored, unturned size. The
    // reduction depends on the long side alone, so a quarter turn does not change it.
    reader.setAutoTransform(true);
    // This setting is static in Qt and holds for every reader in the process. A picture at the
    // pixel limit takes 400 million bytes in 32 bits, which fits below it.
    reader.setAllocationLimit(kReaderAllocationLimitMb);
    if (!reader.canRead()) throw TPictureImportError("not a picture or clip this machine reads");
    const QSize stored = reader.size();
    // Some readers cannot tell the size in advance; for those the check comes after decoding.
    if (stored.isValid()) CheckPixels(stored.width(), stored.height());
    const bool portable = IsPortableFormat(format);
    // An animation keeps its frames only as it is.
    if (format == TPictureFormat::Gif && reader.imageCount() > 1) return {true, {}, ".gif", {}};
    std::string changes;
    if (!portable) {
        // A format the sniffing does not know is named by Qt's reader, in capitals.
        const std::string name = format == TPictureFormat::Unknown
                                     ? reader.format().toUpper().toStdString()
                                     : std::string(PictureFormatName(format));
        changes = "converted from " + name;
    }
    const bool turned = reader.transformation() != QImageIOHandler::TransformationNone;
    if (turned) AddChange(changes, "turned upright");
    bool reduced = stored.isValid() && Reduced(stored, options.MaxSide) != stored;
    // An upright JPEG that fits and has no colour profile is kept without being decoded.
    constexpr std::size_t kJpegSegmentsBytes = 256 * 1024;
    // The file is read again only when the cheaper conditions hold. A JPEG with a profile goes on
    // to be decoded, because only then is its colour space compared with sRGB.
    if (format == TPictureFormat::Jpeg && changes.empty() && !reduced &&
        !JpegHasIccProfile(ReadFileHead(file, kJpegSegmentsBytes)))
        return {true, {}, ".jpg", {}};
    // Has to be set before read(), so that a reader able to do so decodes at the smaller size. The
    // size is meant for the picture as stored, before the turn.
    if (reduced) reader.setScaledSize(Reduced(stored, options.MaxSide));
    QImage image = reader.read();
    if (image.isNull())
        throw TPictureImportError("the picture cannot be decoded: " +
                                  reader.errorString().toStdString());
    // A reader that could not tell the size beforehand.
    CheckPixels(image.width(), image.height());
    // With a known size the reader has already scaled the picture; this catches the one whose size
    // came out only now.
    if (!stored.isValid() && Reduced(image.size(), options.MaxSide) != image.size()) {
        image = image.scaled(Reduced(image.size(), options.MaxSide), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
        reduced = true;
    }
    // The size named is the upright one: 6000 x 4000 with a quarter turn is reported as 2560 x
    // 3840.
    if (reduced) AddChange(changes, "reduced to " + SizeText(image.width(), image.height()));
    const QColorSpace space = image.colorSpace();
    // A picture without a valid colour space is treated as sRGB.
    const bool otherColours = space.isValid() && space != QColorSpace(QColorSpace::SRgb);
    // Nothing needed changing, so the decoded pixels are dropped and the original bytes stay.
    // Decoding was still needed to learn the colour space, and a damaged file has failed by now.
    if (portable && changes.empty() && !otherColours) return {true, {}, KeptExt(format), {}};
    image = ToArgb(std::move(image));
    if (otherColours) {
        const QByteArray icc = space.iccProfile();
        const auto* data = reinterpret_cast<const std::uint8_t*>(icc.constData());
        // Qt's own conversion steps in when the profile could not be applied.
        if (!ConvertIccToSrgb(image, {data, static_cast<std::size_t>(icc.size())}))
            image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
        // The pixels are sRGB by now; a colour space left on the image could be written into the
        // new file and applied a second time by a viewer.
        image.setColorSpace(QColorSpace());
        AddChange(changes, "colours to sRGB");
    }
    const bool lossless = format == TPictureFormat::Png || format == TPictureFormat::Gif ||
                          format == TPictureFormat::Bmp;
    return Encode(image, std::move(changes), lossless);
}

}  // namespace

TImportedPicture ImportPicture(const std::filesystem::path& file, const TImportOptions& options) {
    try {
        const std::vector<std::uint8_t> head = ReadFileHead(file, kFormatSniffBytes);
        // Caught here because an empty head would sniff as Unknown and end in a vaguer message
        // from the Qt reader.
        if (head.empty()) throw TPictureImportError("the file is empty");
        const TPictureFormat format = SniffPictureFormat(head);
        if (format == TPictureFormat::Heif || format == TPictureFormat::Avif)
            return ImportHeif(file, format, options);
        return ImportWithQt(file, format, options);
    } catch (const TPictureImportError&) {
        // This handler must come first: TPictureImportError is itself a runtime_error and would
        // otherwise be wrapped again below.
        throw;
    } catch (const std::runtime_error& e) {
        // A file that cannot be read is passed over like a damaged one.
        throw TPictureImportError(e.what());
    }
}

std::string PictureDateTaken(const std::filesystem::path& file) {
    constexpr std::size_t kExifSearchBytes = 256 * 1024;
    try {
        const std::vector<std::uint8_t> head = ReadFileHead(file, kExifSearchBytes);
        std::string date;
        switch (SniffPictureFormat(head)) {
            case TPictureFormat::Jpeg:
                date = ReadExifTags(FindJpegExif(head)).DateTaken;
                break;
            case TPictureFormat::Tiff:
                // A TIFF is itself the structure EXIF tags are stored in, so its head is passed on
                // without a search.
                date = ReadExifTags(head).DateTaken;
                break;
            case TPictureFormat::Heif:
            case TPictureFormat::Avif:
                // The HEIF reader opens the file itself, so the head served only to recognise the
                // format. If it throws, the result is empty and the modification time is not
                // tried.
                date = ReadHeifHeader(file).Exif.DateTaken;
                break;
            default:
                break;
        }
        // Cameras without a set clock write blanks or "0000:00:00 00:00:00"; both are rejected by
        // the first character. Anything after the 19 characters of a full date is cut off.
        if (date.size() >= 19 && date[0] != ' ' && date[0] != '0') return date.substr(0, 19);
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) return {};
        std::tm local{};
        localtime_r(&st.st_mtime, &local);
        // Written in the layout of the EXIF date with fixed widths, so dates from both sources
        // sort together as plain text.
        char text[32];
        std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &local);
        return text;
    } catch (const std::exception&) {
        // Unreadable: sorted first, and the import says why it is passed over.
        return {};
    }
}

}  // namespace lumivale
