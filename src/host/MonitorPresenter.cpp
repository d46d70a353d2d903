#include "host/MonitorPresenter.h"

#include <QPaintEngine>
#include <QPaintEvent>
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

// Beyond this many rectangles a region is painted as its bounding rectangle.
constexpr std::size_t kMaxRects = 96;

}  // namespace

QRegion CoverRegion(const std::vector<TRect>& rects) {
    if (rects.empty()) return {};
    TRect bounds = rects.front();
    std::int64_t area = 0;
    for (const TRect& r : rects) {
        bounds = {std::min(bounds.Left, r.Left), std::min(bounds.Top, r.Top),
                  std::max(bounds.Right, r.Right), std::max(bounds.Bottom, r.Bottom)};
        area += std::int64_t{r.Width()} * r.Height();
    }
    const std::int64_t boundsArea = std::int64_t{bounds.Width()} * bounds.Height();
    // The rectangles cover most of their bounds (overlaps counted twice): one rectangle.
    if (rects.size() > kMaxRects || area * 3 >= boundsArea * 2) return QRegion(ToQRect(bounds));
    QRegion region;
    for (const TRect& r : rects) region += ToQRect(r);
    return region;
}

TMonitorPresenter::TMonitorPresenter(QWidget& window, TBandWorkers& bands)
    : window_(window), bands_(bands) {}

QRegion TMonitorPresenter::FrameDamage() const {
    const QRegion whole(window_.rect());
    TTransitionEngine* transition = sources_.Transition ? sources_.Transition() : nullptr;
    // Only the next frame of the transition whose frame the window holds may change in part.
    if (!transition || shown_ != TShown::Transition || shownSource_ != transition ||
        transition->FramesShown() != shownFrame_ + 1)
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
    }
    std::vector<TRect> covered;
    if (overlays_) covered = overlays_->Rects();
    overlays_.reset();
    if (sources_.DrawOverlays) {
        TRecordingCanvas pass(window_.width(), window_.height());
        sources_.DrawOverlays(pass);
        covered.insert(covered.end(), pass.Rects().begin(), pass.Rects().end());
        if (!pass.Empty()) overlays_.emplace(std::move(pass));
    }
    if (region != QRegion(window_.rect())) region += CoverRegion(covered);
    lastShown_ = region;
    if (!region.isEmpty()) window_.repaint(region);
}

void TMonitorPresenter::ComposeRect(TBitmap32& dest, const TRect& rect,
                                    TTransitionEngine* transition, const TBitmap32* frame) {
    if (transition) {
        transition->ComposeFrame(dest, rect, &bands_);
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
    const bool fits =
        transition ? transition->FrameSize() == TPoint{size.width(), size.height()}
                   : !frame || (frame->Width() == size.width() && frame->Height() == size.height());
    QPainter painter(&window_);
    // Straight into the image only when the painter draws there too (not when the window is
    // rendered elsewhere, as a grab does).
    QImage* image = fits ? WindowImage(window_) : nullptr;
    if (image && (!painter.paintEngine() || painter.paintEngine()->paintDevice() != image))
        image = nullptr;
    if (image) {
        ++directPaints_;
        TBitmap32 dest = TBitmap32::Borrow(reinterpret_cast<std::uint32_t*>(image->bits()),
                                           image->width(), image->height());
        for (const QRect& r : region) ComposeRect(dest, FromQRect(r), transition, frame);
    } else {
        PaintThroughPainter(painter, region, transition, frame);
    }
    if (overlays_) {
        TPainterCanvas canvas(painter, size);
        overlays_->Replay(canvas);
    }
    if (sources_.DrawOver) sources_.DrawOver(painter);
    shown_ = transition ? TShown::Transition : frame ? TShown::Bitmap : TShown::Nothing;
    shownSource_ = transition ? static_cast<const void*>(transition) : frame;
    shownFrame_ = transition ? transition->FramesShown() : 0;
}

}  // namespace lumivale
