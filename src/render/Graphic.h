#pragma once
// Decoded pictures ("graphics"): made empty for a file extension, loaded from bytes or a
// file, drawn onto bitmaps. Drawing is what the platform canvas would do: opaque pixels are
// copied, transparent ones left out, translucent ones blended.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "render/Bitmap32.h"
#include "render/ImageDecoding.h"

namespace lumivale {

enum class TGraphicKind { Gif, Png, Jpeg, Bitmap, Other };

class TGraphic {
  public:
    virtual ~TGraphic() = default;
    TGraphic(const TGraphic&) = delete;
    TGraphic& operator=(const TGraphic&) = delete;

    virtual TGraphicKind Kind() const = 0;
    // Decodes the data; throws TImageError when it cannot.
    virtual void LoadFromBytes(std::span<const std::uint8_t> bytes);
    // Reads a file (refusing one larger than kMaxPictureFileBytes) and decodes it.
    void LoadFromFile(const std::filesystem::path& path);
    // The size the picture will be shown at (set before loading): a JPEG much larger decodes
    // reduced, a large picture of another format and the frames of an animation at this size.
    void SetShowSize(std::int32_t width, std::int32_t height) { show_ = {width, height}; }

    std::int32_t Width() const { return picture_.Width(); }
    std::int32_t Height() const { return picture_.Height(); }
    bool Empty() const { return picture_.Empty(); }

    // Draws the picture unscaled with its top left corner at (x, y).
    virtual void Draw(TBitmap32& canvas, std::int32_t x, std::int32_t y) const;
    // The decoded picture (ARGB, with its transparency).
    const TBitmap32& Picture() const { return picture_; }
    // Every pixel of the decoded picture is opaque (a decoded JPEG).
    bool Opaque() const { return opaque_; }
    // Moves the decoded picture out, leaving the graphic empty.
    TBitmap32 TakePicture();

  protected:
    TGraphic() = default;
    // Decodes the data into `picture` (a bitmap of the graphic's own, swapped in on success);
    // returns whether every pixel is known to be opaque.
    virtual bool DecodeInto(TBitmap32& picture, std::span<const std::uint8_t> bytes);
    TDecodeOptions ShowOptions() const { return {show_.X, show_.Y}; }
    TBitmap32 picture_;
    bool opaque_ = false;

  private:
    TPoint show_{};
};

inline constexpr std::int64_t kMaxPictureFileBytes = std::int64_t{256} << 20;

// Reads a whole file for decoding; throws TImageError when it is missing or too large.
std::vector<std::uint8_t> ReadPictureFile(const std::filesystem::path& path);

// A GIF as a still picture: its first frame (the slideshow plays animations itself).
class TGifImage final : public TGraphic {
  public:
    TGifImage() = default;
    TGraphicKind Kind() const override { return TGraphicKind::Gif; }
    void LoadFromBytes(std::span<const std::uint8_t> bytes) override;
    // The first frame has pixels of the transparent colour (alpha 0 in the picture).
    bool Transparent() const { return transparent_; }

  private:
    bool transparent_ = false;
};

class TPngGraphic final : public TGraphic {
  public:
    TPngGraphic() = default;
    TGraphicKind Kind() const override { return TGraphicKind::Png; }
};

// Graphics that may be drawn from several threads: Draw only reads the decoded picture, which
// nothing changes once it is loaded.
class TThreadSafeJpegImage final : public TGraphic {
  public:
    TThreadSafeJpegImage() = default;
    TGraphicKind Kind() const override { return TGraphicKind::Jpeg; }
    // The picture's size as shown, whatever the reduction it was decoded with.
    std::int32_t FullWidth() const { return full_.X; }
    std::int32_t FullHeight() const { return full_.Y; }

  protected:
    bool DecodeInto(TBitmap32& picture, std::span<const std::uint8_t> bytes) override;

  private:
    TPoint full_{};
};

class TThreadSafeBitmap final : public TGraphic {
  public:
    TThreadSafeBitmap() = default;
    TGraphicKind Kind() const override { return TGraphicKind::Bitmap; }
};

// Any format Qt reads, chosen by content (the generic picture loader).
class TAnyPicture final : public TGraphic {
  public:
    TAnyPicture() = default;
    TGraphicKind Kind() const override { return TGraphicKind::Other; }
};

// ".GIF", ".PNG", ".JPG"/".JPEG" and ".BMP" (any case) give an empty graphic of that kind;
// anything else gives none.
std::unique_ptr<TGraphic> CreateGraphicForExtension(const std::string& ext);

}  // namespace lumivale
