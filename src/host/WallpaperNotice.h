#pragma once
// The notice "Setting this picture as wallpaper": shown once, on the monitor whose picture F2
// took, over that monitor's frames until its slide changes. A picture coming back later does
// not bring it back.
#include <QPainter>

namespace lumivale {

class TWallpaperNotice {
  public:
    static constexpr const char* kText = "Setting this picture as wallpaper";

    // F2 took the picture of this window slot.
    void Show(int slot) { slot_ = slot; }
    // A new slide on the slot: its notice is over.
    void SlideLoaded(int slot) {
        if (slot == slot_) slot_ = -1;
    }
    bool ShownOn(int slot) const { return slot_ >= 0 && slot == slot_; }
    // Writes the notice at (100, 200) of the slot's frame, when it is shown there (and then
    // tells so).
    bool Draw(QPainter& painter, int slot) const;

  private:
    int slot_ = -1;
};

}  // namespace lumivale
