/*
 * Draws composed frames into an existing X11 window and follows that window's events. The
 * constructor opens the canvas and finds the areas; SetContent then makes a compositor for each
 * area, and until then Present draws nothing. EventsArrived, run by the socket notifier and after
 * each put, redraws exposed areas and stops all drawing through gone_ once the window is
 * destroyed.
 */
#include "host/HackTarget.h"

#include <stdexcept>
#include <string>

#include "host/Monitors.h"

namespace lumivale {

THackTarget::THackTarget(const THackRequest& request) {
    // The canvas is given 0 for a root request, so a Window request for 0 could not be told apart
    // from one.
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

void THackTarget::SetContent(TBandWorkers& bands,
                             const std::function<TMonitorContent(int slot)>& content,
                             QColor background) {
    compositors_.clear();
    for (int slot = 0; slot < static_cast<int>(areas_.size()); ++slot) {
        auto compositor = std::make_unique<TMonitorCompositor>(bands);
        compositor->SetContent(content(slot));
        compositor->SetBackground(background);
        compositors_.push_back(std::move(compositor));
    }
}

void THackTarget::Present(int slot, bool frameChanged) {
    Compose(slot, frameChanged, false);
}

void THackTarget::Compose(int slot, bool frameChanged, bool whole) {
    // Bounded by the compositors rather than the areas, as there are none before SetContent.
    if (gone_ || slot < 0 || slot >= static_cast<int>(compositors_.size())) return;
    const QRect area = areas_[static_cast<std::size_t>(slot)];
    QImage& buffer = canvas_->Buffer(slot, area.size());
    const QRegion composed =
        compositors_[static_cast<std::size_t>(slot)]->ComposeInto(buffer, frameChanged, whole);
    if (composed.isEmpty()) return;
    canvas_->Put(slot, area.topLeft());
    // A wait for the server may have read events meanwhile: they are not left in the queue.
    EventsArrived();
}

void THackTarget::EventsArrived() {
    if (gone_) return;
    const TX11Canvas::TEvents events = canvas_->ReadEvents();
    if (events.Gone) {
        // Set before OnGone runs, so a Present called from within the callback returns at once.
        gone_ = true;
        notifier_->setEnabled(false);
        if (OnGone) OnGone();
        return;
    }
    for (int slot = 0; slot < static_cast<int>(areas_.size()); ++slot) {
        bool exposed = false;
        // An exposed rectangle may touch several areas: with two areas 1920 wide side by side, one
        // from x 1900 to 2000 redraws both.
        for (const QRect& r : events.Exposed)
            exposed = exposed || r.intersects(areas_[static_cast<std::size_t>(slot)]);
        // Compose calls back into this method, so the window may turn out to be gone during the
        // loop; Compose then returns early for the remaining slots.
        if (exposed) Compose(slot, true, true);
    }
}

}  // namespace lumivale
