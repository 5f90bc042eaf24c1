// Frame animations: the cursor of one animation, and state sprites playing
// them through the frame pump, on the kit's player bench: real sprites, the
// pump's coroutine stepped by player frames on a real-time clock moved by
// hand, delayed calls run by the engine on the frames' clock.
#include <gtest/gtest.h>
#include <limits>
#include <cmath>
#include <string>
#include <vector>
#include "TouchUI/KitAliases.h"
#include "TouchUI/Sprites/FrameAnimationPump.h"
#include "TouchUI/Sprites/SpriteBase.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/TestSupport/EngineMeshContents.h"
#include "TouchUI/Tests/KitPlayerBench.h"

namespace FrameAnimationTests
{
namespace
{
using namespace kit_test;
using OrvelEngine::Color;
using OrvelEngine::Rect;

// Frame i's UV rectangle starts at x = i / 10.
std::unique_ptr<StateAnimation> State(const std::string& name, int frames, float fps = 10.0F, int extra = 0, bool backAndForth = false,
                                      FrameAnimationEnd end = FrameAnimationEnd::Hold)
{
    auto state = std::make_unique<StateAnimation>(name);
    state->framesPerSecond = fps;
    state->extraCycles = extra;
    state->backAndForth = backAndForth;
    state->endAction = static_cast<int32_t>(end);
    for (int i = 0; i < frames; ++i)
    {
        state->sourceIds.push_back("id" + std::to_string(i));
        auto record = std::make_unique<SpriteFrameRecord>();
        record->uvs = Rect{static_cast<float>(i) / 10.0F, 0.0F, 0.1F, 0.1F};
        state->frames.push_back(std::move(record));
    }
    return state;
}

int ShownFrame(const SpriteRoot& sprite)
{
    return static_cast<int>(std::lround(sprite.frameData.uvs.x * 10.0F));
}

// The frames an animation yields until it ends (at most `limit`).
std::vector<int> Walk(FrameAnimation& anim, int limit = 40)
{
    std::vector<int> shown;
    SpriteFrame frame{};
    while (static_cast<int>(shown.size()) < limit && anim.TakeNextFrame(frame))
        shown.push_back(anim.get_FrameIndex());
    return shown;
}

struct Counter
{
    int calls = 0;
    AnimatedSpriteBase* last = nullptr;
    void Done(AnimatedSpriteBase* sprite)
    {
        ++calls;
        last = sprite;
    }
};

class FrameAnimationTest : public kit_player::FramePumpBench
{
protected:
    FrameAnimationTest() : FramePumpBench("frame-animations") {}

    Counter counter;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartFramePumpBench());
        ASSERT_NO_FATAL_FAILURE(kit_player::AddMainCameraObject(Vector3f(0, 0, -10), 0.01F));
    }
    void TearDown() override
    {
        EngineScriptStartup::DestroyScene();
        DestroyEngineMaterialsAndMeshes();
        StopBench();
    }
    // Player frames of 1/60 second, real time moving with them.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            realtime.now += 1.0 / 60.0;
            Frame();
        }
    }

    // A state sprite on an object of its own, not yet awake.
    static StateSprite* NewSprite(const char* name)
    {
        StateSprite* sprite = kit_player::NewInactiveObject(name)->AddComponent<StateSprite>().Get();
        EXPECT_NE(sprite, nullptr);
        return sprite;
    }
    StateSprite* Sprite(std::vector<std::unique_ptr<StateAnimation>> states, const char* name = "Animated")
    {
        StateSprite* sprite = NewSprite(name);
        sprite->width = 1;
        sprite->height = 1;
        sprite->states = std::move(states);
        sprite->get_ownerGameObject()->SetActive(true);
        sprite->Start();
        sprite->AddAnimationDoneDelegate(KitCallbackTo<&Counter::Done, Counter, AnimatedSpriteBase*>(&counter));
        return sprite;
    }
    StateSprite* Sprite(std::unique_ptr<StateAnimation> state)
    {
        std::vector<std::unique_ptr<StateAnimation>> states;
        states.push_back(std::move(state));
        return Sprite(std::move(states));
    }
    // Frames shown by stepping one interval at a time until the end.
    std::vector<int> Play(StateSprite* sprite, int limit = 40)
    {
        std::vector<int> shown{ShownFrame(*sprite)};
        while (static_cast<int>(shown.size()) < limit && sprite->StepAnimation(sprite->frameInterval))
            shown.push_back(ShownFrame(*sprite));
        return shown;
    }
};

