#pragma once
// CPU time used by the whole process (all its threads), for the transition benchmarks.
#include <ctime>

namespace lumivale::bench {

// Milliseconds of CPU time used by the process.
inline double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

}  // namespace lumivale::bench
