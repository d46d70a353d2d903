// Effects 96 to 100: lines, rectangles or ellipses of the incoming picture appear in random
// order.
#include <cstdint>
#include <utility>

#include "transitions/Families.h"
#include "transitions/FamilyLoop.h"
#include "transitions/FamilySupport.h"
#include "transitions/ShapeLayouts.h"
#include "transitions/TransitionEngine.h"

namespace lumivale {

std::vector<TRect> RandomShapeUnits(std::int32_t W, std::int32_t H, int m) {
    std::vector<TRect> units;
    const std::int64_t w = W, h = H;
    auto part = [](std::int64_t size, std::int64_t i, std::int64_t n) {
        return static_cast<std::int32_t>(size * i / n);
    };
    if (m == 1 || m == 2) {
        // Rows two pixels high, or columns four pixels wide.
        const std::int64_t n = m == 1 ? h / 2 : w / 4;
        for (std::int64_t l = 0; l < n; ++l)
            units.push_back(m == 1 ? TRect{0, part(h, l, n), W, part(h, l + 1, n)}
                                   : TRect{part(w, l, n), 0, part(w, l + 1, n), H});
        return units;
    }
    // A grid of (n + 1) x (n + 1) cells, listed at i + (n + 1) j. The ellipses are two cells
    // across, centred on the grid points.
    const std::int64_t n = m == 3 ? h / 4 : m == 4 ? h / 8 : 10;
    if (n <= 0) return units;
    units.resize(std::size_t((n + 1) * (n + 1)));
    for (std::int64_t i = 0; i <= n; ++i)
        for (std::int64_t j = 0; j <= n; ++j)
            units[std::size_t(i + (n + 1) * j)] =
                m == 3 ? TRect{part(w, i, n), part(h, j, n), part(w, i + 1, n), part(h, j + 1, n)}
                       : TRect{part(w, i - 1, n), part(h, j - 1, n), part(w, i + 1, n),
                               part(h, j + 1, n)};
    return units;
}

TFrameSequence DoRandomShapes(TTransThread& t, int m) {
    const std::int32_t D = EffectDuration(t);
    const bool lines = m <= 2;
    if (!lines) StartMaskedWipe(t);
    TShapeMask mask;
    std::vector<TRect> units;
    std::size_t left = 0;  // units not taken yet, from the end of the list
    std::int64_t shown = 0;
    const std::int64_t most = std::int64_t{t.Height / 4} * (t.Height / 4) * (t.Height / 4);
    bool done = false;
    const std::uint32_t start = t.Now();
    while (!done && shown < most) {
        const bool ok = lines ? t.BeginFrame(false, clTransparent32) : false;
        std::int64_t due = 1;
        if (shown == 0) {
            units = RandomShapeUnits(t.Width, t.Height, m);
            TRandom& random = t.Engine().Random();
            const auto count = static_cast<std::int32_t>(units.size());
            for (std::size_t i = 0; i < units.size(); ++i)
                std::swap(units[i], units[std::size_t(random.Random(count))]);
            left = units.size();
        } else {
            due = RoundEven(Progress(t, start, D) * double(units.size())) - shown;
        }
        // Shapes: when fewer are left than are due, the final frame completes the picture.
        if (!lines && due > std::int64_t(left)) due = 0, done = true;
        if (!lines) mask.Reset(t.Width, t.Height);
        std::int64_t taken = 0;
        for (; taken < due; ++taken) {
            // The last unit is left to the final frame.
            if (left <= 1) {
                units.clear();
                left = 0;
                done = true;
                break;
            }
            const TRect& unit = units[--left];
            if (lines)
                UncoverIncoming(t, ok, unit);
            else if (m == 3)
                mask.AddRect(unit);
            else
                mask.AddEllipse(unit.Left, unit.Top, unit.Right, unit.Bottom);
        }
        if (!lines) ShowMaskedFrame(t, mask);
        co_yield kFrameDrawn;
        shown += taken;
    }
}

}  // namespace lumivale
