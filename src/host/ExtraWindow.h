#pragma once
// The borderless, stay-on-top window that covers one further monitor.
#include <QColor>
#include <QRect>
#include <QWidget>

#include "host/MonitorPresenter.h"

class QScreen;

namespace lumivale {

class TExtraWindow final : public QWidget {
    Q_OBJECT
  public:
    // screen: the monitor's own screen (nullptr without one: the bounds alone place it). The
    // band workers outlive the window.
    TExtraWindow(int slot, QScreen* screen, const QRect& monitorBounds, QColor background,
                 TBandWorkers& bands);
    int Slot() const { return slot_; }
    // What the window shows once the slideshow runs; without a frame, the background colour.
    TMonitorPresenter& Presenter() { return presenter_; }
    void SetBackground(QColor background) { presenter_.SetBackground(background); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int slot_;
    TMonitorPresenter presenter_;
};

}  // namespace lumivale
