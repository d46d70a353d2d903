/*
 * Simulates the moving particles without drawing them. Frame creates the particles on its first
 * call and afterwards passes the elapsed time to MoveParticles of the concrete model; View then
 * reports where and how particle i appears. Four motions share this base: steady drift, sideways
 * wobble, twinkling in place and a bounce off the edges. A particle that has left the screen or
 * faded out is spawned again in its own slot, so the count stays fixed. Speeds are in pixels per
 * millisecond, and y grows downwards.
 */
#include "overlays/ParticleModels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumivale {
namespace {

constexpr double kPi = std::numbers::pi;
// In milliseconds. After a long gap between frames the particles move on by at most one second
// instead of jumping far off the screen.
constexpr std::int64_t kLongestStep = 1000;

bool IsVariant(TParticleClass kind) {
    return kind == TParticleClass::CustomSnow || kind == TParticleClass::CustomBubble ||
           kind == TParticleClass::CustomStars;
}

// A variant's scale: SizeFrom .. SizeTo percent.
double TunedScale(const TParticleTuning& t, double r) {
    // With SizeFrom 50, SizeTo 150 and r 0.5 the scale is 0.5 + 0.5 = 1.0.
    return t.SizeFrom / 100.0 + r * (t.SizeTo - t.SizeFrom) / 100.0;
}

double Sign(double v) {
    return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
}

}  // namespace

double Wander(double value, double jitter, double min, double max, double u, TRandom& random) {
    value += u * jitter * (2 * random.Fraction() - 1);
    if (value > max) value = max;
    if (value < min) value = min;
    return value;
}

TParticleModel::TParticleModel(TParticleClass kind, TRandom& random,
                               std::vector<TPictureSize> pictures, const TParticleTuning& tuning)
    : kind_(kind), random_(random), pictures_(std::move(pictures)), tuning_(tuning) {
    if (IsVariant(kind_)) tuning_.Amount = std::min(tuning_.Amount, kMaxParticleAmount);
}

void TParticleModel::Frame(std::int32_t W, std::int32_t H, std::int64_t elapsedTotal) {
    // A count of 0 leaves this condition true, so the next frame computes the count again, perhaps
    // for another size.
    if (particleCount_ == 0) InitParticles(W, H);
    const std::int64_t since = elapsedTotal - LastMove;
    // LastMove 0 stands for no move so far, and that first move is taken as 1 ms. The absolute
    // value matters when the clock steps back: StepTime turns the negative step into 0, and
    // LastMove takes the earlier time, so motion goes on from there. Without it the particles
    // would stand still until the clock caught up.
    if (LastMove == 0 || (since < 0 ? -since : since) > MoveInterval) {
        MoveParticles(W, H, LastMove == 0 ? 1 : since);
        LastMove = elapsedTotal;
    }
}

void TParticleModel::InitParticles(std::int32_t W, std::int32_t H) {
    particleCount_ = lumivale::ParticleCount(kind_, W, H, tuning_.Amount);
    // The storage must exist before the loop, since SpawnParticle writes straight into slot i.
    AllocateParticles(particleCount_);
    for (std::int32_t i = 0; i < particleCount_; ++i) SpawnParticle(i, W, true, H);
}

TPictureSize TParticleModel::Picture(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= pictures_.size()) return {};
    return pictures_[static_cast<std::size_t>(index)];
}

double TParticleModel::StepTime(std::int64_t elapsedMs) {
    // A negative step becomes 0, so nothing ever moves backwards in time.
    return static_cast<double>(std::clamp<std::int64_t>(elapsedMs, 0, kLongestStep));
}

// ---- drift: snow, hearts, falling flowers, tuned snow ----

