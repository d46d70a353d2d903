/*
 * Turns a position or anchor code into the integer place of a picture on its target. The clock's
 * codes and the logo's anchors number the places differently, so a code means another place in
 * PlaceRect than in PositionOnTarget. Nothing is clipped here: a picture larger than its target
 * can get negative coordinates.
 */
#include "overlays/ScreenPosition.h"

#include <charconv>
#include <string>

namespace lumivale {

std::optional<TPoint> PositionOnTarget(std::int32_t code, std::int32_t W, std::int32_t H,
                                       std::int32_t w, std::int32_t h, std::int32_t s) {
    const std::int32_t centreX = (W - w) / 2;
    const std::int32_t right = W - w - s;
    const std::int32_t bottom = H - h - s;
    switch (code) {
        case 0:
            return TPoint{centreX, (H - h) / 2};
        case 1:
            return TPoint{s, s};
        case 2:
            return TPoint{right, s};
        case 3:
            return TPoint{centreX, s};
        case 4:
            return TPoint{s, bottom};
        case 5:
            return TPoint{right, bottom};
        case 6:
            return TPoint{centreX, bottom};
        default:
            return std::nullopt;
    }
}

std::int32_t ChooseRandomPosition(TRandom& random, const TOverlayDataProvider& provider,
                                  std::string_view otherKey) {
    // Empty or not a number: no code to avoid.
    std::int32_t other = -1;
    // The whole text has to be a number: "3" is avoided, while "3x" leaves other at −1 and the
    // first draw stands.
    const std::string text = provider.GetValue(otherKey);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size() && !text.empty()) other = value;
    std::int32_t code = random.Random(7);
    while (code == other) code = random.Random(7);
    return code;
}

TRect PlaceRect(std::int32_t W, std::int32_t H, std::int32_t w, std::int32_t h, std::int32_t anchor,
                std::int32_t offsetY, std::int32_t offsetX) {
    // Both axes start centred and are overridden separately, so the offset also shifts a centred
    // picture. With W 1000, w 200 and offsetX 10, anchor 0 gives x 10, anchor 1 gives 790 and
    // anchor 2 gives 410.
    std::int32_t x = offsetX + (W - w) / 2;
    if (anchor == 0 || anchor == 3) x = offsetX;
    if (anchor == 1 || anchor == 4) x = W - w - offsetX;
    std::int32_t y = offsetY + (H - h) / 2;
    if (anchor >= 0 && anchor <= 2) y = offsetY;
    if (anchor >= 3 && anchor <= 5) y = H - h - offsetY;
    return {x, y, x + w, y + h};
}

}  // namespace lumivale
