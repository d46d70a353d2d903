/*
 * Works out the rectangle a picture takes on its slide and blends the picture into it. PlaceImage
 * passes the sizes to ComputePlacement, which picks a formula by mode, and then draws into the
 * result. Rectangles may reach beyond the slide, as when a picture fills it or is larger and
 * unscaled.
 */
#include "slideshow/Placement.h"

#include <cstdlib>

#include "render/BitmapHelpers.h"
#include "render/RectFit.h"

namespace lumivale {

namespace {

// Centred on one axis: half of the scaled other side, from the exact integer product.
std::int32_t Half(std::int32_t a, std::int32_t b, std::int32_t c) {
    // The product is taken in 64 bits, and halving comes last: a scaled side of 1441 gives 720, so
    // the rectangle built from two halves is 1440 wide.
    return static_cast<std::int32_t>((std::int64_t{a} * b / c) / 2);
}

TRect RandomUnscaled(std::int32_t W, std::int32_t H, std::int32_t w, std::int32_t h,
                     const TRandomInt& random) {
    const std::int32_t dx = W - w;
    const std::int32_t dy = H - h;
    std::int32_t x = random(std::abs(dx));
    // A picture larger than the slide is shifted the other way, so part of it hangs over the edge:
    // 2400 on 1920 gives minus a draw from 480.
    if (dx <= 0) x = -x;
    std::int32_t y = random(std::abs(dy));
    if (dy <= 0) y = -y;
    return {x, y, x + w, y + h};
}

TRect RandomFitted(std::int32_t W, std::int32_t H, std::int32_t w, std::int32_t h,
                   const TRandomInt& random) {
    TRect r = FitInsideRect(W, H, w, h);
    if (r.Left > 0) {
        // The fitted picture is centred, so the free space is twice its margin. Right moves before
        // Left is overwritten: with edges 240 and 1680 and a draw of 100 they become 100 and 1540,
        // still 1440 apart.
        const std::int32_t x = random(2 * r.Left);
        r.Right += x - r.Left;
        r.Left = x;
    }
    if (r.Top > 0) {
        const std::int32_t y = random(2 * r.Top);
        r.Bottom += y - r.Top;
        r.Top = y;
    }
    return r;
}

}  // namespace

TRect ComputePlacement(std::int32_t W, std::int32_t H, std::int32_t w, std::int32_t h,
                       std::int32_t mode, bool stretch, const TRandomInt& random) {
    // Also keeps the divisions by w and h below from dividing by zero.
    if (w <= 0 || h <= 0) return {};
    if (stretch || mode == smStretch) return {0, 0, W, H};
    const bool fits = w <= W && h <= H;
    const long double byWidth = static_cast<long double>(W) / w;
    const long double byHeight = static_cast<long double>(H) / h;
    switch (mode) {
        case smFit:
            // An 800 x 600 picture on 1920 x 1080 has ratios 2.4 and 1.8, so height limits it:
            // half is 720 and the result is 240 to 1680 across. smFill takes the larger ratio
            // instead, giving -180 to 1260 down.
            if (byWidth > byHeight) {
                const std::int32_t half = Half(w, H, h);
                return {W / 2 - half, 0, W / 2 + half, H};
            } else {
                const std::int32_t half = Half(h, W, w);
                return {0, H / 2 - half, W, H / 2 + half};
            }
        case smFill:
            if (byWidth >= byHeight) {
                const std::int32_t half = Half(h, W, w);
                return {0, H / 2 - half, W, H / 2 + half};
            } else {
                const std::int32_t half = Half(w, H, h);
                return {W / 2 - half, 0, W / 2 + half, H};
            }
        case smCenter:
        case smFitBigCenter:
            if (mode == smCenter || fits) {
                // For a larger picture the offset is negative, which crops both sides alike: 2400
                // on 1920 starts at -240.
                const std::int32_t x = (W - w) / 2;
                const std::int32_t y = (H - h) / 2;
                return {x, y, x + w, y + h};
            }
            return FitInsideRect(W, H, w, h);
        case smRandom:
            return RandomUnscaled(W, H, w, h, random);
        case smFitBigRandom:
            if (fits) return RandomUnscaled(W, H, w, h, random);
            return RandomFitted(W, H, w, h, random);
        default:
            return RandomFitted(W, H, w, h, random);
    }
}

TRect PlaceImage(TBitmap32& image, TBitmap32& slide, std::int32_t mode, bool stretch,
                 const TRandomInt& random, const TPoint* fullSize) {
    const std::int32_t w = fullSize ? fullSize->X : image.Width();
    const std::int32_t h = fullSize ? fullSize->Y : image.Height();
    const TRect r = ComputePlacement(slide.Width(), slide.Height(), w, h, mode, stretch, random);
    // The rectangle is returned even when nothing is drawn, as for an empty image with a given
    // fullSize.
    if (!image.Empty() && !r.IsEmpty()) BlendGraphicInto(image, slide, r, false, false, nullptr);
    return r;
}

}  // namespace lumivale