TDriftModel::TDriftModel(TParticleClass kind, TRandom& random, std::vector<TPictureSize> pictures,
                         const TParticleTuning& tuning)
    : TParticleModel(kind, random, std::move(pictures), tuning) {
    // Falling picks both the edge where particles enter and the edge where they are replaced. It
    // has to agree with the sign of the vertical speeds set in InitMotion; otherwise particles
    // would move away from the screen and never reach the edge that renews them.
    Falling = kind != TParticleClass::Hearts &&
              !(kind == TParticleClass::CustomSnow && tuning_.Upward == 1);
}

// Sets the look and the speed limits only; SpawnParticle draws the actual speed and spin from
// these limits afterwards.
void TDriftModel::InitMotion(TDriftParticle& p) {
    switch (kind_) {
        case TParticleClass::Hearts:
            p.Scale = 0.7 + 0.3 * R();
            p.Alpha = 0.5 + 0.5 * R();
            // Upward speeds are negative, so the maximum is the slowest rise: hearts climb 200 to
            // 400 pixels a second.
            p.MaxSpeed = {0, -0.2};
            p.MinSpeed = {0, -0.4};
            p.Jitter = {0, 0};
            p.Angle = 0;
            p.MaxSpin = 0, p.MinSpin = 0, p.SpinJitter = 0;
            break;
        case TParticleClass::FallingFlowers:
            p.Scale = 0.8 + 0.4 * R();
            p.Alpha = 1.0;
            p.MaxSpeed = {0.05, 0.2};
            p.MinSpeed = {-0.05, 0.15};
            p.Jitter = {0.005, 0.001};
            p.Angle = kPi * R();
            p.MaxSpin = 0.005, p.MinSpin = -0.005, p.SpinJitter = 0.0005;
            break;
        case TParticleClass::CustomSnow: {
            const double F = tuning_.FloatSpeed, V = tuning_.FallSpeed, Rot = tuning_.Rotation;
            p.Scale = TunedScale(tuning_, R());
            p.Alpha = 1.0;
            // A FallSpeed of 5 gives 0.105 to 0.15, that is 105 to 150 pixels a second.
            p.MaxSpeed = {0.005 * F, 0.03 * V};
            p.MinSpeed = {-0.005 * F, 0.021 * V};
            // The factors change places along with the sign, so that for a positive FallSpeed the
            // minimum stays below the maximum: 5 gives -0.15 to -0.105. Wander relies on that
            // order.
            if (tuning_.Upward == 1) p.MinSpeed.Y = -0.03 * V, p.MaxSpeed.Y = -0.021 * V;
            p.Jitter = {0.005 * F / 20, 0.03 * V / 20};
            p.Angle = 0;
            p.MaxSpin = 0.0005 * Rot, p.MinSpin = -0.0005 * Rot, p.SpinJitter = 0.0005 * Rot / 20;
            break;
        }
        default:  // snow
            p.Scale = 0.7 + 0.3 * R();
            p.Alpha = 0.5 + 0.5 * R();
            p.MaxSpeed = {0.05, 0.1};
            p.MinSpeed = {-0.05, 0.05};
            p.Jitter = {0.005, 0.001};
            p.Angle = kPi * R();
            p.MaxSpin = 0.0005, p.MinSpin = -0.0005, p.SpinJitter = 0.00005;
            break;
    }
}

// Places a particle just outside the edge it enters by. The first batch is spread over one more
// screen height beyond that edge, so the particles arrive one after another instead of in a single
// row. With H 1080, h 40 and a random 0.5, a falling particle starts at -580 at first and at -40
// later; a rising one starts at 1660 and later at 1120.
TVec2 TParticleModel::EntryPosition(double w, double h, bool falling, bool initial, std::int32_t W,
                                    std::int32_t H) {
    TVec2 at;
    at.X = R() * (W - w);
    if (falling)
        at.Y = initial ? -h - R() * H : -h;
    else
        at.Y = initial ? h + H + R() * H : h + H;
    return at;
}

