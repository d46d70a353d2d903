/*
 * Runs the particle overlays: the constructors pick a class's keys and load its pictures, and Draw
 * advances the particle model and blends one picture per particle. The model is made lazily at the
 * first Draw, after the subclass constructors have filled tuning_. From then on the model decides
 * position, scale, alpha and picture index, while this code only turns those into a destination
 * rectangle. MakeMovingThing maps a table index to the class to create.
 */
#include "overlays/MovingThings.h"

#include <algorithm>
#include <array>
#include <climits>

#include "overlays/MovingThingClasses.h"

namespace lumivale {
namespace {

// In table order; the bounce names its keys itself.
constexpr std::array<TMovingThingKeys, kParticleClassCount> kKeys{{
    {"o:snow:flakes", "o:snow:snowfl", "o:snow:ext", "overlsnow_snowflake"},
    {"o:bubbles:bcount", "o:bubbles:bubble", "o:bubbles:ext", "overlbubble_bubble"},
    {"o:spr:scount", "o:spr:sparkle", "o:spr:ext", "overlsparkle_sparkle"},
    {"o:hearts:hcount", "o:hearts:heart", "o:hearts:ext", "overlhearts_heart"},
    {"o:leaves:lcount", "o:leaves:leave", "o:leaves:ext", "overlleaves_leaf"},
    {"o:flw:fcount", "o:flw:flower", "o:flw:ext", "overlflowers_flower"},
    {"o:ptl:pcount", "o:ptl:petal", "o:ptl:ext", "overlpetals_petal"},
    {"", "", "", "overlbounce_img"},
    {"o:csno:imgc", "o:csno:img", "o:csno:ext", "overlcsno_item"},
    {"o:str:scount", "o:str:star", "o:str:ext", "overlstar_star"},
    {"o:cbub:imgc", "o:cbub:img", "o:cbub:ext", "overlcbub_item"},
    {"o:cstar:imgc", "o:cstar:img", "o:cstar:ext", "overlcstar_item"},
}};

std::uint8_t AlphaByte(double alpha) {
    // Clamped before the narrowing cast, which would otherwise wrap: an alpha of 1.2 gives 306 and
    // becomes 255, a negative one becomes 0.
    return static_cast<std::uint8_t>(std::clamp(Nearest(alpha * 255), 0, 255));
}

}  // namespace

const TMovingThingKeys& MovingThingKeys(TParticleClass kind) {
    // The enum value is the table row, so the order of kKeys and of TParticleClass must agree;
    // at() throws for a value beyond the table.
    return kKeys.at(static_cast<std::size_t>(kind));
}

// Delegates first so that AssignKeys has filled the key strings before they are used here. Without
// a count entry the overlay keeps no pictures and stays uninitialized.
TOverlayAnimationMovingThings::TOverlayAnimationMovingThings(TOverlayDataProvider* provider,
                                                             TRandom& random, TParticleClass kind)
    : TOverlayAnimationMovingThings(provider, random, kind, TNoPictureSet{}) {
    if (!HasData(CountKey)) return;
    LoadImageSet(Provider, ImageCount, Images, ExtKey, ImageKey, CountKey);
    initialized_ = ImageCount > 0;
}

// Keeps random by reference, so the generator must outlive the overlay.
TOverlayAnimationMovingThings::TOverlayAnimationMovingThings(TOverlayDataProvider* provider,
                                                             TRandom& random, TParticleClass kind,
                                                             TNoPictureSet)
    : TOverlayAnimation(provider), random_(random), kind_(kind) {
    AssignKeys();
}

void TOverlayAnimationMovingThings::AssignKeys() {
    const TMovingThingKeys& keys = MovingThingKeys(kind_);
    CountKey = keys.CountKey;
    ImageKey = keys.ImageKey;
    ExtKey = keys.ExtKey;
    TexturePrefix = keys.TexturePrefix;
}

void TOverlayAnimationMovingThings::Draw(TOverlayCanvas& target, std::int32_t elapsedMs) {
    // Adds elapsedMs to ElapsedTotal first; Frame below is given the running total, not the step.
    TOverlayAnimation::Draw(target, elapsedMs);
    // Sizes are collected in the order of Images, so a view's ImageIndex refers to the same entry
    // in both. Changing Images or tuning_ after this point does not rebuild the model.
    if (!model_) {
        std::vector<TPictureSize> pictures;
        pictures.reserve(Images.size());
        for (const TBitmapOverlay& image : Images)
            pictures.push_back({image.Width(), image.Height()});
        model_ = MakeParticleModel(kind_, random_, std::move(pictures), tuning_);
    }
    model_->Frame(target.Width(), target.Height(), ElapsedTotal);
    for (std::int32_t i = 0; i < model_->ParticleCount(); ++i) DrawParticle(i, target);
}

void TOverlayAnimationMovingThings::DrawParticle(std::int32_t i, TOverlayCanvas& target) {
    const TParticleView view = model_->View(i);
    // The index is checked before it is used on Images, whose length LoadImageSet keeps equal to
    // ImageCount.
    if (!view.Visible || view.ImageIndex < 0 || view.ImageIndex >= ImageCount) return;
    TBitmapOverlay& picture = Images[static_cast<std::size_t>(view.ImageIndex)];
    // A numbered entry that could not be loaded still holds its place in the set, so particles
    // using it are skipped here.
    if (picture.Bitmap.Empty()) return;
    // Particles with the same index share this overlay object; its position is rewritten for each
    // one just before drawing.
    picture.X = static_cast<float>(view.Pos.X);
    picture.Y = static_cast<float>(view.Pos.Y);
    // Scaled from the top left, not turned.
    // Tuned sizes and growth come from the package: keep the corners within the 32-bit range.
    const auto corner = [](std::int32_t start, double extent) {
        // Adds in 64 bits, then clamps to half the range, so that even right minus left fits:
        // 1073741823 − (−1073741824) is exactly INT32_MAX.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(
            std::int64_t{start} + Nearest(extent), INT32_MIN / 2, INT32_MAX / 2));
    };
    const std::int32_t left = corner(picture.Left(), 0), top = corner(picture.Top(), 0);
    // The far corners start from the already rounded near ones: left 10 with scale 0.5 and a width
    // of 64 gives right 42.
    const TRect dest{left, top, corner(left, view.Scale * picture.Width()),
                     corner(top, view.Scale * picture.Height())};
    target.BlendScaled(picture.Bitmap, dest, AlphaByte(view.Alpha));
}

