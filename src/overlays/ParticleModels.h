#pragma once
// The motion of the moving-things overlays, free of any drawing: a population of particles that
// each show one picture of a set at a position, scale, opacity and angle. Four models: drift
// (speeds and spin wander inside limits), wobble (the horizontal speed swings back and forth),
// twinkle (standing particles that fade in, grow and turn, then fade out) and the bounce (one
// picture reflected at the screen edges). Positions are the top left of the picture in pixels,
// times milliseconds, speeds pixels per millisecond, angles radians clockwise on screen.
#include <cstdint>
#include <memory>
#include <vector>

#include "overlays/ParticleCounts.h"
#include "platform/Random.h"

namespace lumivale {

struct TVec2 {
    double X = 0;
    double Y = 0;
};

// The size of one picture of the set; an empty picture is 0 x 0.
struct TPictureSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// What one particle shows now.
struct TParticleView {
    std::int32_t ImageIndex = 0;
    TVec2 Pos;
    double Scale = 1;
    double Alpha = 1;  // 0 .. 1
    double Angle = 0;
    bool Visible = true;
};

struct TDriftParticle {
    std::int32_t ImageIndex = 0;
    TVec2 Pos, Speed, MaxSpeed, MinSpeed, Jitter;
    double Scale = 0, Alpha = 0, Angle = 0, Spin = 0, MaxSpin = 0, MinSpin = 0, SpinJitter = 0;
};

struct TWobbleParticle {
    std::int32_t ImageIndex = 0;
    TVec2 Pos, Speed, MaxSpeed, MinSpeed;
    double SwingAccel = 0, Jitter = 0, SwingHigh = 0, SwingLow = 0;
    double Scale = 0, Alpha = 0, Angle = 0, Spin = 0, MaxSpin = 0, MinSpin = 0, SpinJitter = 0;
};

struct TTwinkleParticle {
    std::int32_t ImageIndex = 0;
    TVec2 Pos;
    double Scale = 0, Growth = 0, GrowthAccel = 0;
    // Negative while waiting to show, above 1 while holding at full opacity.
    double Alpha = 0, AlphaSpeed = 0, AlphaAccel = 0, AlphaMax = 0, AlphaMin = 0;
    double Angle = 0, Spin = 0;
};

struct TBounceParticle {
    TVec2 Pos, Speed;
};

// value + u * jitter * (2r - 1), then kept at most max and, after that, at least min.
double Wander(double value, double jitter, double min, double max, double u, TRandom& random);

// One population and its timing. The population is made at the first frame for that frame's
// size and never resized; a motion step runs when more than MoveInterval ms of the animation's
// total time have passed since the last one, and moves by that time, at most 1000 ms.
class TParticleModel {
  public:
    TParticleModel(TParticleClass kind, TRandom& random, std::vector<TPictureSize> pictures,
                   const TParticleTuning& tuning);
    virtual ~TParticleModel() = default;
    TParticleModel(const TParticleModel&) = delete;
    TParticleModel& operator=(const TParticleModel&) = delete;

    // One frame at the animation's total elapsed time.
    void Frame(std::int32_t W, std::int32_t H, std::int64_t elapsedTotal);

    void InitParticles(std::int32_t W, std::int32_t H);
    // (Re)starts particle i; initial only for the first population.
    virtual void SpawnParticle(std::int32_t i, std::int32_t W, bool initial, std::int32_t H) = 0;
    // One motion step of every particle by elapsedMs (kept within 0 .. 1000).
    virtual void MoveParticles(std::int32_t W, std::int32_t H, std::int64_t elapsedMs) = 0;
    virtual TParticleView View(std::int32_t i) const = 0;

    std::int32_t ParticleCount() const { return particleCount_; }
    TParticleClass Kind() const { return kind_; }
    std::int32_t MoveInterval = 10;
    std::int64_t LastMove = 0;  // the total time at the last motion step; 0 = none yet

