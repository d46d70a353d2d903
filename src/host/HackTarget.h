#pragma once
// The window a display hack draws into when a desktop screen-saver daemon runs it: the root
// window of the X screen that DISPLAY names, or one given window on that screen. The saver makes no
// top-level window of its own there: each of its windows becomes a child of the given window
// covering one area of it (the whole window, or one monitor of a window that spans several), lets
// all input through to the daemon and never takes the focus.
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/CommandLine.h"

namespace lumivale {

class THackTarget {
  public:
    // request: a Root or Window request. Throws std::runtime_error (one line) when the window
    // does not exist or there is no X display.
    explicit THackTarget(const THackRequest& request);
    ~THackTarget();
    THackTarget(const THackTarget&) = delete;
    THackTarget& operator=(const THackTarget&) = delete;

    // The areas, one per slide slot, as the monitors the saver covers (each in its own window's
    // coordinates; the main area first).
    std::vector<QRect> Areas() const;
    // Makes the widget a child of the window of area `slot`, covering that area.
    void Embed(QWidget& widget, int slot);

  private:
    struct Area {
        std::uint64_t Window;
        QRect Rect;
    };
    QWindow& Foreign(std::uint64_t window);

    std::vector<Area> areas_;
    std::vector<std::unique_ptr<QWindow>> foreign_;  // stand-ins for the given windows
    std::vector<QPointer<QWidget>> embedded_;
};

}  // namespace lumivale
