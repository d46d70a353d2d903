// The moving things' particle models: counts per monitor, paths, re-spawns, timing and the
// bounce, driven by a seeded generator and exact elapsed times.
#include <gtest/gtest.h>

#include <cmath>

#include "overlays/ParticleModels.h"

namespace lumivale::test {
namespace {

using enum TParticleClass;

// One row of the count table: class, monitor size in pixels, tuned amount and the number of
// particles expected.
struct CountCase {
    TParticleClass Kind;
    std::int32_t W, H, Amount, Expected;
};

TEST(ParticleCount, FollowsTheMonitorAreaAndKeepsTheAmountInBounds) {
    // The area is divided and rounded down: snow on 1920 x 1080 gives 2073600 div 22500 = 92. For
    // tuned classes the amount is multiplied in before the rounding: tuned bubbles give 24 at
    // amount 10 but 243 at 100, not 240. Rounding first would change these numbers.
    const CountCase cases[] = {
        {Snow, 1920, 1080, 0, 92},
        {Bubble, 1920, 1080, 0, 10},
        {Sparkle, 1920, 1080, 0, 92},
        {Hearts, 1920, 1080, 0, 9},
        {Leaves, 1920, 1080, 0, 9},
        {FallingFlowers, 1920, 1080, 0, 13},
        {Stars, 1920, 1080, 0, 6},
        {Petals, 1920, 1080, 0, 43},
        {Bounce, 1920, 1080, 0, 1},
        {CustomSnow, 1920, 1080, 10, 40},
        {CustomBubble, 1920, 1080, 10, 24},
        {CustomStars, 1920, 1080, 10, 30},
        // A small monitor: no snow, yet one tuned bubble and one tuned star.
        {Snow, 100, 100, 0, 0},
        {CustomBubble, 100, 100, 5, 1},
        {CustomStars, 100, 100, 5, 1},
        {CustomSnow, 1920, 1080, 0, 0},
        // Amounts from the package: negative gives none, above 100 counts as 100.
        {CustomSnow, 1920, 1080, -3, 0},
        {CustomBubble, 1920, 1080, -1, 0},
        {CustomStars, 1920, 1080, -7, 0},
        {CustomSnow, 1920, 1080, 2000000000, 400},
        {CustomBubble, 1920, 1080, 2000000000, 243},
        // However large the monitor, at most 5,000 particles.
        {Snow, 40000, 40000, 0, 5000},
        {CustomStars, 40000, 40000, 100, 5000},
    };
    for (const CountCase& c : cases)
        EXPECT_EQ(ParticleCount(c.Kind, c.W, c.H, c.Amount), c.Expected)
            << "class " << static_cast<int>(c.Kind) << " on " << c.W << "x" << c.H << " amount "
            << c.Amount;
}

// Gives the model two pictures of the same size, so whichever one a particle takes, it is 20 x
// Scale wide and 10 x Scale high. The tests below rely on those two figures for their edges.
std::unique_ptr<TParticleModel> Model(TParticleClass kind, TRandom& random,
                                      const TParticleTuning& tuning = {},
                                      TPictureSize picture = {20, 10}) {
    return MakeParticleModel(kind, random, {picture, picture}, tuning);
}

TEST(DriftModel, EachStepMovesBySpeedTimesElapsedAndSpeedsStayInTheirLimits) {
    TRandom random;
    random.Seed(7);
    auto model = Model(Snow, random);
    // This unchecked cast, here and in the tests below, needs the factory to return this model
    // type for the class. The reference points into the object that model owns.
    auto& drift = static_cast<TDriftModel&>(*model);
    drift.InitParticles(1920, 1080);
    ASSERT_EQ(drift.ParticleCount(), 92);
    for (int step = 0; step < 5; ++step) {
        // A full copy, because MoveParticles changes the particles in place and the checks need
        // the values from before the step.
        const std::vector<TDriftParticle> before = drift.Particles;
        drift.MoveParticles(1920, 1080, 16);
        for (std::size_t i = 0; i < before.size(); ++i) {
            const TDriftParticle& b = before[i];
            const TDriftParticle& a = drift.Particles[i];
            // The position moves by the speed from before the step; the speed changes only
            // afterwards. Swapping the two would break these equalities.
            EXPECT_DOUBLE_EQ(a.Pos.X, b.Pos.X + 16 * b.Speed.X);
            EXPECT_DOUBLE_EQ(a.Pos.Y, b.Pos.Y + 16 * b.Speed.Y);
            EXPECT_DOUBLE_EQ(a.Angle, b.Angle + 16 * b.Spin);
            // The sideways speed drifts by at most 0.005 for each 25 ms, here 16 / 25 x 0.005 =
            // 0.0032 per step. The tiny extra allows for rounding.
            EXPECT_LE(std::abs(a.Speed.X - b.Speed.X), 16 / 25.0 * 0.005 + 1e-12);
            EXPECT_GE(a.Speed.X, -0.05);
            EXPECT_LE(a.Speed.X, 0.05);
            // The fall speed has a lower limit above 0, so a flake can neither hang still nor
            // rise, however its speed drifts.
            EXPECT_GE(a.Speed.Y, 0.05);
            EXPECT_LE(a.Speed.Y, 0.1);
        }
    }
}

TEST(DriftModel, TheFirstPopulationStartsAboveTheScreenAndEntersFromTheTop) {
    TRandom random;
    random.Seed(3);
    auto model = Model(Snow, random);
    auto& drift = static_cast<TDriftModel&>(*model);
    drift.InitParticles(1920, 1080);
    for (const TDriftParticle& p : drift.Particles) {
        const double h = 10 * p.Scale, w = 20 * p.Scale;
        // The flakes start spread over one screen height above the top edge, so they enter one
        // after another and not as a block. At the slowest speed of 0.05 pixels per ms, the
        // highest needs about 1080 / 0.05 = 21600 ms to reach the screen.
        EXPECT_LE(p.Pos.Y, -h);
        EXPECT_GE(p.Pos.Y, -h - 1080);
        EXPECT_GE(p.Pos.X, 0);
        // The picture's own width is taken off, so no flake starts partly beyond the right edge.
        EXPECT_LE(p.Pos.X, 1920 - w);
        EXPECT_GE(p.Scale, 0.7);
        EXPECT_LT(p.Scale, 1.0);
    }
}

TEST(DriftModel, ASnowflakeReachingTheBottomIsRespawnedJustAboveTheTop) {
    TRandom random;
    random.Seed(11);
    auto model = Model(Snow, random);
    auto& drift = static_cast<TDriftModel&>(*model);
    drift.InitParticles(300, 300);  // 4 flakes
    // The reference stays good across the step because a re-spawned particle is reset in its place
    // and the vector keeps its size.
    TDriftParticle& p = drift.Particles[2];
    // 299.5 + 10 x 0.05 = 300, exactly the bottom edge, and that already counts as reached. The
    // new height is exactly one picture above the top, without the random extra of the first
    // population.
    p.Pos.Y = 299.5;
    p.Speed.Y = 0.05;
    drift.MoveParticles(300, 300, 10);
    EXPECT_DOUBLE_EQ(p.Pos.Y, -10 * p.Scale);
}

TEST(DriftModel, AHeartRisesStraightAndIsRespawnedOnePictureBelowTheBottom) {
    TRandom random;
    random.Seed(5);
    auto model = Model(Hearts, random);
    auto& drift = static_cast<TDriftModel&>(*model);
    drift.InitParticles(1920, 1080);
    ASSERT_EQ(drift.ParticleCount(), 9);
    TDriftParticle& p = drift.Particles[0];
    const TDriftParticle start = p;
    // The vertical axis points down, so a start of 1080 plus the picture's height is out of sight
    // below the screen, and rising means a negative speed.
    EXPECT_GE(start.Pos.Y, 1080 + 10 * start.Scale);  // enters from below
    for (int step = 1; step <= 3; ++step) {
        drift.MoveParticles(1920, 1080, 20);
        EXPECT_DOUBLE_EQ(p.Pos.X, start.Pos.X);
        // Compared with the start and not with the step before, so a speed that changed along the
        // way would show up. The tolerance covers the rounding of the added steps.
        EXPECT_NEAR(p.Pos.Y, start.Pos.Y + step * 20 * start.Speed.Y, 1e-9);
        EXPECT_DOUBLE_EQ(p.Speed.Y, start.Speed.Y);
    }
    // Half a pixel before the heart is wholly above the top. The next step of 20 ms carries it
    // past -10 x Scale, and only then is it placed below the bottom again.
    p.Pos.Y = -10 * p.Scale + 0.5;
    drift.MoveParticles(1920, 1080, 20);
    EXPECT_DOUBLE_EQ(p.Pos.Y, 10 * p.Scale + 1080);
}

TEST(DriftModel, TunedSnowWithUpwardRisesFromTheBottomAndTunedAmountZeroHasNoFlakes) {
    TRandom random;
    random.Seed(9);
    TParticleTuning tuning{.Amount = 10,
                           .SizeFrom = 50,
                           .SizeTo = 150,
                           .Upward = 1,
                           .FallSpeed = 5,
                           .FloatSpeed = 3,
                           .Rotation = 2};
    auto model = Model(CustomSnow, random, tuning);
    auto& drift = static_cast<TDriftModel&>(*model);
    drift.InitParticles(1920, 1080);
    ASSERT_EQ(drift.ParticleCount(), 40);
    // Upward turns the direction round: the flakes start at or below the bottom edge and all
    // vertical speeds are negative.
    EXPECT_FALSE(drift.Falling);
    for (const TDriftParticle& p : drift.Particles) {
        EXPECT_GE(p.Pos.Y, 1080);
        EXPECT_GE(p.Speed.Y, -0.15);
        EXPECT_LE(p.Speed.Y, -0.105);
        // The sizes are per cent: SizeFrom 50 and SizeTo 150 give scales from 0.5 up to, but not
        // including, 1.5.
        EXPECT_GE(p.Scale, 0.5);
        EXPECT_LT(p.Scale, 1.5);
    }
    tuning.Amount = 0;
    auto none = Model(CustomSnow, random, tuning);
    // Uses Frame and not InitParticles, so making the population and the later step both run with
    // no particles, and neither may touch a first one.
    none->Frame(1920, 1080, 16);
    none->Frame(1920, 1080, 40);
    EXPECT_EQ(none->ParticleCount(), 0);
}

TEST(WobbleModel, ABubbleSwingsSidewaysWithinItsLimitsAndRises) {
    TRandom random;
    random.Seed(21);
    auto model = Model(Bubble, random);
    auto& wobble = static_cast<TWobbleModel&>(*model);
    wobble.InitParticles(1920, 1080);
    ASSERT_EQ(wobble.ParticleCount(), 10);
    TWobbleParticle& p = wobble.Particles[0];
    bool turnedLeft = false;
    for (int step = 0; step < 200; ++step) {
        const TWobbleParticle b = p;
        // Steps one particle directly. The second argument is the elapsed time in units of 25 ms,
        // here 0.4, and the third is the same time in ms. No monitor size is passed, so no
        // re-spawn can break the chain of positions over the 2 seconds.
        wobble.StepParticle(p, 10 / 25.0, 10);
        EXPECT_DOUBLE_EQ(p.Pos.X, b.Pos.X + 10 * b.Speed.X);
        EXPECT_DOUBLE_EQ(p.Pos.Y, b.Pos.Y + 10 * b.Speed.Y);
        // The swing is limited in both directions, while the vertical speed must stay negative
        // throughout.
        EXPECT_LE(std::abs(p.Speed.X), 0.3);
        EXPECT_LT(p.Speed.Y, 0);
        turnedLeft = turnedLeft || p.Speed.X < 0;
    }
    // A bubble that only ever drifted right would pass the checks in the loop; this one demands
    // that it turned to the left at least once.
    EXPECT_TRUE(turnedLeft);
}

TEST(WobbleModel, LeavesFallAndAreRespawnedAboveTheTopOnceBelowTheBottom) {
    TRandom random;
    random.Seed(4);
    auto model = Model(Leaves, random);
    auto& wobble = static_cast<TWobbleModel&>(*model);
    wobble.InitParticles(1920, 1080);
    TWobbleParticle& p = wobble.Particles[1];
    // A leaf must be a whole picture below the bottom, unlike a snowflake, which is moved as soon
    // as it reaches the edge. The step adds 10 x 0.12 = 1.2, which takes it 1.1 past that limit.
    p.Pos.Y = 1080 + 10 * p.Scale - 0.1;
    p.Speed.Y = 0.12;
    wobble.MoveParticles(1920, 1080, 10);
    EXPECT_DOUBLE_EQ(p.Pos.Y, -10 * p.Scale);
}

TEST(WobbleModel, TunedBubblesWithUpwardRise) {
    TRandom random;
    random.Seed(8);
    const TParticleTuning tuning{.Amount = 10,
                                 .SizeFrom = 100,
                                 .SizeTo = 100,
                                 .Upward = 1,
                                 .FallSpeed = 4,
                                 .WaveSpeed = 3,
                                 .WaveAmplitude = 2};
    auto model = Model(CustomBubble, random, tuning);
    auto& wobble = static_cast<TWobbleModel&>(*model);
    wobble.InitParticles(1920, 1080);
    EXPECT_FALSE(wobble.Falling);
    for (const TWobbleParticle& p : wobble.Particles) {
        EXPECT_GE(p.Pos.Y, 1080);
        EXPECT_GE(p.Speed.Y, -0.12);
        EXPECT_LE(p.Speed.Y, -0.08);
        // With both size limits at 100 per cent the random range has no width, so the scale is
        // exactly 1.
        EXPECT_DOUBLE_EQ(p.Scale, 1.0);
    }
}

TEST(TwinkleModel, ASparkleWaitsFadesInTurnsAndStartsAgainElsewhere) {
    TRandom random;
    random.Seed(2);
    auto model = Model(Sparkle, random);
    auto& twinkle = static_cast<TTwinkleModel&>(*model);
    twinkle.InitParticles(300, 300);
    TTwinkleParticle& p = twinkle.Particles[0];
    // Alpha at or below 0 is the waiting time. It rises by 0.01 per ms, so -10 stands for 1000 ms.
    EXPECT_LE(p.Alpha, 0);
    EXPECT_GT(p.Alpha, -10);  // at most a second's wait at start
    p.Alpha = -0.05;          // shows after 5 ms
    const TTwinkleParticle start = p;
    twinkle.MoveParticles(300, 300, 10);
    // From -0.05, 10 ms at 0.01 per ms give 0.05. Angle and Scale move on by their own rates in
    // the same step.
    EXPECT_NEAR(p.Alpha, 0.05, 1e-12);
    EXPECT_DOUBLE_EQ(p.Angle, start.Angle + 10 * 0.01);
    EXPECT_DOUBLE_EQ(p.Scale, start.Scale + 10 * start.Growth);
    EXPECT_TRUE(twinkle.View(0).Visible);
    twinkle.MoveParticles(300, 300, 100);  // reaches full opacity and turns back
    // 0.05 + 100 x 0.01 would be 1.05. The value is held at 1 and the sign of AlphaSpeed turns, so
    // the next steps fade the sparkle out.
    EXPECT_DOUBLE_EQ(p.Alpha, 1.0);
    EXPECT_LT(p.AlphaSpeed, 0);
    // 110 ms take off more than the full 1.0, so alpha passes 0 and the sparkle starts again. The
    // new wait is short: 0.3 / 0.01 = 30 ms, against a full second in the first population.
    twinkle.MoveParticles(300, 300, 110);  // faded out: a new wait of at most 30 ms
    EXPECT_LE(p.Alpha, 0);
    EXPECT_GT(p.Alpha, -0.3);
    EXPECT_GT(p.AlphaSpeed, 0);
    EXPECT_FALSE(twinkle.View(0).Visible);
}

TEST(TwinkleModel, ATunedStarWithAFadeTooLargeStillAppearsAndWithoutFadeShowsAtOnce) {
    TRandom random;
    random.Seed(6);
    auto model = Model(
        CustomStars, random,
        {.Amount = 1, .SizeFrom = 50, .SizeTo = 60, .Pause = 1, .Fade = 40, .Time = 1, .Grow = 1});
    auto& twinkle = static_cast<TTwinkleModel&>(*model);
    twinkle.InitParticles(800, 600);
    TTwinkleParticle& p = twinkle.Particles[0];
    // However large the fade, the alpha must still rise. At a speed of 0 the star would wait for
    // ever.
    EXPECT_GT(p.AlphaSpeed, 0);
    // The wait is random, so the loop stops at the first step that shows the star, and the limit
    // of ten keeps a star that never appears from hanging the test.
    for (int step = 0; step < 10 && p.Alpha <= 0; ++step) twinkle.MoveParticles(800, 600, 1000);
    EXPECT_GT(p.Alpha, 0);

    auto still = Model(CustomStars, random, {.Amount = 1, .Fade = 0, .Time = 2});
    auto& steady = static_cast<TTwinkleModel&>(*still);
    steady.InitParticles(800, 600);
    // Without a fade there is no wait either: the star is opaque as soon as it is made, before any
    // step.
    EXPECT_DOUBLE_EQ(steady.Particles[0].Alpha, 1.0);
    EXPECT_TRUE(steady.View(0).Visible);
    EXPECT_DOUBLE_EQ(steady.View(0).Alpha, 1.0);
}

TEST(ParticleTiming, StepsAfterTenMillisecondsByTheRealTimeCappedAtOneSecond) {
    TRandom random;
    random.Seed(1);
    auto model = Model(Hearts, random);
    auto& drift = static_cast<TDriftModel&>(*model);
    // Reads the particle anew at each call, since the population does not exist until the first
    // Frame.
    const auto y = [&] { return drift.Particles[0].Pos.Y; };
    drift.Frame(1920, 1080, 16);  // population made, first step of 1 ms
    ASSERT_EQ(drift.ParticleCount(), 9);
    // Hearts keep their speed, so one value read here serves all rows below.
    const double v = drift.Particles[0].Speed.Y;
    struct Case {
        std::int64_t Total;
        double Moved;  // ms of motion applied by this frame
    };
    // 25 days of running: the totals pass 2^31 ms and keep counting.
    const std::int64_t late = 25LL * 24 * 3600 * 1000;
    // The first step was recorded at 16. At 26 exactly 10 ms have passed, which is not enough; at
    // 27 the heart moves by 11. At 5027 the 5000 ms are cut to 1000, but the step is recorded at
    // the real time, so 5030 is only 3 ms later and the 4000 ms cut off are never made up.
    const Case cases[] = {{20, 0},   {26, 0},      {27, 11},       {5027, 1000},
                          {5030, 0}, {late, 1000}, {late + 11, 11}};
    for (const Case& c : cases) {
        drift.Particles[0].Pos.Y = 500;  // keep the heart on screen
        drift.Frame(1920, 1080, c.Total);
        EXPECT_NEAR(y(), 500 + c.Moved * v, 1e-9) << "at " << c.Total;
    }
}

TEST(BounceModel, ReflectsAtEachEdgeAndKeepsTheOtherSpeed) {
    struct Case {
        TVec2 Pos, Speed;
        TVec2 SpeedAfter;
    };
    // A 10 x 10 picture on 100 x 80, one pixel per millisecond.
    const Case cases[] = {
        {{89.5, 30}, {1, 1}, {-1, 1}},   // right edge
        {{0.5, 30}, {-1, -1}, {1, -1}},  // left edge
        {{40, 69.5}, {1, 1}, {1, -1}},   // bottom edge
        {{40, 0.5}, {-1, -1}, {-1, 1}},  // top edge
        {{40, 30}, {1, -1}, {1, -1}},    // inside: unchanged
    };
    for (const Case& c : cases) {
        TRandom random;
        TBounceModel bounce(random, {10, 10}, 30);
        // Makes the one particle that the row then overwrites. It also shows the starting speed:
        // the setting 30 stands for 1 pixel per ms on each axis.
        bounce.InitParticles(100, 80);
        ASSERT_EQ(bounce.ParticleCount(), 1);
        EXPECT_DOUBLE_EQ(bounce.Particles[0].Speed.X, 1.0);  // starts right and down
        EXPECT_DOUBLE_EQ(bounce.Particles[0].Speed.Y, 1.0);
        bounce.Particles[0] = {c.Pos, c.Speed};
        bounce.MoveParticles(100, 80, 1);
        EXPECT_DOUBLE_EQ(bounce.Particles[0].Speed.X, c.SpeedAfter.X) << c.Pos.X << "," << c.Pos.Y;
        EXPECT_DOUBLE_EQ(bounce.Particles[0].Speed.Y, c.SpeedAfter.Y) << c.Pos.X << "," << c.Pos.Y;
    }
    TRandom random;
    TBounceModel bounce(random, {10, 10}, 30);
    // Half the interval of the drifting things, so the bounce may step again once more than 5 ms
    // have passed.
    EXPECT_EQ(bounce.MoveInterval, 5);
}

}  // namespace
}  // namespace lumivale::test
