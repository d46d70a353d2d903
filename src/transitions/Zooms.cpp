// Effects 103 to 114: the incoming picture grows out of a point or an edge.
#include "transitions/Families.h"
#include "transitions/FamilyLoop.h"
#include "transitions/TurnLayouts.h"

namespace lumivale {

// Sets the Cur fields to the start values, but leaves DestRect and SourceRect alone: Step has to
// run before they are used.
void TZoom::Init(double startX, double startY, double startW, double startH, std::int32_t duration,
                 double endX, double endY, double endW, double endH, std::int32_t srcLeft,
                 std::int32_t srcTop, std::int32_t srcRight, std::int32_t srcBottom,
                 const TBitmap32* picture, std::uint32_t now) {
    StartX = CurX = startX;
    StartY = CurY = startY;
    StartW = CurW = startW;
    StartH = CurH = startH;
    EndX = endX;
    EndY = endY;
    EndW = endW;
    EndH = endH;
    SrcLeft = srcLeft;
    SrcTop = srcTop;
    SrcRight = srcRight;
    SrcBottom = srcBottom;
    Picture = picture;
    PicWidth = picture->Width();
    PicHeight = picture->Height();
    DurationMs = duration;
    StartTime = LastTime = now;
}

// The position follows the time since Init, not the number of calls. Halfway through a zoom from
// the centre of an 800 x 600 frame, f is 0.5: CurX has gone from 400 to 200 and CurW from 0 to
// 400, so DestRect spans 200 to 600 across and 150 to 450 down. Once the time is up, it returns
// false and leaves the rectangles of the step before.
bool TZoom::Step(std::uint32_t now) {
    LastTime = now;
    // Unsigned subtraction gives the right time even when the clock wraps past zero: from
    // 0xFFFFFFF0 to 0x10 is 32.
    const std::int64_t e = static_cast<std::uint32_t>(now - StartTime);
    // Returning here also keeps a duration of zero away from the division.
    if (e >= DurationMs) return false;
    const double f = double(e) / DurationMs;
    CurX = StartX + (EndX - StartX) * f;
    CurY = StartY + (EndY - StartY) * f;
    CurW = StartW + (EndW - StartW) * f;
    CurH = StartH + (EndH - StartH) * f;
    DestRect = {RoundEven(CurX), RoundEven(CurY), RoundEven(CurX + CurW), RoundEven(CurY + CurH)};
    SourceRect = {SrcLeft, SrcTop, SrcRight, SrcBottom};
    return true;
}

// Layouts run from 1 to 12; another m gives an empty list. The zooms of one layout share the same
// start time and duration, so their parts move in step.
std::vector<TZoom> MakeZooms(std::int32_t W, std::int32_t H, std::int32_t D, int m,
                             const TBitmap32* pic, std::uint32_t now) {
    const std::int32_t W2 = W / 2, H2 = H / 2;
    std::vector<TZoom> z;
    // From (x, y, w x h) to (ex, ey, ew x eh), showing the source (l, t, r, b).
    auto zoom = [&](double x, double y, double w, double h, double ex, double ey, double ew,
                    double eh, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
        z.emplace_back().Init(x, y, w, h, D, ex, ey, ew, eh, l, t, r, b, pic, now);
    };
    auto whole = [&](double x, double y, double w, double h) {
        zoom(x, y, w, h, 0, 0, W, H, 0, 0, W, H);
    };
    switch (m) {
        case 1:
            whole(W2, H2, 0, 0);
            break;
        case 2:
            whole(0, 0, 0, 0);
            break;
        case 3:
            whole(W, 0, 0, 0);
            break;
        case 4:
            whole(0, H, 0, 0);
            break;
        case 5:
            whole(W, H, 0, 0);
            break;
        case 6:
            whole(0, 0, 0, H);
            break;
        case 7:
            whole(0, 0, W, 0);
            break;
        case 8:
            whole(W, 0, 0, H);
            break;
        case 9:
            whole(0, H, W, 0);
            break;
        // Two halves grow inwards from the left and right edges, each showing its own half of the
        // picture. With W at 800, the right one starts as a line at 800 and heads for 400 to 800.
        case 10:
            zoom(0, 0, 0, H, 0, 0, W2, H, 0, 0, W2, H);
            zoom(W, 0, 0, H, W2, 0, W2, H, W2, 0, W, H);
            break;
        case 11:
            zoom(0, 0, W, 0, 0, 0, W, H2, 0, 0, W, H2);
            zoom(0, H, W, 0, 0, H2, W, H2, 0, H2, W, H);
            break;
        case 12: {
            // Each quarter grows from its own centre: at 800 x 600, q is 200 and r is 150, so the
            // bottom right one starts at (600, 450).
            const std::int32_t q = W / 4, r = H / 4;
            zoom(q, r, 0, 0, 0, 0, W2, H2, 0, 0, W2, H2);
            zoom(W2 + q, r, 0, 0, W2, 0, W2, H2, W2, 0, W, H2);
            zoom(q, H2 + r, 0, 0, 0, H2, W2, H2, 0, H2, W2, H);
            zoom(W2 + q, H2 + r, 0, 0, W2, H2, W2, H2, W2, H2, W, H);
            break;
        }
        default:
            break;
    }
    return z;
}

TFrameSequence DoZooms(TTransThread& t, int m) {
    std::vector<TZoom> zooms =
        MakeZooms(t.Width, t.Height, EffectDuration(t), m, &t.NewImage, t.Now());
    std::vector<TPiece> pieces;
    TShapeMask drawn;
    for (;;) {
        bool running = false;
        pieces.clear();
        for (TZoom& z : zooms) {
            // The |= does not short-circuit, so each zoom is stepped even when an earlier one is
            // still running.
            running |= z.Step(t.Now());
            // A zoom that starts as a point or a line is empty at first and gives no piece.
            if (!z.DestRect.IsEmpty() && !z.SourceRect.IsEmpty())
                pieces.push_back(
                    {&t.NewImage, TFloatRect(z.SourceRect), CornersOf(TFloatRect(z.DestRect))});
        }
        // The stretched parts go straight into the frame over the persistent picture, each
        // pixel written once: the same picture as composing them in the work picture and
        // copying that over. They are not kept.
        ComposePieces(t.FrameImage, pieces, &t.Persistent, drawn);
        if (!running) break;
        co_yield kFrameDrawn;
    }
}

}  // namespace lumivale