void TDriftModel::SpawnParticle(std::int32_t i, std::int32_t W, bool initial, std::int32_t H) {
    TDriftParticle& p = Particles[static_cast<std::size_t>(i)];
    p.ImageIndex = RandomImage();
    // This comes before the size is computed, because InitMotion chooses the scale that the size
    // depends on.
    InitMotion(p);
    const TPictureSize picture = Picture(p.ImageIndex);
    const double w = picture.Width * p.Scale, h = picture.Height * p.Scale;
    p.Pos = EntryPosition(w, h, Falling, initial, W, H);
    p.Speed.X = p.MinSpeed.X + R() * (p.MaxSpeed.X - p.MinSpeed.X);
    p.Speed.Y = p.MinSpeed.Y + R() * (p.MaxSpeed.Y - p.MinSpeed.Y);
    p.Spin = p.MinSpin + R() * (p.MaxSpin - p.MinSpin);
}

void TDriftModel::MoveParticles(std::int32_t W, std::int32_t H, std::int64_t elapsedMs) {
    const double d = StepTime(elapsedMs), u = d / 25;
    for (std::int32_t i = 0; i < particleCount_; ++i) {
        TDriftParticle& p = Particles[static_cast<std::size_t>(i)];
        p.Pos.X += d * p.Speed.X;
        p.Pos.Y += d * p.Speed.Y;
        p.Speed.X = Wander(p.Speed.X, p.Jitter.X, p.MinSpeed.X, p.MaxSpeed.X, u, random_);
        p.Speed.Y = Wander(p.Speed.Y, p.Jitter.Y, p.MinSpeed.Y, p.MaxSpeed.Y, u, random_);
        p.Angle += d * p.Spin;
        p.Spin = Wander(p.Spin, p.SpinJitter, p.MinSpin, p.MaxSpin, u, random_);
        const double h = Picture(p.ImageIndex).Height * p.Scale;
        // A falling particle is done once its top edge reaches the bottom of the screen, a rising
        // one once its whole height is above the top.
        if ((Falling && p.Pos.Y >= H) || (!Falling && p.Pos.Y < -h)) SpawnParticle(i, W, false, H);
    }
}

TParticleView TDriftModel::View(std::int32_t i) const {
    const TDriftParticle& p = Particles.at(static_cast<std::size_t>(i));
    return {p.ImageIndex, p.Pos, p.Scale, p.Alpha, p.Angle, true};
}

// ---- wobble: bubbles, leaves, petals, tuned bubbles ----

TWobbleModel::TWobbleModel(TParticleClass kind, TRandom& random, std::vector<TPictureSize> pictures,
                           const TParticleTuning& tuning)
    : TParticleModel(kind, random, std::move(pictures), tuning) {
    Falling = kind == TParticleClass::Leaves || kind == TParticleClass::Petals ||
              (kind == TParticleClass::CustomBubble && tuning_.Upward != 1);
    // Petals are carried to the right at 300 pixels a second, on top of their own sway.
    if (kind == TParticleClass::Petals) Wind = 0.3;
}

