#include "host/MonitorPresenter.h"

#include <QBackingStore>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QWindow>

#include "host/DisplayMemory.h"

namespace lumivale {
namespace {

// The X11 backing store keeps one image, which it hands to the server when flushed, and so does
// the offscreen one.
bool DirectShowPlatform() {
    static const bool direct = QGuiApplication::platformName() == QLatin1String("xcb") ||
                               QGuiApplication::platformName() == QLatin1String("offscreen");
    return direct;
}

}  // namespace

TMonitorPresenter::TMonitorPresenter(QWidget& window, TBandWorkers& bands)
    : window_(window), compositor_(bands) {}

void TMonitorPresenter::SetSources(TMonitorSources sources) {
    sources_ = std::move(sources);
    compositor_.SetContent({.Source = sources_.Source, .DrawOverlays = sources_.DrawOverlays});
}

void TMonitorPresenter::Show(bool frameChanged) {
    const TMonitorChanges& changes = compositor_.Next(frameChanged, window_.size());
    shownBoxes_.clear();
    QRegion region = changes.Region;
    if (changes.OverlaysOnly) {
        // Only the overlays changed over a frame the window holds: their places are composed
        // straight into the window's image.
        if (changes.Boxes.empty() || ShowDirectly(changes.Boxes)) {
            shownBoxes_ = changes.Boxes;
            lastShown_ = QRegion();
            return;
        }
        region = RegionOf(changes.Boxes);
    }
    lastShown_ = region;
    if (!region.isEmpty()) window_.repaint(region);
}

QRegion TMonitorPresenter::LastShown() const {
    return shownBoxes_.empty() ? lastShown_ : RegionOf(shownBoxes_);
}

bool TMonitorPresenter::ShowDirectly(const std::vector<TRect>& boxes) {
    // Only in a window shown on the screen with nothing else painted into it (no notices, no
    // child widgets).
    if (!window_.isVisible()) return false;
    // A Wayland backing store chooses the buffer to paint when painting begins: there only a
    // paint event writes the image.
    if (!DirectShowPlatform()) return false;
    if (sources_.DrawOver && (!sources_.DrawsOver || sources_.DrawsOver())) return false;
    QWindow* handle = window_.windowHandle();
    QBackingStore* store = window_.backingStore();
    if (!handle || !handle->isExposed() || !store) return false;
    for (const QObject* child : window_.children())
        if (child->isWidgetType() && static_cast<const QWidget*>(child)->isVisible()) return false;
    QImage* image = WindowImage(window_);
    if (!image || image->size() != window_.size() || !compositor_.ComposeBoxes(*image, boxes))
        return false;
    if (!put_.Put(window_, *image, boxes)) store->flush(RegionOf(boxes), handle);
    return true;
}

void TMonitorPresenter::Paint(const QPaintEvent& event) {
    QPainter painter(&window_);
    // Straight into the image only when the painter draws there too (not when the window is
    // rendered elsewhere, as a grab does).
    QImage* image = WindowImage(window_);
    if (image && (image->size() != window_.size() || !painter.paintEngine() ||
                  painter.paintEngine()->paintDevice() != image))
        image = nullptr;
    compositor_.Paint(painter, image, event.region(), window_.size(), sources_.DrawOver);
}

}  // namespace lumivale
