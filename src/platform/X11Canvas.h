#pragma once
// Puts pictures into a window of another program (the root window, or a screen-saver daemon's
// window) without making a window of our own: through shared memory (MIT-SHM) when the X server
// offers it, else in plain image requests. It speaks to the server over a connection of its own,
// on which it also hears when the window is exposed or destroyed.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace lumivale {

class TX11Canvas {
  public:
    // window: an X window id, or 0 for the root window of the X screen that DISPLAY names
    // (":0.1" names screen 1). Throws std::runtime_error (one line) when there is no X display,
    // the window does not exist or lies on another X screen, or its pixels are not 24-bit true
    // colour in 32-bit units.
    explicit TX11Canvas(std::uint64_t window);
    ~TX11Canvas();
    TX11Canvas(const TX11Canvas&) = delete;
    TX11Canvas& operator=(const TX11Canvas&) = delete;

    // The window's place in its root window.
    QRect Place() const { return place_; }
    // The monitors of its X screen in root coordinates, as RandR lists them (the whole screen
    // when it lists none).
    std::vector<QRect> Monitors() const;

    // The picture to compose slot's next frame in (RGB32, of that size), kept from frame to
    // frame; the server is done reading its previous contents when it is handed out.
    QImage& Buffer(int slot, QSize size);
    // Puts slot's buffer into the window with its top left corner at `at`.
    void Put(int slot, QPoint at);

    // The connection's socket, readable when events wait.
    int Fd() const;
    struct TEvents {
        std::vector<QRect> Exposed;  // parts of the window to draw again
        bool Gone = false;           // the window was destroyed
    };
    // The events that arrived, without waiting.
    TEvents ReadEvents();
    bool SharedMemory() const { return shm_; }

  private:
    struct Slot;
    void Sync(Slot& slot);
    void Release(Slot& slot);

    struct Connection;
    std::unique_ptr<Connection> c_;
    std::uint32_t window_ = 0;
    std::uint32_t root_ = 0;
    QRect place_;
    std::uint32_t gc_ = 0;
    std::uint8_t depth_ = 24;
    bool shm_ = false;
    std::uint32_t maxRequestBytes_ = 0;
    std::map<int, std::unique_ptr<Slot>> slots_;
};

}  // namespace lumivale
