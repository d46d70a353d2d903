/*
 * Creates, selects, locks and tears down the per-monitor render contexts. InitDX fills a slot
 * through the factory and marks it Ready only if the device and its three targets succeed; locking
 * and target drawing then test that flag, so a failed slot turns them into no-ops. PrepareDX must
 * come before any use that relies on the graphics lock, since LockGraphics takes nothing until
 * then, and Shutdown releases the slots before disabling it.
 */
#include "render/RenderContexts.h"

#include <algorithm>
#include <exception>
#include <string>

#include "base/Report.h"

namespace lumivale {

namespace {
std::int32_t PowerOfTwoAtLeast(std::int32_t v) {
    // Zero and negative sizes give 1. The bound at 1 << 30 stops the doubling before it would
    // overflow, so a larger size gets 1 << 30.
    std::int32_t p = 1;
    while (p < v && p < (1 << 30)) p *= 2;
    return p;
}
}  // namespace

TPoint RenderTargetSize(std::int32_t width, std::int32_t height) {
    return {PowerOfTwoAtLeast(width), PowerOfTwoAtLeast(height)};
}

TGraphicsUnit::TGraphicsUnit(TRenderDeviceFactory factory) : factory_(std::move(factory)) {}

TGraphicsUnit::~TGraphicsUnit() {
    for (auto& c : contexts_) {
        // The try sits inside the loop so that one failing slot does not keep the rest from being
        // released, and no standard exception leaves the destructor.
        try {
            UninitializeDX(c);
        } catch (const std::exception& e) {
            ReportFailure("A render context could not be released", e);
        }
    }
}

void TGraphicsUnit::PrepareDX() {
    lockEnabled_ = true;
}

void TGraphicsUnit::UnprepareDX() {
    lockEnabled_ = false;
}

void TGraphicsUnit::InitDX(TDXRecord& context, std::uintptr_t window, std::int32_t width,
                           std::int32_t height, std::int32_t index, std::int32_t adapter) {
    context.Width = width;
    context.Height = height;
    context.Index = index;
    context.Ready = false;
    try {
        context.Device = factory_ ? factory_() : nullptr;
        if (context.Device &&
            context.Device->Initialize(window, std::max(1, width), std::max(1, height),
                                       std::max(0, adapter))) {
            // Set before the targets are made; a negative index below or an exception from
            // AddRenderTarget takes it back.
            context.Ready = true;
            const TPoint size = RenderTargetSize(width, height);
            context.CleanTarget = context.Device->AddRenderTarget(size.X, size.Y);
            context.CacheTarget = context.Device->AddRenderTarget(size.X, size.Y);
            context.WorkTarget = context.Device->AddRenderTarget(size.X, size.Y);
            if (context.CleanTarget < 0 || context.CacheTarget < 0 || context.WorkTarget < 0)
                context.Ready = false;
        }
    } catch (const std::exception&) {
        context.Ready = false;
    }
    // Made even when the device failed; LockContext still refuses such a slot because it is not
    // Ready.
    context.ContextLock = std::make_unique<std::recursive_mutex>();
    context.Created = true;
}

void TGraphicsUnit::SelectContext(std::int32_t index) {
    current_ = std::clamp<std::int32_t>(index, 0, MaxMonitors - 1);
}

void TGraphicsUnit::UninitializeDX(TDXRecord& context) {
    if (context.Created) {
        if (context.Ready) {
            // Cleared before Finalize, so the slot stays out of use even when Finalize throws.
            context.Ready = false;
            try {
                context.Device->Finalize();
            } catch (const std::exception& e) {
                ReportFailure("A render device could not be finalised", e);
            }
        }
        context.Device.reset();
    }
    // No thread may still hold this lock here: destroying a locked mutex is undefined.
    context.ContextLock.reset();
    context.Created = false;
}

void TGraphicsUnit::Shutdown(std::int32_t slotsInUse) {
    for (std::int32_t i = 0; i < std::min(slotsInUse, MaxMonitors); ++i) {
        try {
            auto& c = contexts_[static_cast<std::size_t>(i)];
            if (c.Ready) SelectContext(i);
            UninitializeDX(c);
        } catch (const std::exception& e) {
            ReportFailure("Render context " + std::to_string(i) + " could not be shut down", e);
        }
    }
    UnprepareDX();
}

bool TGraphicsUnit::LockGraphics() {
    if (!lockEnabled_) return false;
    graphicsLock_.lock();
    return true;
}

void TGraphicsUnit::UnlockGraphics() {
    // Does not look at lockEnabled_, so a thread that locked before UnprepareDX can still release.
    graphicsLock_.unlock();
}

bool TGraphicsUnit::LockContext(TDXRecord& context) {
    if (!context.Ready || !context.ContextLock) return false;
    context.ContextLock->lock();
    return true;
}

void TGraphicsUnit::UnlockContext(TDXRecord& context) {
    if (context.ContextLock) context.ContextLock->unlock();
}

void TGraphicsUnit::RenderToTarget(std::int32_t target, bool clear,
                                   const std::function<void()>& handler) {
    TDXRecord& c = CurrentContext();
    if (!c.Ready || !c.Device || target < 0) return;
    c.Device->RenderToTarget(target, clear, handler);
}

void TGraphicsUnit::DXSaveLastCleanBufferToTexture(std::int32_t index,
                                                   const TBitmap32& cleanFrame) {
    const TGraphicsLockGuard lock(*this);
    SelectContext(index);
    TDXRecord& c = CurrentContext();
    RenderToTarget(c.CleanTarget, true, [&] {
        if (c.Device) c.Device->UploadTexture("cleanframe", cleanFrame);
    });
}

TGraphicsUnit& GraphicsUnit() {
    // Built on first call, without a factory, so InitDX on it leaves Device null.
    static TGraphicsUnit unit;
    return unit;
}

}  // namespace lumivale
