#pragma once
// The window a display hack draws into when a desktop screen-saver daemon runs it: the root
// window of the X screen that DISPLAY names, or one given window on that screen. The saver makes
// no window there: it draws its frames into the given window itself, one slide per area of it
// (the whole window, or each monitor of a window that spans several). Input stays the daemon's.
#include <QObject>
#include <QRect>
#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/CommandLine.h"
#include "platform/X11Canvas.h"
#include "render/ParallelBands.h"
#include "stage/MonitorCompositor.h"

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

    // What each slot shows, composed by a compositor of its own drawing in bands on `bands`,
    // which outlive this target.
    void SetContent(TBandWorkers& bands, const std::function<TMonitorContent(int slot)>& content,
                    QColor background);
    // Composes what changed of slot's frame (`frameChanged`: the frame itself, else only its
    // overlays) and puts it into its area of the window.
    void Present(int slot, bool frameChanged = true);
    // The window was destroyed under the saver.
    std::function<void()> OnGone;

  private:
    void EventsArrived();
    // Composes slot's frame (whole: all of it, as after an expose) and puts it into the window.
    void Compose(int slot, bool frameChanged, bool whole);

    std::uint64_t window_ = 0;
    std::vector<QRect> areas_;
    std::unique_ptr<TX11Canvas> canvas_;
    std::unique_ptr<QSocketNotifier> notifier_;
    // One per area; none until there is content.
    std::vector<std::unique_ptr<TMonitorCompositor>> compositors_;
    bool gone_ = false;
};

}  // namespace lumivale
