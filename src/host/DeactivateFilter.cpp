/*
 * Turns Qt events into TInput records for one handler and never consumes an event. Mouse and key
 * events are translated at once in eventFilter, while a loss of activation first waits in the
 * single-shot timer settle_, which ends in ActivationMayBeLost. Application state changes keep
 * active_ and wasActive_ current, and these two decide whether that timer runs.
 */
#include "host/DeactivateFilter.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace lumivale {
namespace {

TMouseButton ButtonOf(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton:
            return TMouseButton::Left;
        case Qt::RightButton:
            return TMouseButton::Right;
        case Qt::MiddleButton:
            return TMouseButton::Middle;
        default:
            return TMouseButton::Other;
    }
}

TKey KeyOf(int key) {
    switch (key) {
        case Qt::Key_Escape:
            return TKey::Escape;
        case Qt::Key_F1:
            return TKey::F1;
        case Qt::Key_F2:
            return TKey::F2;
        default:
            return TKey::Other;
    }
}

}  // namespace

TDeactivateFilter::TDeactivateFilter(std::function<void(const TInput&)> handler)
    : handler_(std::move(handler)) {
    settle_.setSingleShot(true);
    settle_.setInterval(kActivationSettleMs);
    connect(&settle_, &QTimer::timeout, this, &TDeactivateFilter::ActivationMayBeLost);
    // Read once here, because an activation that came before the filter sends it no state change
    // event.
    active_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
    wasActive_ = active_;
}

bool TDeactivateFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ApplicationStateChange) {
        active_ = static_cast<QApplicationStateChangeEvent*>(event)->applicationState() ==
                  Qt::ApplicationActive;
        if (active_) {
            wasActive_ = true;
            settle_.stop();
        } else if (wasActive_) {
            // So far the loss is only suspected: becoming active again within 150 ms stops the
            // timer, and the handler hears nothing.
            settle_.start();
        }
        return false;
    }
    // Each input reaches its window first and then the widget inside it: count it once.
    if (!watched->isWindowType()) return false;
    TInput input;
    switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* m = static_cast<QMouseEvent*>(event);
            input.Kind = TInputKind::MouseMove;
            input.Position = m->globalPosition().toPoint();
            break;
        }
        case QEvent::MouseButtonPress:
        // Qt delivers the second press of a double click as this event instead of a
        // MouseButtonPress, so without the case that press would be missed.
        case QEvent::MouseButtonDblClick: {
            const auto* m = static_cast<QMouseEvent*>(event);
            input.Kind = TInputKind::ButtonDown;
            input.Button = ButtonOf(m->button());
            input.Position = m->globalPosition().toPoint();
            break;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* k = static_cast<QKeyEvent*>(event);
            input.Kind =
                event->type() == QEvent::KeyPress ? TInputKind::KeyDown : TInputKind::KeyUp;
            input.Key = KeyOf(k->key());
            // Taken from the Qt key itself, since KeyOf folds all but three keys into Other.
            input.Step = PresenterStepForKey(k->key());
            break;
        }
        default:
            return false;
    }
    handler_(input);
    return false;
}

void TDeactivateFilter::ActivationMayBeLost() {
    // Checked again when the timer fires: a focus window of our own means that focus only moved
    // between our windows.
    if (active_ || QGuiApplication::focusWindow() != nullptr) return;
    TInput input;
    input.Kind = TInputKind::ActivationLost;
    handler_(input);
}

}  // namespace lumivale
