#pragma once
// The geometry of the zooms, fades, flips, cubes, puzzles and rotations: moving parts that turn
// the clock into rectangles, and pure functions of the picture size W x H and the progress p
// (0 at the start, 1 at the end), so it is checked without drawing.
#include <cstdint>
#include <vector>

#include "platform/Random.h"
#include "render/Bitmap32.h"
#include "render/Geometry.h"
#include "transitions/MovingParts.h"
#include "transitions/QuadDraw.h"

namespace lumivale {

// A fixed rectangle of the incoming picture stretched into a destination rectangle that moves
// and grows linearly over its duration.
class TZoom {
  public:
    void Init(double startX, double startY, double startW, double startH, std::int32_t duration,
              double endX, double endY, double endW, double endH, std::int32_t srcLeft,
              std::int32_t srcTop, std::int32_t srcRight, std::int32_t srcBottom,
              const TBitmap32* picture, std::uint32_t now);
    // False once the duration is over at `now`; the rectangles then stay as the last step left
    // them (all zero before the first step).
    bool Step(std::uint32_t now);

    std::int32_t PicWidth = 0, PicHeight = 0;
    double CurX = 0, CurY = 0, CurW = 0, CurH = 0;
    double EndX = 0, EndY = 0, EndW = 0, EndH = 0;
    double StartX = 0, StartY = 0, StartW = 0, StartH = 0;
    std::int32_t SrcLeft = 0, SrcTop = 0, SrcRight = 0, SrcBottom = 0;
    const TBitmap32* Picture = nullptr;
    TRect DestRect, SourceRect;
    std::uint32_t StartTime = 0, LastTime = 0;
    std::int32_t DurationMs = 0;
};

// The zooms of a member of the zoom family (m = 1..12), each lasting D.
std::vector<TZoom> MakeZooms(std::int32_t W, std::int32_t H, std::int32_t D, int m,
                             const TBitmap32* picture, std::uint32_t now);

// The level 0..255 of the fades at `elapsed` ms of D.
std::int32_t FadeLevel(std::int64_t elapsed, std::int32_t D);

// A band of the incoming picture that moves linearly and whose opacity falls off across it.
class TFoldFade {
  public:
    // mode 1: opaque at the left, transparent at the right; 2: the reverse; 3: opaque at the
    // top, transparent at the bottom; 4: the reverse; anything else: random opacity per pixel.
    void Init(double startX, double startY, double bandW, double bandH, std::int32_t duration,
              double endX, double endY, const TBitmap32* picture, const TBitmap32* outgoing,
              int mode, TRandom* random, std::uint32_t now);
    // False outside its duration at `now`, keeping the rectangles of the last step.
    bool Step(std::uint32_t now);

    std::int32_t PicWidth = 0, PicHeight = 0;
    double CurX = 0, CurY = 0;
    double BandW = 0, BandH = 0;
    double StartX = 0, StartY = 0, EndX = 0, EndY = 0;
    const TBitmap32* Picture = nullptr;
    const TBitmap32* Outgoing = nullptr;
    TRect BandRect;    // in picture coordinates, unclipped
    TRect SourceRect;  // the band clipped to the picture
    TRect DestRect;    // SourceRect when visible, else empty
    TRect InBandRect;  // the part of Band that SourceRect covers
    TBitmap32 Band;    // the band's pixels with their opacity ramp
    int Mode = 1;
    std::uint32_t StartTime = 0;
    std::int32_t DurationMs = 0;
    TRandom* Random = nullptr;
};

struct FadeUnfoldParts {
    TSmoothFold Fold;
    TFoldFade Fade;
};
FadeUnfoldParts MakeFadeUnfold(std::int32_t W, std::int32_t H, std::int32_t D, int m,
                               const TBitmap32* in, const TBitmap32* out, TRandom* random,
                               std::uint32_t now);

// Where a point at v along an axis of length s, pushed back by depth z, is seen.
double Project(double s, double z, double v);

// One slice of a turning face: a rectangle of the picture and the four corners it is drawn to.
struct TSlice {
    TFloatRect Source;
    TCorners Dest{};
    bool Visible = true;  // cubes: false for a slice seen from behind
};

// The 20 slices of a face turning in depth: its first edge (left or top) is seen at e1 pushed
// back by z1, its second (right or bottom) at e2 and z2. With `cullBack`, slices seen from
// behind are marked invisible.
std::vector<TSlice> FaceSlices(std::int32_t W, std::int32_t H, bool across, double e1, double z1,
                               double e2, double z2, bool cullBack);

// The 20 slices of a flip (m = 1..4) at p: the picture before the middle, its mirror image after.
std::vector<TSlice> FlipSlices(std::int32_t W, std::int32_t H, int m, double p);

// The slices of one face, consecutive visible ones joined into one piece. A face's slices are
// parts of one projective mapping (each corner lies where the face's mapping puts it), so the
// joined piece draws the same pixels through one mapping instead of twenty. `across`: the
// slices are horizontal bands (a face turning about a vertical line).
std::vector<TSlice> JoinSlices(const std::vector<TSlice>& slices, bool across);

struct CubeFaces {
    std::vector<TSlice> Outgoing, Incoming;
};
CubeFaces CubeSlices(std::int32_t W, std::int32_t H, int m, double p);

// One frame of the zoom in and out members (m = 1, 2).
struct ZoomInOutFrame {
    TRect OutSource, OutDest;  // the outgoing picture, magnified (empty: not drawn)
    TRect InSource, InDest;    // the incoming picture (empty: not drawn)
    std::uint8_t InAlpha = 255;
};
ZoomInOutFrame ZoomInOutAt(std::int32_t W, std::int32_t H, int m, double p);

// A puzzle tile; TileStart and TileSpan are fractions of the transition.
struct TPuzzleTile {
    std::int32_t X = 0, Y = 0, TileW = 0, TileH = 0;
    double TileStart = 0, TileSpan = 0;
};
// The tiles of a puzzle member (m = 1..4), columns outer and rows inner, clipped to the picture.
std::vector<TPuzzleTile> MakePuzzleTiles(std::int32_t W, std::int32_t H, int m, TRandom& random);

// Where the spinning picture's inset rectangle (1, 1, W - 1, H - 1) goes at p (m = 1..4).
TCorners RotateZoomCorners(std::int32_t W, std::int32_t H, int m, double p);

}  // namespace lumivale
