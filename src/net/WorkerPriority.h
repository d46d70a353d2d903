#pragma once
// The network workers run below normal priority, so that they never compete with the slides.
namespace lumivale {

// Lowers the calling thread's priority a step (lowering needs no privilege; a failure is
// harmless and ignored).
void LowerThreadPriority();

}  // namespace lumivale
