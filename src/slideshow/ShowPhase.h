#pragma once
// What the running slideshow is doing. One phase at a time; the presentation toolbar's pause and
// the password check's hold are not phases but holds over them (a paused show still changes
// slides when asked to, with Next and Back).
#include <cstdint>

namespace lumivale {

enum class TShowPhase : std::uint8_t {
    Standing,             // a slide stands; its timer may run
    Changing,             // the slide timer's change is being made on the GUI thread
    Transition,           // a transition draws the latest change
    TransitionChangeDue,  // the timer fired during the transition: the change follows its end
    WaitingForSlide,      // the timer fired while the next slide was prepared: the change
                          // follows its arrival
    Closing,              // the saver finishes: nothing changes any more
};

}  // namespace lumivale
