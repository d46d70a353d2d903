#pragma once
// Where animated overlays are drawn: a monitor's frame in the window's backing store (through
// the painter that has just shown the frame), or a bitmap (tests, benchmarks). Overlays only
// blend finished pictures onto it.
#include <QPainter>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

#include "render/Bitmap32.h"

namespace lumivale {

class TOverlayCanvas {
  public:
    virtual ~TOverlayCanvas() = default;
    virtual std::int32_t Width() const = 0;
    virtual std::int32_t Height() const = 0;
    // Blends the picture (its alpha, not premultiplied) with its top left at (x, y), clipped.
    virtual void Blend(const TBitmap32& picture, std::int32_t x, std::int32_t y) = 0;
    // Blends the picture stretched into dest at a master alpha, with the picture's own
    // resampling (nearest neighbour unless set otherwise), clipped.
    virtual void BlendScaled(const TBitmap32& picture, const TRect& dest, std::uint8_t alpha) = 0;
};

class TBitmapCanvas final : public TOverlayCanvas {
  public:
    explicit TBitmapCanvas(TBitmap32& target) : target_(target) {}
    std::int32_t Width() const override { return target_.Width(); }
    std::int32_t Height() const override { return target_.Height(); }
    void Blend(const TBitmap32& picture, std::int32_t x, std::int32_t y) override;
    void BlendScaled(const TBitmap32& picture, const TRect& dest, std::uint8_t alpha) override;

  private:
    TBitmap32& target_;
};

// Draws through a painter that is open on a surface of the given size.
class TPainterCanvas final : public TOverlayCanvas {
  public:
    TPainterCanvas(QPainter& painter, QSize size);
    std::int32_t Width() const override { return size_.width(); }
    std::int32_t Height() const override { return size_.height(); }
    void Blend(const TBitmap32& picture, std::int32_t x, std::int32_t y) override;
    void BlendScaled(const TBitmap32& picture, const TRect& dest, std::uint8_t alpha) override;
    // Clips the draws that follow to box (device pixels; the painter is not transformed). A draw
    // that lies wholly inside the box is drawn without a clip: it changes the same pixels, and
    // QPainter draws a clipped picture many times slower.
    void ClipTo(const TRect& box);

  private:
    // Clips to the box unless the draw's pixels lie within it.
    void ClipFor(const TRect& drawn);

    QPainter& painter_;
    QSize size_;
    std::optional<TRect> clip_;
    bool clipping_ = false;
};

// Keeps an overlay pass instead of drawing it: the pictures and where they go, so that the
// rectangles the overlays cover are known before the window is repainted, and the pass can be
// drawn (again) into whatever part of the window is painted. The pictures are the overlays'
// own and stay valid until their next pass.
class TRecordingCanvas final : public TOverlayCanvas {
  public:
    TRecordingCanvas(std::int32_t width, std::int32_t height) : width_(width), height_(height) {}
    std::int32_t Width() const override { return width_; }
    std::int32_t Height() const override { return height_; }
    void Blend(const TBitmap32& picture, std::int32_t x, std::int32_t y) override;
    void BlendScaled(const TBitmap32& picture, const TRect& dest, std::uint8_t alpha) override;
    // Forgets what was drawn, for a new pass on a canvas of that size.
    void Restart(std::int32_t width, std::int32_t height) {
        width_ = width;
        height_ = height;
        draws_.clear();
        rects_.clear();
    }

    struct TDraw {
        const TBitmap32* Picture;
        TRect Dest;
        std::uint8_t Alpha;
        bool Scaled;
        TRect Seen;  // the pixels it may change, clipped to the canvas (empty when none)
    };

    // Draws what was kept onto target, in the order it was drawn.
    void Replay(TOverlayCanvas& target) const;
    // Draws onto target only what may change pixels within `within`, in the order it was drawn
    // (the target clips to `within` itself).
    void Replay(TOverlayCanvas& target, const TRect& within) const;
    // The rectangles drawn, each clipped to the canvas; empty ones are left out.
    const std::vector<TRect>& Rects() const { return rects_; }
    const std::vector<TDraw>& Draws() const { return draws_; }
    bool Empty() const { return draws_.empty(); }

  private:
    std::int32_t width_, height_;
    std::vector<TDraw> draws_;
    std::vector<TRect> rects_;
};

}  // namespace lumivale
