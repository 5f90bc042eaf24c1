// The animation kinds on the kit's player bench: colours of real sprites,
// texts and materials, positions, rotations and scales of real objects (a
// script counts the change messages), real sound sources, real screen
// placements under a real main camera, the effects (the engine's random
// numbers from a seed) and the clip player on the engine's clip animation,
// each started directly or from an element's parameter record, the kit's
// animator pumped by player frames on the kit's animation clock.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Animation/AnimationKinds.h"
#include "TouchUI/Animation/AnimationParams.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/ScreenPlacement.h"
#include "TouchUI/Tests/AnimationPlayerBench.h"

namespace AnimationKindTests
{
namespace
{
using namespace kit_test;
using kit_player::AnimatedObject;
using OrvelEngine::Color;
using OrvelEngine::Quaternion;
using OrvelEngine::Vector3;

// Checks the channels separately, so a failure names the one that is off. The default tolerance
// absorbs rounding from interpolation. A caller that passes 0.0F asks for equality, as the
// new-record test does for its white end.
void ExpectColor(Color actual, Color expected, float tolerance = 1e-5F)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}
// Like ExpectColor but ten times looser by default, because positions, scales and screen offsets
// reach larger numbers here than colour channels do, up to 150.
void ExpectVector(Vector3 actual, Vector3 expected, float tolerance = 1e-4F)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Counts how often an animation calls back. The delegate carries a plain pointer to this object,
// so the object has to stay in place and outlive the animations holding it. The fixture's member
// does. A local one is gone before TearDown runs, so its animations must have finished or stopped
// by the end of the test body.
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

// Shader property names are passed to the material as script strings, so a C string is turned into
// one first.
Durnex::Ref<System::String> KindsText(const char* text)
{
    return Durnex::NewString(text);
}

// Gives each test a fresh running bench, a completion counter and one parameter record. Tests that
// start several animations from the record reuse it, so a field set for an earlier start still
// holds for the next unless it is overwritten.
class AnimationKindTest : public kit_player::AnimationPlayerBench
{
protected:
    AnimationKindTest() : AnimationPlayerBench("animation-kinds") {}

    Completions done;
    AnimationParams params;

    void SetUp() override
    {
        kit_player::BenchParts parts;
        // The sound tests need audio sources on this bench, so audio capture is asked for before
        // the bench starts.
        parts.captureAudio = true;
        // A fatal check inside a helper only leaves that helper. The wrapper also ends SetUp, and
        // googletest then skips the test body instead of running it on a bench that did not start.
        ASSERT_NO_FATAL_FAILURE(StartAnimationBench(parts));
    }
    // Googletest calls this even after SetUp failed fatally, so stopping must also work on a bench
    // that got only part of the way up.
    void TearDown() override { StopAnimationBench(); }

    // The own material of the object's renderer: a real shader and texture.
    static OrvelEngine::Material* GiveMaterial(const AnimatedObject& o)
    {
        // A renderer already on the object is reused, and a mesh renderer is added only where
        // there is none.
        Durnex::Ref<OrvelEngine::Renderer> renderer = o.object->GetComponent<OrvelEngine::Renderer>();
        if (renderer.Get() == nullptr)
            renderer = o.object->AddComponent<OrvelEngine::MeshRenderer>();
        renderer->set_sharedMaterial(Durnex::Ref<OrvelEngine::Material>(NewEngineMaterial(4, 4)));
        // Returns what the renderer hands back through get_material, not the material just
        // assigned, so tests colour and read the one the renderer treats as its own.
        return renderer->get_material().Get();
    }
    static Color MaterialColor(OrvelEngine::Material* material) { return material->GetColor(KindsText("_Color")); }
    static void SetMaterialColor(OrvelEngine::Material* material, Color c) { material->SetColorByName(KindsText("_Color"), c); }

};

TEST_F(AnimationKindTest, ASpriteTintToRedIsHalfWayAtHalfTimeAndExactlyRedAtTheEnd)
{
    AnimatedObject& o = NewObject("sprite", true);
    // No start colour is given, so the tint begins at the sprite's current one, which is white.
    // Green and blue at half time are therefore 1 + (0 - 1) * 0.5 = 0.5.
    SpriteTint::Do(o.sprite, AnimationMode::To, &KitoAnimation::Linear, {}, done.Delegate(), Color{1, 0, 0, 1}, 1.0F, 0.0F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    ExpectColor(o.sprite->get_Color(), Color{1, 0.5F, 0.5F, 1});
    EXPECT_EQ(done.count, 0);
    // The frames add up to 1.1 seconds, past the duration of 1. The exact comparisons below
    // require the end colour itself to be written, with no overshoot and no rounding left over.
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.6F));
    EXPECT_EQ(o.sprite->get_Color().r, 1.0F);
    EXPECT_EQ(o.sprite->get_Color().g, 0.0F);
    EXPECT_EQ(o.sprite->get_Color().b, 0.0F);
    EXPECT_EQ(o.sprite->get_Color().a, 1.0F);
    EXPECT_EQ(done.count, 1);
    // The finished animation must also have left the runner's list in the same frame that
    // completed it.
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
}

