#pragma once
// The window a display hack draws into when a desktop screen-saver daemon runs it: the root
// window of the X screen that DISPLAY names, or one given window on that screen. The saver makes
// no window there: it draws its frames into the given window itself, one slide per area of it
// (the whole window, or each monitor of a window that spans several). Input stays the daemon's.
#include <QObject>
#include <QPainter>
#include <QRect>
#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/CommandLine.h"
#include "platform/X11Canvas.h"
#include "render/Bitmap32.h"

namespace lumivale {

class THackTarget final : public QObject {
    Q_OBJECT
  public:
    // request: a Root or Window request. Throws std::runtime_error (one line) when the window
    // does not exist, cannot be drawn into, or there is no X display.
    explicit THackTarget(const THackRequest& request);
    ~THackTarget() override;

    // The areas, one per slide slot, as the monitors the saver covers (each in its own window's
    // coordinates; the main area first).
    std::vector<QRect> Areas() const;

    // What a slot shows: its frame (nullptr paints the background colour), then its overlays.
    using TFrameSource = std::function<const TBitmap32*(int slot)>;
    using TSlotPainter = std::function<void(QPainter& painter, QSize size, int slot)>;
    void SetContent(TFrameSource frames, TSlotPainter overlays, QColor background);
    // Draws slot's frame into its area of the window.
    void Present(int slot);
    // The window was destroyed under the saver.
    std::function<void()> OnGone;

  private:
    void EventsArrived();

    std::uint64_t window_ = 0;
    std::vector<QRect> areas_;
    std::unique_ptr<TX11Canvas> canvas_;
    std::unique_ptr<QSocketNotifier> notifier_;
    TFrameSource frames_;
    TSlotPainter overlays_;
    QColor background_ = Qt::black;
    bool gone_ = false;
};

}  // namespace lumivale
