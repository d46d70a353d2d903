/*
 * Fetches the preview picture by a short way through the package: signature, trailer, layout, then
 * the one block that holds the bitmap. Failures on the way end in a null image.
 */
#include "host/PreviewImage.h"

#include <array>
#include <exception>

#include "package/BlockExtractor.h"
#include "package/ByteSource.h"
#include "package/PackageLayout.h"
#include "package/PackageReader.h"

namespace lumivale {

QImage LoadPreviewImage(const std::filesystem::path& packageFile) {
    try {
        const FileByteSource file(packageFile);
        if (!HasSignature(file)) return {};
        std::array<std::uint8_t, kTrailerSize> bytes{};
        // The trailer is found from the end of the file, so it can be read before the layout,
        // which is computed from it.
        file.ReadAt(file.Size() - kTailSize, bytes);
        TPackage package;
        package.Trailer = DecodeTrailer(bytes.data());
        if (package.Trailer.PreviewImageSize <= 0) return {};
        package.Layout = ComputeLayout(package.Trailer, static_cast<std::int64_t>(file.Size()));
        // Read into memory rather than through a temporary file: nothing is left behind.
        std::vector<std::uint8_t> stream;
        // The result is the picture's offset in `stream`, not in the file.
        const auto start =
            ExtractBlockToStream(stream, file, SectionBlock(package, Section::PreviewImage));
        if (!start) return {};
        QImage image;
        image.loadFromData(stream.data() + *start, static_cast<int>(stream.size() - *start), "BMP");
        return image;
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace lumivale
