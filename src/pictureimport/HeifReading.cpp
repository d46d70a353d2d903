/*
 * Reads HEIF pictures through libheif, either just size and EXIF tags or the decoded pixels with
 * their colour description. Both entry points start with Open, which yields the context and the
 * handle of the primary picture, and errors in opening or decoding become TPictureImportError.
 * Missing or unreadable EXIF and colour data is no error: those parts simply stay empty. The
 * pixels are returned in the file's own colours, with either the ICC profile or the stated
 * primaries beside them for a later conversion.
 */
#include "pictureimport/HeifReading.h"

#include <libheif/heif.h>

#include <memory>
#include <string>

namespace lumivale {
namespace {

// Wider or higher pictures are refused by libheif itself, before their tiles are read.
constexpr int kMaxHeifSide = 65535;
// An EXIF block larger than this is not read.
constexpr std::size_t kMaxExifBytes = 1 << 20;

struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
struct NclxDeleter {
    void operator()(heif_color_profile_nclx* n) const { heif_nclx_color_profile_free(n); }
};

// For calls whose failure must end the import; the text joins what was tried with libheif's own
// message, if it gives one.
void Check(const heif_error& error, const std::string& what) {
    if (error.code != heif_error_Ok)
        throw TPictureImportError(what + ": " + (error.message ? error.message : "unknown error"));
}

// Members are destroyed in reverse order, so the handle is released before the context it came
// from. Keep Context first.
struct Opened {
    std::unique_ptr<heif_context, ContextDeleter> Context;
    std::unique_ptr<heif_image_handle, HandleDeleter> Handle;
};

Opened Open(const std::filesystem::path& file) {
    Opened o;
    o.Context.reset(heif_context_alloc());
    if (!o.Context) throw TPictureImportError("libheif could not be started");
    // Has to precede the read, as the limit applies while the file is being parsed.
    heif_context_set_maximum_image_size_limit(o.Context.get(), kMaxHeifSide);
    Check(heif_context_read_from_file(o.Context.get(), file.c_str(), nullptr),
          "the HEIF file cannot be read");
    heif_image_handle* handle = nullptr;
    Check(heif_context_get_primary_image_handle(o.Context.get(), &handle),
          "the HEIF file has no picture");
    o.Handle.reset(handle);
    return o;
}

// Looks at the first "Exif" block only. Each failure returns default tags, so a picture with a
// damaged block can still be imported.
TExifTags Exif(heif_image_handle* handle) {
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1) return {};
    const std::size_t size = heif_image_handle_get_metadata_size(handle, id);
    // The lower bound makes room for the four-byte prefix and keeps size - 4 below from wrapping
    // around.
    if (size < 4 || size > kMaxExifBytes) return {};
    std::vector<std::uint8_t> block(size);
    if (heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok) return {};
    // Four bytes tell where the TIFF header lies after them.
    const std::size_t skip = std::size_t{block[0]} << 24 | std::size_t{block[1]} << 16 |
                             std::size_t{block[2]} << 8 | block[3];
    // With a prefix of 0 the TIFF header starts at byte 4 of the block; with 6, when the "Exif"
    // name stands in between, at byte 10. A prefix equal to size - 4 leaves an empty span, which
    // ReadExifTags answers with defaults.
    if (skip > size - 4) return {};
    return ReadExifTags(std::span(block).subspan(4 + skip));
}

std::optional<TChromaticities> StatedPrimaries(heif_image_handle* handle) {
    heif_color_profile_nclx* raw = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &raw).code != heif_error_Ok || !raw)
        return std::nullopt;
    // libheif allocated the profile for the caller, so it is owned from here on and freed on each
    // return below.
    const std::unique_ptr<heif_color_profile_nclx, NclxDeleter> nclx(raw);
    // 1: BT.709, the primaries of sRGB; 2: not stated.
    if (nclx->color_primaries == 1 || nclx->color_primaries == 2) return std::nullopt;
    TChromaticities c;
    c.RedX = nclx->color_primary_red_x;
    c.RedY = nclx->color_primary_red_y;
    c.GreenX = nclx->color_primary_green_x;
    c.GreenY = nclx->color_primary_green_y;
    c.BlueX = nclx->color_primary_blue_x;
    c.BlueY = nclx->color_primary_blue_y;
    c.WhiteX = nclx->color_primary_white_x;
    c.WhiteY = nclx->color_primary_white_y;
    const int transfer = nclx->transfer_characteristics;
    // These four codes share the BT.709 curve; other codes leave the flag false and so select
    // sRGB's. Display P3 with primaries 12 and transfer 13 takes the sRGB curve.
    c.Bt709Curve = transfer == 1 || transfer == 6 || transfer == 14 || transfer == 15;
    // Turning xy into XYZ divides by y, so a zero would break the profile built from these
    // numbers.
    if (c.RedY <= 0 || c.GreenY <= 0 || c.BlueY <= 0 || c.WhiteY <= 0) return std::nullopt;
    return c;
}

}  // namespace

