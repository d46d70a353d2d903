#pragma once
// Which monitors the saver covers, and which window slot shows which monitor.
#include <QPoint>
#include <QRect>
#include <vector>

namespace lumivale {

inline constexpr int kMaxMonitors = 5;

// The monitor containing point (0, 0), else the one nearest to it (the first of equals);
// 0 when there is none.
int MainMonitor(const std::vector<QRect>& monitors);

// min(count, 5), at least 1; 1 when only the main monitor is to be used.
int MonitorsUsed(int monitorCount, bool disableTwoMonitors);

// The monitor shown by window slot i (slot 0 is the main window on the main monitor): the
// main monitor's own slot shows monitor 0 instead.
int MonitorForSlot(int slot, int mainMonitor);

// The areas of a window (given by its place on its screen) that get slides of their own: the
// monitors lying wholly inside it (at most five, in the window's own coordinates) when there are
// two or more, else the whole window. A monitor that holds another one (the whole screen beside
// the monitors it is split into) and a repeat of an earlier one (a mirror) are left out.
std::vector<QRect> WindowAreas(const QRect& windowOnScreen, const std::vector<QRect>& monitors);

}  // namespace lumivale
