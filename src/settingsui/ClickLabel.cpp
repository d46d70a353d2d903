/*
 * Turns mouse releases and key presses on a label into its clicked signal.
 */
#include "settingsui/ClickLabel.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace lumivale {

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // Releasing the button outside the label cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TClickLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit clicked();
        // Leaves the event accepted, so Return does not travel on to a dialog's default button.
        return;
    }
    QLabel::keyPressEvent(event);
}

}  // namespace lumivale