// Decodes no pixels, which makes it far cheaper than ReadHeif.
THeifHeader ReadHeifHeader(const std::filesystem::path& file) {
    const Opened o = Open(file);
    THeifHeader h;
    h.Width = heif_image_handle_get_width(o.Handle.get());
    h.Height = heif_image_handle_get_height(o.Handle.get());
    h.Exif = Exif(o.Handle.get());
    return h;
}

// The size is checked on the handle before decoding, so an oversized picture costs no pixel
// memory. A picture of exactly maxPixels is accepted.
THeifPicture ReadHeif(const std::filesystem::path& file, std::int64_t maxPixels) {
    const Opened o = Open(file);
    heif_image_handle* handle = o.Handle.get();
    const std::int64_t w = heif_image_handle_get_width(handle);
    const std::int64_t h = heif_image_handle_get_height(handle);
    if (w <= 0 || h <= 0) throw TPictureImportError("the HEIF picture has no pixels");
    // The 64-bit operands matter: 65535 x 65535 is 4294836225, too large for an int. The
    // megapixels in the message are rounded down, so a limit of 1500000 reads as 1.
    if (w * h > maxPixels)
        throw TPictureImportError("the picture is " + std::to_string(w) + " x " +
                                  std::to_string(h) + " pixels, more than the " +
                                  std::to_string(maxPixels / 1000000) + " megapixels allowed");
    THeifPicture out;
    // Selects the decoded layout, the QImage view of it and the final format below; the three
    // choices must agree.
    out.HasAlpha = heif_image_handle_has_alpha_channel(handle) != 0;
    const std::unique_ptr<heif_decoding_options, OptionsDeleter> options(
        heif_decoding_options_alloc());
    heif_image* decoded = nullptr;
    Check(
        heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                          out.HasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                          options.get()),
        "the HEIF picture cannot be decoded");
    const std::unique_ptr<heif_image, ImageDeleter> image(decoded);
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    // The turned picture's size, which may differ from the handle's.
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0)
        throw TPictureImportError("the HEIF picture decoded to nothing");
    // Only a view of libheif's memory, with its stride because rows may be padded. The conversion
    // below makes the copy that outlives the decoded image.
    const QImage view(plane, width, height, stride,
                      out.HasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    out.Image = view.convertToFormat(out.HasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.Image.isNull()) throw TPictureImportError("out of memory for the HEIF picture");
    const std::size_t icc = heif_image_handle_get_raw_color_profile_size(handle);
    // The limit is 16 MiB. A larger profile, or one that fails to load, counts as absent.
    if (icc > 0 && icc <= kMaxExifBytes * 16) {
        out.Icc.resize(icc);
        if (heif_image_handle_get_raw_color_profile(handle, out.Icc.data()).code != heif_error_Ok)
            out.Icc.clear();
    }
    // An ICC profile takes precedence; stated primaries are only looked up without one, so at most
    // one of the two is filled.
    if (out.Icc.empty()) out.Primaries = StatedPrimaries(handle);
    return out;
}

}  // namespace lumivale
