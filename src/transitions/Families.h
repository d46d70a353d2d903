#pragma once
// The effect families: each draws the frames of its members on a transition thread.
#include "transitions/EffectCatalogue.h"

namespace lumivale {

class TTransThread;

using TFamilyRunner = void (*)(TTransThread& t, int member);

void DoSlides(TTransThread& t, int m);
void DoUnfolds(TTransThread& t, int m);
void DoLineDrops(TTransThread& t, int m);
void DoBoxOut(TTransThread& t, int m);
void DoBoxIn(TTransThread& t, int m);
void DoEllipses(TTransThread& t, int m);
void DoShapes(TTransThread& t, int m);
void DoRandomShapes(TTransThread& t, int m);
void DoSweeps(TTransThread& t, int m);
void DoZooms(TTransThread& t, int m);
void DoFades(TTransThread& t, int m);
void DoFadeUnfolds(TTransThread& t, int m);
void DoFlips(TTransThread& t, int m);
void DoCubes(TTransThread& t, int m);
void DoZoomInOut(TTransThread& t, int m);
void DoPuzzles(TTransThread& t, int m);
void DoRotateZooms(TTransThread& t, int m);

// The runner of a family; nullptr for a family not drawn yet, whose effects then show the
// incoming picture at once.
TFamilyRunner RunnerFor(EffectFamily family);

}  // namespace lumivale
