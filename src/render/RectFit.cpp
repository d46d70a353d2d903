/*
 * Compares the proportions of picture and area to decide which side takes the area's full length,
 * derives the other side from it, and centres the result.
 */
#include "render/RectFit.h"

#include <cmath>

namespace lumivale {

namespace {

std::int32_t RoundProduct(std::int32_t a, std::int32_t b, std::int32_t c) {
    // The product is formed in long double, so two large sides cannot overflow 32 bits before the
    // division.
    return static_cast<std::int32_t>(std::nearbyint(static_cast<long double>(a) * b / c));
}

TRect Centred(std::int32_t areaW, std::int32_t areaH, std::int32_t w, std::int32_t h) {
    // Division truncates towards zero: a picture 3 wider than the area gets left = -1, with 2
    // columns past the right edge.
    const std::int32_t left = (areaW - w) / 2;
    const std::int32_t top = (areaH - h) / 2;
    return {left, top, left + w, top + h};
}

bool AnyZero(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    return a == 0 || b == 0 || c == 0 || d == 0;
}

}  // namespace

TRect FitInsideRect(std::int32_t areaW, std::int32_t areaH, std::int32_t imgW, std::int32_t imgH) {
    if (AnyZero(areaW, areaH, imgW, imgH)) return Centred(areaW, areaH, areaW, areaH);
    const long double img = static_cast<long double>(imgW) / imgH;
    const long double area = static_cast<long double>(areaW) / areaH;
    // A 2000 x 1000 picture in 1920 x 1080 is the wider one: height 1920 * 1000 / 2000 = 960, top
    // 60.
    if (img >= area) return Centred(areaW, areaH, areaW, RoundProduct(areaW, imgH, imgW));
    return Centred(areaW, areaH, RoundProduct(areaH, imgW, imgH), areaH);
}

TRect CoverRect(std::int32_t areaW, std::int32_t areaH, std::int32_t imgW, std::int32_t imgH) {
    if (AnyZero(areaW, areaH, imgW, imgH)) return Centred(areaW, areaH, areaW, areaH);
    const long double img = static_cast<long double>(imgW) / imgH;
    const long double area = static_cast<long double>(areaW) / areaH;
    if (img > area) return Centred(areaW, areaH, RoundProduct(areaH, imgW, imgH), areaH);
    return Centred(areaW, areaH, areaW, RoundProduct(areaW, imgH, imgW));
}

}  // namespace lumivale
