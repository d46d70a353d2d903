/*
 * Keeps freed pixel mappings for reuse by length, bounded by total bytes and by count. Take
 * removes a mapping from the list and Give adds one, evicting the oldest to make room, so the pool
 * owns exactly what is listed. Both track the lowest count reached, from which ReleaseUnneeded
 * derives how many mappings went unused. One lock guards this state.
 */
#include "render/PixelPool.h"

#include <algorithm>

#include "render/Bitmap32.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace lumivale {
namespace {

void Unmap(void* start, std::size_t length) {
#ifdef __linux__
    munmap(start, length);
#else
    (void)start;
    (void)length;
#endif
}

}  // namespace

TPixelPool::~TPixelPool() {
    for (const Mapping& m : kept_) Unmap(m.Start, m.Length);
}

void* TPixelPool::Take(std::size_t length) {
    const std::lock_guard guard(lock_);
    // The most recently kept first: its pages are the likeliest to be in the caches.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
        if (it->Length != length) continue;
        void* start = it->Start;
        keptBytes_ -= length;
        // A reverse iterator's base() lies one element further on, so stepping first yields the
        // element `it` refers to.
        kept_.erase(std::next(it).base());
        fewestKept_ = std::min(fewestKept_, kept_.size());
        return start;
    }
    return nullptr;
}

void TPixelPool::Give(void* start, std::size_t length) {
    {
        const std::lock_guard guard(lock_);
        if (length <= maxBytes_ && maxBuffers_ > 0) {
            // Room is made by returning the oldest mappings.
            std::vector<Mapping> drop;
            // Since length <= maxBytes_, emptying the list always makes enough room, and the loop
            // ends.
            while (!kept_.empty() &&
                   (keptBytes_ + length > maxBytes_ || kept_.size() >= maxBuffers_)) {
                drop.push_back(kept_.front());
                keptBytes_ -= kept_.front().Length;
                kept_.erase(kept_.begin());
            }
            // Noted after evicting and before adding, when the count is at its lowest.
            fewestKept_ = std::min(fewestKept_, kept_.size());
            kept_.push_back({start, length});
            keptBytes_ += length;
            // Null marks the mapping as kept; otherwise it is unmapped below, outside the lock.
            start = nullptr;
            for (const Mapping& m : drop) Unmap(m.Start, m.Length);
        }
    }
    if (start != nullptr) Unmap(start, length);
}

void TPixelPool::ReleaseUnneeded() {
    std::vector<Mapping> drop;
    {
        const std::lock_guard guard(lock_);
        // If the count fell from 6 to 2 and rose to 5, the two oldest go and three stay.
        const std::size_t n = std::min(fewestKept_, kept_.size());
        drop.assign(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(n));
        kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(n));
        for (const Mapping& m : drop) keptBytes_ -= m.Length;
        // Starts the next interval from what is left.
        fewestKept_ = kept_.size();
    }
    for (const Mapping& m : drop) Unmap(m.Start, m.Length);
}

std::size_t TPixelPool::KeptBytes() const {
    const std::lock_guard guard(lock_);
    return keptBytes_;
}

void TPixelPool::Prefault(std::int32_t width, std::int32_t height, int count) {
    // All bitmaps live until the end; freeing each in turn could hand the same buffer out again.
    std::vector<TBitmap32> made;
    for (int i = 0; i < count; ++i) {
        made.emplace_back(width, height);
        made.back().Clear(clTransparent32);  // every page written once
    }
}  // returned to the pool here

TPixelPool& TPixelPool::Shared() {
    // Enough for the frames of a slide change on a 1920 x 1080 monitor (8 MB each).
    static TPixelPool pool(std::size_t{128} << 20, 16);
    // Sixteen mappings of 8 MiB reach both bounds exactly.
    return pool;
}

}  // namespace lumivale