TEST(FrameAnimationCursorTest, RunsTurnsAndEnds)
{
    StateAnimation three("three");
    for (int i = 0; i < 3; ++i)
        three.frames.push_back(std::make_unique<SpriteFrameRecord>());
    struct Case
    {
        int extra;
        bool backAndForth;
        std::vector<int> frames;
    };
    const Case cases[] = {
        {0, false, {0, 1, 2}},
        {1, false, {0, 1, 2, 0, 1, 2}},
        {0, true, {0, 1, 2, 1, 0}},
        {1, true, {0, 1, 2, 1, 0, 1, 2, 1, 0}},
    };
    for (const Case& c : cases)
    {
        three.extraCycles = c.extra;
        three.backAndForth = c.backAndForth;
        FrameAnimation anim;
        anim.Init(&three, 0);
        EXPECT_EQ(Walk(anim), c.frames) << "extra " << c.extra << " back and forth " << c.backAndForth;
        // Ended: nothing changes any more.
        const int32_t at = anim.frameIndex;
        SpriteFrame frame{};
        EXPECT_FALSE(anim.TakeNextFrame(frame));
        EXPECT_EQ(anim.frameIndex, at);
    }
    three.extraCycles = -1;
    three.backAndForth = false;
    FrameAnimation forever;
    forever.Init(&three, 0);
    EXPECT_EQ(Walk(forever, 300).size(), 300U);
    EXPECT_EQ(forever.GetDuration(), -1.0F);
    EXPECT_EQ(forever.CountFramesShown(), -1);

    // Reverse play starts a new run at the last frame; clones are independent.
    three.extraCycles = 1;
    FrameAnimation reverse;
    reverse.Init(&three, 4);
    EXPECT_FLOAT_EQ(reverse.get_Duration(), 0.2F);
    reverse.PrepareReverse();
    EXPECT_EQ(Walk(reverse), (std::vector<int>{2, 1, 0, 2, 1, 0}));
    std::unique_ptr<FrameAnimation> copy(reverse.Clone());
    EXPECT_EQ(copy->index, 4);
    copy->Reset();
    EXPECT_EQ(reverse.frameIndex, 0);
    EXPECT_EQ(copy->frameIndex, -1);
    copy->PlaceAtFrame(99);
    EXPECT_EQ(copy->frameIndex, 4);
    copy->SetStepDirection(-1);
    EXPECT_TRUE(copy->reversed);
    EXPECT_EQ(copy->get_StepDirection(), -1);

    // A state without frames yields none; empty frame arrays are made.
    FrameAnimation empty;
    StateAnimation none;
    empty.Init(&none, 0);
    EXPECT_TRUE(Walk(empty).empty());
}

using FrameAnimationCursorBenchTest = FrameAnimationTest;