void TWobbleModel::InitMotion(TWobbleParticle& p) {
    double M = 0;
    switch (kind_) {
        case TParticleClass::Leaves:
            p.Scale = 1 + R();
            p.Alpha = 1.0;
            M = 0.5;
            p.MaxSpeed.Y = 0.15, p.MinSpeed.Y = 0.1;
            p.Jitter = 0.001;
            p.MaxSpin = 0.001, p.MinSpin = -0.001, p.SpinJitter = 0.0001;
            break;
        case TParticleClass::Petals:
            p.Scale = 0.4 + 0.1 * R();
            p.Alpha = 1.0;
            M = 0.2;
            p.MaxSpeed.Y = 0.3, p.MinSpeed.Y = 0.2;
            p.Jitter = 0.001;
            p.MaxSpin = 0.005, p.MinSpin = -0.005, p.SpinJitter = 0.001;
            break;
        case TParticleClass::CustomBubble: {
            const double V = tuning_.FallSpeed;
            p.Scale = TunedScale(tuning_, R());
            p.Alpha = 1.0;
            M = 0.04 * tuning_.WaveAmplitude;
            p.MaxSpeed.Y = 0.03 * V, p.MinSpeed.Y = 0.02 * V;
            // As with the tuned snow, the two factors are exchanged so that the limits stay in
            // order after the change of sign.
            if (tuning_.Upward == 1) p.MinSpeed.Y = -0.03 * V, p.MaxSpeed.Y = -0.02 * V;
            p.Jitter = 0.003 * V;
            p.MaxSpin = 0, p.MinSpin = 0, p.SpinJitter = 0;
            break;
        }
        default:  // bubble
            p.Scale = 0.7 + 2 * R();
            p.Alpha = 0.7 + 0.3 * R();
            M = 0.3;
            p.MaxSpeed.Y = -0.3, p.MinSpeed.Y = -0.5;
            p.Jitter = 0.001;
            p.MaxSpin = 0, p.MinSpin = 0, p.SpinJitter = 0;
            break;
    }
    // M bounds the sideways speed in both directions. With M 0 the particle doesn't sway at all,
    // since StepParticle clamps the speed back to 0.
    p.MaxSpeed.X = M, p.MinSpeed.X = -M;
    const double s0 =
        kind_ == TParticleClass::Bubble ? M / 2 + R() * M / 2 : 0.75 * M + 0.25 * M * R();
    p.Speed.X = s0;
    // The turning points lie a hair inside the starting speed, so each swing goes about as far to
    // one side as to the other. A leaf with a random 0.5 starts at 0.4375 and turns at 0.4374 and
    // -0.4374.
    p.SwingHigh = s0 - 0.0001, p.SwingLow = 0.0001 - s0;
    p.Speed.Y = p.MinSpeed.Y + R() * (p.MaxSpeed.Y - p.MinSpeed.Y);
    p.SwingAccel = kind_ == TParticleClass::CustomBubble ? (0.002 + 0.001 * R()) * tuning_.WaveSpeed
                                                         : -(0.01 + 0.01 * R());
    p.Angle = 0;
    p.Spin = p.MinSpin + R() * (p.MaxSpin - p.MinSpin);
}

void TWobbleModel::SpawnParticle(std::int32_t i, std::int32_t W, bool initial, std::int32_t H) {
    TWobbleParticle& p = Particles[static_cast<std::size_t>(i)];
    p.ImageIndex = RandomImage();
    InitMotion(p);
    const TPictureSize picture = Picture(p.ImageIndex);
    const double w = picture.Width * p.Scale, h = picture.Height * p.Scale;
    p.Pos = EntryPosition(w, h, Falling, initial, W, H);
    // The test for a positive speed also guards the division below. With H 1080, a start at -20
    // and speed 0.25, the petal falls for 4400 ms and drifts f = 1320 pixels.
    if (Wind != 0 && p.Speed.Y > 0) {
        // Start as far to the left as the wind carries the petal while it falls across.
        const double f = (H - p.Pos.Y) / p.Speed.Y * Wind;
        // For W 1920 and w 20 the start ranges from -1320 to 1900, so that drifting petals also
        // reach the left part of the screen.
        p.Pos.X = R() * (f + W - w) - f;
    }
}

