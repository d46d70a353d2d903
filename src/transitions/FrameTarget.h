#pragma once
// Where a transition shows its frames: owned by the window (shared with the running thread) and
// invalidated when the window goes away, so a thread still drawing never reaches a freed window.
#include <functional>
#include <mutex>

#include "render/Bitmap32.h"

namespace lumivale {

class TFrameTarget {
  public:
    using ShowFunction = std::function<void(const TBitmap32& frame)>;

    explicit TFrameTarget(ShowFunction show) : show_(std::move(show)) {}

    // Shows the frame (on the GUI thread); nothing once invalidated.
    void Show(const TBitmap32& frame) {
        std::lock_guard guard(lock_);
        if (show_) show_(frame);
    }
    void Invalidate() {
        std::lock_guard guard(lock_);
        show_ = {};
    }

  private:
    std::mutex lock_;
    ShowFunction show_;
};

}  // namespace lumivale
