#pragma once
// The moving parts of the slides, unfolds and line wipes: they turn the clock into rectangles.
// Times are taken as the wrapping difference from the part's start, so a millisecond counter
// that wraps mid-transition changes nothing.
#include <cstdint>
#include <vector>

#include "render/Bitmap32.h"
#include "render/Geometry.h"

namespace lumivale {

// Round to nearest, ties to even.
std::int32_t RoundEven(double v);

// One tile of a picture sliding linearly from a start offset to an end offset, always clipped
// to its own tile rectangle.
class TSmoothSlide {
  public:
    void Init(double startX, double startY, std::int32_t duration, double endX, double endY,
              std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
              const TBitmap32* picture, std::uint32_t now);
    bool Step(std::uint32_t now);

    std::int32_t PicWidth = 0, PicHeight = 0;
    std::uint32_t StartTime = 0;
    std::int32_t DurationMs = 0;
    double StartX = 0, StartY = 0, CurX = 0, CurY = 0, EndX = 0, EndY = 0;
    std::int32_t TileLeft = 0, TileRight = 0, TileTop = 0, TileBottom = 0;
    const TBitmap32* Picture = nullptr;
    TFloatRect DestF, SourceF;
};

// A point moving linearly; the rectangle it sweeps since the previous step (band mode) or spans
// from its start (box mode) is uncovered in place.
class TSmoothFold {
  public:
    void Init(std::int32_t startX, std::int32_t startY, std::int32_t duration, std::int32_t endX,
              std::int32_t endY, std::int32_t extentX, std::int32_t extentY,
              const TBitmap32* picture, bool fromStart, std::uint32_t now);
    bool Step(std::uint32_t now);

    std::int32_t PicWidth = 0, PicHeight = 0;
    std::int32_t EndX = 0, EndY = 0;
    std::uint32_t StartTime = 0, LastTime = 0;
    std::int32_t DurationMs = 0;
    std::int32_t StartX = 0, StartY = 0;
    bool FromStart = false;
    double PrevX = 0, PrevY = 0, CurX = 0, CurY = 0;
    std::int32_t ExtentX = 0, ExtentY = 0;
    const TBitmap32* Picture = nullptr;
    TRect SourceRect, DestRect;
};

// Equal strips appearing one after another, evenly over a duration.
class TFold {
  public:
    void Init(double x, double y, double stripW, double stripH, std::int32_t count, double stepX,
              double stepY, std::int32_t duration, const TBitmap32* picture, std::uint32_t now);
    bool Step(std::uint32_t now);

    std::int32_t PicWidth = 0, PicHeight = 0;
    std::int32_t Remaining = 0, Count = 0;
    double X = 0, Y = 0, StripW = 0, StripH = 0, StepX = 0, StepY = 0;
    const TBitmap32* Picture = nullptr;
    std::vector<TRect> NewSources, NewDests;
    std::uint32_t StartTime = 0;
    std::int32_t SequenceTime = 0;
};

}  // namespace lumivale