// Advances one particle by d milliseconds. The sideways speed changes at a steady rate until it
// passes a turning point, where the acceleration is pointed back the other way; this makes the
// sway. The position uses the speed from before the change.
void TWobbleModel::StepParticle(TWobbleParticle& p, double u, double d) {
    p.Pos.X += d * p.Speed.X;
    p.Pos.Y += d * p.Speed.Y;
    p.Speed.X += u * p.SwingAccel;
    // Leaves and petals draw a new acceleration at each turn, so their swings differ in length.
    // Bubbles keep its size and change only its sign.
    if (kind_ == TParticleClass::Leaves || kind_ == TParticleClass::Petals) {
        if (p.Speed.X >= p.SwingHigh || p.Speed.X <= p.SwingLow)
            p.SwingAccel = -Sign(p.Speed.X) * (0.01 + 0.01 * R());
    } else {
        if (p.Speed.X >= p.SwingHigh) p.SwingAccel = -std::abs(p.SwingAccel);
        if (p.Speed.X <= p.SwingLow) p.SwingAccel = std::abs(p.SwingAccel);
    }
    // A long step can shoot far past the turning point: 1000 ms makes u 40, and 40 x 0.02 changes
    // the speed by 0.8, while a leaf's limit is 0.5.
    if (p.Speed.X > p.MaxSpeed.X) p.Speed.X = p.MaxSpeed.X;
    if (p.Speed.X < p.MinSpeed.X) p.Speed.X = p.MinSpeed.X;
    p.Speed.Y = Wander(p.Speed.Y, p.Jitter, p.MinSpeed.Y, p.MaxSpeed.Y, u, random_);
    p.Angle += d * p.Spin;
    p.Spin = Wander(p.Spin, p.SpinJitter, p.MinSpin, p.MaxSpin, u, random_);
    // The wind is added to the position and not to the speed, so it neither shifts the turning
    // points nor gets clamped.
    p.Pos.X += d * Wind;
}

void TWobbleModel::MoveParticles(std::int32_t W, std::int32_t H, std::int64_t elapsedMs) {
    const double d = StepTime(elapsedMs), u = d / 25;
    for (std::int32_t i = 0; i < particleCount_; ++i) {
        TWobbleParticle& p = Particles[static_cast<std::size_t>(i)];
        StepParticle(p, u, d);
        const double h = Picture(p.ImageIndex).Height * p.Scale;
        // A falling particle here travels one picture height further than in the drift model: with
        // H 1080 and h 40 it is replaced beyond 1120.
        if ((!Falling && p.Pos.Y < -h) || (Falling && p.Pos.Y > h + H))
            SpawnParticle(i, W, false, H);
    }
}

TParticleView TWobbleModel::View(std::int32_t i) const {
    const TWobbleParticle& p = Particles.at(static_cast<std::size_t>(i));
    return {p.ImageIndex, p.Pos, p.Scale, p.Alpha, p.Angle, true};
}

// ---- twinkle: sparkles, stars, tuned stars ----

TTwinkleModel::TTwinkleModel(TParticleClass kind, TRandom& random,
                             std::vector<TPictureSize> pictures, const TParticleTuning& tuning)
    : TParticleModel(kind, random, std::move(pictures), tuning) {
    // A fade level of 9 or more would stop the phase from ever rising: the star would never show.
    tuning_.Fade = std::min(tuning_.Fade, kMaxStarFade);
}

