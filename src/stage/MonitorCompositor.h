#pragma once
// Composes one monitor's frame into a 32-bit image: a window's backing store, a display hack's
// shared image, a renderer's frame. The frame comes from the monitor's frame source, composed
// straight into the image, and the animated overlays go over it; only what changed is composed:
// the part the source's next frame changed, where the overlays were and are now. It knows no
// window: whoever shows the image asks what changed (Next) and has it composed there.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "overlays/OverlayCanvas.h"
#include "overlays/PassChanges.h"
#include "render/FrameSource.h"
#include "render/ParallelBands.h"
#include "stage/CoverBoxes.h"

namespace lumivale {

// What a monitor shows, asked for at each frame.
struct TMonitorContent {
    // The frame under the overlays; empty, or nullptr, for the background colour.
    std::function<TFrameSource*()> Source;
    // The overlay pass of the monitor (each overlay advances and draws); empty without overlays.
    std::function<void(TOverlayCanvas&)> DrawOverlays;
};

// What a new frame changed on the monitor.
struct TMonitorChanges {
    // Only the overlays changed: their boxes, which may be composed over the image as it
    // stands (ComposeBoxes).
    bool OverlaysOnly = false;
    std::vector<TRect> Boxes;
    // Otherwise the region to compose (Paint): the frame's damage and the overlays' boxes.
    QRegion Region;
};

class TMonitorCompositor {
  public:
    // The band workers outlive the compositor.
    explicit TMonitorCompositor(TBandWorkers& bands) : bands_(bands) {}
    void SetContent(TMonitorContent content) { content_ = std::move(content); }
    void SetBackground(QColor background) { background_ = background; }

    // A new frame for an image of `size`: `frameChanged` when the frame itself changed, else
    // only the overlays. Runs the overlay pass and tells what changed.
    const TMonitorChanges& Next(bool frameChanged, QSize size);
    // Composes the boxes (only the overlays changed) into `image`, which holds the frame the
    // compositor composed last: the frame restored in each box and the overlays drawn over it.
    // False, doing nothing, when the image cannot take the frame as it is.
    bool ComposeBoxes(QImage& image, const std::vector<TRect>& boxes);
    // Composes `region` through `painter`, open on a surface of `size` and clipped to the
    // region: straight into `image` when the painter paints there (else nullptr, and the frame
    // is drawn through the painter), then the overlays; `drawOver` paints last, over
    // everything, and tells whether it drew.
    void Paint(QPainter& painter, QImage* image, const QRegion& region, QSize size,
               const std::function<bool(QPainter&)>& drawOver = {});
    // For an image the compositor alone writes (a hack's, a renderer's): Next, then the changes
    // composed into it; the whole frame when the image is not the one composed last or
    // `whole`. The region composed.
    QRegion ComposeInto(QImage& image, bool frameChanged, bool whole = false);

    // What was done, for tests: paints composed straight into the image, paints through the
    // painter, boxes composed over a standing frame.
    std::uint64_t DirectPaints() const { return directPaints_; }
    std::uint64_t PainterPaints() const { return painterPaints_; }
    std::uint64_t DirectShows() const { return directShows_; }

  private:
    TFrameSource* Source() const { return content_.Source ? content_.Source() : nullptr; }
    QRegion FrameDamage(QSize size) const;
    bool Fits(TFrameSource* source, QSize size) const;
    void NoteShown(TFrameSource* source);
    void ComposeRect(TBitmap32& dest, const TRect& rect, TFrameSource* source, bool holdsPrevious);
    void PaintThroughPainter(QPainter& painter, const QRegion& region, QSize size,
                             TFrameSource* source);

    TBandWorkers& bands_;
    TMonitorContent content_;
    QColor background_ = Qt::black;
    TMonitorChanges changes_;
    // The overlays' pass as last made, and what changed from the pass before.
    std::optional<TRecordingCanvas> overlays_;
    TRecordingCanvas spareOverlays_{0, 0};
    TPassChanges overlayChanges_;
    TCoverBoxes cover_;
    // Which frame the image holds under the overlays (held_ false: none yet).
    bool held_ = false;
    TFrameId shown_;
    // The image as the last paint left it: which image, and whether it holds that paint's
    // frame whole with nothing drawn over it.
    const uchar* heldImage_ = nullptr;
    bool heldBare_ = false;
    // The last paint drew over the frame (drawOver): the next frame is composed whole, so that
    // nothing of it stays where the frame does not change.
    bool paintedOver_ = false;
    std::uint64_t directPaints_ = 0;
    std::uint64_t painterPaints_ = 0;
    std::uint64_t directShows_ = 0;
};

// The region of a set of boxes.
QRegion RegionOf(const std::vector<TRect>& boxes);
// The region to repaint for a set of rectangles: the rectangles themselves, or their bounding
// rectangle when that is not much larger (fewer, larger copies cost less than many small ones).
QRegion CoverRegion(const std::vector<TRect>& rects);
// An image's pixels as a bitmap that borrows them (a 32-bit image whose rows follow each other).
std::optional<TBitmap32> BorrowPixels(QImage& image);

}  // namespace lumivale
