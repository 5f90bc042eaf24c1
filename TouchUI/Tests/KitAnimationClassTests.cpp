// The kit's scale, punch, shake, wave, audio, screen-position and clip-player
// animations on recording objects: their curves at the edges, zero-length
// runs, effects replacing each other, random magnitudes, loops, delayed
// starts, the clip player's own timing, and starts without an object.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "TouchUI/Animation/AnimationParams.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/KitAliases.h"
#include "TouchUI/TestSupport/RecordingAnimationEngine.h"

namespace KitAnimationClassTests
{
namespace
{
using namespace kit_test;
using OrvelEngine::Vector3;

constexpr float kTwoPi = 6.2831855F;

void ExpectVector(Vector3 actual, Vector3 expected, float tolerance = 1e-5F)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct Calls
{
    int count = 0;
    static void Count(void* self, KitoAnimation*) { ++static_cast<Calls*>(self)->count; }
    AnimationDelegate Delegate()
    {
        AnimationDelegate d;
        d.Add({this, &Count});
        return d;
    }
};

class KitAnimationClassTest : public ::testing::Test
{
protected:
    RecordingAnimationEngine engine;
    Calls done;
    AnimationParams params;
    void TearDown() override { AnimationRunner::ClearState(); }
};

TEST_F(KitAnimationClassTest, APunchIsExactlyAtRestAtBothEndsAndDecaysBetween)
{
    const float k = std::pow(2.0F, -5.0F) * std::sin(0.5F * kTwoPi / 0.3F);
    FakeAnimatedObject& o = engine.NewObject("hit");
    o.position = Vector3{1, 2, 3};
    o.scale = Vector3{1, 1, 1};
    PunchPositionAnimation* position = PunchPositionAnimation::Do(o.AsGameObject(), {}, {}, Vector3{2, 0, 4}, 1.0F, 0.0F);
    PunchScaleAnimation* scale = PunchScaleAnimation::Do(o.AsGameObject(), {}, {}, Vector3{1, 1, 1}, 1.0F, 0.0F);
    for (EffectAnimation* punch : {static_cast<EffectAnimation*>(position), static_cast<EffectAnimation*>(scale)})
    {
        // Exact, not merely close: the curve is not evaluated at the ends.
        EXPECT_EQ(punch->ValueAt(0.0F), punch->start);
        EXPECT_EQ(punch->ValueAt(1.0F), punch->start);
    }
    engine.Frame(0.5F);
    ExpectVector(o.position, Vector3{1 + 2 * k, 2, 3 + 4 * k});
    ExpectVector(o.scale, Vector3{1 + k, 1 + k, 1 + k});
    engine.Frame(0.5F);
    EXPECT_EQ(o.position, (Vector3{1, 2, 3}));
    EXPECT_EQ(o.scale, (Vector3{1, 1, 1}));
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
}

TEST_F(KitAnimationClassTest, AZeroDurationEndsOnTheFirstStepAfterTheDelayWithoutAnEvaluation)
{
    FakeAnimatedObject& box = engine.NewObject("box");
    ScaleAnimation::Do(box.AsGameObject(), AnimationMode::To, &KitoAnimation::Linear, {}, done.Delegate(), Vector3{2, 2, 2}, 0.0F,
                       0.5F);
    FakeAnimatedObject& hit = engine.NewObject("hit");
    hit.position = Vector3{5, 0, 0};
    PunchPositionAnimation::Do(hit.AsGameObject(), {}, done.Delegate(), Vector3{1, 1, 1}, 0.0F, 0.5F);
    FakeAnimatedObject& panel = engine.NewObject("panel");
    panel.placement.present = true;
    ScreenMoveAnimation::Do(panel.AsGameObject(), AnimationMode::To, &KitoAnimation::Linear, {}, done.Delegate(),
                            Vector3{10, 20, 1}, 0.0F, 0.5F);
    const int hitMessagesAtStart = hit.Count("OnAnimatedPosition");

    engine.Frame(0.25F);
    EXPECT_EQ(box.scale, (Vector3{1, 1, 1}));
    EXPECT_EQ(done.count, 0);
    engine.Frame(0.3F);
    EXPECT_EQ(done.count, 3);
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
    // Tweens land on their end, effects on their rest value, each with the
    // end's one message and no evaluation (which would have sent another).
    EXPECT_EQ(box.scale, (Vector3{2, 2, 2}));
    EXPECT_EQ(box.Count("OnAnimatedScale"), 1);
    EXPECT_EQ(hit.position, (Vector3{5, 0, 0}));
    EXPECT_EQ(hit.Count("OnAnimatedPosition"), hitMessagesAtStart + 1);
    EXPECT_EQ(panel.screenPosition, (Vector3{10, 20, 1}));
    EXPECT_EQ(panel.placementPositions, 0);
    EXPECT_EQ(panel.placementReapplies, 1);
}

TEST_F(KitAnimationClassTest, ASecondEffectOfAKindEndsTheFirstWhichRestoresItsOwnRest)
{
    FakeAnimatedObject& o = engine.NewObject("wobbly");
    o.position = Vector3{0, 10, 0};
    params.vector1 = Vector3{0, 4, 0};
    params.vector2 = Vector3{1, 1, 1};
    params.duration = 1.0F;
    Calls firstDone;
    auto* first = static_cast<DampedWavePositionAnimation*>(AnimationRunner::GetAnimation(AnimationKind::WobblePosition));
    ASSERT_TRUE(first->Start(o.AsGameObject(), &params));
    first->completionDelegate = firstDone.Delegate();
    engine.Frame(0.2F);
    const Vector3 displaced = o.position;
    ASSERT_NE(displaced.y, 10.0F);

    // Another kind on the same object leaves it running.
    WavePositionAnimation::Do(o.AsGameObject(), {}, {}, Vector3{}, 1.0F, 5.0F, 0.0F);
    EXPECT_TRUE(first->running);
    EXPECT_EQ(firstDone.count, 0);

    auto* second = static_cast<DampedWavePositionAnimation*>(AnimationRunner::GetAnimation(AnimationKind::WobblePosition));
    ASSERT_NE(second, first);
    ASSERT_TRUE(second->Start(o.AsGameObject(), &params));
    EXPECT_EQ(firstDone.count, 1);
    // The second took the displaced value as its rest; the first, ending,
    // put its own rest value back.
    ExpectVector(second->start, displaced);
    ExpectVector(o.position, Vector3{0, 10, 0});
    AnimationRunner::StopKind(o.AsGameObject(), AnimationKind::SwingPosition, false);
    engine.Frame(1.5F);
    ExpectVector(o.position, displaced);
}

TEST_F(KitAnimationClassTest, NegativeMagnitudesBecomeOneRandomAmountExceptOnTheRotationSwing)
{
    struct Case
    {
        AnimationKind kind;
        bool randomised;
    };
    const Case cases[] = {
        {AnimationKind::KickPosition, true},   {AnimationKind::JitterPosition, true}, {AnimationKind::WobblePosition, true},
        {AnimationKind::SwingPosition, true},  {AnimationKind::KickScale, true},      {AnimationKind::KickRotation, true},
        {AnimationKind::SwingRotation, false}, {AnimationKind::WobbleRotation, true},
    };
    engine.randomFraction = 0.25F;
    params.vector1 = Vector3{-3, 2, 0};
    params.vector2 = Vector3{1, 1, 1};
    params.float1 = 1.0F;
    params.duration = 1.0F;
    for (const Case& c : cases)
    {
        FakeAnimatedObject& o = engine.NewObject("o");
        engine.randomCalls.clear();
        auto* effect = static_cast<EffectAnimation*>(AnimationRunner::GetAnimation(c.kind));
        ASSERT_TRUE(effect->Start(o.AsGameObject(), &params));
        const std::string what = "kind " + std::to_string(static_cast<int>(c.kind));
        if (c.randomised)
        {
            // One draw in [1, 3] at the start: 1 + 0.25 * 2.
            ASSERT_FALSE(engine.randomCalls.empty()) << what;
            EXPECT_EQ(engine.randomCalls[0], (std::pair<float, float>{1.0F, 3.0F})) << what;
            EXPECT_EQ(effect->magnitude.x, 1.5F) << what;
        }
        else
            EXPECT_EQ(effect->magnitude.x, -3.0F) << what;
        EXPECT_EQ(effect->magnitude.y, 2.0F) << what;
        AnimationRunner::ClearAll();
    }

    // The kept negative magnitude inverts the rotation swing.
    FakeAnimatedObject& o = engine.NewObject("swing");
    WaveRotationAnimation::Do(o.AsGameObject(), {}, {}, Vector3{0, 0, -3}, 1.0F, 1.0F, 0.0F);
    engine.Frame(0.25F);
    const OrvelEngine::Quaternion expected = RecordingAnimationEngine::EulerQuaternion(Vector3{0, 0, -3});
    EXPECT_NEAR(std::fabs(OrvelEngine::Quaternion::DotProduct(o.rotation, expected)), 1.0F, 1e-6F);
}

TEST_F(KitAnimationClassTest, ByScaleMultipliesAndLoopsAddTheSameChangeEachRepetition)
{
    FakeAnimatedObject& o = engine.NewObject("box");
    params.mode = AnimationMode::By;
    params.vector1 = Vector3{2, 2, 2};
    params.duration = -1.0F;
    params.pingPong = false;
    KitoAnimation* grow = AnimationRunner::GetAnimation(AnimationKind::Grow);
    ASSERT_TRUE(grow->Start(o.AsGameObject(), &params));
    engine.Frame(0.999F);
    ExpectVector(o.scale, Vector3{2, 2, 2}, 1e-2F);
    engine.Frame(1.0F);
    ExpectVector(o.scale, Vector3{3, 3, 3}, 1e-2F);
    engine.Frame(1.0F);
    ExpectVector(o.scale, Vector3{4, 4, 4}, 1e-2F);
    AnimationRunner::ClearAll();

    // With restartOnRepeat each repetition starts over from the first start.
    FakeAnimatedObject& r = engine.NewObject("restart");
    params.restartOnRepeat = true;
    KitoAnimation* again = AnimationRunner::GetAnimation(AnimationKind::Grow);
    ASSERT_TRUE(again->Start(r.AsGameObject(), &params));
    engine.Frame(1.5F);
    ExpectVector(r.scale, Vector3{1.5F, 1.5F, 1.5F}, 1e-4F);
}

TEST_F(KitAnimationClassTest, ARestartedByRunsAgainFromWhereItStandsWithoutItsStartCallback)
{
    FakeAnimatedObject& box = engine.NewObject("box");
    Calls started;
    ScaleAnimation* grow =
        ScaleAnimation::Do(box.AsGameObject(), AnimationMode::By, &KitoAnimation::Linear, started.Delegate(), {}, Vector3{2, 2, 2}, 1.0F, 0.0F);
    EXPECT_EQ(started.count, 1);
    engine.Frame(0.5F);
    ExpectVector(box.scale, Vector3{1.5F, 1.5F, 1.5F});
    grow->Restart();
    EXPECT_EQ(grow->timeElapsed, 0.0F);
    ExpectVector(grow->end, Vector3{2.5F, 2.5F, 2.5F});
    engine.Frame(1.0F);
    ExpectVector(box.scale, Vector3{2.5F, 2.5F, 2.5F});
    EXPECT_EQ(started.count, 1);

    FakeAnimatedObject& panel = engine.NewObject("panel");
    panel.placement.present = true;
    panel.screenPosition = Vector3{10, 0, 1};
    ScreenMoveAnimation* move =
        ScreenMoveAnimation::Do(panel.AsGameObject(), AnimationMode::By, &KitoAnimation::Linear, {}, {}, Vector3{5, 5, 0}, 1.0F, 0.0F);
    engine.Frame(1.5F);
    ExpectVector(panel.screenPosition, Vector3{15, 5, 1});
    move->Restart();
    engine.Frame(1.5F);
    ExpectVector(panel.screenPosition, Vector3{20, 10, 1});
    // A restart of an animation whose object is gone does nothing.
    panel.live = false;
    move->Restart();
    EXPECT_FALSE(move->running);
}

TEST_F(KitAnimationClassTest, AFromToWithADelayJumpsToItsStartOnlyAtTheFirstEvaluation)
{
    FakeAnimatedObject& o = engine.NewObject("box");
    o.scale = Vector3{9, 9, 9};
    ScaleAnimation::Do(o.AsGameObject(), AnimationMode::FromTo, &KitoAnimation::Linear, {}, {}, Vector3{1, 1, 1},
                       Vector3{3, 3, 3}, 1.0F, 0.5F);
    EXPECT_EQ(o.scale, (Vector3{9, 9, 9}));
    engine.Frame(0.25F);
    EXPECT_EQ(o.scale, (Vector3{9, 9, 9}));
    engine.Frame(0.25F);
    ExpectVector(o.scale, Vector3{1, 1, 1});
    engine.Frame(0.5F);
    ExpectVector(o.scale, Vector3{2, 2, 2});

    FakeAnimatedObject& speaker = engine.NewObject("speaker");
    speaker.audio.present = true;
    speaker.volume = 0.9F;
    FadeAudioAnimation::Do(speaker.AsAudio(), AnimationMode::FromTo, &KitoAnimation::Linear, {}, {}, 0.0F, 1.0F, 1.0F, 0.5F);
    EXPECT_EQ(speaker.volume, 0.9F);
    engine.Frame(0.5F);
    EXPECT_EQ(speaker.volume, 0.0F);
}

TEST_F(KitAnimationClassTest, TheClipPlayerPlaysOrBlendsEndsAfterTheClipAndIgnoresPause)
{
    struct Case
    {
        float weight, fade;
        std::string call;
    };
    const Case cases[] = {
        {0.0F, 0.0F, "play run"},
        {0.0F, 0.3F, "blend run 0.000000 0.300000"},
        {0.7F, 0.0F, "blend run 0.700000 0.000000"},
    };
    for (const Case& c : cases)
    {
        FakeAnimatedObject& o = engine.NewObject("actor");
        o.clips.present = true;
        Calls ended;
        PlayClipAnimation* clip = PlayClipAnimation::Do(o.AsGameObject(), "run", {}, ended.Delegate(), c.weight, c.fade, 0.0F);
        EXPECT_EQ(clip->get_duration(), c.fade);
        clip->set_paused(true);
        engine.Frame(0.1F);
        ASSERT_EQ(o.clipCalls, (std::vector<std::string>{c.call}));
        engine.Frame(5.0F);
        EXPECT_TRUE(clip->running);
        o.playingClip.clear();
        EXPECT_EQ(ended.count, 0);
        engine.Frame(0.01F);
        EXPECT_EQ(ended.count, 1);
        EXPECT_FALSE(clip->running);
    }
    // Without the clip animation component the record start refuses.
    FakeAnimatedObject& bare = engine.NewObject("bare");
    params.textValue = "run";
    KitoAnimation* clip = AnimationRunner::GetAnimation(AnimationKind::ClipPlay);
    EXPECT_FALSE(clip->Start(bare.AsGameObject(), &params));
}

TEST_F(KitAnimationClassTest, AFullStartWithoutItsObjectRaisesTheNullReferenceError)
{
    auto raises = [&](auto&& start) {
        const size_t before = engine.raised.size();
        try
        {
            start();
        }
        catch (const FakeScriptError& e)
        {
            EXPECT_EQ(e.kind, "NullReferenceException");
        }
        return engine.raised.size() == before + 1;
    };
    FakeAnimatedObject& gone = engine.NewObject("gone");
    gone.live = false;
    EXPECT_TRUE(raises([] {
        ScaleAnimation::Do(nullptr, AnimationMode::FromTo, &KitoAnimation::Linear, {}, {}, Vector3{1, 1, 1}, Vector3{2, 2, 2}, 1.0F,
                           0.0F);
    }));
    EXPECT_TRUE(raises([&] {
        ScaleAnimation::Do(gone.AsGameObject(), AnimationMode::To, &KitoAnimation::Linear, {}, {}, Vector3{1, 1, 1},
                           Vector3{2, 2, 2}, 1.0F, 0.0F);
    }));
    EXPECT_TRUE(raises([] { FadeAudioAnimation::Do(nullptr, AnimationMode::To, &KitoAnimation::Linear, {}, {}, 1.0F, 1.0F, 0.0F); }));
    EXPECT_TRUE(
        raises([] { PitchAudioAnimation::Do(nullptr, AnimationMode::FromTo, &KitoAnimation::Linear, {}, {}, 1.0F, 2.0F, 1.0F, 0.0F); }));
    EXPECT_TRUE(raises([] {
        PunchPositionAnimation* punch = static_cast<PunchPositionAnimation*>(AnimationRunner::GetAnimation(AnimationKind::KickPosition));
        punch->StartAt(nullptr, {}, {}, Vector3{}, Vector3{1, 1, 1}, 1.0F, 0.0F);
    }));
    EXPECT_TRUE(raises([] { PlayClipAnimation::Do(nullptr, "run", {}, {}, 0.0F, 0.0F, 0.0F); }));

    // The forms that start from the current value, every screen move and the
    // record starts refuse quietly.
    EXPECT_FALSE(raises([] {
        ScaleAnimation* grow = ScaleAnimation::Do(nullptr, AnimationMode::To, &KitoAnimation::Linear, {}, {}, Vector3{2, 2, 2}, 1.0F, 0.0F);
        EXPECT_FALSE(grow->running);
    }));
    EXPECT_FALSE(raises([] { PunchRotationAnimation::Do(nullptr, {}, {}, Vector3{1, 1, 1}, 1.0F, 0.0F); }));
    EXPECT_FALSE(raises([] {
        ScreenMoveAnimation::Do(nullptr, AnimationMode::FromTo, &KitoAnimation::Linear, {}, {}, Vector3{}, Vector3{1, 1, 1}, 1.0F, 0.0F);
    }));
    for (AnimationKind kind : {AnimationKind::Grow, AnimationKind::SoundVolume, AnimationKind::ClipPlay, AnimationKind::KickScale,
                               AnimationKind::ScreenSlide})
        EXPECT_FALSE(raises([&] { EXPECT_FALSE(AnimationRunner::GetAnimation(kind)->Start(nullptr, &params)); }));
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
}
} // namespace
} // namespace KitAnimationClassTests
