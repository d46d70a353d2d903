#pragma once
// The borderless, stay-on-top window that covers one further monitor.
#include <QColor>
#include <QRect>
#include <QWidget>

namespace lumivale {

class TExtraWindow final : public QWidget {
    Q_OBJECT
  public:
    TExtraWindow(int slot, const QRect& monitorBounds, QColor background);
    int Slot() const { return slot_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int slot_;
    QColor background_;
};

// Gives a top-level window exactly the bounds of a monitor, on that monitor's screen.
void PlaceOnMonitor(QWidget& window, const QRect& monitorBounds);

}  // namespace lumivale
