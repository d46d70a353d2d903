#pragma once
// The frames of one effect as a resumable sequence: the family draws a frame into the
// transition's canvas, then yields, and the engine decides when the next frame is drawn, shows
// each one, and ends the sequence early on a stop or an abort. The family keeps its moving
// parts as ordinary local variables between frames.
#include <coroutine>
#include <exception>
#include <utility>

namespace lumivale {

class TFrameSequence {
  public:
    struct promise_type {
        std::exception_ptr Failure;

        TFrameSequence get_return_object() {
            return TFrameSequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        // `co_yield kFrameDrawn` ends a frame.
        std::suspend_always yield_value(int) noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { Failure = std::current_exception(); }
    };

    TFrameSequence() = default;
    TFrameSequence(TFrameSequence&& other) noexcept
        : handle_(std::exchange(other.handle_, nullptr)) {}
    TFrameSequence& operator=(TFrameSequence&& other) noexcept {
        if (this != &other) {
            Destroy();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    TFrameSequence(const TFrameSequence&) = delete;
    TFrameSequence& operator=(const TFrameSequence&) = delete;
    ~TFrameSequence() { Destroy(); }

    // Draws the next frame. False when the effect has no more frames; rethrows what the family
    // threw.
    bool Next() {
        if (!handle_ || handle_.done()) return false;
        handle_.resume();
        if (handle_.promise().Failure) std::rethrow_exception(handle_.promise().Failure);
        return !handle_.done();
    }

  private:
    explicit TFrameSequence(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
    void Destroy() {
        if (handle_) handle_.destroy();
        handle_ = nullptr;
    }

    std::coroutine_handle<promise_type> handle_;
};

// What a family yields after each frame it drew.
inline constexpr int kFrameDrawn = 0;

}  // namespace lumivale