TEST_F(FrameAnimationCursorBenchTest, AMissingFrameRecordLogsAndLeavesDefaults)
{
    StateAnimation state("broken");
    state.frames.push_back(std::make_unique<SpriteFrameRecord>());
    state.frames.back()->uvs = Rect{0.5F, 0, 0.1F, 0.1F};
    state.frames.push_back(nullptr);
    state.frames.push_back(std::make_unique<SpriteFrameRecord>());
    state.frames.back()->uvs = Rect{0.7F, 0, 0.1F, 0.1F};
    FrameAnimation anim;
    anim.Init(&state, 0);
    EXPECT_EQ(anim.get_FrameCount(), 3);
    EXPECT_EQ(anim.frames[0].uvs.x, 0.5F);
    EXPECT_EQ(anim.frames[2].uvs.x, 0.0F);
    const std::vector<std::string> errors = Logged(kLogKindError);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find("broken"), std::string::npos);

    // Copying a state copies its records.
    StateAnimation copy;
    copy.CopyFrom(&state);
    EXPECT_EQ(copy.frames.size(), 3U);
    EXPECT_NE(copy.frames[0].get(), state.frames[0].get());
    EXPECT_EQ(copy.frames[0]->uvs.x, 0.5F);
}

TEST_F(FrameAnimationTest, StartsAtTheGivenFrameAndStepsOnElapsedTime)
{
    StateSprite* sprite = Sprite(State("walk", 4, 10.0F, -1));
    sprite->StartAnimation(sprite->animations[0].get(), 2);
    EXPECT_EQ(ShownFrame(*sprite), 2);
    EXPECT_TRUE(sprite->IsPlayingFrames());
    EXPECT_TRUE(sprite->inPump);
    EXPECT_EQ(FrameAnimationPump::get_head(), sprite);

    // 2.5 intervals: two frames on, half an interval kept.
    EXPECT_TRUE(sprite->StepAnimation(0.25F));
    EXPECT_EQ(ShownFrame(*sprite), 0);
    EXPECT_NEAR(sprite->timeSinceFrame, 0.05F, 1e-5F);
    // Less than an interval shows nothing new; negative time counts as none.
    EXPECT_TRUE(sprite->StepAnimation(0.04F));
    EXPECT_TRUE(sprite->StepAnimation(-5.0F));
    EXPECT_EQ(ShownFrame(*sprite), 0);

    // The pump steps it on real time: 0.3 seconds of player frames.
    Frames(18);
    EXPECT_GE(ShownFrame(*sprite), 1);
}

TEST_F(FrameAnimationTest, SingleFramesAndRateZeroReportTheEnd)
{
    // One frame on Hold: paused at once, told one frame time later.
    StateSprite* still = Sprite(State("still", 1, 8.0F));
    still->StartAnimation(0);
    EXPECT_FALSE(still->IsPlayingFrames());
    EXPECT_EQ(counter.calls, 0);
    // The engine calls it back after one frame time (0.125 s): not within
    // 0.1 s of frames, by 0.15 s.
    Frames(6);
    EXPECT_EQ(counter.calls, 0);
    Frames(3);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.last, still);

    // Rate 0: the first frame is shown and the callback runs at once.
    StateSprite* frozen = Sprite(State("frozen", 3, 0.0F));
    frozen->StartAnimation("frozen");
    EXPECT_EQ(counter.calls, 2);
    EXPECT_EQ(ShownFrame(*frozen), 0);
    EXPECT_FALSE(frozen->IsPlayingFrames());
    // Nothing further was put off for later.
    Frames(30);
    EXPECT_EQ(counter.calls, 2);
}

// A rate without end or without a value would make every step due endless
// frames: the animation is played as one of rate 0, with an error.
TEST_F(FrameAnimationTest, EndlessOrUndefinedRatesPlayAsRateZero)
{
    const float rates[] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (const float rate : rates)
    {
        SCOPED_TRACE(rate);
        const int before = counter.calls;
        const size_t errors = Logged(kLogKindError).size();
        StateSprite* sprite = Sprite(State("spin", 3, rate, -1));
        sprite->StartAnimation("spin");
        ASSERT_FALSE(sprite->IsPlayingFrames());
        EXPECT_EQ(ShownFrame(*sprite), 0);
        EXPECT_EQ(counter.calls, before + 1);
        ASSERT_EQ(Logged(kLogKindError).size(), errors + 1);
        EXPECT_NE(Logged(kLogKindError).back().find("\"spin\" has no usable frame rate"), std::string::npos);
        // The reversed start from a frame takes the slowest rate instead.
        sprite->StartAnimationReversed(0, 2);
        EXPECT_EQ(sprite->animations[0]->framesPerSecond, 0.0001F);
        Frames(6);
        EXPECT_EQ(ShownFrame(*sprite), 2);
    }
}

