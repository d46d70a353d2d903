#pragma once
// The borderless, stay-on-top window that covers one further monitor.
#include <QColor>
#include <QPainter>
#include <QRect>
#include <QWidget>
#include <functional>

#include "render/Bitmap32.h"

class QScreen;

namespace lumivale {

// Draws a monitor's animated overlays over its frame, with the painter that showed the frame.
using TOverlayPainter = std::function<void(QPainter& painter, QSize size)>;

class TExtraWindow final : public QWidget {
    Q_OBJECT
  public:
    // screen: the monitor's own screen (nullptr without one: the bounds alone place it).
    TExtraWindow(int slot, QScreen* screen, const QRect& monitorBounds, QColor background);
    int Slot() const { return slot_; }
    // What the window shows once the slideshow runs; nullptr keeps the background colour.
    void SetFrameSource(std::function<const TBitmap32*()> source) { source_ = std::move(source); }
    void SetBackground(QColor background) { background_ = background; }
    void SetOverlayPainter(TOverlayPainter overlays) { overlays_ = std::move(overlays); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int slot_;
    QColor background_;
    std::function<const TBitmap32*()> source_;
    TOverlayPainter overlays_;
};

// Paints a frame over the widget (scaled when the sizes differ), then the overlays over it, or
// the colour without a frame.
void PaintFrame(QWidget& widget, const TBitmap32* frame, QColor background,
                const TOverlayPainter& overlays = {});

}  // namespace lumivale