void TTwinkleModel::SpawnParticle(std::int32_t i, std::int32_t W, bool initial, std::int32_t H) {
    TTwinkleParticle& p = Particles[static_cast<std::size_t>(i)];
    p.ImageIndex = RandomImage();
    const TParticleTuning& t = tuning_;
    switch (kind_) {
        case TParticleClass::Stars:
            p.Scale = 0.2 + 0.2 * R();
            p.Growth = 0.0006 + 0.0002 * R();
            // Alpha doubles as a waiting time, because a star with negative alpha is hidden while
            // it climbs. From -30 at 0.005 per ms that takes up to 6 seconds; later rounds wait at
            // most 2, and the longer first range keeps the stars from starting together.
            p.Alpha = R() * (initial ? -30 : -10);
            // A peak above 1 holds the star at full strength, since View cuts alpha at 1. A peak
            // of 2 keeps it there for 200 ms going up and 200 ms coming down.
            p.AlphaMax = 1.5 + R();
            p.AlphaMin = 0;
            p.AlphaSpeed = 0.005;
            break;
        case TParticleClass::CustomStars: {
            const double T = t.Time;
            p.Scale = TunedScale(t, R());
            p.Growth = (0.0006 + 0.0002 * R()) / 5 * t.Grow;
            p.Alpha = R() * (initial ? -6 : -2) * t.Pause;
            p.AlphaMax = 1 + 0.2 * T * R() + 0.1 * T * 1.1 * T;
            p.AlphaMin = 0;
            // The constructor limits Fade to 8, so the speed is at least 0.001.
            p.AlphaSpeed = (9 - t.Fade) * 0.001;
            if (t.Fade > 0) {
                // The part above 1 grows with Fade. With Time 5 and a random 0 the peak is 3.75;
                // Fade 4 makes it 2.75 / 5 x 4 + 1 = 3.2.
                p.AlphaMax = (p.AlphaMax - 1) / 5 * t.Fade + 1;
            } else {
                // Without a fade the star starts at full alpha, which also overrides the pause. It
                // climbs to its peak and is replaced when it is back at 1, so it vanishes without
                // dimming.
                p.AlphaSpeed = 0.005;
                p.Alpha = 1.0;
                p.AlphaMin = 1.0;
            }
            break;
        }
        default:  // sparkle
            p.Scale = 0.2 + 0.2 * R();
            p.Growth = 0.0005 + 0.0003 * R();
            p.Alpha = R() * (initial ? -10 : -0.3);
            p.AlphaMax = 1.0;
            p.AlphaMin = 0;
            p.AlphaSpeed = 0.01;
            break;
    }
    p.AlphaAccel = 0;
    p.GrowthAccel = 0;
    const TPictureSize picture = Picture(p.ImageIndex);
    p.Pos.X = R() * (W - picture.Width * p.Scale);
    p.Pos.Y = R() * (H - picture.Height * p.Scale);
    switch (kind_) {
        case TParticleClass::Stars:
            p.Angle = kPi * R();
            p.Spin = 0.003 * (2 * R() - 1);
            break;
        case TParticleClass::CustomStars:
            if (t.Rotate > 0) {
                p.Angle = kPi * R();
                p.Spin = 0.003 * (2 * R() - 1) / 4 * t.Rotate / 2;
                // The fixed part keeps a slow draw turning visibly. Rotate 4 with a random 0.75
                // gives 0.00075 + 0.0015 = 0.00225.
                p.Spin += p.Spin >= 0 ? 0.0015 : -0.0015;
            } else {
                p.Angle = 0;
                p.Spin = 0;
            }
            break;
        default:
            p.Angle = kPi * R();
            p.Spin = 0.01;
            break;
    }
}

void TTwinkleModel::MoveParticles(std::int32_t W, std::int32_t H, std::int64_t elapsedMs) {
    const double d = StepTime(elapsedMs);
    for (std::int32_t i = 0; i < particleCount_; ++i) {
        TTwinkleParticle& p = Particles[static_cast<std::size_t>(i)];
        p.Alpha += d * p.AlphaSpeed;
        p.AlphaSpeed += d * p.AlphaAccel;
        if (p.Alpha >= p.AlphaMax) {
            // The negated absolute value, unlike a plain change of sign, keeps the star fading
            // even if this branch is taken twice.
            p.AlphaSpeed = -std::abs(p.AlphaSpeed);
            p.AlphaAccel = -std::abs(p.AlphaAccel);
            p.Alpha = p.AlphaMax;
        }
        // Waiting stars neither turn nor grow, so each one appears at the scale it was spawned
        // with, apart from the growth of that step.
        if (p.Alpha >= 0) {
            p.Angle += d * p.Spin;
            p.Scale += d * p.Growth;
            p.Growth += d * p.GrowthAccel;
        }
        // The sign test spares stars that are still waiting: their alpha is below the minimum too,
        // but it is rising.
        if (p.Alpha <= p.AlphaMin && p.AlphaSpeed < 0) SpawnParticle(i, W, false, H);
    }
}