TEST_F(AnimationKindTest, FromToShowsItsStartInsideTheStartCallOnlyWithoutADelay)
{
    AnimatedObject& o = NewObject("box");
    o.SetLocalPosition(Vector3{7, 7, 7});
    Slide::Do(o.AsGameObject(), AnimationMode::FromTo, &KitoAnimation::Linear, {}, {}, Vector3{1, 0, 0}, Vector3{3, 0, 0}, 1.0F,
              0.0F);
    // Checked with no frame in between, so the start value must have been written by the call to
    // Do. The object stood at 7, 7, 7 before.
    ExpectVector(o.LocalPosition(), Vector3{1, 0, 0});

    AnimatedObject& late = NewObject("late", true);
    late.sprite->SetColor(Color{0, 0, 1, 1});
    SpriteTint::Do(late.sprite, AnimationMode::FromTo, &KitoAnimation::Linear, {}, {}, Color{1, 1, 1, 0}, Color{1, 1, 1, 1}, 1.0F,
                   0.5F);
    // With a delay the sprite keeps its own blue until the delay has run out. Writing the start
    // early would make a waiting object jump.
    ExpectColor(late.sprite->get_Color(), Color{0, 0, 1, 1});
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    ExpectColor(late.sprite->get_Color(), Color{0, 0, 1, 1});
    // The two quarter seconds reach the delay of 0.5 exactly. That frame shows the start colour
    // with alpha 0, so none of the duration has been used up yet.
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    ExpectColor(late.sprite->get_Color(), Color{1, 1, 1, 0});
}

TEST_F(AnimationKindTest, ALoopingByMovesOnEachRepetitionUnlessItRestarts)
{
    AnimatedObject& o = NewObject("box");
    // A duration of -1 means repeating without end, one second a pass.
    Slide* slide = Slide::Do(o.AsGameObject(), AnimationMode::By, &KitoAnimation::Linear, {}, {}, Vector3{1, 0, 0}, -1.0F, 0.0F);
    // Set on the returned animation before the first frame. Without it turned off a pass could run
    // backwards, and the distances below count forward passes.
    slide->pingPong = false;
    for (int i = 0; i < 5; ++i)
        ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    // Five half-second frames make two whole passes and a half. Each pass starts where the last
    // one ended, giving 1 + 1 + 0.5 = 2.5.
    EXPECT_NEAR(o.LocalPosition().x, 2.5F, 1e-4F);
    AnimationRunner::Stop(o.AsGameObject());

    AnimatedObject& r = NewObject("restarting");
    Slide* again = Slide::Do(r.AsGameObject(), AnimationMode::By, &KitoAnimation::Linear, {}, {}, Vector3{1, 0, 0}, -1.0F, 0.0F);
    again->pingPong = false;
    again->restartOnRepeat = true;
    for (int i = 0; i < 5; ++i)
        ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    // The same 2.5 passes, but each begins again at the first start, so only the current half pass
    // shows: 0.5.
    EXPECT_NEAR(r.LocalPosition().x, 0.5F, 1e-4F);
}

