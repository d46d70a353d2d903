/*
 * Names the running program through Linux's /proc/self/exe link, left unresolved.
 */
#include "base/OwnExecutable.h"

namespace lumivale {

std::filesystem::path OwnExecutablePath() {
    return std::filesystem::path("/proc/self/exe");
}

}  // namespace lumivale
