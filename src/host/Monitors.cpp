#include "host/Monitors.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace lumivale {
namespace {

// Squared distance from (0, 0) to the nearest pixel of r.
std::int64_t DistanceToOrigin(const QRect& r) {
    const std::int64_t dx = r.left() > 0 ? r.left() : (r.right() < 0 ? -r.right() : 0);
    const std::int64_t dy = r.top() > 0 ? r.top() : (r.bottom() < 0 ? -r.bottom() : 0);
    return dx * dx + dy * dy;
}

}  // namespace

int MainMonitor(const std::vector<QRect>& monitors) {
    int best = 0;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (int i = 0; i < static_cast<int>(monitors.size()); ++i) {
        if (monitors[i].isEmpty()) continue;
        const std::int64_t d = DistanceToOrigin(monitors[i]);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

int MonitorsUsed(int monitorCount, bool disableTwoMonitors) {
    if (disableTwoMonitors) return 1;
    return std::clamp(monitorCount, 1, kMaxMonitors);
}

std::vector<QRect> WindowAreas(const QRect& windowOnScreen, const std::vector<QRect>& monitors) {
    // A monitor holding another one is the screen as a whole (an output's own entry beside the
    // monitors it is split into), and a mirrored monitor repeats an earlier one: neither gets a
    // slide of its own.
    const auto holdsAnother = [&](const QRect& m) {
        for (const QRect& other : monitors)
            if (!other.isEmpty() && other != m && m.contains(other)) return true;
        return false;
    };
    std::vector<QRect> areas;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const QRect& m = monitors[i];
        const bool repeated = std::find(monitors.begin(), monitors.begin() + long(i), m) !=
                              monitors.begin() + long(i);
        if (!m.isEmpty() && !repeated && !holdsAnother(m) && windowOnScreen.contains(m) &&
            static_cast<int>(areas.size()) < kMaxMonitors)
            areas.push_back(m.translated(-windowOnScreen.topLeft()));
    }
    if (areas.size() < 2) return {QRect(QPoint(0, 0), windowOnScreen.size())};
    return areas;
}

int MonitorForSlot(int slot, int mainMonitor) {
    if (slot == 0) return mainMonitor;
    return slot == mainMonitor ? 0 : slot;
}

}  // namespace lumivale
