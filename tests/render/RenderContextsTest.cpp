/*
 * Checks how a graphics unit sets up its context slots, locks them and shuts them down, first
 * without a device and then with a fake one. InitDX marks a slot as created in both cases, but it
 * becomes ready only when the device delivers three render targets. Locking a context and drawing
 * to a target depend on that readiness, while the graphics lock depends on PrepareDX and
 * UnprepareDX. The fake device reports the sizes it was given through static fields.
 */
#include <gtest/gtest.h>

#include <thread>

#include "render/RenderContexts.h"

namespace lumivale {
namespace {

// Each side is rounded up on its own to the next power of two: 1366 becomes 2048, while 1024
// already is one and stays. Zero is raised to 1.
TEST(RenderContexts, TargetsArePowersOfTwo) {
    EXPECT_EQ(RenderTargetSize(1366, 768), (TPoint{2048, 1024}));
    EXPECT_EQ(RenderTargetSize(1024, 768), (TPoint{1024, 1024}));
    EXPECT_EQ(RenderTargetSize(1920, 1080), (TPoint{2048, 2048}));
    EXPECT_EQ(RenderTargetSize(1, 1), (TPoint{1, 1}));
    EXPECT_EQ(RenderTargetSize(0, 0), (TPoint{1, 1}));
}

TEST(RenderContexts, SoftwareContextsAreCreatedButNeverReady) {
    TGraphicsUnit unit;
    auto& c = unit.RenderContexts()[1];
    unit.InitDX(c, 0, 1366, 768, 1, 0);
    EXPECT_TRUE(c.Created);
    EXPECT_FALSE(c.Ready);
    EXPECT_EQ(c.Width, 1366);
    EXPECT_EQ(c.Index, 1);
    EXPECT_FALSE(unit.LockContext(c));
    const TContextLockGuard guard(unit, c);
    EXPECT_FALSE(guard.Locked());
    bool ran = false;
    unit.SelectContext(1);
    EXPECT_EQ(unit.CurrentContextIndex(), 1);
    // Without a device the handler must be skipped silently, even though slot 1 is selected and
    // created.
    unit.RenderToTarget(0, true, [&] { ran = true; });
    EXPECT_FALSE(ran);
    unit.Shutdown(2);
    EXPECT_FALSE(c.Created);
}

TEST(RenderContexts, GraphicsLockOnlyWhileEnabledAndGuardsRememberIt) {
    TGraphicsUnit unit;
    {
        const TGraphicsLockGuard before(unit);
        EXPECT_FALSE(before.Locked());
    }
    unit.PrepareDX();
    {
        const TGraphicsLockGuard held(unit);
        EXPECT_TRUE(held.Locked());
        unit.UnprepareDX();  // disabled while held: the guard still releases what it took
    }
    unit.PrepareDX();
    bool taken = false;
    // If the guard had not released the lock after it was disabled, this thread could not take it.
    // The join orders the write to the flag before the read.
    std::thread other([&] {
        const TGraphicsLockGuard g(unit);
        taken = g.Locked();
    });
    other.join();
    EXPECT_TRUE(taken);
    unit.UnprepareDX();
    EXPECT_FALSE(unit.LockGraphics());
}

class FakeDevice : public TRenderDevice {
  public:
    explicit FakeDevice(int targetsThatWork, bool throwOnFinalize = false)
        : targetsThatWork_(targetsThatWork), throwOnFinalize_(throwOnFinalize) {}
    bool Initialize(std::uintptr_t, std::int32_t w, std::int32_t h, std::int32_t) override {
        BackBuffer = {w, h};
        return true;
    }
    std::int32_t AddRenderTarget(std::int32_t w, std::int32_t h) override {
        Target = {w, h};
        // Targets are numbered from 0; once the allowed number is used up, -1 reports the failure.
        return targets_ < targetsThatWork_ ? targets_++ : -1;
    }
    bool RenderToTarget(std::int32_t target, bool, const std::function<void()>& handler) override {
        // Only the upper end is checked, so -1 would get through here. That it draws nothing in
        // the test below is the unit's doing.
        if (target >= targets_) return false;
        handler();
        return true;
    }
    std::int32_t UploadTexture(const std::string&, const TBitmap32&) override { return 0; }
    void ClearTextures() override {}
    void Finalize() override {
        if (throwOnFinalize_) throw std::runtime_error("device lost");
    }
    // Static because the unit owns the devices its factory makes; the test reads the sizes last
    // passed to whichever device was set up.
    inline static TPoint BackBuffer{};
    inline static TPoint Target{};

  private:
    int targets_ = 0;
    int targetsThatWork_;
    bool throwOnFinalize_;
};

TEST(RenderContexts, ADeviceWithAllThreeTargetsMakesTheContextReady) {
    TGraphicsUnit unit([] { return std::make_unique<FakeDevice>(3, true); });
    auto& c0 = unit.RenderContexts()[0];
    unit.InitDX(c0, 0, 0, 0, 0, -1);
    EXPECT_TRUE(c0.Ready);
    EXPECT_EQ(FakeDevice::BackBuffer, (TPoint{1, 1}));  // a zero size is raised to 1
    EXPECT_EQ(FakeDevice::Target, (TPoint{1, 1}));
    // Three targets are numbered 0, 1 and 2, so the work target is the last one made.
    EXPECT_EQ(c0.WorkTarget, 2);
    {
        const TContextLockGuard guard(unit, c0);
        EXPECT_TRUE(guard.Locked());
    }
    int runs = 0;
    unit.RenderToTarget(c0.CacheTarget, false, [&] { ++runs; });
    unit.RenderToTarget(7, false, [&] { ++runs; });
    unit.RenderToTarget(-1, false, [&] { ++runs; });
    EXPECT_EQ(runs, 1);

    TGraphicsUnit partial([] { return std::make_unique<FakeDevice>(2); });
    auto& c1 = partial.RenderContexts()[1];
    partial.InitDX(c1, 0, 1366, 768, 1, 1);
    EXPECT_FALSE(c1.Ready);  // the third target could not be made
    EXPECT_EQ(FakeDevice::Target, (TPoint{2048, 1024}));
    EXPECT_TRUE(c1.Created);

    // A device that fails to finalise does not stop the shutdown of the other slots.
    auto& c1b = unit.RenderContexts()[1];
    unit.InitDX(c1b, 0, 800, 600, 1, 1);
    unit.PrepareDX();
    // Both devices throw when finalised, yet both slots must end up not created and the graphics
    // lock, enabled just before, must be off.
    unit.Shutdown(2);
    EXPECT_FALSE(c0.Created);
    EXPECT_FALSE(c1b.Created);
    EXPECT_FALSE(unit.GraphicsLockEnabled());
}

}  // namespace
}  // namespace lumivale
