#pragma once
// The configuration panel shown in configuration mode: for now the saver's title with OK and
// Cancel. OK (like closing the window) keeps the settings; Cancel leaves them as they were.
#include <QLabel>
#include <QWidget>
#include <functional>

namespace lumivale {

class TConfigPanel final : public QWidget {
    Q_OBJECT
  public:
    explicit TConfigPanel(QWidget* parent);
    void SetTitle(const QString& title);

    std::function<void()> OnOk;
    std::function<void()> OnCancel;

  private:
    QLabel* title_;  // a child of the panel
};

}  // namespace lumivale