TEST_F(AnimationKindTest, ADurationOfNoNumberOrEndlessEndsAtOnceWithAWarning)
{
    struct Case
    {
        float duration;
        Interpolator ease;
    };
    // Minus infinity is listed because negative durations otherwise loop: it must end like the
    // others and not repeat for ever. The elastic case checks that an easing curve fed an endless
    // duration still lands on the end value.
    const Case cases[] = {
        {std::nanf(""), &KitoAnimation::Linear},
        {INFINITY, &KitoAnimation::ElasticIn},
        {-INFINITY, &KitoAnimation::Linear},
    };
    size_t warnings = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.duration);
        AnimatedObject& o = NewObject("box");
        // The counter is shared by the cases, so each compares against its own starting count.
        const int before = done.count;
        Slide::Do(o.AsGameObject(), AnimationMode::By, c.ease, {}, done.Delegate(), Vector3{1, 0, 0}, c.duration, 0.0F);
        for (int i = 0; i < 3; ++i)
            ASSERT_NO_FATAL_FAILURE(FrameAfter(0.1F));
        ExpectVector(o.LocalPosition(), Vector3{1, 0, 0});
        EXPECT_EQ(done.count, before + 1);
        EXPECT_EQ(AnimationRunner::get_Count(), 0);
        const std::vector<std::string> logged = Logged(kLogKindWarning);
        // Logged returns the warnings kept so far, not just the new ones. The size must grow by
        // exactly one per case, which also catches a warning repeated on later frames.
        ASSERT_EQ(logged.size(), warnings + 1);
        EXPECT_NE(logged.back().find("duration"), std::string::npos) << logged.back();
        warnings = logged.size();
    }

    // A delay of no number is none: the start is told at once.
    AnimatedObject& o = NewObject("late");
    Completions started;
    Slide::Do(o.AsGameObject(), AnimationMode::By, &KitoAnimation::Linear, started.Delegate(), done.Delegate(),
              Vector3{1, 0, 0}, 0.2F, std::nanf(""));
    // The start callback has already come although no frame has run. The 0.2 second slide then
    // plays normally and ends within the three frames below.
    EXPECT_EQ(started.count, 1);
    for (int i = 0; i < 3; ++i)
        ASSERT_NO_FATAL_FAILURE(FrameAfter(0.1F));
    ExpectVector(o.LocalPosition(), Vector3{1, 0, 0});
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
    // One more than after the loop: the delay that is no number is warned about once as well.
    EXPECT_EQ(Logged(kLogKindWarning).size(), warnings + 1);
}

TEST_F(AnimationKindTest, ASpinPassesHalfTheTurnAtHalfTimeAndBroadcastsEachStep)
{
    AnimatedObject& o = NewObject("wheel");
    Spin::Do(o.AsGameObject(), AnimationMode::To, &KitoAnimation::Linear, {}, {}, Vector3{0, 0, 90}, 1.0F, 0.0F);
    // Taken after the start, so a message sent by the start itself does not count. From here each
    // frame must add one.
    const int before = o.counter->rotations;
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    const Quaternion half = Quaternion::FromEulerDegrees(Vector3{0, 0, 45});
    // A quaternion and its negative stand for the same rotation, so the absolute dot product is
    // compared. It is 1 when both turns agree, whichever sign came out.
    EXPECT_NEAR(std::fabs(Quaternion::DotProduct(o.LocalRotation(), half)), 1.0F, 1e-5F);
    EXPECT_EQ(o.counter->rotations, before + 1);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    EXPECT_EQ(o.counter->rotations, before + 2);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    const Quaternion full = Quaternion::FromEulerDegrees(Vector3{0, 0, 90});
    EXPECT_NEAR(std::fabs(Quaternion::DotProduct(o.LocalRotation(), full)), 1.0F, 1e-5F);
    // The last frame passes the end, at 1.25 seconds of 1, and still sends a single message:
    // writing the end value must not broadcast twice.
    EXPECT_EQ(o.counter->rotations, before + 3);
}

