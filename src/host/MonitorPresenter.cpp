#include "host/MonitorPresenter.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QWindow>
#include <algorithm>

#include "host/DisplayMemory.h"
#include "render/Bitmap32Qt.h"
#include "render/PixelRows.h"

namespace lumivale {
namespace {

QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

TRect FromQRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The X11 backing store keeps one image, which it hands to the server when flushed, and so does
// the offscreen one.
bool DirectShowPlatform() {
    static const bool direct = QGuiApplication::platformName() == QLatin1String("xcb") ||
                               QGuiApplication::platformName() == QLatin1String("offscreen");
    return direct;
}

}  // namespace

QRegion RegionOf(const std::vector<TRect>& boxes) {
    if (boxes.empty()) return {};
    // United in pairs, then pairs of pairs: each union stays small, where adding the boxes one
    // by one to a growing region costs the region's size each time.
    std::vector<QRegion> parts;
    parts.reserve(boxes.size());
    for (const TRect& r : boxes) parts.emplace_back(ToQRect(r));
    for (std::size_t step = 1; step < parts.size(); step *= 2)
        for (std::size_t i = 0; i + step < parts.size(); i += 2 * step)
            parts[i] = parts[i].united(parts[i + step]);
    return parts.front();
}

QRegion CoverRegion(const std::vector<TRect>& rects) {
    TCoverBoxes boxes;
    return RegionOf(boxes.Cover(rects));
}

TMonitorPresenter::TMonitorPresenter(QWidget& window, TBandWorkers& bands)
    : window_(window), bands_(bands) {}

QRegion TMonitorPresenter::FrameDamage() const {
    const QRegion whole(window_.rect());
    TTransitionEngine* transition = sources_.Transition ? sources_.Transition() : nullptr;
    // The next frame of the composed source whose frame the window holds.
    if (!transition && shown_ == TShown::Bitmap && !paintedOver_ && sources_.Composed &&
        sources_.Frame && shownSource_ == sources_.Frame())
        if (const std::optional<TComposedFrame> composed = sources_.Composed();
            composed && composed->Number == shownFrame_ + 1)
            return QRegion(ToQRect(composed->Damage)) & whole;
    // Only the next frame of the transition whose frame the window holds may change in part.
    if (!transition || shown_ != TShown::Transition || shownSource_ != transition ||
        transition->FramesShown() != shownFrame_ + 1 || paintedOver_)
        return whole;
    return QRegion(ToQRect(transition->FrameDamage())) & whole;
}

void TMonitorPresenter::Show(bool frameChanged) {
    QRegion region;
    if (frameChanged) {
        region = FrameDamage();
        // A frame that changed no pixel of the one in the window: the window holds it already.
        TTransitionEngine* transition = sources_.Transition ? sources_.Transition() : nullptr;
        if (region.isEmpty() && transition && shown_ == TShown::Transition &&
            shownSource_ == transition)
            shownFrame_ = transition->FramesShown();
        if (region.isEmpty() && !transition && sources_.Composed)
            if (const std::optional<TComposedFrame> composed = sources_.Composed())
                shownFrame_ = composed->Number;
    }
    // The last pass's canvas is recorded into again (its lists keep their room).
    if (overlays_) spareOverlays_ = std::move(*overlays_);
    overlays_.reset();
    if (sources_.DrawOverlays) {
        TRecordingCanvas pass = std::move(spareOverlays_);
        pass.Restart(window_.width(), window_.height());
        sources_.DrawOverlays(pass);
        if (!pass.Empty()) overlays_.emplace(std::move(pass));
    }
    // Where the overlays changed: where a draw was and is, unless it stood as it was.
    const std::vector<TRect>& covered = overlayChanges_.Next(overlays_ ? &*overlays_ : nullptr);
    const std::vector<TRect>& boxes = cover_.Cover(covered);
    shownBoxes_.clear();
    if (!frameChanged) {
        // Only the overlays changed over a frame the window holds: their places are redrawn
        // straight into the window's image.
        if (boxes.empty() || ShowDirectly(boxes)) {
            shownBoxes_ = boxes;
            lastShown_ = QRegion();
            return;
        }
        region = RegionOf(boxes);
    } else if (region != QRegion(window_.rect())) {
        region += RegionOf(boxes);
    }
    lastShown_ = region;
    if (!region.isEmpty()) window_.repaint(region);
}

QRegion TMonitorPresenter::LastShown() const {
    return shownBoxes_.empty() ? lastShown_ : RegionOf(shownBoxes_);
}

bool TMonitorPresenter::ShowDirectly(const std::vector<TRect>& boxes) {
    // Only over a frame a paint event has put there, in a window shown on the screen with
    // nothing else painted into it (no notices, no child widgets).
    if (shown_ == TShown::Nothing || !window_.isVisible()) return false;
    // A Wayland backing store chooses the buffer to paint when painting begins: there only a
    // paint event writes the image.
    if (!DirectShowPlatform()) return false;
    if (sources_.DrawOver && (!sources_.DrawsOver || sources_.DrawsOver())) return false;
    QWindow* handle = window_.windowHandle();
    QBackingStore* store = window_.backingStore();
    if (!handle || !handle->isExposed() || !store) return false;
    for (const QObject* child : window_.children())
        if (child->isWidgetType() && static_cast<const QWidget*>(child)->isVisible()) return false;
    TTransitionEngine* transition = sources_.Transition ? sources_.Transition() : nullptr;
    const TBitmap32* frame = transition ? nullptr : (sources_.Frame ? sources_.Frame() : nullptr);
    QImage* image = WindowImage(window_);
    if (!image || !Fits(transition, frame)) return false;
    ++directShows_;
    TBitmap32 dest = TBitmap32::Borrow(reinterpret_cast<std::uint32_t*>(image->bits()),
                                       image->width(), image->height());
    // The overlays go over the frame: the window no longer holds it bare.
    heldBare_ = false;
    {
        // Box by box, the frame restored and the overlays that reach into the box drawn over it
        // clipped to the box: where boxes overlap, the later one is composed again whole.
        std::optional<QPainter> painter;
        std::optional<TPainterCanvas> canvas;
        if (overlays_) {
            painter.emplace(image);
            canvas.emplace(*painter, window_.size());
        }
        const TRect whole = TRect::FromSize(window_.width(), window_.height());
        for (const TRect& box : boxes) {
            const TRect r = box.Intersect(whole);
            if (r.IsEmpty()) continue;
            ComposeRect(dest, r, transition, frame, false);
            if (!canvas) continue;
            canvas->ClipTo(r);
            overlays_->Replay(*canvas, r);
        }
    }
    if (!put_.Put(window_, *image, boxes)) store->flush(RegionOf(boxes), handle);
    NoteShown(transition, frame);
    return true;
}

bool TMonitorPresenter::Fits(TTransitionEngine* transition, const TBitmap32* frame) const {
    const QSize size = window_.size();
    return transition
               ? transition->FrameSize() == TPoint{size.width(), size.height()}
               : !frame || (frame->Width() == size.width() && frame->Height() == size.height());
}

void TMonitorPresenter::NoteShown(TTransitionEngine* transition, const TBitmap32* frame) {
    shown_ = transition ? TShown::Transition : frame ? TShown::Bitmap : TShown::Nothing;
    shownSource_ = transition ? static_cast<const void*>(transition) : frame;
    std::optional<TComposedFrame> composed;
    if (!transition && frame && sources_.Composed) composed = sources_.Composed();
    shownFrame_ = transition ? transition->FramesShown() : composed ? composed->Number : 0;
}

void TMonitorPresenter::ComposeRect(TBitmap32& dest, const TRect& rect,
                                    TTransitionEngine* transition, const TBitmap32* frame,
                                    bool holdsFrameBefore) {
    if (transition) {
        transition->ComposeFrame(dest, rect, &bands_, holdsFrameBefore);
        return;
    }
    if (sources_.Compose && sources_.Compose(dest, rect)) return;
    if (!frame) {
        const QRgb c = background_.rgb();
        bands_.Run(rect.Top, rect.Bottom, std::int64_t{rect.Width()} * rect.Height(),
                   [&](std::int32_t y0, std::int32_t y1) {
                       for (std::int32_t y = y0; y < y1; ++y)
                           pixelrows::Fill(dest.Scanline(y) + rect.Left, std::size_t(rect.Width()),
                                           c);
                   });
        return;
    }
    bands_.Run(rect.Top, rect.Bottom, std::int64_t{rect.Width()} * rect.Height(),
               [&](std::int32_t y0, std::int32_t y1) {
                   for (std::int32_t y = y0; y < y1; ++y)
                       pixelrows::Copy(dest.Scanline(y) + rect.Left, frame->Scanline(y) + rect.Left,
                                       std::size_t(rect.Width()));
               });
}

void TMonitorPresenter::PaintThroughPainter(QPainter& painter, const QRegion& region,
                                            TTransitionEngine* transition, const TBitmap32* frame) {
    ++painterPaints_;
    if (transition) frame = transition->CurrentFrame();
    // A source that draws itself composes a frame of the window's size here too; asked for one
    // of another size (none), it brings Frame up to date instead.
    TBitmap32 composed;
    if (!transition && sources_.Compose) {
        if (frame && Fits(nullptr, frame)) composed.SetSize(window_.width(), window_.height());
        if (sources_.Compose(composed, composed.BoundsRect())) frame = &composed;
    }
    if (!frame) {
        painter.fillRect(region.boundingRect(), background_);
        return;
    }
    // A frame is shown as the screen shows it, without its alpha: read as RGB32, it is copied
    // into the window's backing store row by row, with no blending and no conversion.
    const QImage image = AsOpaqueQImage(*frame);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (image.size() == window_.size())
        painter.drawImage(0, 0, image);
    else
        painter.drawImage(window_.rect(), image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TMonitorPresenter::Paint(const QPaintEvent& event) {
    TTransitionEngine* transition = sources_.Transition ? sources_.Transition() : nullptr;
    const TBitmap32* frame = transition ? nullptr : (sources_.Frame ? sources_.Frame() : nullptr);
    const QRegion region = event.region() & QRegion(window_.rect());
    const QSize size = window_.size();
    const bool fits = Fits(transition, frame);
    QPainter painter(&window_);
    // Straight into the image only when the painter draws there too (not when the window is
    // rendered elsewhere, as a grab does).
    QImage* image = fits ? WindowImage(window_) : nullptr;
    if (image && (!painter.paintEngine() || painter.paintEngine()->paintDevice() != image))
        image = nullptr;
    // The image holds the transition's frame before this one, bare: the frame may write only
    // what changed.
    const bool holdsFrameBefore = image && transition && heldBare_ &&
                                  heldImage_ == image->constBits() &&
                                  shown_ == TShown::Transition && shownSource_ == transition &&
                                  transition->FramesShown() == shownFrame_ + 1;
    if (image) {
        ++directPaints_;
        TBitmap32 dest = TBitmap32::Borrow(reinterpret_cast<std::uint32_t*>(image->bits()),
                                           image->width(), image->height());
        for (const QRect& r : region)
            ComposeRect(dest, FromQRect(r), transition, frame, holdsFrameBefore);
    } else {
        PaintThroughPainter(painter, region, transition, frame);
    }
    bool drawnOver = false;
    if (overlays_) {
        TPainterCanvas canvas(painter, size);
        overlays_->Replay(canvas);
        drawnOver = true;
    }
    paintedOver_ = sources_.DrawOver && sources_.DrawOver(painter);
    drawnOver |= paintedOver_;
    NoteShown(transition, frame);
    heldImage_ = image ? image->constBits() : nullptr;
    // Painted over the frame before, the region holding all that changed, the image holds the
    // whole frame.
    const bool holdsChanges =
        holdsFrameBefore && (QRegion(ToQRect(transition->FrameDamage())) - region).isEmpty();
    heldBare_ = image && !drawnOver && (region == QRegion(window_.rect()) || holdsChanges);
}

}  // namespace lumivale
