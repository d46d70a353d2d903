#pragma once
// The effect families: each draws the frames of its members, one frame per step of its sequence.
#include "transitions/FrameSequence.h"

namespace lumivale {

class TTransThread;

TFrameSequence DoSlides(TTransThread& t, int m);
TFrameSequence DoUnfolds(TTransThread& t, int m);
TFrameSequence DoLineDrops(TTransThread& t, int m);
TFrameSequence DoBoxOut(TTransThread& t, int m);
TFrameSequence DoBoxIn(TTransThread& t, int m);
TFrameSequence DoEllipses(TTransThread& t, int m);
TFrameSequence DoShapes(TTransThread& t, int m);
TFrameSequence DoRandomShapes(TTransThread& t, int m);
TFrameSequence DoSweeps(TTransThread& t, int m);
TFrameSequence DoZooms(TTransThread& t, int m);
TFrameSequence DoFades(TTransThread& t, int m);
TFrameSequence DoFadeUnfolds(TTransThread& t, int m);
TFrameSequence DoFlips(TTransThread& t, int m);
TFrameSequence DoCubes(TTransThread& t, int m);
TFrameSequence DoZoomInOut(TTransThread& t, int m);
TFrameSequence DoPuzzles(TTransThread& t, int m);
TFrameSequence DoRotateZooms(TTransThread& t, int m);

}  // namespace lumivale
