#pragma once
// Large pixel buffers are mapped from the system in whole huge pages. Mapping, faulting in and
// zeroing 8 MB costs milliseconds (more when the kernel must first assemble huge pages), and a
// slideshow frees and makes the same few frame sizes at every slide change. The pool keeps a
// bounded number of freed mappings and hands them out again for the same length; what it does
// not keep goes back to the system. Mappings that no one took back during a whole slide change
// go back too (ReleaseUnneeded), so a show holds only the frames it really makes again.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace lumivale {

class TPixelPool {
  public:
    TPixelPool(std::size_t maxBytes, std::size_t maxBuffers)
        : maxBytes_(maxBytes), maxBuffers_(maxBuffers) {}
    ~TPixelPool();  // returns every kept mapping
    TPixelPool(const TPixelPool&) = delete;
    TPixelPool& operator=(const TPixelPool&) = delete;

    // A kept mapping of exactly `length` bytes (not zeroed), or nullptr.
    void* Take(std::size_t length);
    // Keeps the mapping when it fits the bounds, else unmaps it.
    void Give(void* start, std::size_t length);

    std::size_t KeptBytes() const;

    // Returns the mappings that stayed kept since the last call, oldest first: the fewest the
    // pool held in that time were never needed. Called once per slide change.
    void ReleaseUnneeded();

    // The pool every bitmap uses.
    static TPixelPool& Shared();

    // Faults in `count` buffers for bitmaps of width x height and leaves them in the shared
    // pool (as far as it keeps them), so that the first bitmaps of that size cost no page
    // faults. For a worker thread with time to spare.
    static void Prefault(std::int32_t width, std::int32_t height, int count);

  private:
    struct Mapping {
        void* Start;
        std::size_t Length;
    };
    const std::size_t maxBytes_, maxBuffers_;
    mutable std::mutex lock_;
    std::vector<Mapping> kept_;  // oldest first
    std::size_t keptBytes_ = 0;
    std::size_t fewestKept_ = 0;  // since the last ReleaseUnneeded
};

}  // namespace lumivale
