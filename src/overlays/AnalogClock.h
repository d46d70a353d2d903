#pragma once
// The analog clock over the main monitor: a dial and three hands from the package ("o:clock:*"),
// at a position code (7: random at every slide, never where the calendar is). The dial with
// its hands is composed once per displayed second; every other frame only blends that picture.
#include <QDateTime>
#include <cstdint>
#include <functional>

#include "overlays/OverlayAnimation.h"
#include "platform/Random.h"

namespace lumivale {

// Hand angles in radians, clockwise from 12.
struct THandAngles {
    double Hour = 0;
    double Minute = 0;
    double Second = 0;
};
THandAngles ClockHandAngles(int hour, int minute, int second);

class TOverlayAnimationAnalogClock final : public TOverlayAnimation {
  public:
    TOverlayAnimationAnalogClock(TOverlayDataProvider* provider, TRandom& random,
                                 std::function<QDateTime()> now);

    void Draw(TOverlayCanvas& target, std::int32_t elapsedMs) override;
    void Reset(bool flag) override;
    bool Moving() const override { return false; }
    bool Changed() const override;

    std::uint32_t Position() const { return position_; }
    const TBitmapOverlay& Face() const { return face_; }
    const TBitmap32& Composite() const { return composite_; }

  private:
    void Placement(std::int32_t W, std::int32_t H);

    TRandom& random_;
    std::function<QDateTime()> now_;
    std::uint32_t position_ = 0;
    std::int32_t spacing_ = 0;
    bool randomPosition_ = false;
    bool placed_ = false;
    bool replaceRequested_ = false;
    TBitmapOverlay face_, secondHand_, minuteHand_, hourHand_;
    TBitmap32 composite_;
    qint64 lastDrawn_ = -1;  // the second shown by the composite (seconds since the epoch)
};

}  // namespace lumivale