  protected:
    virtual void AllocateParticles(std::int32_t count) = 0;
    double R() { return random_.Fraction(); }
    std::int32_t RandomImage() {
        return random_.Random(static_cast<std::int32_t>(pictures_.size()));
    }
    TPictureSize Picture(std::int32_t index) const;
    // Where a particle of w x h enters: anywhere across the width, just above the top when
    // falling (below the bottom when rising); the first population spreads over one more screen
    // height beyond that edge.
    TVec2 EntryPosition(double w, double h, bool falling, bool initial, std::int32_t W,
                        std::int32_t H);
    // The time of one step: d within 0 .. 1000, u = d / 25.
    static double StepTime(std::int64_t elapsedMs);

    TParticleClass kind_;
    TRandom& random_;
    std::vector<TPictureSize> pictures_;
    TParticleTuning tuning_;
    std::int32_t particleCount_ = 0;
};

class TDriftModel final : public TParticleModel {
  public:
    TDriftModel(TParticleClass kind, TRandom& random, std::vector<TPictureSize> pictures,
                const TParticleTuning& tuning);
    void SpawnParticle(std::int32_t i, std::int32_t W, bool initial, std::int32_t H) override;
    void MoveParticles(std::int32_t W, std::int32_t H, std::int64_t elapsedMs) override;
    TParticleView View(std::int32_t i) const override;
    void InitMotion(TDriftParticle& p);

    bool Falling = true;
    std::vector<TDriftParticle> Particles;

  private:
    void AllocateParticles(std::int32_t count) override { Particles.assign(count, {}); }
};

class TWobbleModel final : public TParticleModel {
  public:
    TWobbleModel(TParticleClass kind, TRandom& random, std::vector<TPictureSize> pictures,
                 const TParticleTuning& tuning);
    void SpawnParticle(std::int32_t i, std::int32_t W, bool initial, std::int32_t H) override;
    void MoveParticles(std::int32_t W, std::int32_t H, std::int64_t elapsedMs) override;
    TParticleView View(std::int32_t i) const override;
    void InitMotion(TWobbleParticle& p);
    void StepParticle(TWobbleParticle& p, double u, double d);

    bool Falling = false;
    double Wind = 0;  // petals: sideways pixels per millisecond
    std::vector<TWobbleParticle> Particles;

  private:
    void AllocateParticles(std::int32_t count) override { Particles.assign(count, {}); }
};

class TTwinkleModel final : public TParticleModel {
  public:
    TTwinkleModel(TParticleClass kind, TRandom& random, std::vector<TPictureSize> pictures,
                  const TParticleTuning& tuning);
    void SpawnParticle(std::int32_t i, std::int32_t W, bool initial, std::int32_t H) override;
    void MoveParticles(std::int32_t W, std::int32_t H, std::int64_t elapsedMs) override;
    TParticleView View(std::int32_t i) const override;

    std::vector<TTwinkleParticle> Particles;

  private:
    void AllocateParticles(std::int32_t count) override { Particles.assign(count, {}); }
};

class TBounceModel final : public TParticleModel {
  public:
    TBounceModel(TRandom& random, TPictureSize picture, std::int32_t bounceSpeed);
    void SpawnParticle(std::int32_t i, std::int32_t W, bool initial, std::int32_t H) override;
    void MoveParticles(std::int32_t W, std::int32_t H, std::int64_t elapsedMs) override;
    TParticleView View(std::int32_t i) const override;

    std::vector<TBounceParticle> Particles;

  private:
    void AllocateParticles(std::int32_t count) override { Particles.assign(count, {}); }
};

// The model of a class over its pictures.
std::unique_ptr<TParticleModel> MakeParticleModel(TParticleClass kind, TRandom& random,
                                                  std::vector<TPictureSize> pictures,
                                                  const TParticleTuning& tuning);

}  // namespace lumivale
