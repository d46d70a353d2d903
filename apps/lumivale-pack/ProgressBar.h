#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace lumivale::pack {

// A one-line bar on stderr for builds large enough to take a while, redrawn at most ten times
// a second; silent when stderr is not a terminal.
class ProgressBar {
  public:
    explicit ProgressBar(std::uint64_t minimumTotal = std::uint64_t{64} << 20);
    // Counts things (frames, slides) instead of bytes: shown as "done/total unit".
    ProgressBar(std::uint64_t minimumTotal, std::string countUnit);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;
    void Update(std::uint64_t done, std::uint64_t total);

  private:
    void Draw(std::uint64_t done, std::uint64_t total);
    bool terminal_;
    bool drawn_ = false;
    std::uint64_t minimumTotal_;
    std::string countUnit_;  // empty: bytes, shown in MB
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace lumivale::pack
