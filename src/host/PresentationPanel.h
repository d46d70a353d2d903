#pragma once
// The small toolbar of presentation mode: Play, Pause, Back, Next, Close. Shown when the mouse
// moves, hidden five seconds later unless the cursor rests on it.
#include <QAction>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <functional>

namespace lumivale {

class TPresentationPanel final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHideAfterMs = 5000;
    static constexpr int kBottomMargin = 20;

    explicit TPresentationPanel(QWidget* parent);

    std::function<void()> OnPlay, OnPause, OnBack, OnNext, OnClose;
    // Called when the panel hides itself (the cursor goes with it).
    std::function<void()> OnHidden;

    // Centred on the monitor, its bottom kBottomMargin pixels above the monitor's bottom.
    void Place(const QSize& monitor);
    // Mouse movement: show the panel and (re)start the hide timer.
    void ShowForAWhile();
    bool ContainsGlobal(const QPoint& p) const;
    // The screen position of the middle of an action's button (for the trace log).
    QPoint ButtonCentreGlobal(QAction* action) const;
    void SetPlaying(bool playing);

    QAction* ActPlay = nullptr;
    QAction* ActPause = nullptr;
    QAction* ActBack = nullptr;
    QAction* ActNext = nullptr;
    QAction* ActClose = nullptr;
    QTimer& HideTimer() { return hideTimer_; }

  private:
    void PresPanelHideTimerTimer();

    QToolBar* toolbar_ = nullptr;
    QTimer hideTimer_;
};

}  // namespace lumivale
