#include "render/ParallelBands.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace lumivale {

namespace {
constexpr std::int64_t kWorkPerBand = std::int64_t{1} << 21;
constexpr unsigned kMaxBands = 4;
}  // namespace

void ForEachBand(std::int32_t first, std::int32_t last, std::int64_t work,
                 const std::function<void(std::int32_t, std::int32_t)>& draw) {
    const std::int32_t rows = last - first;
    if (rows <= 0) return;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const auto bands = static_cast<std::int32_t>(std::min<std::int64_t>(
        {std::int64_t{std::min(cores, kMaxBands)}, std::max<std::int64_t>(1, work / kWorkPerBand),
         std::int64_t{rows}}));
    if (bands <= 1) {
        draw(first, last);
        return;
    }
    std::vector<std::thread> helpers;
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(bands));
    const auto bandStart = [&](std::int32_t b) {
        return first + static_cast<std::int32_t>(std::int64_t{rows} * b / bands);
    };
    const auto run = [&](std::int32_t b) {
        try {
            draw(bandStart(b), bandStart(b + 1));
        } catch (...) {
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
    for (auto& t : helpers) t.join();
    for (const auto& e : errors)
        if (e) std::rethrow_exception(e);
}

}  // namespace lumivale