TEST_F(AnimationKindTest, KindsRefuseObjectsWithoutTheirTarget)
{
    // Made without sprite, text, sound, clips or placement, so every kind in the list lacks what
    // it animates.
    AnimatedObject& bare = NewObject("bare");
    for (AnimationKind kind : {AnimationKind::TextTint, AnimationKind::TextAlpha, AnimationKind::SpriteTint, AnimationKind::SpriteAlpha,
                               AnimationKind::MaterialTint, AnimationKind::SoundVolume, AnimationKind::SoundPitch,
                               AnimationKind::ClipPlay, AnimationKind::ScreenSlide})
    {
        KitoAnimation* anim = AnimationRunner::GetAnimation(kind);
        EXPECT_FALSE(anim->Start(bare.AsGameObject(), &params)) << AnimationKindName(kind);
        EXPECT_FALSE(anim->running);
    }
    const std::vector<std::string> errors = Logged(kLogKindError);
    // Nine refusals, yet just one error in the log, and it names the object. The other kinds
    // refuse quietly.
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find("bare"), std::string::npos);
    KitoAnimation* slide = AnimationRunner::GetAnimation(AnimationKind::Slide);
    EXPECT_FALSE(slide->Start(nullptr, &params));
    // The wrapper can still be passed on after the object is destroyed, so Slide has to tell a
    // destroyed object from a live one, besides a plain null.
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(bare.object));
    EXPECT_FALSE(slide->Start(bare.AsGameObject(), &params));
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
    // Refusing must be done by checking the target first, not by touching it and raising a script
    // exception.
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(AnimationKindTest, AlphaFadesKeepTheTargetsOwnColour)
{
    AnimatedObject& o = NewObject("blue", true);
    o.sprite->SetColor(Color{0, 0, 1, 1});
    params.mode = AnimationMode::FromTo;
    // Both record colours have red, green and blue that differ from the sprite's. If the fade used
    // more than their alpha, the blue below would change.
    params.colour1 = Color{1, 1, 1, 0};
    params.colour2 = Color{1, 0, 0, 1};
    params.duration = 1.0F;
    KitoAnimation* fade = AnimationRunner::GetAnimation(AnimationKind::SpriteAlpha);
    ASSERT_TRUE(fade->Start(o.AsGameObject(), &params));
    // A start without delay writes alpha 0 at once, over the sprite's own blue.
    ExpectColor(o.sprite->get_Color(), Color{0, 0, 1, 0});
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    ExpectColor(o.sprite->get_Color(), Color{0, 0, 1, 0.5F});
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.6F));
    ExpectColor(o.sprite->get_Color(), Color{0, 0, 1, 1});

    AnimatedObject& t = NewObject("label", false, true);
    t.text->SetColor(Color{0, 1, 0, 1});
    params.mode = AnimationMode::To;
    // In To mode the first colour is the end, here alpha 0.2. The duration of 1 second is left
    // over from the sprite fade, so the 1.5 second frame passes it.
    params.colour1 = Color{1, 1, 1, 0.2F};
    KitoAnimation* textFade = AnimationRunner::GetAnimation(AnimationKind::TextAlpha);
    ASSERT_TRUE(textFade->Start(t.AsGameObject(), &params));
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.5F));
    ExpectColor(t.text->get_Color(), Color{0, 1, 0, 0.2F});
}

TEST_F(AnimationKindTest, AToWithADelaySeesChangesMadeDuringTheDelay)
{
    // The sprite kinds still end at the end they were given; the others end
    // at the changed start plus the change reckoned at the start.
    AnimatedObject& o = NewObject("both", true);
    OrvelEngine::Material* material = GiveMaterial(o);
    ASSERT_NE(material, nullptr);
    o.sprite->SetColor(Color{0, 0, 0, 1});
    SetMaterialColor(material, Color{0, 0, 0, 1});
    SpriteTint::Do(o.sprite, AnimationMode::To, &KitoAnimation::Linear, {}, {}, Color{1, 0, 0, 1}, 1.0F, 0.5F);
    MaterialTint::Do(material, AnimationMode::To, &KitoAnimation::Linear, {}, {}, Color{1, 0, 0, 1}, 1.0F, 0.5F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    // Changed half way through the delay, after both animations were started from black and before
    // either has begun to move.
    o.sprite->SetColor(Color{0, 0, 1, 1});
    SetMaterialColor(material, Color{0, 0, 1, 1});
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.5F));
    ExpectColor(o.sprite->get_Color(), Color{1, 0, 0, 1});
    // From black to red the change is 1, 0, 0. Added to the blue found after the delay it gives 1,
    // 0, 1, while the sprite above still ends at plain red.
    ExpectColor(MaterialColor(material), Color{1, 0, 1, 1});
}