// A rate or a playback speed so high that a step is due more frames than a
// float counts down (or endless ones) must not keep the step going forever.
TEST_F(FrameAnimationTest, StepsDueCountlessFramesStillEnd)
{
    struct Case
    {
        float rate;
        float speed;
    };
    const Case cases[] = {{1e30F, 1.0F}, {10.0F, std::numeric_limits<float>::infinity()}, {10.0F, 1e30F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " fps at speed " << c.speed);
        StateSprite* sprite = Sprite(State("spin", 3, c.rate, -1));
        sprite->StartAnimation("spin");
        ASSERT_TRUE(sprite->IsPlayingFrames());
        FrameAnimationPump::set_playbackSpeed(c.speed);
        Frames(3);
        FrameAnimationPump::set_playbackSpeed(1.0F);
        // Still looping, on one of its frames, with finite time kept.
        EXPECT_TRUE(sprite->IsPlayingFrames());
        EXPECT_GE(ShownFrame(*sprite), 0);
        EXPECT_LE(ShownFrame(*sprite), 2);
        EXPECT_TRUE(std::isfinite(sprite->timeSinceFrame));
        // A normal step afterwards goes on frame by frame.
        const int before = ShownFrame(*sprite);
        sprite->animations[0]->framesPerSecond = 10.0F;
        sprite->StartAnimation("spin", before);
        EXPECT_TRUE(sprite->StepAnimation(sprite->frameInterval));
        EXPECT_EQ(ShownFrame(*sprite), (before + 1) % 3);
    }
}

// A default animation without frames ends as soon as it starts: playing the
// default at its end must not start it over and over.
TEST_F(FrameAnimationTest, ADefaultAnimationWithoutFramesEndsOnce)
{
    struct Case
    {
        const char* started;
        float rate;
    };
    const Case cases[] = {{"empty", 10.0F}, {"empty", 0.0F}, {"walk", 10.0F}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.started << " at " << c.rate << " fps");
        counter = Counter{};
        std::vector<std::unique_ptr<StateAnimation>> states;
        states.push_back(State("empty", 0, c.rate, 0, false, FrameAnimationEnd::PlayDefault));
        states.push_back(State("walk", 2, 10.0F, 0, false, FrameAnimationEnd::PlayDefault));
        StateSprite* sprite = Sprite(std::move(states));
        sprite->defaultAnimation = 0;
        const size_t errors = Logged(kLogKindError).size();
        sprite->StartAnimation(c.started);
        Frames(30);
        // Held with nothing left to play, and telling nobody any more.
        EXPECT_EQ(sprite->currentAnimation, nullptr);
        const int told = counter.calls;
        EXPECT_GE(told, 1);
        Frames(30);
        EXPECT_EQ(counter.calls, told);
        ASSERT_EQ(Logged(kLogKindError).size(), errors + 1);
        EXPECT_NE(Logged(kLogKindError).back().find("\"empty\" has no frames"), std::string::npos);
    }
}

