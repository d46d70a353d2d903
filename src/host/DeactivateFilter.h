#pragma once
// DeactivateScrSaver: the application-wide input hook of a running saver. It sees every input
// the program receives, passes each on unchanged, and hands it, in the form of the exit rules,
// to the saver window.
#include <QObject>
#include <QTimer>
#include <functional>

#include "host/ExitRules.h"

namespace lumivale {

class TDeactivateFilter final : public QObject {
    Q_OBJECT
  public:
    // How long the application must stay without an active window of its own before the loss
    // of activation counts: focus passing between our own windows is not a loss.
    static constexpr int kActivationSettleMs = 150;

    explicit TDeactivateFilter(std::function<void(const TInput&)> handler);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ActivationMayBeLost();

    std::function<void(const TInput&)> handler_;
    QTimer settle_;
    bool active_ = false;
    bool wasActive_ = false;  // only a loss after having been active counts
};

}  // namespace lumivale
