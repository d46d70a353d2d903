/*
 * Sets the calling thread's nice value to 5 on Linux; elsewhere the call does nothing.
 */
#include "net/WorkerPriority.h"

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace lumivale {
namespace {

constexpr int kNetworkNice = 5;

}  // namespace

void LowerThreadPriority() {
#ifdef __linux__
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kNetworkNice);
#endif
}

}  // namespace lumivale
