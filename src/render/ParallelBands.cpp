/*
 * Draws a run of rows in consecutive bands on several threads, either with threads started for one
 * call (ForEachBand) or with helpers that sleep between frames (TBandWorkers). Run publishes the
 * bands under the lock and raises the generation; each woken helper claims its own band, and the
 * caller draws the first band and then whatever is still unclaimed. Claiming empties a band under
 * the lock, so it is drawn once. Exceptions are stored while bands are being drawn and rethrown
 * only after all have ended, because the threads use the caller's `draw` by reference.
 */
#include "render/ParallelBands.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace lumivale {

namespace {
// Work is divided by this and rounded down, so a second band needs at least 2 * 2^21 units:
// 5,000,000 units give 2 bands.
constexpr std::int64_t kWorkPerBand = std::int64_t{1} << 21;
constexpr unsigned kMaxBands = 4;
}  // namespace

void ForEachBand(std::int32_t first, std::int32_t last, std::int64_t work, const TBandDraw& draw) {
    const std::int32_t rows = last - first;
    if (rows <= 0) return;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The smallest of three limits wins: threads, work and rows. The row limit keeps every band at
    // least one row high.
    const auto bands = static_cast<std::int32_t>(std::min<std::int64_t>(
        {std::int64_t{std::min(cores, kMaxBands)}, std::max<std::int64_t>(1, work / kWorkPerBand),
         std::int64_t{rows}}));
    if (bands <= 1) {
        draw(first, last);
        return;
    }
    std::vector<std::thread> helpers;
    // One slot per band lets the threads store errors without a lock, and the joins below make the
    // slots visible to the caller.
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(bands));
    const auto bandStart = [&](std::int32_t b) {
        // Multiplying before dividing spreads the remainder and makes neighbouring bands meet
        // exactly: 10 rows in 4 bands start at 0, 2, 5 and 7, and the last ends at 10.
        return first + static_cast<std::int32_t>(std::int64_t{rows} * b / bands);
    };
    const auto run = [&](std::int32_t b) {
        try {
            draw(bandStart(b), bandStart(b + 1));
        } catch (...) {
            // An exception leaving a thread's function would end the program, so it is carried
            // back to the caller.
            errors[static_cast<std::size_t>(b)] = std::current_exception();
        }
    };
    for (std::int32_t b = 1; b < bands; ++b) {
        try {
            helpers.emplace_back(run, b);
        } catch (const std::system_error&) {  // no thread to be had: draw the band here
            run(b);
        }
    }
    run(0);
    // The helpers refer to locals of this call, so all are joined before anything is rethrown.
    for (auto& t : helpers) t.join();
    for (const auto& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace lumivale

namespace lumivale {

TBandWorkers::TBandWorkers(int helpers) {
    if (helpers < 0) {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        helpers = static_cast<int>(std::min(cores, kMaxBands)) - 1;
    }
    errors_.resize(static_cast<std::size_t>(helpers) + 1);
    for (int i = 0; i < helpers; ++i) {
        try {
            helpers_.emplace_back([this, i] { Serve(static_cast<std::size_t>(i) + 1); });
        } catch (const std::system_error&) {
            break;  // no more threads to be had: fewer bands
        }
    }
    // Bands follow the threads really started: the slots match the helpers plus the caller.
    errors_.resize(helpers_.size() + 1);
}

TBandWorkers::~TBandWorkers() {
    {
        const std::lock_guard guard(lock_);
        // Set under the lock so that a helper between testing its condition and falling asleep
        // cannot miss the wake-up.
        quit_ = true;
    }
    wake_.notify_all();
    for (auto& t : helpers_) t.join();
}

// Helper `index` serves only bands_[index]; band 0 belongs to the calling thread.
void TBandWorkers::Serve(std::size_t index) {
    std::uint64_t seen = 0;
    for (;;) {
        std::pair<std::int32_t, std::int32_t> band{0, 0};
        const TBandDraw* job = nullptr;
        {
            std::unique_lock guard(lock_);
            // Comparing generations copes with spurious wake-ups and with a Run that began before
            // this helper was waiting.
            wake_.wait(guard, [&] { return quit_ || generation_ != seen; });
            if (quit_) return;
            seen = generation_;
            // A band the caller has not drawn itself yet is taken (a helper that wakes late
            // finds its band drawn and waits for the next frame).
            if (bands_[index].first < bands_[index].second) {
                // Emptying the band and counting it as pending happen under one lock, so Run
                // cannot find the band gone while pending_ misses it.
                band = std::exchange(bands_[index], {0, 0});
                job = job_;
                ++pending_;
            }
        }
        if (!job) continue;
        std::exception_ptr error;
        try {
            (*job)(band.first, band.second);
        } catch (...) {
            error = std::current_exception();
        }
        {
            const std::lock_guard guard(lock_);
            // Stored before pending_ drops, so the error is in place when Run wakes.
            errors_[index] = error;
            if (--pending_ == 0) done_.notify_one();
        }
    }
}

void TBandWorkers::Run(std::int32_t first, std::int32_t last, std::int64_t pixels,
                       const TBandDraw& draw) {
    const std::int32_t rows = last - first;
    if (rows <= 0) return;
    const auto count = static_cast<std::int32_t>(helpers_.size()) + 1;
    // With fewer rows than bands some bands would be empty, so the caller draws everything itself.
    if (helpers_.empty() || pixels < kMinPixels || rows < count) {
        draw(first, last);
        return;
    }
    const auto bandStart = [&](std::int32_t b) {
        return first + static_cast<std::int32_t>(std::int64_t{rows} * b / count);
    };
    {
        const std::lock_guard guard(lock_);
        bands_.assign(static_cast<std::size_t>(count), {});
        for (std::int32_t b = 0; b < count; ++b)
            bands_[static_cast<std::size_t>(b)] = {bandStart(b), bandStart(b + 1)};
        std::fill(errors_.begin(), errors_.end(), nullptr);
        job_ = &draw;
        // Counts bands claimed by helpers and not yet finished, not bands handed out, so it starts
        // at zero.
        pending_ = 0;
        ++generation_;
    }
    wake_.notify_all();
    std::exception_ptr mine;
    const auto drawHere = [&](std::pair<std::int32_t, std::int32_t> band) {
        try {
            draw(band.first, band.second);
        } catch (...) {
            // Caught rather than let through, since leaving Run now would pull `draw` from under
            // the helpers. Only the caller's first error is kept.
            if (!mine) mine = std::current_exception();
        }
    };
    drawHere({bandStart(0), bandStart(1)});
    // The bands no helper has taken yet (helpers kept from a core by other programs) are drawn
    // here rather than waited for.
    for (std::size_t b = 1; b < bands_.size(); ++b) {
        std::pair<std::int32_t, std::int32_t> band{0, 0};
        {
            const std::lock_guard guard(lock_);
            if (bands_[b].first < bands_[b].second) band = std::exchange(bands_[b], {0, 0});
        }
        if (band.first < band.second) drawHere(band);
    }
    std::unique_lock guard(lock_);
    // By now every band has been claimed, so pending_ can only fall, and zero means the frame is
    // complete.
    done_.wait(guard, [&] { return pending_ == 0; });
    job_ = nullptr;
    // The caller's own error takes precedence, then that of the lowest helper band.
    if (mine) std::rethrow_exception(mine);
    for (const auto& e : errors_)
        if (e) std::rethrow_exception(e);
}

}  // namespace lumivale