TEST_F(FrameAnimationTest, EveryEndActionIsCarriedOut)
{
    struct Case
    {
        FrameAnimationEnd end;
        int callbacks;
    };
    const Case cases[] = {{FrameAnimationEnd::Hold, 1},          {FrameAnimationEnd::BackToStatic, 1}, {FrameAnimationEnd::PlayDefault, 1},
                          {FrameAnimationEnd::HideSprite, 1},    {FrameAnimationEnd::DeactivateObject, 1},
                          {FrameAnimationEnd::DestroyObject, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.end));
        counter = Counter{};
        std::vector<std::unique_ptr<StateAnimation>> states;
        states.push_back(State("idle", 2, 10.0F, -1));
        states.push_back(State("once", 3, 10.0F, 0, false, c.end));
        StateSprite* sprite = Sprite(std::move(states));
        sprite->defaultAnimation = 0;
        sprite->StartAnimation("once");
        EXPECT_EQ(Play(sprite), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(counter.calls, c.callbacks);
        Durnex::Ref<OrvelEngine::GameObject> object = sprite->get_ownerGameObject();
        switch (c.end)
        {
        case FrameAnimationEnd::Hold:
            EXPECT_FALSE(sprite->IsPlayingFrames());
            EXPECT_EQ(sprite->currentAnimation, nullptr);
            EXPECT_EQ(ShownFrame(*sprite), 2);
            break;
        case FrameAnimationEnd::BackToStatic:
            EXPECT_FALSE(sprite->IsPlayingFrames());
            // The static look is the first frame of the first state.
            EXPECT_EQ(ShownFrame(*sprite), 0);
            break;
        case FrameAnimationEnd::PlayDefault:
            EXPECT_EQ(sprite->currentAnimation, sprite->animations[0].get());
            EXPECT_TRUE(sprite->IsPlayingFrames());
            break;
        case FrameAnimationEnd::HideSprite:
            EXPECT_TRUE(sprite->IsHidden());
            EXPECT_FALSE(sprite->IsPlayingFrames());
            break;
        case FrameAnimationEnd::DeactivateObject:
            EXPECT_FALSE(object->get_activeSelf());
            EXPECT_TRUE(sprite->IsPlayingFrames());
            break;
        case FrameAnimationEnd::DestroyObject:
            EXPECT_TRUE(sprite->deleted);
            // Destroyed at the end of the frame.
            sprite->LeaveFramePump();
            EXPECT_TRUE(KitScriptApi::IsLive(object.Get()));
            Frames(1);
            EXPECT_FALSE(KitScriptApi::IsLive(object.Get()));
            continue;
        }
        sprite->LeaveFramePump();
    }
}

TEST_F(FrameAnimationTest, BackAndForthWithExtraRunsThroughTheSprite)
{
    StateSprite* sprite = Sprite(State("bounce", 3, 10.0F, 1, true));
    sprite->StartAnimation(0);
    EXPECT_EQ(Play(sprite), (std::vector<int>{0, 1, 2, 1, 0, 1, 2, 1, 0}));
    EXPECT_EQ(counter.calls, 1);
}

TEST_F(FrameAnimationTest, BlendingKeepsTheNumberOfRuns)
{
    for (bool blend : {false, true})
    {
        SCOPED_TRACE(blend);
        StateSprite* sprite = Sprite(State("loop", 3, 10.0F, 2));
        sprite->blendFrames = blend;
        sprite->StartAnimation(0);
        const std::vector<int> shown = Play(sprite);
        EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
        if (blend)
        {
            // Half-way to the next frame the sprite is half faded, the second
            // UVs hold the next frame.
            sprite->StartAnimation(0);
            sprite->StepAnimation(0.05F);
            EXPECT_NEAR(sprite->color.a, 0.5F, 1e-5F);
            EXPECT_NEAR(sprite->spriteQuad->get_uvs2()[0].x, 0.1F, 1e-6F);
            EXPECT_EQ(sprite->currentAnimation->frameIndex, 0);
        }
        sprite->LeaveFramePump();
    }
}

