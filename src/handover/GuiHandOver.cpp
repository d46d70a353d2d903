/*
 * Passes functions from a worker to the GUI thread as queued Qt calls: Post returns at once, while
 * Run waits on a state shared with its queued call.
 */
#include "handover/GuiHandOver.h"

#include <QMetaObject>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "base/Report.h"

namespace lumivale {
namespace {

struct THandOverState {
    std::mutex Lock;
    std::condition_variable_any Done;
    bool Abandoned = false;
    bool Finished = false;
};

void RunGuarded(const std::function<void()>& task) {
    try {
        task();
    } catch (const std::exception& e) {
        // The GUI thread's boundary for the tasks of workers.
        ReportFailure("A worker's task on the GUI thread failed", e);
    }
}

}  // namespace

// The queued call may outlast this one, so the state is shared and not on this stack. On
// context_'s own thread the wait would block the loop that has to run the task.
bool TGuiHandOver::Run(std::function<void()> task, std::stop_token stop) const {
    auto state = std::make_shared<THandOverState>();
    const bool queued = QMetaObject::invokeMethod(
        context_,
        [state, stop, task = std::move(task)] {
            {
                const std::lock_guard guard(state->Lock);
                // No notification is needed here: Abandoned means that Run has left, and a
                // requested stop wakes the wait by itself.
                if (state->Abandoned || stop.stop_requested()) return;
            }
            RunGuarded(task);
            {
                const std::lock_guard guard(state->Lock);
                // Also reached when the task threw a std::exception, so Run then returns true.
                state->Finished = true;
            }
            state->Done.notify_all();
        },
        Qt::QueuedConnection);
    if (!queued) return false;
    std::unique_lock guard(state->Lock);
    state->Done.wait(guard, stop, [&] { return state->Finished; });
    if (state->Finished) return true;
    state->Abandoned = true;
    return false;
}

void TGuiHandOver::Post(std::function<void()> task, std::stop_token stop) const {
    QMetaObject::invokeMethod(
        context_,
        [stop, task = std::move(task)] {
            if (!stop.stop_requested()) RunGuarded(task);
        },
        Qt::QueuedConnection);
}

}  // namespace lumivale
