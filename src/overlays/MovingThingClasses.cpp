/*
 * Holds the constructors that read package settings for the tuned snow, bubbles and stars, and the
 * single-picture bounce. The tuned classes let their base load the numbered picture set, then fill
 * tuning_, which the base hands to the particle model at the first Draw. The bounce bypasses the
 * set loading, loads one picture and replaces the per-particle drawing with its own.
 */
#include "overlays/MovingThingClasses.h"

namespace lumivale {

TOverlayAnimationCustomSnow::TOverlayAnimationCustomSnow(TOverlayDataProvider* provider,
                                                         TRandom& random)
    : TOverlayAnimationSnow(provider, random, TParticleClass::CustomSnow) {
    // These reads must stay in the constructor: the model is built from tuning_ once, and later
    // changes would not be passed to it. A missing key gives 0.
    tuning_.Amount = ReadNumber("o:csno:amt");
    tuning_.SizeFrom = ReadNumber("o:csno:sizef");
    tuning_.SizeTo = ReadNumber("o:csno:sizet");
    tuning_.Upward = ReadNumber("o:csno:upward");
    tuning_.FallSpeed = ReadNumber("o:csno:fallsp");
    tuning_.FloatSpeed = ReadNumber("o:csno:flosp");
    tuning_.Rotation = ReadNumber("o:csno:rotat");
}

TOverlayAnimationCustomBubble::TOverlayAnimationCustomBubble(TOverlayDataProvider* provider,
                                                             TRandom& random)
    : TOverlayAnimationBubble(provider, random, TParticleClass::CustomBubble) {
    tuning_.Amount = ReadNumber("o:cbub:amt");
    tuning_.SizeFrom = ReadNumber("o:cbub:sizef");
    tuning_.SizeTo = ReadNumber("o:cbub:sizet");
    tuning_.Upward = ReadNumber("o:cbub:upward");
    tuning_.FallSpeed = ReadNumber("o:cbub:fallsp");
    tuning_.WaveSpeed = ReadNumber("o:cbub:wavesp");
    tuning_.WaveAmplitude = ReadNumber("o:cbub:waveamp");
}

TOverlayAnimationCustomStars::TOverlayAnimationCustomStars(TOverlayDataProvider* provider,
                                                           TRandom& random)
    : TOverlayAnimationSparkle(provider, random, TParticleClass::CustomStars) {
    tuning_.Amount = ReadNumber("o:cstar:amt");
    tuning_.SizeFrom = ReadNumber("o:cstar:sizef");
    tuning_.SizeTo = ReadNumber("o:cstar:sizet");
    tuning_.Pause = ReadNumber("o:cstar:pause");
    tuning_.Fade = ReadNumber("o:cstar:fade");
    tuning_.Time = ReadNumber("o:cstar:time");
    tuning_.Grow = ReadNumber("o:cstar:grow");
    tuning_.Rotate = ReadNumber("o:cstar:rotate");
}

TOverlayAnimationBounce::TOverlayAnimationBounce(TOverlayDataProvider* provider, TRandom& random)
    : TOverlayAnimationMovingThings(provider, random, TParticleClass::Bounce, TNoPictureSet{}) {
    if (HasData("o:bounce:img")) {
        // The base loaded nothing, so count and vector are set here together; the model later
        // takes its picture size from this one entry.
        ImageCount = 1;
        Images = std::vector<TBitmapOverlay>(1);
        if (HasData("o:bounce:ext")) {
            std::string ext;
            ReadText("o:bounce:ext", ext);
            initialized_ = LoadImageByExtension(Provider, Images[0], "o:bounce:img", ext);
        }
    }
    tuning_.BounceSpeed = ReadNumber("o:bounce:spd");
}

void TOverlayAnimationBounce::DrawParticle(std::int32_t i, TOverlayCanvas& target) {
    // Images stays empty when the package has no bounce picture, so Images[0] must not be touched
    // before this test.
    if (Images.empty() || !Model()) return;
    TBitmapOverlay& picture = Images[0];
    const TParticleView view = Model()->View(i);
    // A fast bounce can be far outside for a frame; nothing of it would show there.
    if (view.Pos.X >= target.Width() || view.Pos.Y >= target.Height() ||
        view.Pos.X <= -picture.Width() || view.Pos.Y <= -picture.Height())
        return;
    // Only the position is taken from the view; its scale and alpha are not applied. A picture 100
    // wide is skipped at X = −100, while at −99 one column still shows.
    picture.X = static_cast<float>(view.Pos.X);
    picture.Y = static_cast<float>(view.Pos.Y);
    picture.DrawTo(target);
}

}  // namespace lumivale
