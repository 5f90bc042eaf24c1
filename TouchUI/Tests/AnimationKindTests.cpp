// The animation kinds on recording objects: colours, positions, rotations,
// scales, sounds, screen placements, the effects and the clip player, each
// started directly or from an element's parameter record.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include "TouchUI/Animation/AnimationKinds.h"
#include "TouchUI/Animation/AnimationParams.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/TestSupport/RecordingAnimationEngine.h"

namespace AnimationKindTests
{
namespace
{
using namespace kit_test;
using OrvelEngine::Color;
using OrvelEngine::Quaternion;
using OrvelEngine::Vector3;

void ExpectColor(Color actual, Color expected, float tolerance = 1e-5F)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}
void ExpectVector(Vector3 actual, Vector3 expected, float tolerance = 1e-4F)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

struct Completions
{
    int count = 0;
    static void Done(void* self, KitoAnimation*) { ++static_cast<Completions*>(self)->count; }
    AnimationDelegate Delegate()
    {
        AnimationDelegate d;
        d.Add({this, &Done});
        return d;
    }
};

class AnimationKindTest : public ::testing::Test
{
protected:
    RecordingAnimationEngine engine;
    Completions done;
    AnimationParams params;
    void TearDown() override { AnimationRunner::ClearState(); }
};

TEST_F(AnimationKindTest, ASpriteTintToRedIsHalfWayAtHalfTimeAndExactlyRedAtTheEnd)
{
    FakeAnimatedObject& o = engine.NewObject("sprite", true);
    SpriteTint::Do(o.AsSprite(), AnimationMode::To, &KitoAnimation::Linear, {}, done.Delegate(), Color{1, 0, 0, 1}, 1.0F, 0.0F);
    engine.Frame(0.5F);
    ExpectColor(o.spriteColor, Color{1, 0.5F, 0.5F, 1});
    EXPECT_EQ(done.count, 0);
    engine.Frame(0.6F);
    EXPECT_EQ(o.spriteColor.r, 1.0F);
    EXPECT_EQ(o.spriteColor.g, 0.0F);
    EXPECT_EQ(o.spriteColor.b, 0.0F);
    EXPECT_EQ(o.spriteColor.a, 1.0F);
    EXPECT_EQ(done.count, 1);
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
}

TEST_F(AnimationKindTest, FromToShowsItsStartInsideTheStartCallOnlyWithoutADelay)
{
    FakeAnimatedObject& o = engine.NewObject("box");
    o.position = Vector3{7, 7, 7};
    Slide::Do(o.AsGameObject(), AnimationMode::FromTo, &KitoAnimation::Linear, {}, {}, Vector3{1, 0, 0}, Vector3{3, 0, 0}, 1.0F,
              0.0F);
    ExpectVector(o.position, Vector3{1, 0, 0});

    FakeAnimatedObject& late = engine.NewObject("late", true);
    late.spriteColor = Color{0, 0, 1, 1};
    SpriteTint::Do(late.AsSprite(), AnimationMode::FromTo, &KitoAnimation::Linear, {}, {}, Color{1, 1, 1, 0},
                   Color{1, 1, 1, 1}, 1.0F, 0.5F);
    ExpectColor(late.spriteColor, Color{0, 0, 1, 1});
    engine.Frame(0.25F);
    ExpectColor(late.spriteColor, Color{0, 0, 1, 1});
    engine.Frame(0.25F);
    ExpectColor(late.spriteColor, Color{1, 1, 1, 0});
}

TEST_F(AnimationKindTest, ALoopingByMovesOnEachRepetitionUnlessItRestarts)
{
    FakeAnimatedObject& o = engine.NewObject("box");
    Slide* slide = Slide::Do(o.AsGameObject(), AnimationMode::By, &KitoAnimation::Linear, {}, {}, Vector3{1, 0, 0}, -1.0F, 0.0F);
    slide->pingPong = false;
    for (int i = 0; i < 5; ++i)
        engine.Frame(0.5F);
    EXPECT_NEAR(o.position.x, 2.5F, 1e-4F);
    AnimationRunner::Stop(o.AsGameObject());

    FakeAnimatedObject& r = engine.NewObject("restarting");
    Slide* again = Slide::Do(r.AsGameObject(), AnimationMode::By, &KitoAnimation::Linear, {}, {}, Vector3{1, 0, 0}, -1.0F, 0.0F);
    again->pingPong = false;
    again->restartOnRepeat = true;
    for (int i = 0; i < 5; ++i)
        engine.Frame(0.5F);
    EXPECT_NEAR(r.position.x, 0.5F, 1e-4F);
}

TEST_F(AnimationKindTest, ASpinPassesHalfTheTurnAtHalfTimeAndBroadcastsEachStep)
{
    FakeAnimatedObject& o = engine.NewObject("wheel");
    Spin::Do(o.AsGameObject(), AnimationMode::To, &KitoAnimation::Linear, {}, {}, Vector3{0, 0, 90}, 1.0F, 0.0F);
    const int before = o.Count("OnAnimatedRotation");
    engine.Frame(0.5F);
    const Quaternion half = RecordingAnimationEngine::EulerQuaternion(Vector3{0, 0, 45});
    EXPECT_NEAR(std::fabs(Quaternion::DotProduct(o.rotation, half)), 1.0F, 1e-5F);
    EXPECT_EQ(o.Count("OnAnimatedRotation"), before + 1);
    engine.Frame(0.25F);
    EXPECT_EQ(o.Count("OnAnimatedRotation"), before + 2);
    engine.Frame(0.5F);
    const Quaternion full = RecordingAnimationEngine::EulerQuaternion(Vector3{0, 0, 90});
    EXPECT_NEAR(std::fabs(Quaternion::DotProduct(o.rotation, full)), 1.0F, 1e-5F);
    EXPECT_EQ(o.Count("OnAnimatedRotation"), before + 3);
}

TEST_F(AnimationKindTest, KindsRefuseObjectsWithoutTheirTarget)
{
    FakeAnimatedObject& bare = engine.NewObject("bare");
    for (AnimationKind kind : {AnimationKind::TextTint, AnimationKind::TextAlpha, AnimationKind::SpriteTint, AnimationKind::SpriteAlpha,
                               AnimationKind::MaterialTint, AnimationKind::SoundVolume, AnimationKind::SoundPitch,
                               AnimationKind::ClipPlay, AnimationKind::ScreenSlide})
    {
        KitoAnimation* anim = AnimationRunner::GetAnimation(kind);
        EXPECT_FALSE(anim->Start(bare.AsGameObject(), &params)) << AnimationKindName(kind);
        EXPECT_FALSE(anim->running);
    }
    EXPECT_EQ(engine.errors.size(), 1U);
    EXPECT_NE(engine.errors[0].find("bare"), std::string::npos);
    KitoAnimation* slide = AnimationRunner::GetAnimation(AnimationKind::Slide);
    EXPECT_FALSE(slide->Start(nullptr, &params));
    bare.live = false;
    EXPECT_FALSE(slide->Start(bare.AsGameObject(), &params));
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
}

TEST_F(AnimationKindTest, AlphaFadesKeepTheTargetsOwnColour)
{
    FakeAnimatedObject& o = engine.NewObject("blue", true);
    o.spriteColor = Color{0, 0, 1, 1};
    params.mode = AnimationMode::FromTo;
    params.colour1 = Color{1, 1, 1, 0};
    params.colour2 = Color{1, 0, 0, 1};
    params.duration = 1.0F;
    KitoAnimation* fade = AnimationRunner::GetAnimation(AnimationKind::SpriteAlpha);
    ASSERT_TRUE(fade->Start(o.AsGameObject(), &params));
    ExpectColor(o.spriteColor, Color{0, 0, 1, 0});
    engine.Frame(0.5F);
    ExpectColor(o.spriteColor, Color{0, 0, 1, 0.5F});
    engine.Frame(0.6F);
    ExpectColor(o.spriteColor, Color{0, 0, 1, 1});

    FakeAnimatedObject& t = engine.NewObject("label", false, true);
    t.textColor = Color{0, 1, 0, 1};
    params.mode = AnimationMode::To;
    params.colour1 = Color{1, 1, 1, 0.2F};
    KitoAnimation* textFade = AnimationRunner::GetAnimation(AnimationKind::TextAlpha);
    ASSERT_TRUE(textFade->Start(t.AsGameObject(), &params));
    engine.Frame(1.5F);
    ExpectColor(t.textColor, Color{0, 1, 0, 0.2F});
}

TEST_F(AnimationKindTest, AToWithADelaySeesChangesMadeDuringTheDelay)
{
    // The sprite kinds still end at the end they were given; the others end
    // at the changed start plus the change reckoned at the start.
    FakeAnimatedObject& o = engine.NewObject("both", true);
    o.material.present = true;
    o.spriteColor = Color{0, 0, 0, 1};
    o.materialColor = Color{0, 0, 0, 1};
    SpriteTint::Do(o.AsSprite(), AnimationMode::To, &KitoAnimation::Linear, {}, {}, Color{1, 0, 0, 1}, 1.0F, 0.5F);
    MaterialTint::Do(o.AsMaterial(), AnimationMode::To, &KitoAnimation::Linear, {}, {}, Color{1, 0, 0, 1}, 1.0F, 0.5F);
    engine.Frame(0.25F);
    o.spriteColor = Color{0, 0, 1, 1};
    o.materialColor = Color{0, 0, 1, 1};
    engine.Frame(0.25F);
    engine.Frame(1.5F);
    ExpectColor(o.spriteColor, Color{1, 0, 0, 1});
    ExpectColor(o.materialColor, Color{1, 0, 1, 1});
}

TEST_F(AnimationKindTest, GrowByMultipliesAndLoopsGrowLinearly)
{
    FakeAnimatedObject& o = engine.NewObject("box");
    ScaleAnimation* grow = ScaleAnimation::Do(o.AsGameObject(), AnimationMode::By, &KitoAnimation::Linear, {}, {}, Vector3{2, 2, 2}, 1.0F, 0.0F);
    EXPECT_EQ(grow->kind, AnimationKind::Grow);
    engine.Frame(1.5F);
    ExpectVector(o.scale, Vector3{2, 2, 2});
    EXPECT_GT(o.Count("OnAnimatedScale"), 0);

    FakeAnimatedObject& l = engine.NewObject("looping");
    ScaleAnimation* looping = ScaleAnimation::Do(l.AsGameObject(), AnimationMode::By, &KitoAnimation::Linear, {}, {}, Vector3{2, 2, 2}, -1.0F, 0.0F);
    looping->pingPong = false;
    engine.Frame(0.5F);
    engine.Frame(0.5F);
    engine.Frame(1.0F);
    ExpectVector(l.scale, Vector3{3, 3, 3});
    engine.Frame(1.0F);
    ExpectVector(l.scale, Vector3{4, 4, 4});
}

TEST_F(AnimationKindTest, SoundsFadeAndAreNotReachedByStoppingTheirObject)
{
    FakeAnimatedObject& o = engine.NewObject("speaker");
    o.audio.present = true;
    o.volume = 1.0F;
    params.mode = AnimationMode::FromTo;
    params.float1 = 0.0F;
    params.float2 = 0.8F;
    params.duration = 2.0F;
    KitoAnimation* fade = AnimationRunner::GetAnimation(AnimationKind::SoundVolume);
    ASSERT_TRUE(fade->Start(o.AsGameObject(), &params));
    EXPECT_EQ(o.volume, 0.0F);
    engine.Frame(1.0F);
    EXPECT_NEAR(o.volume, 0.4F, 1e-5F);
    AnimationRunner::Stop(o.AsGameObject());
    EXPECT_TRUE(fade->running);
    AnimationRunner::End(o.AsAudio());
    EXPECT_NEAR(o.volume, 0.8F, 1e-6F);
    PitchAudioAnimation::Do(o.AsAudio(), AnimationMode::By, &KitoAnimation::Linear, {}, {}, 0.5F, 1.0F, 0.0F);
    engine.Frame(1.5F);
    EXPECT_NEAR(o.pitch, 1.5F, 1e-6F);
}

TEST_F(AnimationKindTest, AScreenSlidePlacesEachStepAndReappliesAtTheEnd)
{
    FakeAnimatedObject& o = engine.NewObject("panel");
    o.placement.present = true;
    o.screenPosition = Vector3{100, 0, 0};
    ScreenMoveAnimation* slide =
        ScreenMoveAnimation::Do(o.AsGameObject(), AnimationMode::By, &KitoAnimation::Linear, {}, {}, Vector3{50, 10, 0}, 1.0F, 0.0F);
    EXPECT_EQ(slide->GetSubject(), o.AsGameObject());
    engine.Frame(0.5F);
    ExpectVector(o.screenPosition, Vector3{125, 5, 0});
    EXPECT_EQ(o.placementPositions, 2);
    EXPECT_EQ(o.placementReapplies, 0);
    engine.Frame(0.5F);
    ExpectVector(o.screenPosition, Vector3{150, 10, 0});
    EXPECT_EQ(o.placementReapplies, 1);
    EXPECT_EQ(o.Count("OnAnimatedPosition"), 3);
}

TEST_F(AnimationKindTest, ADestroyedTargetStopsItsAnimationOnceAndGetsNoEndValue)
{
    FakeAnimatedObject& o = engine.NewObject("doomed");
    Slide::Do(o.AsGameObject(), AnimationMode::To, &KitoAnimation::Linear, {}, done.Delegate(), Vector3{4, 0, 0}, 1.0F, 0.0F);
    engine.Frame(0.25F);
    o.live = false;
    engine.Frame(0.25F);
    EXPECT_EQ(done.count, 1);
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
    EXPECT_NEAR(o.position.x, 1.0F, 1e-5F);
    engine.Frame(0.25F);
    EXPECT_EQ(done.count, 1);
}

TEST_F(AnimationKindTest, RestartAllRunsValueKindsAgainButLeavesTextFades)
{
    FakeAnimatedObject& o = engine.NewObject("both", true, true);
    o.textColor = Color{0, 0, 0, 1};
    Slide::Do(o.AsGameObject(), AnimationMode::To, &KitoAnimation::Linear, {}, {}, Vector3{4, 0, 0}, 1.0F, 0.0F);
    TextTint* text = TextTint::Do(o.AsText(), AnimationMode::To, &KitoAnimation::Linear, {}, {}, Color{1, 1, 1, 1}, 1.0F, 0.0F);
    engine.Frame(0.5F);
    AnimationRunner::RestartAll();
    EXPECT_EQ(text->timeElapsed, 0.5F);
    engine.Frame(0.25F);
    // The slide runs from its first start again, the text goes on.
    EXPECT_NEAR(o.position.x, 1.0F, 1e-5F);
    EXPECT_NEAR(o.textColor.r, 0.75F, 1e-5F);
}

TEST_F(AnimationKindTest, EffectsShakeAroundTheirRestValueAndPutItBack)
{
    FakeAnimatedObject& o = engine.NewObject("hit");
    o.position = Vector3{1, 2, 3};
    PunchPositionAnimation* kick = PunchPositionAnimation::Do(o.AsGameObject(), {}, done.Delegate(), Vector3{1, 0, 0}, 1.0F, 0.0F);
    EXPECT_EQ(kick->get_mode(), AnimationMode::By);
    engine.Frame(0.5F);
    EXPECT_NEAR(o.position.x, 1.0F + std::pow(2.0F, -5.0F) * std::sin(0.5F * 6.2831855F / 0.3F), 1e-5F);
    EXPECT_EQ(o.position.y, 2.0F);
    EXPECT_EQ(kick->ValueAt(0.0F).x, 1.0F);
    EXPECT_EQ(kick->ValueAt(1.0F).x, 1.0F);

    // A second kick on the object ends the first at the first's rest value.
    const Vector3 displaced = o.position;
    PunchPositionAnimation* second = PunchPositionAnimation::Do(o.AsGameObject(), {}, {}, Vector3{0, 1, 0}, 1.0F, 0.0F);
    EXPECT_EQ(done.count, 1);
    ExpectVector(o.position, Vector3{1, 2, 3});
    ExpectVector(second->start, displaced);
    engine.Frame(2.0F);
    ExpectVector(o.position, displaced);

    // Negative settings become one random amount in [1, size], except on
    // the rotation swing.
    engine.randomFraction = 1.0F;
    DampedWavePositionAnimation* wobble = DampedWavePositionAnimation::Do(o.AsGameObject(), {}, {}, Vector3{-3, 0, 0}, Vector3{2, 2, 2}, 1.0F, 0.0F);
    EXPECT_EQ(wobble->magnitude.x, 3.0F);
    engine.randomFraction = 0.0F;
    ShakePositionAnimation* jitter = ShakePositionAnimation::Do(o.AsGameObject(), {}, {}, Vector3{-3, 0, 0}, 1.0F, 0.0F);
    EXPECT_EQ(jitter->magnitude.x, 1.0F);
    WaveRotationAnimation* swing = WaveRotationAnimation::Do(o.AsGameObject(), {}, {}, Vector3{-3, 0, 0}, 1.0F, 1.0F, 0.0F);
    EXPECT_EQ(swing->magnitude.x, -3.0F);
    engine.Frame(0.25F);
    EXPECT_GT(o.Count("OnAnimatedRotation"), 0);
}

TEST_F(AnimationKindTest, EffectsReadTheirSettingsFromTheRecord)
{
    FakeAnimatedObject& o = engine.NewObject("wave");
    params.vector1 = Vector3{0, 2, 0};
    params.vector2 = Vector3{1, 1, 1};
    params.float1 = 2.0F;
    params.duration = 1.0F;
    KitoAnimation* wobble = AnimationRunner::GetAnimation(AnimationKind::WobblePosition);
    ASSERT_TRUE(wobble->Start(o.AsGameObject(), &params));
    engine.Frame(0.25F);
    EXPECT_NEAR(o.position.y, std::sin(0.25F * 6.2831855F) * 2.0F * 0.75F, 1e-5F);
    AnimationRunner::ClearAll();
    o.position = Vector3{};
    KitoAnimation* swing = AnimationRunner::GetAnimation(AnimationKind::SwingPosition);
    ASSERT_TRUE(swing->Start(o.AsGameObject(), &params));
    engine.Frame(0.125F);
    EXPECT_NEAR(o.position.y, std::sin(2.0F * 0.125F * 6.2831855F) * 2.0F, 1e-5F);
}

TEST_F(AnimationKindTest, TheClipPlayerPlaysOrBlendsAndEndsWhenTheClipStops)
{
    FakeAnimatedObject& o = engine.NewObject("actor");
    o.clips.present = true;
    params.textValue = "wave";
    params.delay = 0.5F;
    KitoAnimation* play = AnimationRunner::GetAnimation(AnimationKind::ClipPlay);
    ASSERT_TRUE(play->Start(o.AsGameObject(), &params));
    engine.Frame(0.25F);
    EXPECT_TRUE(o.clipCalls.empty());
    engine.Frame(0.5F);
    ASSERT_EQ(o.clipCalls.size(), 1U);
    EXPECT_EQ(o.clipCalls[0], "play wave");
    engine.Frame(0.5F);
    EXPECT_TRUE(play->running);
    o.playingClip.clear();
    engine.Frame(0.1F);
    EXPECT_FALSE(play->running);
    EXPECT_EQ(AnimationRunner::get_Count(), 0);

    PlayClipAnimation::Do(o.AsGameObject(), "fade", {}, {}, 0.5F, 0.0F, 0.0F);
    engine.Frame(0.1F);
    ASSERT_EQ(o.clipCalls.size(), 2U);
    EXPECT_EQ(o.clipCalls[1].rfind("blend fade 0.5", 0), 0U);
}

TEST_F(AnimationKindTest, ANewRecordIsAnImmediateWhiteToThatCompletes)
{
    EXPECT_EQ(params.mode, AnimationMode::To);
    EXPECT_EQ(params.duration, 0.0F);
    EXPECT_EQ(params.easing, EasingKind::Linear);
    EXPECT_FALSE(params.pingPong || params.restartOnRepeat || params.repeatDelay);
    FakeAnimatedObject& o = engine.NewObject("sprite", true);
    o.spriteColor = Color{0.2F, 0.3F, 0.4F, 0.5F};
    KitoAnimation* tint = AnimationRunner::GetAnimation(AnimationKind::SpriteTint);
    ASSERT_TRUE(tint->Start(o.AsGameObject(), &params));
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
    ExpectColor(o.spriteColor, Color{1, 1, 1, 1}, 0.0F);

    AnimationParams copy(nullptr);
    params.duration = 3.0F;
    params.vector2 = Vector3{1, 2, 3};
    params.textValue = "clip";
    copy.CopyFrom(params);
    EXPECT_EQ(copy.duration, 3.0F);
    EXPECT_EQ(copy.vectorB().z, 3.0F);
    EXPECT_EQ(copy.textValue, "clip");
}
} // namespace
} // namespace AnimationKindTests
