#include "host/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>

namespace lumivale {
namespace {

// The one piece of state a signal handler needs: where to write. Set while a TStopSignals
// lives, -1 otherwise.
std::atomic<int> signalPipe{-1};

void OnSignal(int) {
    const int fd = signalPipe.load();
    const char byte = 1;
    if (fd >= 0) {
        // Nothing can be reported from here; a full pipe already holds a stop request.
        const ssize_t written = ::write(fd, &byte, 1);
        static_cast<void>(written);
    }
}

}  // namespace

TStopSignals::TStopSignals(std::function<void()> onStop) : onStop_(std::move(onStop)) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::cerr << "lumivale-saver: SIGTERM and SIGINT keep their default action" << std::endl;
        return;
    }
    signalPipe.store(pipe_[1]);
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
        }
        if (onStop_) onStop_();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

TStopSignals::~TStopSignals() {
    if (pipe_[1] < 0) return;
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    signalPipe.store(-1);
    notifier_.reset();
    ::close(pipe_[0]);
    ::close(pipe_[1]);
}

}  // namespace lumivale
