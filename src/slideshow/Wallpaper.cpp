/*
 * Turns one package item's picture into a bitmap file for the desktop. WriteItemWallpaper takes
 * the encoded bytes from an external file or from the package's own block, decodes them, flattens
 * the picture onto black and saves it. Reading and decoding come before any write, so an item that
 * fails there leaves the target folder as it was.
 */
#include "slideshow/Wallpaper.h"

#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <stdexcept>

#include "package/BlockExtractor.h"
#include "render/Graphic.h"
#include "render/ImageDecoding.h"

namespace lumivale {

std::filesystem::path WallpaperFile(const std::filesystem::path& dataFolder) {
    return dataFolder / "lumivale" / "Screen Saver Wallpaper.bmp";
}

TWallpaperStyle WallpaperStyleFor(std::int32_t stretch) {
    return stretch == 1 ? TWallpaperStyle::Stretched : TWallpaperStyle::Centred;
}

void WriteItemWallpaper(const TPackage& package, const ByteSource& source, std::int32_t index,
                        const std::filesystem::path& target) {
    // Checked while still signed: the cast below would turn -1 into a huge index.
    if (index < 0 || index >= static_cast<std::int32_t>(package.Items.size()))
        throw std::runtime_error("no item " + std::to_string(index));
    const std::size_t i = static_cast<std::size_t>(index);
    // ExtraItems may be shorter than Items; an item past its end counts as having no external
    // file.
    const std::string external = i < package.ExtraItems.size() ? package.ExtraItems[i].Path : "";
    std::vector<std::uint8_t> bytes;
    std::size_t start = 0;
    if (!external.empty()) {
        bytes = ReadPictureFile(external);
    } else {
        const auto at = ExtractBlockToStream(bytes, source, ItemBlock(package, package.Items[i]));
        if (!at) throw std::runtime_error("the item's picture cannot be unpacked");
        // The unpacked picture begins at this offset in bytes; an external file is decoded from 0.
        start = *at;
    }
    const QImage picture = DecodePicture(std::span<const std::uint8_t>(bytes).subspan(start));
    // Drawn onto an opaque bitmap of its own size, as the wallpaper has no transparency.
    QImage bitmap(picture.size(), QImage::Format_RGB32);
    bitmap.fill(Qt::black);
    {
        // Scoped so that painting has ended before the bitmap is saved.
        QPainter painter(&bitmap);
        painter.drawImage(0, 0, picture);
    }
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) throw std::runtime_error("cannot create " + target.parent_path().string());
    QSaveFile file(QString::fromStdString(target.string()));
    // Stops at the first failure, so a partly written bitmap is not committed over the old one.
    if (!file.open(QIODevice::WriteOnly) || !bitmap.save(&file, "BMP") || !file.commit())
        throw std::runtime_error("cannot write " + target.string() + ": " +
                                 file.errorString().toStdString());
}

}  // namespace lumivale
