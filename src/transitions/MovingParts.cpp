/*
 * Turns a millisecond clock into the rectangles a transition draws next. Each mover is set up by
 * Init, which needs a non-null picture because it reads its size, and is then driven by Step,
 * which leaves its result in public fields and returns whether the motion goes on. The step that
 * returns false still fills in its rectangles, at the end position or with the last strips.
 */
#include "transitions/MovingParts.h"

#include <algorithm>
#include <cfenv>
#include <cmath>


namespace lumivale {
namespace {

// Milliseconds from `start` to `now`, through a wrap of the counter.
std::int64_t Elapsed(std::uint32_t start, std::uint32_t now) {
    // Unsigned subtraction works modulo 2^32: from 4294967290 to 10 is 16 ms. The wider signed
    // result then compares correctly with a signed duration.
    return static_cast<std::uint32_t>(now - start);
}

bool Within(double v, std::int32_t limit) {
    return v >= 0 && v <= limit;
}

}  // namespace

std::int32_t RoundEven(double v) {
    const double r = std::nearbyint(v);  // the default rounding mode: to nearest, ties to even
    // Out-of-range values are limited first because casting them would be undefined. The negated
    // test also sends NaN to INT32_MIN.
    if (!(r > -2147483648.0)) return INT32_MIN;
    if (!(r < 2147483647.0)) return INT32_MAX;
    return static_cast<std::int32_t>(r);
}

void TSmoothSlide::Init(double startX, double startY, std::int32_t duration, double endX,
                        double endY, std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom, const TBitmap32* picture, std::uint32_t now) {
    StartX = CurX = startX;
    StartY = CurY = startY;
    EndX = endX;
    EndY = endY;
    DurationMs = duration;
    TileLeft = left;
    TileTop = top;
    TileRight = right;
    TileBottom = bottom;
    Picture = picture;
    PicWidth = picture->Width();
    PicHeight = picture->Height();
    StartTime = now;
}

bool TSmoothSlide::Step(std::uint32_t now) {
    const std::int64_t e = Elapsed(StartTime, now);
    const bool running = e < DurationMs;
    if (!running) {
        CurX = EndX;
        CurY = EndY;
    } else {
        // Computed afresh from the start, so uneven frames add up no error: from -100 to 0 over
        // 400 ms, 100 ms gives -75. A zero duration never gets here, so nothing divides by it.
        CurX = StartX + (EndX - StartX) * double(e) / DurationMs;
        CurY = StartY + (EndY - StartY) * double(e) / DurationMs;
    }
    // The part of the tile that its shifted copy covers, on one axis.
    auto axis = [](double lo, double hi, double shift, double& dLo, double& dHi, double& sLo,
                   double& sHi) {
        // A tile from 0 to 100 shifted by 30 shows its source 0 to 70 at 30 to 100; shifted by
        // -30, its source 30 to 100 at 0 to 70.
        if (shift >= 0) {
            dLo = lo + shift, dHi = hi, sLo = lo, sHi = hi - shift;
            return hi >= lo + shift;
        }
        dLo = lo, dHi = hi + shift, sLo = lo - shift, sHi = hi;
        return hi + shift >= lo;
    };
    double dl, dr, sl, sr, dt, db, st, sb;
    const bool h = axis(TileLeft, TileRight, CurX, dl, dr, sl, sr);
    const bool v = axis(TileTop, TileBottom, CurY, dt, db, st, sb);
    if (h && v) {
        DestF = {std::min(dl, dr), std::min(dt, db), std::max(dl, dr), std::max(dt, db)};
        SourceF = {std::min(sl, sr), std::min(st, sb), std::max(sl, sr), std::max(st, sb)};
    } else {
        DestF = SourceF = {};
    }
    return running;
}

void TSmoothFold::Init(std::int32_t startX, std::int32_t startY, std::int32_t duration,
                       std::int32_t endX, std::int32_t endY, std::int32_t extentX,
                       std::int32_t extentY, const TBitmap32* picture, bool fromStart,
                       std::uint32_t now) {
    StartX = startX;
    StartY = startY;
    PrevX = CurX = startX;
    PrevY = CurY = startY;
    EndX = endX;
    EndY = endY;
    ExtentX = extentX;
    ExtentY = extentY;
    DurationMs = duration;
    Picture = picture;
    PicWidth = picture->Width();
    PicHeight = picture->Height();
    FromStart = fromStart;
    StartTime = LastTime = now;
}

bool TSmoothFold::Step(std::uint32_t now) {
    const std::int64_t e = static_cast<std::uint32_t>(now - StartTime);
    const bool running = e < DurationMs;
    if (!running) {
        CurX = EndX;
        CurY = EndY;
    } else {
        const double dt = static_cast<std::uint32_t>(now - LastTime);
        // Adds only the time since the last step; rounding error that builds up is dropped when
        // the last step sets the exact end.
        CurX += dt * (EndX - StartX) / DurationMs;
        CurY += dt * (EndY - StartY) / DurationMs;
    }
    LastTime = now;
    const double refX = FromStart ? StartX : PrevX;
    const double refY = FromStart ? StartY : PrevY;
    TRect r{RoundEven(std::min(CurX, refX)), RoundEven(std::min(CurY, refY)),
            RoundEven(std::max(CurX, refX) + ExtentX), RoundEven(std::max(CurY, refY) + ExtentY)};
    r = r.Intersect(TRect::FromSize(PicWidth, PicHeight));
    // On each axis the current or previous point must lie within the picture, edges included;
    // otherwise the rectangle is emptied, even if its extent reaches inside.
    const bool kept = (Within(CurX, PicWidth) || Within(PrevX, PicWidth)) &&
                      (Within(CurY, PicHeight) || Within(PrevY, PicHeight));
    SourceRect = DestRect = kept && !r.IsEmpty() ? r : TRect{};
    // Must follow the rectangle, or each band would have no sweep.
    PrevX = CurX;
    PrevY = CurY;
    return running;
}

void TFold::Init(double x, double y, double stripW, double stripH, std::int32_t count, double stepX,
                 double stepY, std::int32_t duration, const TBitmap32* picture, std::uint32_t now) {
    X = x;
    Y = y;
    StripW = stripW;
    StripH = stripH;
    Remaining = Count = std::max(count, 0);
    StepX = stepX;
    StepY = stepY;
    SequenceTime = duration;
    Picture = picture;
    PicWidth = picture->Width();
    PicHeight = picture->Height();
    StartTime = now;
}

bool TFold::Step(std::uint32_t now) {
    const std::int64_t e = Elapsed(StartTime, now);
    // Strips due by now but not shown yet; a sequence without time shows them all at once.
    std::int64_t due =
        SequenceTime > 0 && e < SequenceTime ? RoundEven(double(e) / SequenceTime * Count) : Count;
    // Due strips less those already shown. With 10 strips over 1000 ms, 250 ms makes 2 due (2.5
    // ties to even); at 500 ms 5 are due and 8 remain, so 3 more appear.
    std::int64_t n = std::clamp<std::int64_t>(due + Remaining - Count, 0, Remaining);
    NewSources.clear();
    NewDests.clear();
    const TRect picture = TRect::FromSize(PicWidth, PicHeight);
    for (; n > 0 && Remaining > 0; --n) {
        --Remaining;
        TRect r{RoundEven(std::min(X, X + StripW)), RoundEven(std::min(Y, Y + StripH)),
                RoundEven(std::max(X, X + StripW)), RoundEven(std::max(Y, Y + StripH))};
        r = r.Intersect(picture);
        const bool kept = (Within(X, PicWidth) || Within(X + StripW, PicWidth)) &&
                          (Within(Y, PicHeight) || Within(Y + StripH, PicHeight));
        if (!kept || r.IsEmpty()) r = {};
        // A strip outside the picture is still listed, as an empty rectangle, and uses up its
        // turn.
        NewSources.push_back(r);
        NewDests.push_back(r);
        X += StepX;
        Y += StepY;
    }
    // Rounding can finish early: 10 strips over 1000 ms are all shown by 960 ms.
    return Remaining > 0;
}

}  // namespace lumivale
