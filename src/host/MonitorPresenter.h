#pragma once
// Shows one monitor's frame in its window. The monitor's compositor composes the frame straight
// into the window's backing-store image, the memory the display server reads, with the animated
// overlays over it, and only what changed is repainted and flushed. A monitor on which nothing
// changed is not repainted at all. When only the overlays changed, their places are composed
// into the image and handed to the display server without a paint event.
#include <QColor>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "host/WindowBoxPut.h"
#include "render/ParallelBands.h"
#include "stage/MonitorCompositor.h"

class QPaintEvent;

namespace lumivale {

struct TMonitorSources {
    // The frame under the overlays (nullptr: the background) and the overlay pass.
    std::function<TFrameSource*()> Source;
    std::function<void(TOverlayCanvas&)> DrawOverlays;
    // Painted last, over everything (the main window's notices); tells whether it drew.
    std::function<bool(QPainter&)> DrawOver;
    // Whether DrawOver paints anything now; empty: it may, always.
    std::function<bool()> DrawsOver;
};

class TMonitorPresenter {
  public:
    // The window and the band workers outlive the presenter.
    TMonitorPresenter(QWidget& window, TBandWorkers& bands);
    void SetSources(TMonitorSources sources);
    void SetBackground(QColor background) { compositor_.SetBackground(background); }

    // The frame clock shows the monitor: `frameChanged` when the frame itself changed, else only
    // the overlays. Runs the overlay pass and repaints what changed, at once.
    void Show(bool frameChanged);
    // The window's paint event: the frame and the overlays within the region being painted.
    void Paint(const QPaintEvent& event);

    // What was done, for tests: paints composed straight into the window's image, paints
    // through QPainter, and the area of the last repaint asked for.
    std::uint64_t DirectPaints() const { return compositor_.DirectPaints(); }
    std::uint64_t PainterPaints() const { return compositor_.PainterPaints(); }
    // Repaints done without a paint event: composed into the window's image and flushed.
    std::uint64_t DirectShows() const { return compositor_.DirectShows(); }
    // Boxes handed to the X server through shared memory of our own.
    std::uint64_t BoxPuts() const { return put_.Puts(); }
    QRegion LastShown() const;

  private:
    // Composes the boxes into the window's image and hands them to the display server, without
    // going through a paint event (and the wait on the server that Qt makes before painting
    // over what it has sent); false, doing nothing, where only a paint event can.
    bool ShowDirectly(const std::vector<TRect>& boxes);

    QWidget& window_;
    TMonitorCompositor compositor_;
    TMonitorSources sources_;
    QRegion lastShown_;
    // The boxes shown without a paint event.
    std::vector<TRect> shownBoxes_;
    TWindowBoxPut put_;
};

}  // namespace lumivale
