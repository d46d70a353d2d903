#pragma once
// The moving-things overlays: a numbered set of small pictures from the package animated as a
// population of particles (snow, bubbles, sparkles, stars, hearts, leaves, flowers, petals, the
// three tuned variants, and one bouncing picture). The particles are made at the first draw for
// that monitor's size; each later draw moves them at most once (see TParticleModel) and blends
// every particle's picture, scaled and faded, at its place.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "overlays/OverlayAnimation.h"
#include "overlays/ParticleModels.h"
#include "platform/Random.h"

namespace lumivale {

// The named-data keys and texture name prefix of one class: the pictures are the entries
// ImageKey + 1, 2, ..., their optional extensions ExtKey + 1, 2, ..., their count CountKey.
struct TMovingThingKeys {
    const char* CountKey;
    const char* ImageKey;
    const char* ExtKey;
    const char* TexturePrefix;
};
const TMovingThingKeys& MovingThingKeys(TParticleClass kind);

class TOverlayAnimationMovingThings : public TOverlayAnimation {
  public:
    void Draw(TOverlayCanvas& target, std::int32_t elapsedMs) override;

    TParticleClass Kind() const { return kind_; }
    // The particles; none before the first draw.
    const TParticleModel* Model() const { return model_.get(); }
    const TParticleTuning& Tuning() const { return tuning_; }

    std::int32_t ImageCount = 0;
    std::vector<TBitmapOverlay> Images;
    std::string CountKey, ImageKey, ExtKey, TexturePrefix;

  protected:
    // Loads the class's picture set; active when the set has at least one picture.
    TOverlayAnimationMovingThings(TOverlayDataProvider* provider, TRandom& random,
                                  TParticleClass kind);
    struct TNoPictureSet {};
    // Loads nothing (the bounce loads its one picture itself).
    TOverlayAnimationMovingThings(TOverlayDataProvider* provider, TRandom& random,
                                  TParticleClass kind, TNoPictureSet);

    virtual void DrawParticle(std::int32_t i, TOverlayCanvas& target);

    TParticleTuning tuning_;

  private:
    void AssignKeys();

    TRandom& random_;
    TParticleClass kind_;
    std::unique_ptr<TParticleModel> model_;
};

// The moving-things overlay of table class index 0 .. 11 (snow, bubbles, sparkles, hearts,
// leaves, flowers, petals, bounce, tuned snow, stars, tuned bubbles, tuned stars).
std::unique_ptr<TOverlayAnimation> MakeMovingThing(int classIndex, TOverlayDataProvider* provider,
                                                   TRandom& random);

}  // namespace lumivale
