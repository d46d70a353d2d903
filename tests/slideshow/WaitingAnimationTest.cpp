// The waiting animation: it waits while a slide is prepared (the preloader holds its lock), draws
// only on a Ready context, runs at most once, and ends when told to.
#include "slideshow/WaitingAnimation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace lumivale {
namespace {

using namespace std::chrono_literals;

class CountingDevice : public TRenderDevice {
  public:
    bool Initialize(std::uintptr_t, std::int32_t, std::int32_t, std::int32_t) override {
        return true;
    }
    std::int32_t AddRenderTarget(std::int32_t, std::int32_t) override { return targets_++; }
    bool RenderToTarget(std::int32_t, bool, const std::function<void()>& handler) override {
        handler();
        return true;
    }
    std::int32_t UploadTexture(const std::string&, const TBitmap32&) override { return 0; }
    void ClearTextures() override {}
    void Finalize() override {}

  private:
    int targets_ = 0;
};

template <class Condition>
bool Eventually(Condition condition) {
    for (int i = 0; i < 500 && !condition(); ++i) std::this_thread::sleep_for(2ms);
    return condition();
}

TEST(WaitingAnimation, WaitsForTheSlideBeingPreparedAndDrawsNothingWithoutAReadyContext) {
    TGraphicsUnit unit;  // software: no context is Ready
    std::mutex waitingLock;
    TWaitingAnimation animation(unit, waitingLock);
    int hookCalls = 0;

    EXPECT_FALSE(animation.Start(TBitmap32(), 0, {}));  // no slide shown yet

    std::unique_lock preloaderJob(waitingLock);
    ASSERT_TRUE(animation.Start(TBitmap32(8, 6), 0, [&](TBitmap32&) { ++hookCalls; }));
    EXPECT_FALSE(animation.Start(TBitmap32(8, 6), 0, {}));  // one at a time
    std::this_thread::sleep_for(30ms);
    preloaderJob.unlock();  // the job ends: the animation takes the lock
    EXPECT_TRUE(Eventually([&] {
        std::unique_lock probe(waitingLock, std::try_to_lock);
        return !probe.owns_lock();  // the animation now holds it
    }));

    animation.Stop();
    EXPECT_FALSE(animation.Running());
    // Once it has ended, the lock is free again and nothing was drawn.
    EXPECT_TRUE(Eventually([&] {
        std::unique_lock probe(waitingLock, std::try_to_lock);
        return probe.owns_lock();
    }));
    EXPECT_EQ(hookCalls, 0);
    EXPECT_TRUE(animation.Start(TBitmap32(8, 6), 0, {}));  // the next slide change
}

TEST(WaitingAnimation, OnAReadyContextTheHookGetsFramesOfTheCleanFramesSize) {
    TGraphicsUnit unit([] { return std::make_unique<CountingDevice>(); });
    unit.InitDX(unit.RenderContexts()[1], 0, 8, 6, 1, 0);
    unit.InitDX(unit.RenderContexts()[0], 0, 8, 6, 0, 0);
    ASSERT_TRUE(unit.RenderContexts()[1].Ready);
    unit.SelectContext(0);
    std::mutex waitingLock;
    std::atomic<int> frames{0};
    std::atomic<bool> sizeRight{true};
    {
        TWaitingAnimation animation(unit, waitingLock);
        ASSERT_TRUE(animation.Start(TBitmap32(8, 6), 1, [&](TBitmap32& frame) {
            if (frame.Width() != 8 || frame.Height() != 6) sizeRight = false;
            ++frames;
        }));
        EXPECT_TRUE(Eventually([&] { return frames >= 3; }));
    }  // ends and joins
    EXPECT_TRUE(sizeRight);
    EXPECT_EQ(unit.CurrentContextIndex(), 0);  // the slot it drew is selected only meanwhile
    unit.Shutdown(2);
}

}  // namespace
}  // namespace lumivale