std::unique_ptr<TOverlayAnimation> MakeMovingThing(int classIndex, TOverlayDataProvider* provider,
                                                   TRandom& random) {
    // An index outside the table matches no case and reaches the nullptr at the end, so callers
    // must check the result.
    switch (static_cast<TParticleClass>(classIndex)) {
        case TParticleClass::Snow:
            return std::make_unique<TOverlayAnimationSnow>(provider, random);
        case TParticleClass::Bubble:
            return std::make_unique<TOverlayAnimationBubble>(provider, random);
        case TParticleClass::Sparkle:
            return std::make_unique<TOverlayAnimationSparkle>(provider, random);
        case TParticleClass::Hearts:
            return std::make_unique<TOverlayAnimationHearts>(provider, random);
        case TParticleClass::Leaves:
            return std::make_unique<TOverlayAnimationLeaves>(provider, random);
        case TParticleClass::FallingFlowers:
            return std::make_unique<TOverlayAnimationFallingFlowers>(provider, random);
        case TParticleClass::Petals:
            return std::make_unique<TOverlayAnimationPetals>(provider, random);
        case TParticleClass::Bounce:
            return std::make_unique<TOverlayAnimationBounce>(provider, random);
        case TParticleClass::CustomSnow:
            return std::make_unique<TOverlayAnimationCustomSnow>(provider, random);
        case TParticleClass::Stars:
            return std::make_unique<TOverlayAnimationStars>(provider, random);
        case TParticleClass::CustomBubble:
            return std::make_unique<TOverlayAnimationCustomBubble>(provider, random);
        case TParticleClass::CustomStars:
            return std::make_unique<TOverlayAnimationCustomStars>(provider, random);
    }
    return nullptr;
}

}  // namespace lumivale
