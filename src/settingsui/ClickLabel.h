#pragma once
// A label (a picture or a link text) that reports a left click; the panel's banner, the about
// window's links and the exit banner's pictures. A label that takes the focus (a link) is
// clicked from the keyboard with Space or Return.
#include <QLabel>

namespace lumivale {

class TClickLabel final : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace lumivale
