#include "host/HackTarget.h"

#include <stdexcept>
#include <string>

#include "host/Monitors.h"
#include "render/Bitmap32Qt.h"

namespace lumivale {

THackTarget::THackTarget(const THackRequest& request) {
    if (request.Kind == THackKind::Window && request.Window == 0)
        throw std::runtime_error("there is no window 0 to draw into");
    // Everything X11 goes over the canvas's own connection: Qt's platform here only paints, and
    // makes no window of any kind on the X server.
    canvas_ = std::make_unique<TX11Canvas>(request.Kind == THackKind::Window ? request.Window : 0);
    areas_ = WindowAreas(canvas_->Place(), canvas_->Monitors());
    notifier_ = std::make_unique<QSocketNotifier>(canvas_->Fd(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { EventsArrived(); });
}

THackTarget::~THackTarget() = default;

std::vector<QRect> THackTarget::Areas() const {
    return areas_;
}

void THackTarget::SetContent(TFrameSource frames, TSlotPainter overlays, QColor background) {
    frames_ = std::move(frames);
    overlays_ = std::move(overlays);
    background_ = background;
}

void THackTarget::Present(int slot) {
    if (gone_ || slot < 0 || slot >= static_cast<int>(areas_.size())) return;
    const QRect area = areas_[static_cast<std::size_t>(slot)];
    QImage& buffer = canvas_->Buffer(slot, area.size());
    {
        QPainter painter(&buffer);
        const TBitmap32* frame = frames_ ? frames_(slot) : nullptr;
        if (frame == nullptr || frame->Empty()) {
            painter.fillRect(buffer.rect(), background_);
        } else {
            // Shown as the screen shows it, without its alpha.
            const QImage image = AsOpaqueQImage(*frame);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            if (image.size() == buffer.size())
                painter.drawImage(0, 0, image);
            else
                painter.drawImage(buffer.rect(), image);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
        if (overlays_) overlays_(painter, buffer.size(), slot);
    }
    canvas_->Put(slot, area.topLeft());
    // A wait for the server may have read events meanwhile: they are not left in the queue.
    EventsArrived();
}

void THackTarget::EventsArrived() {
    if (gone_) return;
    const TX11Canvas::TEvents events = canvas_->ReadEvents();
    if (events.Gone) {
        gone_ = true;
        notifier_->setEnabled(false);
        if (OnGone) OnGone();
        return;
    }
    for (int slot = 0; slot < static_cast<int>(areas_.size()); ++slot) {
        bool exposed = false;
        for (const QRect& r : events.Exposed)
            exposed = exposed || r.intersects(areas_[static_cast<std::size_t>(slot)]);
        if (exposed) Present(slot);
    }
}

}  // namespace lumivale
