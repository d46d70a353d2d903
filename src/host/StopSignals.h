#pragma once
// SIGTERM and SIGINT end the saver in order, on the GUI thread: the window closes as for any
// other end, its temporary files go, and the process exits with status 0. The handler only
// writes one byte into a pipe; a notifier on the pipe's other end calls `onStop` from the
// event loop.
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace lumivale {

class TStopSignals final : public QObject {
    Q_OBJECT
  public:
    // Installs the handlers; one object per process, made after the application.
    explicit TStopSignals(std::function<void()> onStop);
    ~TStopSignals() override;
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

  private:
    int pipe_[2] = {-1, -1};
    std::function<void()> onStop_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace lumivale
