/*
 * Holds the fixed table of transition effects and the two lookups on it. An effect number leads
 * through FindEffect to its entry, which gives a display name, a family and a number within that
 * family. The family then selects the code that plays the effect, and the number within it selects
 * the variant that code draws. FamilyName turns the same family into a text. The table is constant
 * and the lookups change nothing, so they need no set-up call and can be made in any order once
 * the table is initialised.
 */
#include "transitions/EffectCatalogue.h"

namespace lumivale {

// The position in the table is part of the data: the entry for number n must stand at index n - 1,
// because FindEffect goes by position and does not compare the stored number. A new effect
// therefore belongs at the end; one put in the middle would shift those after it. The last value
// counts from 1 within each family: effect 23 is Unfolds 1 and effect 64 is Unfolds 42. It must
// match what the family's runner expects: DoCubes takes 1 and 2 as turns across and 3 and 4 as
// turns up or down, which are effects 125 to 128 here.
const std::array<EffectInfo, kEffectCount> kEffects = {{
    {1, "Slide From Up Left", EffectFamily::Slides, 1},
    {2, "Slide From Up Right", EffectFamily::Slides, 2},
    {3, "Slide From Bottom Right", EffectFamily::Slides, 3},
    {4, "Slide From Bottom Left", EffectFamily::Slides, 4},
    {5, "Slide From Left", EffectFamily::Slides, 5},
    {6, "Slide From Right", EffectFamily::Slides, 6},
    {7, "Slide From Bottom", EffectFamily::Slides, 7},
    {8, "Slide From Up", EffectFamily::Slides, 8},
    {9, "Door Close", EffectFamily::Slides, 9},
    {10, "Door Open", EffectFamily::Slides, 10},
    {11, "Close From Corners", EffectFamily::Slides, 11},
    {12, "Iris Close", EffectFamily::Slides, 12},
    {13, "Sliding Jaws Vertical", EffectFamily::Slides, 13},
    {14, "Falling Columns", EffectFamily::Slides, 14},
    {15, "Sliding Jaws Horizontal", EffectFamily::Slides, 15},
    {16, "Sliding Columns", EffectFamily::Slides, 16},
    {17, "Vertical Two Part Slide", EffectFamily::Slides, 17},
    {18, "Horizontal Two Part Slide", EffectFamily::Slides, 18},
    {19, "Sliding Columns From Sides", EffectFamily::Slides, 19},
    {20, "Sliding Columns From Up & Bottom", EffectFamily::Slides, 20},
    {21, "Blinds Slide Right", EffectFamily::Slides, 21},
    {22, "Blinds Slide Left", EffectFamily::Slides, 22},
    {23, "Unfold From Left", EffectFamily::Unfolds, 1},
    {24, "Unfold From Right", EffectFamily::Unfolds, 2},
    {25, "Unfold From Up", EffectFamily::Unfolds, 3},
    {26, "Unfold From Bottom", EffectFamily::Unfolds, 4},
    {27, "Unfold From Up Left", EffectFamily::Unfolds, 5},
    {28, "Unfold From Up Right", EffectFamily::Unfolds, 6},
    {29, "Unfold From Bottom Right", EffectFamily::Unfolds, 7},
    {30, "Unfold From Bottom Left", EffectFamily::Unfolds, 8},
    {31, "Unfold From Both Sides", EffectFamily::Unfolds, 9},
    {32, "Unfold From Middle To Sides", EffectFamily::Unfolds, 10},
    {33, "Unfold From All Corners", EffectFamily::Unfolds, 11},
    {34, "Unfolding Iris", EffectFamily::Unfolds, 12},
    {35, "Unfolding Vertical Jaws", EffectFamily::Unfolds, 13},
    {36, "Unfolding Falling Columns", EffectFamily::Unfolds, 14},
    {37, "Unfolding Horizontal Jaws", EffectFamily::Unfolds, 15},
    {38, "Unfolding Horizontal Columns", EffectFamily::Unfolds, 16},
    {39, "Vertical Two Part Unfold", EffectFamily::Unfolds, 17},
    {40, "Horizontal Two Part Unfold", EffectFamily::Unfolds, 18},
    {41, "Unfolding Columns Horizontally", EffectFamily::Unfolds, 19},
    {42, "Unfolding Columns Vertically", EffectFamily::Unfolds, 20},
    {43, "Vertical Lines From Sides", EffectFamily::Unfolds, 21},
    {44, "Horizontal Lines From Up & Bottom", EffectFamily::Unfolds, 22},
    {45, "Vertical Lines From Left & Back", EffectFamily::Unfolds, 23},
    {46, "Horizontal Lines From Up & Back", EffectFamily::Unfolds, 24},
    {47, "Horizontal Lines From Left", EffectFamily::Unfolds, 25},
    {48, "Horizontal Lines From Right", EffectFamily::Unfolds, 26},
    {49, "Horizontal Lines From Left & Back", EffectFamily::Unfolds, 27},
    {50, "Horizontal Lines From Right & Back", EffectFamily::Unfolds, 28},
    {51, "Horizontal Lines From Both Sides", EffectFamily::Unfolds, 29},
    {52, "Vertical Lines From Up", EffectFamily::Unfolds, 30},
    {53, "Vertical Lines From Bottom", EffectFamily::Unfolds, 31},
    {54, "Vertical Lines From Up & Back", EffectFamily::Unfolds, 32},
    {55, "Vertical Lines From Bottom & Back", EffectFamily::Unfolds, 33},
    {56, "Vertical Lines From Up & Bottom", EffectFamily::Unfolds, 34},
    {57, "Cross Lines From Bottom Left", EffectFamily::Unfolds, 35},
    {58, "Cross Lines From Up Left", EffectFamily::Unfolds, 36},
    {59, "Cross Lines From Bottom Right", EffectFamily::Unfolds, 37},
    {60, "Cross Lines From Up Right", EffectFamily::Unfolds, 38},
    {61, "Sweep From Left", EffectFamily::Unfolds, 39},
    {62, "Sweep From Up", EffectFamily::Unfolds, 40},
    {63, "Download From Left", EffectFamily::Unfolds, 41},
    {64, "Download From Up", EffectFamily::Unfolds, 42},
    {65, "Line Drop From Right", EffectFamily::LineDrops, 1},
    {66, "Line Drop From Left", EffectFamily::LineDrops, 2},
    {67, "Line Drop From Bottom", EffectFamily::LineDrops, 3},
    {68, "Line Drop From Up", EffectFamily::LineDrops, 4},
    {69, "Box Out", EffectFamily::BoxOut, 1},
    {70, "Box In", EffectFamily::BoxIn, 1},
    {71, "Ellipse Out", EffectFamily::Ellipses, 1},
    {72, "Ellipse In", EffectFamily::Ellipses, 2},
    {73, "Ellipse From Left", EffectFamily::Ellipses, 3},
    {74, "Ellipse From Right", EffectFamily::Ellipses, 4},
    {75, "Ellipse From Up", EffectFamily::Ellipses, 5},
    {76, "Ellipse From Bottom", EffectFamily::Ellipses, 6},
    {77, "Diagonal Unfold From Up Left", EffectFamily::Shapes, 1},
    {78, "Diagonal Unfold From Up Right", EffectFamily::Shapes, 2},
    {79, "Diagonal Unfold From Bottom Right", EffectFamily::Shapes, 3},
    {80, "Diagonal Unfold From Bottom Left", EffectFamily::Shapes, 4},
    {81, "Propeller Clockwise", EffectFamily::Shapes, 5},
    {82, "Propeller Counter-Clockwise", EffectFamily::Shapes, 6},
    {83, "Clock", EffectFamily::Shapes, 7},
    {84, "Clock Counter-Clockwise", EffectFamily::Shapes, 8},
    {85, "Chaos Star", EffectFamily::Shapes, 9},
    {86, "Window Washer", EffectFamily::Shapes, 10},
    {87, "Triangles", EffectFamily::Shapes, 11},
    {88, "Quarter Clock To Bottom Right", EffectFamily::Shapes, 12},
    {89, "Quarter Clock To Up Left 1", EffectFamily::Shapes, 13},
    {90, "Quarter Clock To Up Left 2", EffectFamily::Shapes, 14},
    {91, "Quarter Clock To Bottom Left", EffectFamily::Shapes, 15},
    {92, "Diamond In", EffectFamily::Shapes, 16},
    {93, "Diamond Out", EffectFamily::Shapes, 17},
    {94, "Diagonal Unfold From Corners 1", EffectFamily::Shapes, 18},
    {95, "Diagonal Unfold From Corners 2", EffectFamily::Shapes, 19},
    {96, "Random Horizontal Lines", EffectFamily::RandomShapes, 1},
    {97, "Random Vertical Lines", EffectFamily::RandomShapes, 2},
    {98, "Random Rectangles", EffectFamily::RandomShapes, 3},
    {99, "Random Ellipses", EffectFamily::RandomShapes, 4},
    {100, "Random Large Ellipses", EffectFamily::RandomShapes, 5},
    {101, "Sweep From Inside Out", EffectFamily::Sweeps, 1},
    {102, "Sweep From Outside In", EffectFamily::Sweeps, 2},
    {103, "Zoom In", EffectFamily::Zooms, 1},
    {104, "Zoom From Up Left", EffectFamily::Zooms, 2},
    {105, "Zoom From Up Right", EffectFamily::Zooms, 3},
    {106, "Zoom From Bottom Left", EffectFamily::Zooms, 4},
    {107, "Zoom From Bottom Right", EffectFamily::Zooms, 5},
    {108, "Zoom From Left", EffectFamily::Zooms, 6},
    {109, "Zoom From Up", EffectFamily::Zooms, 7},
    {110, "Zoom From Right", EffectFamily::Zooms, 8},
    {111, "Zoom From Bottom", EffectFamily::Zooms, 9},
    {112, "Zoom Door Close Horizontal", EffectFamily::Zooms, 10},
    {113, "Zoom Door Close Vertical", EffectFamily::Zooms, 11},
    {114, "Quattro Zoom In", EffectFamily::Zooms, 12},
    {115, "Crossfade", EffectFamily::Fades, 1},
    {116, "Fade To Black", EffectFamily::Fades, 2},
    {117, "Fade Unfold From Left", EffectFamily::FadeUnfolds, 1},
    {118, "Fade Unfold From Right", EffectFamily::FadeUnfolds, 2},
    {119, "Fade Unfold From Up", EffectFamily::FadeUnfolds, 3},
    {120, "Fade Unfold From Bottom", EffectFamily::FadeUnfolds, 4},
    {121, "Flip Image Right", EffectFamily::Flips, 1},
    {122, "Flip Image Left", EffectFamily::Flips, 2},
    {123, "Flip Image Down", EffectFamily::Flips, 3},
    {124, "Flip Image Up", EffectFamily::Flips, 4},
    {125, "Cube Turn Right", EffectFamily::Cubes, 1},
    {126, "Cube Turn Left", EffectFamily::Cubes, 2},
    {127, "Cube Turn Down", EffectFamily::Cubes, 3},
    {128, "Cube Turn Up", EffectFamily::Cubes, 4},
    {129, "Zoom In And Out", EffectFamily::ZoomInOut, 1},
    {130, "Zoom In And In", EffectFamily::ZoomInOut, 2},
    {131, "Puzzle Crossfade", EffectFamily::Puzzles, 1},
    {132, "Puzzle Crossfade 2", EffectFamily::Puzzles, 2},
    {133, "Puzzle Fade To Black", EffectFamily::Puzzles, 3},
    {134, "Puzzle Fade To Black 2", EffectFamily::Puzzles, 4},
    {135, "Zoom In And Rotate Clockwise", EffectFamily::RotateZooms, 1},
    {136, "Zoom In And Rotate Counter-Clockwise", EffectFamily::RotateZooms, 2},
    {137, "Zoom Out And Rotate Clockwise", EffectFamily::RotateZooms, 3},
    {138, "Zoom Out And Rotate Counter-Clockwise", EffectFamily::RotateZooms, 4},
}};

// Gives the entry for an effect number, or nullptr for a number outside 1 to kEffectCount, so
// callers have to test the result. The pointer leads into the constant table itself: it stays
// valid as long as the program runs, and the caller must not free it.
const EffectInfo* FindEffect(int number) {
    // The test comes before the conversion to an unsigned index, where 0 - 1 would turn into a
    // huge value and read far outside the table.
    if (number < 1 || number > kEffectCount) return nullptr;
    // Numbers start at 1 and indexes at 0: number 1 reads index 0, Slide From Up Left, and number
    // 125 reads index 124, Cube Turn Right.
    return &kEffects[static_cast<std::size_t>(number - 1)];
}

// Gives the name of a family's runner as text. The names repeat the function names that RunnerFor
// returns, but nothing ties the two switches together: a family that is added or renamed has to be
// changed in both. The views point at string literals, so they stay valid for the whole run and
// may be kept without a copy.
std::string_view FamilyName(EffectFamily family) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a family that has no name yet.
    switch (family) {
        case EffectFamily::None:
            // This family has a name although RunnerFor has no function for it and returns
            // nullptr; a name is thus no sign that the family can be played.
            return "DoNoEffect";
        case EffectFamily::Slides:
            return "DoSlides";
        case EffectFamily::Unfolds:
            return "DoUnfolds";
        case EffectFamily::LineDrops:
            return "DoLineDrops";
        case EffectFamily::BoxOut:
            // Box Out and Box In are families of their own with one effect each, and their runners
            // leave the variant argument unused.
            return "DoBoxOut";
        case EffectFamily::BoxIn:
            return "DoBoxIn";
        case EffectFamily::Ellipses:
            // The name stands for the whole family: effects 71 to 76 give the same text, so
            // telling them apart takes the entry's own number or its variant.
            return "DoEllipses";
        case EffectFamily::Shapes:
            return "DoShapes";
        case EffectFamily::RandomShapes:
            return "DoRandomShapes";
        case EffectFamily::Sweeps:
            return "DoSweeps";
        case EffectFamily::Zooms:
            return "DoZooms";
        case EffectFamily::Fades:
            return "DoFades";
        case EffectFamily::FadeUnfolds:
            return "DoFadeUnfolds";
        case EffectFamily::Flips:
            return "DoFlips";
        case EffectFamily::Cubes:
            // Effects 125 to 128 share this name; the variant, 1 to 4, sets the direction of the
            // turn.
            return "DoCubes";
        case EffectFamily::ZoomInOut:
            return "DoZoomInOut";
        case EffectFamily::Puzzles:
            return "DoPuzzles";
        case EffectFamily::RotateZooms:
            return "DoRotateZooms";
    }
    // Reached only by a value that matches no case, such as an integer cast to the enumeration.
    // The empty view keeps the function from running off its end without a return value, which
    // would be undefined behaviour.
    return "";
}

}  // namespace lumivale
