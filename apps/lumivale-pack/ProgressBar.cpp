/*
 * Draws a progress bar over itself on one stderr line, and leaves that line with a newline when
 * the object goes. Update decides whether a redraw is due and Draw formats it.
 */
#include "ProgressBar.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace lumivale::pack {

ProgressBar::ProgressBar(std::uint64_t minimumTotal)
    : terminal_(::isatty(STDERR_FILENO) == 1), minimumTotal_(minimumTotal) {}

ProgressBar::ProgressBar(std::uint64_t minimumTotal, std::string countUnit)
    : terminal_(::isatty(STDERR_FILENO) == 1),
      minimumTotal_(minimumTotal),
      countUnit_(std::move(countUnit)) {}

ProgressBar::~ProgressBar() {
    if (drawn_) std::fputc('\n', stderr);
}

void ProgressBar::Update(std::uint64_t done, std::uint64_t total) {
    if (!terminal_ || total < minimumTotal_) return;
    const auto now = std::chrono::steady_clock::now();
    // The first and the final state are drawn without waiting, so the bar can reach 100%.
    if (done < total && drawn_ && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    Draw(done, total);
}

void ProgressBar::Draw(std::uint64_t done, std::uint64_t total) {
    constexpr int kWidth = 40;
    // total must not be 0 here; a minimum of at least 1 makes Update return before that. With 3 of
    // 8 done, 120 / 8 gives 15 marks, and the percentage is 37.
    const int filled = static_cast<int>(done * kWidth / total);
    std::string bar(filled, '#');
    bar.resize(kWidth, '.');
    // Shifting by 20 divides bytes by 1048576; counted things are shown as they are.
    const int shift = countUnit_.empty() ? 20 : 0;
    std::fprintf(stderr, "\r[%s] %3d%% %llu/%llu %s", bar.c_str(),
                 static_cast<int>(done * 100 / total),
                 static_cast<unsigned long long>(done >> shift),
                 static_cast<unsigned long long>(total >> shift),
                 countUnit_.empty() ? "MB" : countUnit_.c_str());
    std::fflush(stderr);
    drawn_ = true;
}

}  // namespace lumivale::pack
