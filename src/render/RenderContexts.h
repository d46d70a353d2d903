#pragma once
// One render context per monitor (at most five), the current context, the process-wide
// graphics lock and each context's own lock. A context is Ready only when a drawing device
// was made for it with its three render targets; the software back end makes none, so no
// context is Ready and every drawing path takes the bitmap branch.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "render/Bitmap32.h"
#include "render/Geometry.h"

namespace lumivale {

inline constexpr std::int32_t MaxMonitors = 5;

// A drawing device bound to one monitor's window (a later GPU back end provides it).
class TRenderDevice {
  public:
    virtual ~TRenderDevice() = default;
    // Back-buffer size already raised to at least 1 x 1; adapter to at least 0.
    virtual bool Initialize(std::uintptr_t window, std::int32_t width, std::int32_t height,
                            std::int32_t adapter) = 0;
    // A 32-bit ARGB target; its index, or -1.
    virtual std::int32_t AddRenderTarget(std::int32_t width, std::int32_t height) = 0;
    // Runs handler in a scene on the target; false (and nothing drawn) when it cannot.
    virtual bool RenderToTarget(std::int32_t target, bool clear,
                                const std::function<void()>& handler) = 0;
    // Named textures, names compared without case. -1 when the upload fails, in which case an
    // entry of that name is removed.
    virtual std::int32_t UploadTexture(const std::string& name, const TBitmap32& bitmap) = 0;
    virtual void ClearTextures() = 0;
    virtual void Finalize() = 0;
};

// Makes a device for a context, or none.
using TRenderDeviceFactory = std::function<std::unique_ptr<TRenderDevice>()>;

struct TDXRecord {
    std::unique_ptr<TRenderDevice> Device;
    bool Ready = false;    // device initialised and all three targets made
    bool Created = false;  // InitDX ran on this slot
    std::int32_t Index = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t CleanTarget = -1;
    std::int32_t CacheTarget = -1;
    std::int32_t WorkTarget = -1;
    // Serialises changes to and drawing of this context's textures; exists while Created.
    std::unique_ptr<std::recursive_mutex> ContextLock;
};

// Render targets are the smallest powers of two at or above the window's size
// (1920 x 1080 gives 2048 x 2048; 0 counts as 1).
TPoint RenderTargetSize(std::int32_t width, std::int32_t height);

class TGraphicsUnit {
  public:
    explicit TGraphicsUnit(TRenderDeviceFactory factory = {});
    ~TGraphicsUnit();
    TGraphicsUnit(const TGraphicsUnit&) = delete;
    TGraphicsUnit& operator=(const TGraphicsUnit&) = delete;

    std::array<TDXRecord, MaxMonitors>& RenderContexts() { return contexts_; }
    TDXRecord& CurrentContext() { return contexts_[static_cast<std::size_t>(current_)]; }
    std::int32_t CurrentContextIndex() const { return current_; }

    // Enables the graphics lock (full-screen mode, before the first InitDX).
    void PrepareDX();
    // Disables it again; a thread holding it releases it through its guard.
    void UnprepareDX();
    void InitDX(TDXRecord& context, std::uintptr_t window, std::int32_t width, std::int32_t height,
                std::int32_t index, std::int32_t adapter);
    void SelectContext(std::int32_t index);
    void UninitializeDX(TDXRecord& context);
    // Selects (when Ready) and uninitialises each slot in use, then UnprepareDX; a failing
    // slot does not stop the others.
    void Shutdown(std::int32_t slotsInUse);

    // True when the lock was taken (it is enabled); pair with UnlockGraphics only then.
    bool LockGraphics();
    void UnlockGraphics();
    bool GraphicsLockEnabled() const { return lockEnabled_.load(); }
    // True when the context is Ready and its lock was taken.
    bool LockContext(TDXRecord& context);
    void UnlockContext(TDXRecord& context);

    // Runs handler on a render target of the current context; nothing when it is not Ready or
    // the target is not valid.
    void RenderToTarget(std::int32_t target, bool clear, const std::function<void()>& handler);
    // Puts a monitor's clean frame into its CleanTarget (under the graphics lock).
    void DXSaveLastCleanBufferToTexture(std::int32_t index, const TBitmap32& cleanFrame);

  private:
    TRenderDeviceFactory factory_;
    std::array<TDXRecord, MaxMonitors> contexts_;
    std::int32_t current_ = 0;
    std::recursive_mutex graphicsLock_;
    std::atomic<bool> lockEnabled_{false};
};

// The unit the saver window uses (software back end).
TGraphicsUnit& GraphicsUnit();

// Holds the graphics lock for a scope when it is enabled, and remembers whether it took it.
class TGraphicsLockGuard {
  public:
    explicit TGraphicsLockGuard(TGraphicsUnit& unit) : unit_(unit), locked_(unit.LockGraphics()) {}
    ~TGraphicsLockGuard() {
        if (locked_) unit_.UnlockGraphics();
    }
    TGraphicsLockGuard(const TGraphicsLockGuard&) = delete;
    TGraphicsLockGuard& operator=(const TGraphicsLockGuard&) = delete;
    bool Locked() const { return locked_; }

  private:
    TGraphicsUnit& unit_;
    bool locked_;
};

// Holds a context's lock for a scope when the context is Ready, and remembers whether it did.
class TContextLockGuard {
  public:
    TContextLockGuard(TGraphicsUnit& unit, TDXRecord& context)
        : unit_(unit), context_(context), locked_(unit.LockContext(context)) {}
    ~TContextLockGuard() {
        if (locked_) unit_.UnlockContext(context_);
    }
    TContextLockGuard(const TContextLockGuard&) = delete;
    TContextLockGuard& operator=(const TContextLockGuard&) = delete;
    bool Locked() const { return locked_; }

  private:
    TGraphicsUnit& unit_;
    TDXRecord& context_;
    bool locked_;
};

}  // namespace lumivale
