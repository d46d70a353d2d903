#pragma once
// The geometry of the shaped wipes: which area of a W x H picture each member has uncovered at
// progress p (0 at the start, 1 at the end, not limited to 1), as pure functions that are
// checked without drawing.
#include <cstdint>
#include <vector>

#include "render/Geometry.h"
#include "transitions/ShapeMask.h"

namespace lumivale {

struct TTriangle {
    TFloatPoint A, B, C;
};

// The area of an ellipse member (m = 1..6) at p: rounded rectangles whose corners are quarters
// of an ellipse, growing half again as fast as p.
void EllipseMask(TShapeMask& mask, std::int32_t W, std::int32_t H, int m, double p);

// The triangles of a triangle or diamond member (m = 1..19 except 9, Chaos Star) at p.
std::vector<TTriangle> ShapeTriangles(std::int32_t W, std::int32_t H, int m, double p);

// Chaos Star: thin triangles from the centre, 256 over the whole effect, pointing in scattered
// directions and growing longer.
class TChaosStar {
  public:
    // The triangles due by p and not given before.
    std::vector<TTriangle> Step(std::int32_t W, std::int32_t H, double p);
    std::int32_t Count = 0;
};

// The units of a random-shape member (m = 1..5) in list order, before shuffling: the rows or
// columns of the lines, the cells of the rectangles, the bounding rectangles of the ellipses.
// None when the member's grid has no cell (a picture narrower than 4 or lower than 8 pixels
// for the members that divide by W div 4 or H div 8).
std::vector<TRect> RandomShapeUnits(std::int32_t W, std::int32_t H, int m);

// A block of e x f pixels that travels along a rectangular spiral at a constant speed.
class TSweep {
  public:
    // m = 1: from the centre outward; 2: from the edges inward.
    void Init(std::int32_t W, std::int32_t H, std::int32_t D, int m);
    // What this frame uncovers: the block where it was last drawn and where it is now.
    TRect Frame();
    // Moves the block to where it is `elapsed` ms after the start (one turn at most).
    void Advance(std::int64_t elapsed);
    bool Done() const;

    std::int32_t W = 0, H = 0, D = 1, Member = 1;
    std::int32_t E = 1, F = 1;  // block size, at least a pixel
    std::int32_t X = 0, Y = 0, PrevX = 0, PrevY = 0, DX = 1, DY = 0;
    std::int32_t Right = 0, Bottom = 0, Top = 0, Left = 0;
    double S = 0;  // distance travelled so far

  private:
    void Grow(std::int32_t& limit, std::int32_t outward);
};

}  // namespace lumivale