TEST_F(AnimationKindTest, GrowByMultipliesAndLoopsGrowLinearly)
{
    AnimatedObject& o = NewObject("box");
    ScaleAnimation* grow = ScaleAnimation::Do(o.AsGameObject(), AnimationMode::By, &KitoAnimation::Linear, {}, {}, Vector3{2, 2, 2}, 1.0F, 0.0F);
    EXPECT_EQ(grow->kind, AnimationKind::Grow);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.5F));
    // Starting from a scale of 1, multiplying by 2 gives 2. Adding the amount would have given 3.
    ExpectVector(o.LocalScale(), Vector3{2, 2, 2});
    EXPECT_GT(o.counter->scales, 0);

    AnimatedObject& l = NewObject("looping");
    ScaleAnimation* looping = ScaleAnimation::Do(l.AsGameObject(), AnimationMode::By, &KitoAnimation::Linear, {}, {}, Vector3{2, 2, 2}, -1.0F, 0.0F);
    looping->pingPong = false;
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.0F));
    // After two passes the scale is 3, and after three it is 4. The change of 1 reckoned for the
    // first pass is added again on each later one, so growth does not compound to 4 and 8.
    ExpectVector(l.LocalScale(), Vector3{3, 3, 3});
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.0F));
    ExpectVector(l.LocalScale(), Vector3{4, 4, 4});
}

TEST_F(AnimationKindTest, SoundsFadeAndAreNotReachedByStoppingTheirObject)
{
    AnimatedObject& o = NewObject("speaker");
    OrvelEngine::AudioSource* source = GiveSound(o);
    ASSERT_NE(source, nullptr);
    source->set_volume(1.0F);
    params.mode = AnimationMode::FromTo;
    params.float1 = 0.0F;
    params.float2 = 0.8F;
    params.duration = 2.0F;
    KitoAnimation* fade = AnimationRunner::GetAnimation(AnimationKind::SoundVolume);
    ASSERT_TRUE(fade->Start(o.AsGameObject(), &params));
    // The source was at full volume, so zero here shows that the start value was written inside
    // Start.
    EXPECT_EQ(source->get_volume(), 0.0F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.0F));
    EXPECT_NEAR(source->get_volume(), 0.4F, 1e-5F);
    AnimationRunner::Stop(o.AsGameObject());
    // The fade belongs to the audio source, not to the object carrying it, so stopping by object
    // leaves it running. Code that wants it gone has to name the source, as the next line does.
    EXPECT_TRUE(fade->running);
    AnimationRunner::End(source);
    // End jumps to the final value without waiting for a frame, though only one of the two seconds
    // has passed.
    EXPECT_NEAR(source->get_volume(), 0.8F, 1e-6F);
    PitchAudioAnimation::Do(source, AnimationMode::By, &KitoAnimation::Linear, {}, {}, 0.5F, 1.0F, 0.0F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.5F));
    // The pitch starts at 1, and By adds 0.5 to it.
    EXPECT_NEAR(source->get_pitch(), 1.5F, 1e-6F);
}

TEST_F(AnimationKindTest, AScreenSlidePlacesEachStepAndReappliesAtTheEnd)
{
    AnimatedObject& o = NewObject("panel");
    ScreenPlacement* placement = GivePlacement(o, Vector3{100, 0, 0});
    ASSERT_NE(placement, nullptr);
    // Placing the panel during setup may already have sent messages, so later counts are taken
    // relative to this one.
    const int placedBefore = o.counter->placements;
    ScreenMoveAnimation* slide =
        ScreenMoveAnimation::Do(o.AsGameObject(), AnimationMode::By, &KitoAnimation::Linear, {}, {}, Vector3{50, 10, 0}, 1.0F, 0.0F);
    EXPECT_EQ(slide->GetSubject(), o.AsGameObject());
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    // Half of the 50, 10 change on top of the offset 100, 0 gives 125, 5.
    ExpectVector(placement->screenOffset, Vector3{125, 5, 0});
    // Placed at the start and at the step, where the placement puts it.
    EXPECT_EQ(o.counter->placements - placedBefore, 2);
    ExpectVector(o.Position(), placement->ScreenToWorldPosition(Vector3{125, 5, 0}));
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    ExpectVector(placement->screenOffset, Vector3{150, 10, 0});
    // The frame that reaches the end places the panel once more, for three in all: start, step and
    // end.
    EXPECT_EQ(o.counter->placements - placedBefore, 3);
    ExpectVector(o.Position(), placement->ScreenToWorldPosition(Vector3{150, 10, 0}));
    // Counted from the object's creation, with no base to subtract. Each of the three placements
    // moves the object and sends one position message.
    EXPECT_EQ(o.counter->positions, 3);
}

