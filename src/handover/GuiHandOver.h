#pragma once
// Hand-overs from a worker thread to the GUI thread. A synchronous hand-over waits for the task
// to have run, unless a stop is requested first: a saver that is finishing asks its workers to
// stop before it joins them, so a worker never waits for a GUI thread that waits for it. A task
// whose worker gave up never runs, and no task runs once the stop was requested.
#include <QObject>
#include <functional>
#include <stop_token>

namespace lumivale {

class TGuiHandOver {
  public:
    // Tasks run in the thread of `context` (the saver window), which outlives the worker: the
    // window joins its workers before it goes. A task may still be running when its worker has
    // given up, so it holds copies of what it uses.
    explicit TGuiHandOver(QObject& context) : context_(&context) {}

    // Runs the task on the GUI thread and waits for it. True when it ran, false when the stop
    // came first.
    bool Run(std::function<void()> task, std::stop_token stop) const;
    // Queues the task without waiting.
    void Post(std::function<void()> task, std::stop_token stop) const;

  private:
    QObject* context_;
};

}  // namespace lumivale
