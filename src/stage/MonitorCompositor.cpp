#include "stage/MonitorCompositor.h"

#include <QPaintEngine>

#include "render/Bitmap32Qt.h"

namespace lumivale {
namespace {

QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

TRect FromQRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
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

std::optional<TBitmap32> BorrowPixels(QImage& image) {
    if (image.isNull() || image.depth() != 32 ||
        image.bytesPerLine() != qsizetype{image.width()} * 4)
        return std::nullopt;
    return TBitmap32::Borrow(reinterpret_cast<std::uint32_t*>(image.bits()), image.width(),
                             image.height());
}

QRegion TMonitorCompositor::FrameDamage(QSize size) const {
    const QRegion whole(0, 0, size.width(), size.height());
    // Only the next frame of the source whose frame the image holds, with nothing painted over
    // it, may change in part.
    TFrameSource* source = Source();
    if (!source || !held_ || paintedOver_ || !source->Current().Follows(shown_)) return whole;
    return QRegion(ToQRect(source->Damage())) & whole;
}

const TMonitorChanges& TMonitorCompositor::Next(bool frameChanged, QSize size) {
    QRegion region;
    if (frameChanged) {
        region = FrameDamage(size);
        // A frame that changed no pixel of the one in the image: the image holds it already.
        if (TFrameSource* source = Source();
            region.isEmpty() && source && source->Current().Follows(shown_))
            shown_ = source->Current();
    }
    // The last pass's canvas is recorded into again (its lists keep their room).
    if (overlays_) spareOverlays_ = std::move(*overlays_);
    overlays_.reset();
    if (content_.DrawOverlays) {
        TRecordingCanvas pass = std::move(spareOverlays_);
        pass.Restart(size.width(), size.height());
        content_.DrawOverlays(pass);
        if (!pass.Empty()) overlays_.emplace(std::move(pass));
    }
    // Where the overlays changed: where a draw was and is, unless it stood as it was.
    const std::vector<TRect>& covered = overlayChanges_.Next(overlays_ ? &*overlays_ : nullptr);
    const std::vector<TRect>& boxes = cover_.Cover(covered);
    changes_.OverlaysOnly = !frameChanged;
    changes_.Boxes = boxes;
    if (!frameChanged)
        region = QRegion();
    else if (region != QRegion(0, 0, size.width(), size.height()))
        region += RegionOf(boxes);
    changes_.Region = region;
    return changes_;
}

bool TMonitorCompositor::ComposeBoxes(QImage& image, const std::vector<TRect>& boxes) {
    // Only over a frame composed there before.
    if (!held_) return false;
    TFrameSource* source = Source();
    std::optional<TBitmap32> dest = BorrowPixels(image);
    if (!dest || !Fits(source, image.size())) return false;
    ++directShows_;
    // The overlays go over the frame: the image no longer holds it bare.
    heldBare_ = false;
    {
        // Box by box, the frame restored and the overlays that reach into the box drawn over it
        // clipped to the box: where boxes overlap, the later one is composed again whole.
        std::optional<QPainter> painter;
        std::optional<TPainterCanvas> canvas;
        if (overlays_) {
            painter.emplace(&image);
            canvas.emplace(*painter, image.size());
        }
        const TRect whole = TRect::FromSize(image.width(), image.height());
        for (const TRect& box : boxes) {
            const TRect r = box.Intersect(whole);
            if (r.IsEmpty()) continue;
            ComposeRect(*dest, r, source, false);
            if (!canvas) continue;
            canvas->ClipTo(r);
            overlays_->Replay(*canvas, r);
        }
    }
    NoteShown(source);
    return true;
}

bool TMonitorCompositor::Fits(TFrameSource* source, QSize size) const {
    return !source || source->Size() == TPoint{size.width(), size.height()};
}

void TMonitorCompositor::NoteShown(TFrameSource* source) {
    held_ = source != nullptr;
    shown_ = source ? source->Current() : TFrameId{};
}

void TMonitorCompositor::ComposeRect(TBitmap32& dest, const TRect& rect, TFrameSource* source,
                                     bool holdsPrevious) {
    if (source)
        source->Compose(dest, rect, &bands_, holdsPrevious);
    else
        FillRect(dest, rect, background_.rgb(), &bands_);
}

void TMonitorCompositor::PaintThroughPainter(QPainter& painter, const QRegion& region, QSize size,
                                             TFrameSource* source) {
    ++painterPaints_;
    if (!source) {
        painter.fillRect(region.boundingRect(), background_);
        return;
    }
    // A frame of the surface's size is composed as everywhere else; one of another size is
    // shown scaled.
    TBitmap32 composed;
    const TBitmap32* frame = nullptr;
    if (Fits(source, size)) {
        composed.SetSize(size.width(), size.height());
        source->Compose(composed, composed.BoundsRect(), &bands_, false);
        frame = &composed;
    } else {
        frame = &source->Pixels();
    }
    // A frame is shown as the screen shows it, without its alpha: read as RGB32, it is copied
    // row by row, with no blending and no conversion.
    const QImage image = AsOpaqueQImage(*frame);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (image.size() == size)
        painter.drawImage(0, 0, image);
    else
        painter.drawImage(QRect(QPoint(0, 0), size), image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TMonitorCompositor::Paint(QPainter& painter, QImage* image, const QRegion& region, QSize size,
                               const std::function<bool(QPainter&)>& drawOver) {
    TFrameSource* source = Source();
    const QRegion whole(0, 0, size.width(), size.height());
    const QRegion area = region & whole;
    std::optional<TBitmap32> dest;
    if (image && Fits(source, size)) dest = BorrowPixels(*image);
    // The image holds the source's frame before this one, bare: the frame may write only what
    // changed.
    const bool holdsPrevious = dest && source && heldBare_ && heldImage_ == image->constBits() &&
                               held_ && source->Current().Follows(shown_);
    if (dest) {
        ++directPaints_;
        for (const QRect& r : area) ComposeRect(*dest, FromQRect(r), source, holdsPrevious);
    } else {
        PaintThroughPainter(painter, area, size, source);
    }
    bool drawnOver = false;
    if (overlays_) {
        TPainterCanvas canvas(painter, size);
        overlays_->Replay(canvas);
        drawnOver = true;
    }
    paintedOver_ = drawOver && drawOver(painter);
    drawnOver |= paintedOver_;
    NoteShown(source);
    heldImage_ = dest ? image->constBits() : nullptr;
    // Painted over the frame before, the region holding all that changed, the image holds the
    // whole frame.
    const bool holdsChanges =
        holdsPrevious && (QRegion(ToQRect(source->Damage())) - area).isEmpty();
    heldBare_ = dest && !drawnOver && (area == whole || holdsChanges);
}

QRegion TMonitorCompositor::ComposeInto(QImage& image, bool frameChanged, bool whole) {
    const QSize size = image.size();
    // An image that is not the one composed last holds nothing of the frame.
    if (heldImage_ != image.constBits() && held_) whole = true;
    if (whole) {
        held_ = false;
        frameChanged = true;
    }
    const TMonitorChanges& changes = Next(frameChanged, size);
    if (changes.OverlaysOnly) {
        if (changes.Boxes.empty()) return {};
        if (ComposeBoxes(image, changes.Boxes)) {
            heldImage_ = image.constBits();
            return RegionOf(changes.Boxes);
        }
    }
    const QRegion region = whole                  ? QRegion(image.rect())
                           : changes.OverlaysOnly ? RegionOf(changes.Boxes)
                                                  : changes.Region;
    if (region.isEmpty()) return {};
    QPainter painter(&image);
    painter.setClipRegion(region);
    Paint(painter, &image, region, size);
    return region;
}

}  // namespace lumivale