TEST_F(AnimationKindTest, ADestroyedTargetStopsItsAnimationOnceAndGetsNoEndValue)
{
    AnimatedObject& o = NewObject("doomed");
    Slide::Do(o.AsGameObject(), AnimationMode::To, &KitoAnimation::Linear, {}, done.Delegate(), Vector3{4, 0, 0}, 1.0F, 0.0F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    EXPECT_NEAR(o.LocalPosition().x, 1.0F, 1e-5F);
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(o.object));
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    // The frame after the destruction finds the target gone, drops the animation and still tells
    // its owner. The next frame must not tell it again.
    EXPECT_EQ(done.count, 1);
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    EXPECT_EQ(done.count, 1);
    // No end value was written to the gone transform: that would have
    // raised the null-reference exception.
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(AnimationKindTest, RestartAllRunsValueKindsAgainButLeavesTextFades)
{
    AnimatedObject& o = NewObject("both", true, true);
    o.text->SetColor(Color{0, 0, 0, 1});
    Slide::Do(o.AsGameObject(), AnimationMode::To, &KitoAnimation::Linear, {}, {}, Vector3{4, 0, 0}, 1.0F, 0.0F);
    TextTint* text = TextTint::Do(o.text, AnimationMode::To, &KitoAnimation::Linear, {}, {}, Color{1, 1, 1, 1}, 1.0F, 0.0F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    AnimationRunner::RestartAll();
    // The restart has passed the text fade by: its elapsed time is still the half second already
    // played.
    EXPECT_EQ(text->timeElapsed, 0.5F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    // The slide runs from its first start again, the text goes on.
    EXPECT_NEAR(o.LocalPosition().x, 1.0F, 1e-5F);
    // The text has run 0.5 + 0.25 seconds, hence 0.75. The slide counts just the 0.25 since the
    // restart, a quarter of 4. Left alone it would stand at 3.
    EXPECT_NEAR(o.text->get_Color().r, 0.75F, 1e-5F);
}

TEST_F(AnimationKindTest, DisablingATextStopsItsFadesAndItsObjectsAnimationsWhereTheyAre)
{
    AnimatedObject& o = NewObject("label", false, true);
    o.text->SetColor(Color{0, 0, 0, 1});
    Completions slid;
    Slide::Do(o.AsGameObject(), AnimationMode::To, &KitoAnimation::Linear, {}, slid.Delegate(), Vector3{4, 0, 0}, 1.0F, 0.0F);
    TextTint::Do(o.text, AnimationMode::To, &KitoAnimation::Linear, {}, done.Delegate(), Color{1, 1, 1, 1}, 1.0F, 0.0F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    o.text->set_enabled(false);
    // Both callbacks arrive inside the call that disables the text, before another frame.
    // Completion here means the animation is over, not that it reached its end value.
    EXPECT_EQ(done.count, 1);
    EXPECT_EQ(slid.count, 1);
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    // The extra frame shows nothing still moves them: the colour stays at half and the slide at 2
    // of 4.
    ExpectColor(o.text->get_Color(), Color{0.5F, 0.5F, 0.5F, 1});
    EXPECT_NEAR(o.LocalPosition().x, 2.0F, 1e-5F);
}

TEST_F(AnimationKindTest, SlidesAndEulerSpinsGivenBothEndsStartNothingOnAMissingObject)
{
    AnimatedObject& gone = NewObject("gone");
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(gone.object));
    using Starter = KitoAnimation* (*)(OrvelEngine::GameObject*);
    // Lambdas without captures convert to plain function pointers, so both kinds can run through
    // the same loop.
    const Starter starts[] = {
        [](OrvelEngine::GameObject* s) -> KitoAnimation* {
            return Slide::Do(s, AnimationMode::FromTo, &KitoAnimation::Linear, {}, {}, Vector3{}, Vector3{1, 0, 0}, 1.0F, 0.0F);
        },
        [](OrvelEngine::GameObject* s) -> KitoAnimation* {
            return SpinEuler::Do(s, AnimationMode::By, &KitoAnimation::Linear, {}, {}, Vector3{}, Vector3{0, 0, 90}, 1.0F, 0.0F);
        },
    };
    // The cast gives both entries of the inner list one pointer type, which the loop needs to
    // deduce it. Each starter is tried with null and with the destroyed object.
    for (Starter start : starts)
        for (OrvelEngine::GameObject* subject : {static_cast<OrvelEngine::GameObject*>(nullptr), gone.AsGameObject()})
        {
            KitoAnimation* anim = nullptr;
            EXPECT_EQ(DurnexTest::RaisedBy([&] { anim = start(subject); }), nullptr);
            // Callers use the returned animation without checking it, setting fields such as
            // pingPong on it, so Do hands one back even when nothing was started.
            ASSERT_NE(anim, nullptr);
            EXPECT_FALSE(anim->running);
        }
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(AnimationKindTest, EffectsShakeAroundTheirRestValueAndPutItBack)
{
    AnimatedObject& o = NewObject("hit");
    o.SetLocalPosition(Vector3{1, 2, 3});
    PunchPositionAnimation* kick = PunchPositionAnimation::Do(o.AsGameObject(), {}, done.Delegate(), Vector3{1, 0, 0}, 1.0F, 0.0F);
    EXPECT_EQ(kick->get_mode(), AnimationMode::By);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    // The kick is a decaying sine around the rest value 1. At half time 2 to the power -5 is
    // 0.03125 and the sine is about -0.866, so x is about 0.973.
    EXPECT_NEAR(o.LocalPosition().x, 1.0F + std::pow(2.0F, -5.0F) * std::sin(0.5F * 6.2831855F / 0.3F), 1e-5F);
    EXPECT_EQ(o.LocalPosition().y, 2.0F);
    // At both ends the curve gives the rest value exactly, with no remainder of the sine.
    EXPECT_EQ(kick->ValueAt(0.0F).x, 1.0F);
    EXPECT_EQ(kick->ValueAt(1.0F).x, 1.0F);

    // A second kick on the object ends the first at the first's rest value.
    const Vector3 displaced = o.LocalPosition();
    PunchPositionAnimation* second = PunchPositionAnimation::Do(o.AsGameObject(), {}, {}, Vector3{0, 1, 0}, 1.0F, 0.0F);
    EXPECT_EQ(done.count, 1);
    ExpectVector(o.LocalPosition(), Vector3{1, 2, 3});
    // The second kick takes its start before the first is ended and put back. It therefore swings
    // around the displaced position and leaves the object there, not at 1, 2, 3.
    ExpectVector(second->start, displaced);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(2.0F));
    ExpectVector(o.LocalPosition(), displaced);

    // Negative settings become one random amount in [1, size] (the engine's
    // numbers, the same again from the same seed), except on the rotation
    // swing.
    OrvelEngine::Random::set_seed(41);
    // Draws the expected amount first. Seeding again makes the effect draw the same number,
    // provided nothing else asks for a random number in between and the effect uses this same
    // range.
    const float wobbleAmount = OrvelEngine::Random::Range(1.0F, 3.0F);
    OrvelEngine::Random::set_seed(41);
    DampedWavePositionAnimation* wobble = DampedWavePositionAnimation::Do(o.AsGameObject(), {}, {}, Vector3{-3, 0, 0}, Vector3{2, 2, 2}, 1.0F, 0.0F);
    EXPECT_EQ(wobble->magnitude.x, wobbleAmount);
    OrvelEngine::Random::set_seed(7);
    const float jitterAmount = OrvelEngine::Random::Range(1.0F, 3.0F);
    OrvelEngine::Random::set_seed(7);
    ShakePositionAnimation* jitter = ShakePositionAnimation::Do(o.AsGameObject(), {}, {}, Vector3{-3, 0, 0}, 1.0F, 0.0F);
    EXPECT_EQ(jitter->magnitude.x, jitterAmount);
    // Two seeds must give two amounts, otherwise the equalities above could pass on a fixed
    // number.
    EXPECT_NE(wobbleAmount, jitterAmount);
    WaveRotationAnimation* swing = WaveRotationAnimation::Do(o.AsGameObject(), {}, {}, Vector3{-3, 0, 0}, 1.0F, 1.0F, 0.0F);
    EXPECT_EQ(swing->magnitude.x, -3.0F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    EXPECT_GT(o.counter->rotations, 0);
}

TEST_F(AnimationKindTest, EffectsReadTheirSettingsFromTheRecord)
{
    AnimatedObject& o = NewObject("wave");
    params.vector1 = Vector3{0, 2, 0};
    params.vector2 = Vector3{1, 1, 1};
    params.float1 = 2.0F;
    params.duration = 1.0F;
    KitoAnimation* wobble = AnimationRunner::GetAnimation(AnimationKind::WobblePosition);
    ASSERT_TRUE(wobble->Start(o.AsGameObject(), &params));
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    // A quarter of the way through one wave the sine is 1. Times the size 2 and the fade-out
    // factor 1 - 0.25 that gives 1.5.
    EXPECT_NEAR(o.LocalPosition().y, std::sin(0.25F * 6.2831855F) * 2.0F * 0.75F, 1e-5F);
    AnimationRunner::ClearAll();
    // Puts the object back to zero so that the swing rests there, since the value expected below
    // has no offset.
    o.SetLocalPosition(Vector3{});
    KitoAnimation* swing = AnimationRunner::GetAnimation(AnimationKind::SwingPosition);
    ASSERT_TRUE(swing->Start(o.AsGameObject(), &params));
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.125F));
    // The swing takes its speed from float1, two waves a second, so an eighth of a second is
    // already the peak: 2, with no fade-out. The wobble took its speed from vector2.
    EXPECT_NEAR(o.LocalPosition().y, std::sin(2.0F * 0.125F * 6.2831855F) * 2.0F, 1e-5F);
}

TEST_F(AnimationKindTest, TheClipPlayerPlaysOrBlendsAndEndsWhenTheClipStops)
{
    AnimatedObject& o = NewObject("actor");
    ::Animation* clips = GiveClips(o, {"wave", "fade"});
    ASSERT_NE(clips, nullptr);
    params.textValue = "wave";
    params.delay = 0.5F;
    KitoAnimation* play = AnimationRunner::GetAnimation(AnimationKind::ClipPlay);
    ASSERT_TRUE(play->Start(o.AsGameObject(), &params));
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    // A quarter second into the half-second delay the clip must not have been started yet.
    EXPECT_FALSE(clips->IsPlaying("wave"));
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    EXPECT_TRUE(clips->IsPlaying("wave"));
    EXPECT_FALSE(clips->IsPlaying("fade"));
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    // The record's duration is still zero, yet the animation goes on: its end follows the clip and
    // not the duration.
    EXPECT_TRUE(play->running);
    clips->StopAll();
    // Stopping the clip does not itself end the animation. The next frame notices that the clip no
    // longer plays.
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.1F));
    EXPECT_FALSE(play->running);
    EXPECT_EQ(AnimationRunner::get_Count(), 0);

    PlayClipAnimation::Do(o.AsGameObject(), "fade", {}, {}, 0.5F, 0.0F, 0.0F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.1F));
    ::AnimationState* fading = clips->FindState("fade");
    ASSERT_NE(fading, nullptr);
    EXPECT_TRUE(fading->IsEnabled());
    // The 0.5 passed to Do turns up as the weight the clip fades towards, so this start blends the
    // clip in where the first one simply played it.
    EXPECT_EQ(fading->GetFadeTarget(), 0.5F);
    EXPECT_FALSE(clips->IsPlaying("wave"));
    EXPECT_EQ(ScriptExceptions(), std::vector<std::string>());
}

