/*
 * Composes a dial and three rotated hands into one picture and blends it at a position derived
 * from a code. Draw places the clock when needed, recomposes only when the local second has
 * changed, then blends. Position codes are exchanged with the calendar through the provider:
 * "ClockPos" is written here and "CalendPos" is handed to the random choice.
 */
#include "overlays/AnalogClock.h"

#include <numbers>
#include <string>

#include "overlays/PackageBounds.h"
#include "overlays/ScreenPosition.h"

namespace lumivale {
namespace {

// The local time counted in whole seconds, so that any change of the shown time differs.
qint64 LocalSecond(const QDateTime& t) {
    return t.date().toJulianDay() * 86400 + t.time().msecsSinceStartOfDay() / 1000;
}

}  // namespace

// One step is 6 degrees, a sixtieth of a turn. At 15:30:00 the hour hand stands at 15 * 5 + 2.5 =
// 77.5 steps, 465 degrees, which is one full turn and 105 degrees; the minute hand stands at 180.
THandAngles ClockHandAngles(int hour, int minute, int second) {
    constexpr double step = std::numbers::pi / 30;
    return {(hour * 5 + minute * 5 / 60.0) * step, (minute + second / 60.0) * step, second * step};
}

TOverlayAnimationAnalogClock::TOverlayAnimationAnalogClock(TOverlayDataProvider* provider,
                                                           TRandom& random,
                                                           std::function<QDateTime()> now)
    : TOverlayAnimation(provider), random_(random), now_(std::move(now)) {
    if (!HasData("o:clock:face")) return;
    LoadPngImage(face_, "o:clock:face");
    LoadPngImage(secondHand_, "o:clock:hand sec");
    LoadPngImage(minuteHand_, "o:clock:hand min");
    LoadPngImage(hourHand_, "o:clock:hand h");
    position_ = static_cast<std::uint32_t>(ReadNumber("o:clock:position"));
    // A random code is not chosen or published until the first Draw, through Placement.
    if (position_ == kRandomPosition) {
        randomPosition_ = true;
        replaceRequested_ = true;
    } else {
        Provider->SetValue("ClockPos", std::to_string(position_));
    }
    spacing_ = BoundedOffset(ReadNumber("o:clock:spacing"));
    composite_.SetSize(face_.Width(), face_.Height());
    composite_.SetDrawMode(TDrawMode::Blend);
    initialized_ = true;
}

void TOverlayAnimationAnalogClock::Placement(std::int32_t W, std::int32_t H) {
    if (randomPosition_) {
        position_ =
            static_cast<std::uint32_t>(ChooseRandomPosition(random_, *Provider, "CalendPos"));
        Provider->SetValue("ClockPos", std::to_string(position_));
    }
    // Without a result the face keeps the coordinates it had.
    if (const auto p = PositionOnTarget(static_cast<std::int32_t>(position_), W, H, face_.Width(),
                                        face_.Height(), spacing_)) {
        face_.X = static_cast<float>(p->X);
        face_.Y = static_cast<float>(p->Y);
    }
    for (TBitmapOverlay* hand : {&secondHand_, &minuteHand_, &hourHand_}) {
        hand->X = face_.X;
        hand->Y = face_.Y;
    }
    placed_ = true;
}

bool TOverlayAnimationAnalogClock::Changed() const {
    return !placed_ || replaceRequested_ || LocalSecond(now_()) != lastDrawn_;
}

void TOverlayAnimationAnalogClock::Draw(TOverlayCanvas& target, std::int32_t elapsedMs) {
    TOverlayAnimation::Draw(target, elapsedMs);
    // The time is read once, so the angles and the remembered second belong to the same instant.
    const QDateTime now = now_();
    if (!placed_ || replaceRequested_) {
        Placement(target.Width(), target.Height());
        replaceRequested_ = false;
    }
    const qint64 second = LocalSecond(now);
    if (second != lastDrawn_) {
        const QTime t = now.time();
        const THandAngles a = ClockHandAngles(t.hour(), t.minute(), t.second());
        // Copying the dial afresh wipes the hands of the previous second.
        composite_.Assign(face_.Bitmap);
        DrawRotated(composite_, 255, hourHand_, a.Hour);
        DrawRotated(composite_, 255, minuteHand_, a.Minute);
        DrawRotated(composite_, 255, secondHand_, a.Second);
        lastDrawn_ = second;
    }
    target.Blend(composite_, face_.Left(), face_.Top());
}

// Only a false flag asks for a new placement, which waits for the next Draw because the target's
// size is known there.
void TOverlayAnimationAnalogClock::Reset(bool flag) {
    if (!flag) replaceRequested_ = true;
}

}  // namespace lumivale
