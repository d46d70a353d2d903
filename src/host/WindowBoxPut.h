#pragma once
// Hands boxes of a window's backing-store image to the X server through shared memory of our
// own, on the application's own X connection (so in order with everything Qt sends). The boxes'
// pixels are copied into the next of a ring of buffers in a segment attached to the server and
// put with one request each, through a graphics context without a clip. (Qt's flush sets the
// whole region as the clip of its graphics context and puts every rectangle of the region, which
// the server then clips against all of them, and it reads the window's image itself, which the
// next frame overwrites.) A buffer is written again only once the server has answered a request
// sent after the puts that read it; one such request serves several frames.
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/Geometry.h"

namespace lumivale {

class TWindowBoxPut {
  public:
    TWindowBoxPut();
    ~TWindowBoxPut();
    TWindowBoxPut(const TWindowBoxPut&) = delete;
    TWindowBoxPut& operator=(const TWindowBoxPut&) = delete;

    // Puts the boxes of image (the window's backing-store image, 32-bit pixels, of the window's
    // size) into the window, at the same places. False, having sent nothing, where it cannot:
    // not on X11, no MIT-SHM (a server on another machine), a window whose pixels are not 24-bit
    // colour in 32-bit units, or boxes of more pixels than a buffer holds (an eighth of the
    // image); the caller then flushes through Qt.
    bool Put(QWidget& window, const QImage& image, const std::vector<TRect>& boxes);
    // How many puts it has sent, for tests.
    std::uint64_t Puts() const { return puts_; }

  private:
    struct TState;
    bool Ready(QWidget& window, const QImage& image);

    std::unique_ptr<TState> s_;
    bool unusable_ = false;
    std::uint64_t puts_ = 0;
};

}  // namespace lumivale