TEST_F(FrameAnimationTest, NamesIndicesAndEnsure)
{
    std::vector<std::unique_ptr<StateAnimation>> states;
    states.push_back(State("Idle", 2, 10.0F, -1));
    states.push_back(State("Pressed", 2, 10.0F, -1));
    StateSprite* sprite = Sprite(std::move(states));
    EXPECT_EQ(sprite->IndexOfAnimation("pressed"), 1);
    EXPECT_EQ(sprite->IndexOfAnimation("missing"), -1);
    EXPECT_EQ(sprite->FindAnimation("pressed"), nullptr);
    EXPECT_EQ(sprite->FindAnimation("Pressed"), sprite->animations[1].get());

    sprite->StartAnimation(5);
    sprite->StartAnimation("pressed");
    const std::vector<std::string> errors = Logged(kLogKindError);
    ASSERT_EQ(errors.size(), 2U);
    EXPECT_NE(errors[0].find('5'), std::string::npos);
    EXPECT_NE(errors[1].find("pressed"), std::string::npos);
    EXPECT_EQ(sprite->currentAnimation, nullptr);

    sprite->StartAnimation("Pressed");
    sprite->StepAnimation(0.1F);
    EXPECT_EQ(sprite->currentAnimation->frameIndex, 1);
    sprite->EnsureAnimation("Pressed");
    sprite->EnsureAnimation(1);
    EXPECT_EQ(sprite->currentAnimation->frameIndex, 1);
    sprite->EnsureAnimation("Idle");
    EXPECT_EQ(sprite->currentAnimationIndex, 0);

    sprite->ShowAnimationFrame(1, 1);
    EXPECT_EQ(ShownFrame(*sprite), 1);
    EXPECT_FALSE(sprite->IsPlayingFrames());
    sprite->ResumeAnimation();
    EXPECT_TRUE(sprite->IsPlayingFrames());

    // Inactive or deleted sprites ignore starts.
    sprite->HaltAnimation();
    sprite->get_ownerGameObject()->SetActive(false);
    sprite->StartAnimation(0);
    EXPECT_FALSE(sprite->IsPlayingFrames());
}

TEST_F(FrameAnimationTest, HaltingAnIdleSpriteLeavesThePumpAlone)
{
    StateSprite* a = Sprite(State("a", 3, 10.0F, -1));
    StateSprite* b = Sprite(State("b", 3, 10.0F, -1));
    StateSprite* idle = Sprite(State("c", 3, 10.0F, -1));
    a->StartAnimation(0);
    b->StartAnimation(0);
    ASSERT_EQ(FrameAnimationPump::get_head(), b);
    idle->HaltAnimation();
    EXPECT_EQ(FrameAnimationPump::get_head(), b);
    EXPECT_EQ(b->nextInPump, a);
    EXPECT_EQ(a->prevInPump, b);

    // A paused sprite comes back into the pump when re-enabled.
    a->set_enabled(false);
    EXPECT_TRUE(a->IsPlayingFrames());
    EXPECT_FALSE(a->inPump);
    EXPECT_EQ(b->nextInPump, nullptr);
    a->set_enabled(true);
    EXPECT_TRUE(a->inPump);
    EXPECT_EQ(FrameAnimationPump::get_head(), a);
}

TEST_F(FrameAnimationTest, ClearDropsTheCallbackAndTheStateSpriteAlsoPauses)
{
    StateSprite* sprite = Sprite(State("spin", 3, 10.0F, -1));
    sprite->StartAnimation(0);
    sprite->AnimatedSpriteBase::Clear();
    EXPECT_TRUE(sprite->animationDone.IsEmpty());
    EXPECT_TRUE(sprite->IsPlayingFrames());
    EXPECT_EQ(sprite->animations.size(), 1U);
    EXPECT_NE(sprite->currentAnimation, nullptr);

    sprite->Clear();
    EXPECT_FALSE(sprite->IsPlayingFrames());
    EXPECT_EQ(sprite->currentAnimation, nullptr);
    EXPECT_EQ(sprite->color.a, 1.0F);
    EXPECT_EQ(sprite->color.g, 1.0F);
    // Hiding pauses too.
    sprite->StartAnimation(0);
    sprite->Hide(true);
    EXPECT_FALSE(sprite->IsPlayingFrames());
}

