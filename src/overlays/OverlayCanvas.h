#pragma once
// Where animated overlays are drawn: a monitor's frame in the window's backing store (through
// the painter that has just shown the frame), or a bitmap (tests, benchmarks). Overlays only
// blend finished pictures onto it.
#include <QPainter>
#include <QSize>
#include <cstdint>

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

  private:
    QPainter& painter_;
    QSize size_;
};

}  // namespace lumivale
