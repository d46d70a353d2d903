/*
 * Builds the toolbar and keeps its cycle of showing and hiding: ShowForAWhile starts the timer,
 * and its timeout hides the panel and calls OnHidden unless the cursor is on it. Button clicks go
 * out through the public handlers. A click on Play or Pause does not change which of the two is
 * enabled; the owner does that through SetPlaying.
 */
#include "host/PresentationPanel.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QStyle>

namespace lumivale {

TPresentationPanel::TPresentationPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);  // owned by this widget
    layout->setContentsMargins(4, 4, 4, 4);
    toolbar_ = new QToolBar(this);
    layout->addWidget(toolbar_);
    auto add = [this](const char* caption, const char* hint, QStyle::StandardPixmap icon,
                      std::function<void()>& handler) {
        QAction* a = toolbar_->addAction(style()->standardIcon(icon), QString::fromUtf8(caption));
        a->setToolTip(QString::fromUtf8(hint));
        // The handler is a reference to the panel's own member, read at each click, so it may be
        // set or replaced after construction.
        connect(a, &QAction::triggered, this, [&handler] {
            if (handler) handler();
        });
        return a;
    };
    ActPlay = add("&Play", "Play", QStyle::SP_MediaPlay, OnPlay);
    ActPause = add("P&ause", "Pause", QStyle::SP_MediaPause, OnPause);
    toolbar_->addSeparator();
    ActBack = add("&Back", "Back", QStyle::SP_MediaSkipBackward, OnBack);
    ActNext = add("&Next", "Next", QStyle::SP_MediaSkipForward, OnNext);
    toolbar_->addSeparator();
    ActClose = add("&Close", "Close", QStyle::SP_DialogCloseButton, OnClose);
    SetPlaying(true);
    hideTimer_.setSingleShot(true);
    connect(&hideTimer_, &QTimer::timeout, this, [this] { PresPanelHideTimerTimer(); });
    adjustSize();
    hide();
}

void TPresentationPanel::Place(const QSize& monitor) {
    adjustSize();
    // A 300 by 40 panel on a 1920 by 1080 monitor goes to (810, 1020).
    move((monitor.width() - width()) / 2, monitor.height() - height() - kBottomMargin);
}

void TPresentationPanel::ShowForAWhile() {
    show();
    raise();
    // Starting a running timer restarts it, so each movement allows the full time again.
    hideTimer_.start(kHideAfterMs);
}

bool TPresentationPanel::ContainsGlobal(const QPoint& p) const {
    return isVisible() && rect().contains(mapFromGlobal(p));
}

QPoint TPresentationPanel::ButtonCentreGlobal(QAction* action) const {
    const QWidget* button = toolbar_->widgetForAction(action);
    // An action without a button gives (0, 0).
    return button ? button->mapToGlobal(button->rect().center()) : QPoint();
}

void TPresentationPanel::SetPlaying(bool playing) {
    ActPlay->setEnabled(!playing);
    ActPause->setEnabled(playing);
}

void TPresentationPanel::PresPanelHideTimerTimer() {
    hideTimer_.stop();
    if (ContainsGlobal(QCursor::pos())) return;  // stays until the mouse moves again
    hide();
    if (OnHidden) OnHidden();
}

}  // namespace lumivale
