#pragma once
// What the network tests share: one Qt core application for the process (the workers' network
// access managers and the hand-overs need it), no proxy from the environment, and a bounded wait
// that keeps the GUI thread's events flowing.
#include <QCoreApplication>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>

namespace lumivale::test {

inline void EnsureCoreApplication() {
    static int argc = 1;
    static char name[] = "net_tests";
    static char* argv[] = {name, nullptr};
    static const std::unique_ptr<QCoreApplication> app = [] {
        // Every test address is 127.0.0.1: no proxy is ever involved.
        for (const char* v :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(v);
        return std::make_unique<QCoreApplication>(argc, argv);
    }();
}

// Serves the events of this thread until `done` or the timeout; the final value of `done`.
inline bool ServeEventsUntil(const std::function<bool()>& done,
                             std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace lumivale::test
