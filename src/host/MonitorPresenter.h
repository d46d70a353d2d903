#pragma once
// Shows one monitor's frame in its window. The frame is composed straight into the window's
// backing-store image, the memory the display server reads (the transition writes its last pass
// there, a moving slide composes itself there, a standing slide is copied there), the animated
// overlays are drawn over it, and only what changed is repainted and flushed: the rectangle a
// transition's frame changed, the places a moving slide's picture left and took, where the
// overlays were and are now. A monitor on which nothing changed is not repainted at all. When
// only the overlays changed, their places are redrawn into the image and handed to the display
// server without a paint event.
#include <QColor>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "host/CoverBoxes.h"
#include "host/WindowBoxPut.h"
#include "overlays/OverlayCanvas.h"
#include "overlays/PassChanges.h"
#include "render/Bitmap32.h"
#include "render/ParallelBands.h"
#include "transitions/TransitionEngine.h"

class QPaintEvent;

namespace lumivale {

// The frame a source that draws itself composes now: its number and the part of it changed from
// the frame numbered one less.
struct TComposedFrame {
    std::uint64_t Number = 0;
    TRect Damage;
};

struct TMonitorSources {
    // The monitor's frame as a bitmap (the slide, the moving slide, a video frame); nullptr
    // before there is one.
    std::function<const TBitmap32*()> Frame;
    // The running transition when the monitor shows its frame (it composes that frame itself).
    std::function<TTransitionEngine*()> Transition;
    // A source that draws its frame itself (a moving slide): composes the part `rect` of it
    // straight into dest, a bitmap of the window's size, and tells whether it did; empty, or
    // false, and the monitor shows Frame. Given a bitmap of another size it composes nothing
    // and brings Frame's pixels up to date.
    std::function<bool(TBitmap32& dest, const TRect& rect)> Compose;
    // Which frame Compose composes now; empty, or nullopt, for none (Frame shows it). A frame
    // that follows the one in the window repaints only its damage.
    std::function<std::optional<TComposedFrame>()> Composed;
    // The overlay pass of the monitor (each overlay advances and draws); empty without overlays.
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
    void SetSources(TMonitorSources sources) { sources_ = std::move(sources); }
    void SetBackground(QColor background) { background_ = background; }

    // The frame clock shows the monitor: `frameChanged` when the frame itself changed, else only
    // the overlays. Runs the overlay pass and repaints what changed, at once.
    void Show(bool frameChanged);
    // The window's paint event: the frame and the overlays within the region being painted.
    void Paint(const QPaintEvent& event);

    // What was done, for tests: paints composed straight into the window's image, paints
    // through QPainter, and the area of the last repaint asked for.
    std::uint64_t DirectPaints() const { return directPaints_; }
    std::uint64_t PainterPaints() const { return painterPaints_; }
    // Repaints done without a paint event: composed into the window's image and flushed.
    std::uint64_t DirectShows() const { return directShows_; }
    // Boxes handed to the X server through shared memory of our own.
    std::uint64_t BoxPuts() const { return put_.Puts(); }
    QRegion LastShown() const;

  private:
    enum class TShown { Nothing, Bitmap, Transition };
    QRegion FrameDamage() const;
    // Composes the region into the window's image and hands it to the display server, without
    // going through a paint event (and the wait on the server that Qt makes before painting
    // over what it has sent); false, doing nothing, where only a paint event can.
    bool ShowDirectly(const std::vector<TRect>& boxes);
    bool Fits(TTransitionEngine* transition, const TBitmap32* frame) const;
    void NoteShown(TTransitionEngine* transition, const TBitmap32* frame);
    void ComposeRect(TBitmap32& dest, const TRect& rect, TTransitionEngine* transition,
                     const TBitmap32* frame, bool holdsFrameBefore);
    void PaintThroughPainter(QPainter& painter, const QRegion& region,
                             TTransitionEngine* transition, const TBitmap32* frame);

    QWidget& window_;
    TBandWorkers& bands_;
    TMonitorSources sources_;
    QColor background_ = Qt::black;
    // The overlays' pass as last made, and what changed from the pass before.
    std::optional<TRecordingCanvas> overlays_;
    TRecordingCanvas spareOverlays_{0, 0};
    TPassChanges overlayChanges_;
    // What the window's image holds outside the overlays: which source, which of its frames.
    TShown shown_ = TShown::Nothing;
    const void* shownSource_ = nullptr;
    std::uint64_t shownFrame_ = 0;
    // The window's image as the last paint left it: which image, and whether it holds that
    // paint's frame whole with nothing drawn over it.
    const uchar* heldImage_ = nullptr;
    bool heldBare_ = false;
    // The last paint drew over the frame (DrawOver): the next frame is painted whole, so that
    // nothing of it stays where the frame does not change.
    bool paintedOver_ = false;
    std::uint64_t directPaints_ = 0;
    std::uint64_t painterPaints_ = 0;
    std::uint64_t directShows_ = 0;
    QRegion lastShown_;
    // The boxes the overlays changed, and those shown without a paint event.
    TCoverBoxes cover_;
    std::vector<TRect> shownBoxes_;
    TWindowBoxPut put_;
};

// The region to repaint for a set of rectangles: the rectangles themselves, or their bounding
// rectangle when that is not much larger (fewer, larger copies cost less than many small ones).
QRegion CoverRegion(const std::vector<TRect>& rects);

}  // namespace lumivale
