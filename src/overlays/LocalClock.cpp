/*
 * Converts UTC instants to local time, keeping the zone offset in a caller-held cache.
 */
#include "overlays/LocalClock.h"

#include <memory>

namespace lumivale {

QDateTime LocalFromUtc(qint64 msSinceEpoch, TZoneOffsetCache& cache) {
    qint64 second = msSinceEpoch / 1000;
    // Division rounds toward zero, so −1 ms would give second 0; stepping down gives −1.
    if (msSinceEpoch % 1000 < 0) --second;
    if (second != cache.Second) {
        cache.Offset = QDateTime::fromMSecsSinceEpoch(second * 1000, Qt::LocalTime).offsetFromUtc();
        cache.Second = second;
    }
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::OffsetFromUTC, cache.Offset);
}

std::function<QDateTime()> SystemLocalClock() {
    auto cache = std::make_shared<TZoneOffsetCache>();
    return [cache] { return LocalFromUtc(QDateTime::currentMSecsSinceEpoch(), *cache); };
}

}  // namespace lumivale