TParticleView TTwinkleModel::View(std::int32_t i) const {
    const TTwinkleParticle& p = Particles.at(static_cast<std::size_t>(i));
    // The last value hides the star until its alpha is above 0.
    return {p.ImageIndex, p.Pos, p.Scale, std::min(p.Alpha, 1.0), p.Angle, p.Alpha > 0};
}

// ---- the bounce ----

TBounceModel::TBounceModel(TRandom& random, TPictureSize picture, std::int32_t bounceSpeed)
    : TParticleModel(TParticleClass::Bounce, random, {picture},
                     TParticleTuning{.BounceSpeed = bounceSpeed}) {
    // Frame moves the picture only when more than 5 ms have passed.
    MoveInterval = 5;
}

void TBounceModel::SpawnParticle(std::int32_t i, std::int32_t W, bool /*initial*/, std::int32_t H) {
    TBounceParticle& p = Particles[static_cast<std::size_t>(i)];
    // A BounceSpeed of 6 gives 0.2 on both axes, so the picture sets off diagonally, down and to
    // the right.
    p.Speed.X = p.Speed.Y = tuning_.BounceSpeed / 30.0;
    const TPictureSize picture = Picture(0);
    p.Pos.X = R() * (W - picture.Width);
    p.Pos.Y = R() * (H - picture.Height);
}

void TBounceModel::MoveParticles(std::int32_t W, std::int32_t H, std::int64_t elapsedMs) {
    const double d = StepTime(elapsedMs);
    const TPictureSize picture = Picture(0);
    for (TBounceParticle& p : Particles) {
        p.Pos.X += d * p.Speed.X;
        p.Pos.Y += d * p.Speed.Y;
        // The position isn't pulled back to the edge, so the picture may still be outside at the
        // next step. Setting the sign outright keeps it heading inwards, where flipping it each
        // time could trap it at the edge.
        if (p.Pos.X > W - picture.Width) p.Speed.X = -std::abs(p.Speed.X);
        if (p.Pos.X < 0) p.Speed.X = std::abs(p.Speed.X);
        if (p.Pos.Y > H - picture.Height) p.Speed.Y = -std::abs(p.Speed.Y);
        if (p.Pos.Y < 0) p.Speed.Y = std::abs(p.Speed.Y);
    }
}

TParticleView TBounceModel::View(std::int32_t i) const {
    const TBounceParticle& p = Particles.at(static_cast<std::size_t>(i));
    return {0, p.Pos, 1.0, 1.0, 0, true};
}

std::unique_ptr<TParticleModel> MakeParticleModel(TParticleClass kind, TRandom& random,
                                                  std::vector<TPictureSize> pictures,
                                                  const TParticleTuning& tuning) {
    switch (kind) {
        case TParticleClass::Snow:
        case TParticleClass::Hearts:
        case TParticleClass::FallingFlowers:
        case TParticleClass::CustomSnow:
            return std::make_unique<TDriftModel>(kind, random, std::move(pictures), tuning);
        case TParticleClass::Bubble:
        case TParticleClass::Leaves:
        case TParticleClass::Petals:
        case TParticleClass::CustomBubble:
            return std::make_unique<TWobbleModel>(kind, random, std::move(pictures), tuning);
        case TParticleClass::Sparkle:
        case TParticleClass::Stars:
        case TParticleClass::CustomStars:
            return std::make_unique<TTwinkleModel>(kind, random, std::move(pictures), tuning);
        case TParticleClass::Bounce:
            // The bounce uses just the first picture and the speed; the other pictures and tuning
            // values are not passed on.
            return std::make_unique<TBounceModel>(
                random, pictures.empty() ? TPictureSize{} : pictures.front(), tuning.BounceSpeed);
    }
    // Each enumerator returns above, so only a number outside the enumeration gets here, and the
    // caller receives null.
    return nullptr;
}

}  // namespace lumivale
