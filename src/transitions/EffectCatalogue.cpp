/*
 * Maps an effect number to what is needed to run that transition: a display name, a family and a
 * mode within the family. A family pairs a name with the function that draws its frames, and many
 * effects share one function, told apart by the mode alone. The table's rows point at the family
 * constants above it, and FindEffect turns a number into a row by position, without searching.
 * That works only while the rows stand in number order from 1 without gaps. Everything here is
 * constant, so lookups share no changing state and need no set-up call.
 */
#include "transitions/EffectCatalogue.h"

#include "transitions/Families.h"

namespace lumivale {
namespace {

// Each family once: the name traces and tests know it by, and the function that draws its frames.
constexpr TEffectFamily kSlides{"DoSlides", DoSlides};
// Modes 1 to 42 serve effects 23 to 64, so the mode is the number less 22: effect 64 is mode 42.
// The two effects named as sweeps from the left and from above (61 and 62) are modes 39 and 40
// here; kSweeps serves only 101 and 102.
constexpr TEffectFamily kUnfolds{"DoUnfolds", DoUnfolds};
constexpr TEffectFamily kLineDrops{"DoLineDrops", DoLineDrops};
// Growing and shrinking boxes are two families with a single mode each, so effects 69 and 70 both
// carry mode 1 and differ by family. The ellipses do it the other way round: one family, with
// modes 1 and 2 for out and in.
constexpr TEffectFamily kBoxOut{"DoBoxOut", DoBoxOut};
constexpr TEffectFamily kBoxIn{"DoBoxIn", DoBoxIn};
constexpr TEffectFamily kEllipses{"DoEllipses", DoEllipses};
// Modes 1 to 19 serve effects 77 to 95, the mode being the number less 76: effect 83, the clock,
// is mode 7.
constexpr TEffectFamily kShapes{"DoShapes", DoShapes};
constexpr TEffectFamily kRandomShapes{"DoRandomShapes", DoRandomShapes};
constexpr TEffectFamily kSweeps{"DoSweeps", DoSweeps};
constexpr TEffectFamily kZooms{"DoZooms", DoZooms};
constexpr TEffectFamily kFades{"DoFades", DoFades};
constexpr TEffectFamily kFadeUnfolds{"DoFadeUnfolds", DoFadeUnfolds};
constexpr TEffectFamily kFlips{"DoFlips", DoFlips};
// DoCubes reads two choices from the mode: 1 and 2 turn across the width, 3 and 4 along the
// height, and in 1 and 3 the incoming face enters at the left or the top. Effect 127 is mode 3, so
// its new face comes in from the top. Renumbering these modes would change the direction of the
// turn.
constexpr TEffectFamily kCubes{"DoCubes", DoCubes};
// Modes count from 1 again in each family, so a mode means nothing without its family: mode 1 is
// effect 129 here but effect 103 in kZooms.
constexpr TEffectFamily kZoomInOut{"DoZoomInOut", DoZoomInOut};
constexpr TEffectFamily kPuzzles{"DoPuzzles", DoPuzzles};
constexpr TEffectFamily kRotateZooms{"DoRotateZooms", DoRotateZooms};

}  // namespace

// Each row holds the effect number, its display name, its family and the mode. Row i must hold
// number i + 1, because FindEffect goes by position and does not compare the stored number; a row
// inserted or moved in the middle would make the later numbers find the wrong effect. More rows
// than kEffectCount do not compile, but too few do: the missing ones at the end are filled with
// empty values, including a null family. The family pointers stay valid for the whole run, as the
// constants they point at have static storage.
const std::array<EffectInfo, kEffectCount> kEffects = {{
    {1, "Slide From Up Left", &kSlides, 1},
    {2, "Slide From Up Right", &kSlides, 2},
    {3, "Slide From Bottom Right", &kSlides, 3},
    {4, "Slide From Bottom Left", &kSlides, 4},
    {5, "Slide From Left", &kSlides, 5},
    {6, "Slide From Right", &kSlides, 6},
    {7, "Slide From Bottom", &kSlides, 7},
    {8, "Slide From Up", &kSlides, 8},
    {9, "Door Close", &kSlides, 9},
    {10, "Door Open", &kSlides, 10},
    {11, "Close From Corners", &kSlides, 11},
    {12, "Iris Close", &kSlides, 12},
    {13, "Sliding Jaws Vertical", &kSlides, 13},
    {14, "Falling Columns", &kSlides, 14},
    {15, "Sliding Jaws Horizontal", &kSlides, 15},
    {16, "Sliding Columns", &kSlides, 16},
    {17, "Vertical Two Part Slide", &kSlides, 17},
    {18, "Horizontal Two Part Slide", &kSlides, 18},
    {19, "Sliding Columns From Sides", &kSlides, 19},
    {20, "Sliding Columns From Up & Bottom", &kSlides, 20},
    {21, "Blinds Slide Right", &kSlides, 21},
    {22, "Blinds Slide Left", &kSlides, 22},
    {23, "Unfold From Left", &kUnfolds, 1},
    {24, "Unfold From Right", &kUnfolds, 2},
    {25, "Unfold From Up", &kUnfolds, 3},
    {26, "Unfold From Bottom", &kUnfolds, 4},
    {27, "Unfold From Up Left", &kUnfolds, 5},
    {28, "Unfold From Up Right", &kUnfolds, 6},
    {29, "Unfold From Bottom Right", &kUnfolds, 7},
    {30, "Unfold From Bottom Left", &kUnfolds, 8},
    {31, "Unfold From Both Sides", &kUnfolds, 9},
    {32, "Unfold From Middle To Sides", &kUnfolds, 10},
    {33, "Unfold From All Corners", &kUnfolds, 11},
    {34, "Unfolding Iris", &kUnfolds, 12},
    {35, "Unfolding Vertical Jaws", &kUnfolds, 13},
    {36, "Unfolding Falling Columns", &kUnfolds, 14},
    {37, "Unfolding Horizontal Jaws", &kUnfolds, 15},
    {38, "Unfolding Horizontal Columns", &kUnfolds, 16},
    {39, "Vertical Two Part Unfold", &kUnfolds, 17},
    {40, "Horizontal Two Part Unfold", &kUnfolds, 18},
    {41, "Unfolding Columns Horizontally", &kUnfolds, 19},
    {42, "Unfolding Columns Vertically", &kUnfolds, 20},
    {43, "Vertical Lines From Sides", &kUnfolds, 21},
    {44, "Horizontal Lines From Up & Bottom", &kUnfolds, 22},
    {45, "Vertical Lines From Left & Back", &kUnfolds, 23},
    {46, "Horizontal Lines From Up & Back", &kUnfolds, 24},
    {47, "Horizontal Lines From Left", &kUnfolds, 25},
    {48, "Horizontal Lines From Right", &kUnfolds, 26},
    {49, "Horizontal Lines From Left & Back", &kUnfolds, 27},
    {50, "Horizontal Lines From Right & Back", &kUnfolds, 28},
    {51, "Horizontal Lines From Both Sides", &kUnfolds, 29},
    {52, "Vertical Lines From Up", &kUnfolds, 30},
    {53, "Vertical Lines From Bottom", &kUnfolds, 31},
    {54, "Vertical Lines From Up & Back", &kUnfolds, 32},
    {55, "Vertical Lines From Bottom & Back", &kUnfolds, 33},
    {56, "Vertical Lines From Up & Bottom", &kUnfolds, 34},
    {57, "Cross Lines From Bottom Left", &kUnfolds, 35},
    {58, "Cross Lines From Up Left", &kUnfolds, 36},
    {59, "Cross Lines From Bottom Right", &kUnfolds, 37},
    {60, "Cross Lines From Up Right", &kUnfolds, 38},
    {61, "Sweep From Left", &kUnfolds, 39},
    {62, "Sweep From Up", &kUnfolds, 40},
    {63, "Download From Left", &kUnfolds, 41},
    {64, "Download From Up", &kUnfolds, 42},
    {65, "Line Drop From Right", &kLineDrops, 1},
    {66, "Line Drop From Left", &kLineDrops, 2},
    {67, "Line Drop From Bottom", &kLineDrops, 3},
    {68, "Line Drop From Up", &kLineDrops, 4},
    {69, "Box Out", &kBoxOut, 1},
    {70, "Box In", &kBoxIn, 1},
    {71, "Ellipse Out", &kEllipses, 1},
    {72, "Ellipse In", &kEllipses, 2},
    {73, "Ellipse From Left", &kEllipses, 3},
    {74, "Ellipse From Right", &kEllipses, 4},
    {75, "Ellipse From Up", &kEllipses, 5},
    {76, "Ellipse From Bottom", &kEllipses, 6},
    {77, "Diagonal Unfold From Up Left", &kShapes, 1},
    {78, "Diagonal Unfold From Up Right", &kShapes, 2},
    {79, "Diagonal Unfold From Bottom Right", &kShapes, 3},
    {80, "Diagonal Unfold From Bottom Left", &kShapes, 4},
    {81, "Propeller Clockwise", &kShapes, 5},
    {82, "Propeller Counter-Clockwise", &kShapes, 6},
    {83, "Clock", &kShapes, 7},
    {84, "Clock Counter-Clockwise", &kShapes, 8},
    {85, "Chaos Star", &kShapes, 9},
    {86, "Window Washer", &kShapes, 10},
    {87, "Triangles", &kShapes, 11},
    {88, "Quarter Clock To Bottom Right", &kShapes, 12},
    {89, "Quarter Clock To Up Left 1", &kShapes, 13},
    {90, "Quarter Clock To Up Left 2", &kShapes, 14},
    {91, "Quarter Clock To Bottom Left", &kShapes, 15},
    {92, "Diamond In", &kShapes, 16},
    {93, "Diamond Out", &kShapes, 17},
    {94, "Diagonal Unfold From Corners 1", &kShapes, 18},
    {95, "Diagonal Unfold From Corners 2", &kShapes, 19},
    {96, "Random Horizontal Lines", &kRandomShapes, 1},
    {97, "Random Vertical Lines", &kRandomShapes, 2},
    {98, "Random Rectangles", &kRandomShapes, 3},
    {99, "Random Ellipses", &kRandomShapes, 4},
    {100, "Random Large Ellipses", &kRandomShapes, 5},
    {101, "Sweep From Inside Out", &kSweeps, 1},
    {102, "Sweep From Outside In", &kSweeps, 2},
    {103, "Zoom In", &kZooms, 1},
    {104, "Zoom From Up Left", &kZooms, 2},
    {105, "Zoom From Up Right", &kZooms, 3},
    {106, "Zoom From Bottom Left", &kZooms, 4},
    {107, "Zoom From Bottom Right", &kZooms, 5},
    {108, "Zoom From Left", &kZooms, 6},
    {109, "Zoom From Up", &kZooms, 7},
    {110, "Zoom From Right", &kZooms, 8},
    {111, "Zoom From Bottom", &kZooms, 9},
    {112, "Zoom Door Close Horizontal", &kZooms, 10},
    {113, "Zoom Door Close Vertical", &kZooms, 11},
    {114, "Quattro Zoom In", &kZooms, 12},
    {115, "Crossfade", &kFades, 1},
    {116, "Fade To Black", &kFades, 2},
    {117, "Fade Unfold From Left", &kFadeUnfolds, 1},
    {118, "Fade Unfold From Right", &kFadeUnfolds, 2},
    {119, "Fade Unfold From Up", &kFadeUnfolds, 3},
    {120, "Fade Unfold From Bottom", &kFadeUnfolds, 4},
    {121, "Flip Image Right", &kFlips, 1},
    {122, "Flip Image Left", &kFlips, 2},
    {123, "Flip Image Down", &kFlips, 3},
    {124, "Flip Image Up", &kFlips, 4},
    {125, "Cube Turn Right", &kCubes, 1},
    {126, "Cube Turn Left", &kCubes, 2},
    {127, "Cube Turn Down", &kCubes, 3},
    {128, "Cube Turn Up", &kCubes, 4},
    {129, "Zoom In And Out", &kZoomInOut, 1},
    {130, "Zoom In And In", &kZoomInOut, 2},
    {131, "Puzzle Crossfade", &kPuzzles, 1},
    {132, "Puzzle Crossfade 2", &kPuzzles, 2},
    {133, "Puzzle Fade To Black", &kPuzzles, 3},
    {134, "Puzzle Fade To Black 2", &kPuzzles, 4},
    {135, "Zoom In And Rotate Clockwise", &kRotateZooms, 1},
    {136, "Zoom In And Rotate Counter-Clockwise", &kRotateZooms, 2},
    {137, "Zoom Out And Rotate Clockwise", &kRotateZooms, 3},
    {138, "Zoom Out And Rotate Counter-Clockwise", &kRotateZooms, 4},
}};

// The returned row belongs to the table: it stays valid for the whole run and must not be freed.
// Callers have to check for nullptr, the answer to a number outside the catalogue.
const EffectInfo* FindEffect(int number) {
    // Zero and negative numbers must be turned away before the cast below, which would make a huge
    // index of them.
    if (number < 1 || number > kEffectCount) return nullptr;
    // Numbers start at 1 and indexes at 0: effect 125 is read at index 124, the row with kCubes
    // and mode 1.
    return &kEffects[static_cast<std::size_t>(number - 1)];
}

}  // namespace lumivale
