#pragma once
// The twelve moving-things classes. Snow, bubbles and sparkles each head a family: hearts,
// falling flowers and tuned snow drift like snow; leaves, petals and tuned bubbles wobble like
// bubbles; stars and tuned stars twinkle like sparkles. The bounce moves one picture.
#include "overlays/MovingThings.h"

namespace lumivale {

class TOverlayAnimationSnow : public TOverlayAnimationMovingThings {
  public:
    TOverlayAnimationSnow(TOverlayDataProvider* provider, TRandom& random)
        : TOverlayAnimationSnow(provider, random, TParticleClass::Snow) {}

  protected:
    TOverlayAnimationSnow(TOverlayDataProvider* provider, TRandom& random, TParticleClass kind)
        : TOverlayAnimationMovingThings(provider, random, kind) {}
};

class TOverlayAnimationHearts final : public TOverlayAnimationSnow {
  public:
    TOverlayAnimationHearts(TOverlayDataProvider* provider, TRandom& random)
        : TOverlayAnimationSnow(provider, random, TParticleClass::Hearts) {}
};

class TOverlayAnimationFallingFlowers final : public TOverlayAnimationSnow {
  public:
    TOverlayAnimationFallingFlowers(TOverlayDataProvider* provider, TRandom& random)
        : TOverlayAnimationSnow(provider, random, TParticleClass::FallingFlowers) {}
};

// Snow whose amount, sizes, speeds and direction come from the package ("o:csno:*").
class TOverlayAnimationCustomSnow final : public TOverlayAnimationSnow {
  public:
    TOverlayAnimationCustomSnow(TOverlayDataProvider* provider, TRandom& random);
};

class TOverlayAnimationBubble : public TOverlayAnimationMovingThings {
  public:
    TOverlayAnimationBubble(TOverlayDataProvider* provider, TRandom& random)
        : TOverlayAnimationBubble(provider, random, TParticleClass::Bubble) {}

  protected:
    TOverlayAnimationBubble(TOverlayDataProvider* provider, TRandom& random, TParticleClass kind)
        : TOverlayAnimationMovingThings(provider, random, kind) {}
};

class TOverlayAnimationLeaves final : public TOverlayAnimationBubble {
  public:
    TOverlayAnimationLeaves(TOverlayDataProvider* provider, TRandom& random)
        : TOverlayAnimationBubble(provider, random, TParticleClass::Leaves) {}
};

class TOverlayAnimationPetals final : public TOverlayAnimationBubble {
  public:
    TOverlayAnimationPetals(TOverlayDataProvider* provider, TRandom& random)
        : TOverlayAnimationBubble(provider, random, TParticleClass::Petals) {}
};

// Bubbles whose amount, sizes, speeds, swing and direction come from the package ("o:cbub:*").
class TOverlayAnimationCustomBubble final : public TOverlayAnimationBubble {
  public:
    TOverlayAnimationCustomBubble(TOverlayDataProvider* provider, TRandom& random);
};

class TOverlayAnimationSparkle : public TOverlayAnimationMovingThings {
  public:
    TOverlayAnimationSparkle(TOverlayDataProvider* provider, TRandom& random)
        : TOverlayAnimationSparkle(provider, random, TParticleClass::Sparkle) {}

  protected:
    TOverlayAnimationSparkle(TOverlayDataProvider* provider, TRandom& random, TParticleClass kind)
        : TOverlayAnimationMovingThings(provider, random, kind) {}
};

class TOverlayAnimationStars final : public TOverlayAnimationSparkle {
  public:
    TOverlayAnimationStars(TOverlayDataProvider* provider, TRandom& random)
        : TOverlayAnimationSparkle(provider, random, TParticleClass::Stars) {}
};

// Stars whose amount, sizes, wait, fade, holding time, growth and spin come from the package
// ("o:cstar:*").
class TOverlayAnimationCustomStars final : public TOverlayAnimationSparkle {
  public:
    TOverlayAnimationCustomStars(TOverlayDataProvider* provider, TRandom& random);
};

// One picture ("o:bounce:img", a PNG or BMP as "o:bounce:ext" says) moving diagonally and
// reflected at the screen edges, at the speed level "o:bounce:spd".
class TOverlayAnimationBounce final : public TOverlayAnimationMovingThings {
  public:
    TOverlayAnimationBounce(TOverlayDataProvider* provider, TRandom& random);

  protected:
    void DrawParticle(std::int32_t i, TOverlayCanvas& target) override;
};

}  // namespace lumivale