TEST_F(FrameAnimationTest, TheAtlasMaterialComesFromTheQuadOrTheManager)
{
    StateSprite* own = Sprite(State("a", 1));
    OrvelEngine::Material* material = NewEngineMaterial(8, 8);
    own->SetMaterial(material);
    std::string message;
    EXPECT_EQ(own->AtlasMaterial(message), material);
    EXPECT_NE(message.find("Animated"), std::string::npos);

    StateSprite* lost = NewSprite("Lost");
    lost->batched = true;
    EXPECT_EQ(lost->AtlasMaterial(message), nullptr);
    EXPECT_NE(message.find("Lost"), std::string::npos);
    EXPECT_NE(message.find("no material"), std::string::npos);
}

TEST_F(FrameAnimationTest, CopiesStatesAndFirstFrames)
{
    StateSprite* empty = Sprite(std::vector<std::unique_ptr<StateAnimation>>{});
    EXPECT_EQ(empty->FirstFrame(), nullptr);
    EXPECT_EQ(empty->FirstState(), nullptr);

    // A source that has not started: animations from its states.
    StateSprite* source = NewSprite("Source");
    source->states.push_back(State("a", 2));
    source->states.push_back(State("b", 4));
    source->defaultAnimation = 1;
    source->spareFlag = true;
    source->sharedStateFlag = true;
    StateSprite* target = Sprite(State("own", 1));
    target->Copy(source);
    ASSERT_EQ(target->animations.size(), 2U);
    EXPECT_EQ(target->animations[1]->get_FrameCount(), 4);
    EXPECT_EQ(target->defaultAnimation, 1);
    EXPECT_TRUE(target->spareFlag);

    StateSprite* withStates = Sprite(std::vector<std::unique_ptr<StateAnimation>>{});
    withStates->CopyWithStates(source);
    ASSERT_EQ(withStates->states.size(), 2U);
    EXPECT_NE(withStates->states[0].get(), source->states[0].get());
    EXPECT_EQ(withStates->animations.size(), 2U);
    EXPECT_TRUE(withStates->sharedStateFlag);
    EXPECT_EQ(withStates->FirstFrame()->uvs.x, 0.0F);
    EXPECT_EQ(withStates->FirstState()->name, "a");
}
} // namespace

namespace
{
using SpriteLayerSecondNamesTest = FrameAnimationTest;

TEST_F(SpriteLayerSecondNamesTest, ReachTheSameClassesAndMembers)
{
    static_assert(std::is_same_v<StateSpriteBase, SpriteBase>);
    static_assert(std::is_base_of_v<AnimatedSpriteBase, StateSpriteBase>);
    static_assert(std::is_base_of_v<SpriteManager, SpriteBatchManager>);
    static_assert(std::is_same_v<ClipEndAction, FrameAnimationEnd>);
    StateAnimation state("s");
    for (int i = 0; i < 2; ++i)
        state.frames.push_back(std::make_unique<SpriteFrameRecord>());
    FrameAnimation anim;
    anim.Init(&state, 0);
    SpriteFrame frame{};
    EXPECT_TRUE(anim.AdvanceFrame(frame));
    EXPECT_EQ(anim.get_FrameIndex(), 0);
    anim.SeekFrame(1);
    EXPECT_EQ(anim.get_FrameIndex(), 1);
    anim.StartReversed();
    EXPECT_EQ(anim.get_FrameIndex(), 2);
    anim.SetStepDir(1);
    EXPECT_EQ(anim.get_StepDirection(), 1);
    EXPECT_EQ(anim.GetFrameCount(), 2);
    EXPECT_FLOAT_EQ(anim.GetLength(), 2.0F / 15.0F);
}
} // namespace
} // namespace FrameAnimationTests
