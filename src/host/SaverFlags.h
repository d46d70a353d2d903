#pragma once
// The flags of the running saver that every part of the program reads, owned by the saver
// window and handed to the parts that need them. Worker threads read them too.
#include <atomic>

namespace lumivale {

struct TSaverFlags {
    std::atomic<bool> SaverActive{false};       // full-screen or preview mode runs
    std::atomic<bool> PreviewMode{false};       // preview mode runs
    std::atomic<bool> PresentationMode{false};  // started under a name ending in ".exe"
    std::atomic<bool> SaverSuspended{false};    // input does not end the saver meanwhile
    std::atomic<bool> StopRequested{false};     // the saver is finishing; frame loops end
};

}  // namespace lumivale
