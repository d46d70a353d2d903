#pragma once
// The system's local date and time, read cheaply enough for every frame: the time comes from
// the system's UTC clock on each read, the zone's offset from UTC (which means reading the
// zone's rules) is looked up once per second. Zones change their offset only at whole seconds,
// so the date and time read are those the local time gives.
#include <QDateTime>
#include <functional>
#include <limits>

namespace lumivale {

// The offset last looked up and the UTC second it holds for.
struct TZoneOffsetCache {
    qint64 Second = std::numeric_limits<qint64>::min();
    int Offset = 0;
};

// The local date and time of the instant `msSinceEpoch` (UTC), looking the zone's offset up only
// when the instant lies in another second than the cache holds.
QDateTime LocalFromUtc(qint64 msSinceEpoch, TZoneOffsetCache& cache);

// A clock giving the local date and time now, with its own cache.
std::function<QDateTime()> SystemLocalClock();

}  // namespace lumivale