TEST_F(AnimationKindTest, ANewRecordIsAnImmediateWhiteToThatCompletes)
{
    EXPECT_EQ(params.mode, AnimationMode::To);
    EXPECT_EQ(params.duration, 0.0F);
    EXPECT_EQ(params.easing, EasingKind::Linear);
    EXPECT_FALSE(params.pingPong || params.restartOnRepeat || params.repeatDelay);
    AnimatedObject& o = NewObject("sprite", true);
    o.sprite->SetColor(Color{0.2F, 0.3F, 0.4F, 0.5F});
    KitoAnimation* tint = AnimationRunner::GetAnimation(AnimationKind::SpriteTint);
    ASSERT_TRUE(tint->Start(o.AsGameObject(), &params));
    // No frame has run: a duration of zero finishes inside Start and leaves nothing in the runner.
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
    ExpectColor(o.sprite->get_Color(), Color{1, 1, 1, 1}, 0.0F);

    AnimationParams copy(nullptr);
    params.duration = 3.0F;
    params.vector2 = Vector3{1, 2, 3};
    params.textValue = "clip";
    copy.CopyFrom(params);
    EXPECT_EQ(copy.duration, 3.0F);
    // Read through vectorB, which gives the record's vector2, so the copy is checked by way of the
    // accessor too.
    EXPECT_EQ(copy.vectorB().z, 3.0F);
    EXPECT_EQ(copy.textValue, "clip");
}
} // namespace
} // namespace AnimationKindTests
