// Flip-book animations on a real SpriteRenderer on the game clock: frame
// timing, one-shot ends, loops and their frame events, restarts, speed,
// facing; and the bounce pad and the test oscillator that use the hero's body.
#include <cmath>
#include <limits>
#include "Game/Player/BouncePad.h"
#include "Game/Player/SpriteAnimator.h"
#include "Game/Player/TestOscillator.h"
#include "Game/TestSupport/FrameSprites.h"
#include "Game/TestSupport/LevelFrameBench.h"
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Runtime/Graphics/Sprite.h"

namespace GameTest::SpriteAnimatorTests
{
namespace
{
using Frames = Durnex::Array<Ref<E::Sprite>>;
using Events = Durnex::Array<Ref<SpriteFrameEvent>>;

// Steps flip-book animations one fixed clock tick at a time and checks which sprite the renderer
// shows after each tick. MakeAnimation builds the data from a shared set of sprites, MakeAnimator
// puts it on a new object with a renderer and a message log, and Shown turns the displayed sprite
// back into a frame number. Frame events are checked by counting logged messages, bad data by
// counting log reports. The bounce pad tests extend the same fixture with a slower clock, a pad
// and falling bodies, and count launches through a static handler.
class SpriteAnimatorTest : public LevelFrameTest
{
protected:
    void SetUp() override
    {
        LevelFrameTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be asked
        // for here before the clock uses m_Time.
        if (HasFatalFailure())
            return;
        // Frames of 1/60 s.
        m_Clock.emplace(*m_Time, 1.0F / 60.0F);
        // Animations index straight into these four sprites, so a frameCount above 4 would read
        // past the end of the vector.
        m_Sprites = MakeFrameSprites(4);
    }
    void TearDown() override
    {
        // The scene goes first because its renderers and animations still refer to the sprites
        // destroyed next.
        DestroyScene();
        DestroyFrameSprites(m_Sprites);
        LevelFrameTest::TearDown();
    }

    // Frame i uses sprite i in every animation, so Shown returns the frame number but cannot tell
    // two animations apart; the tests ask IsPlaying for that. Rate and speed keep their defaults,
    // which the tests count on to advance one frame per 1/60 s tick. Event frames are stored
    // unchecked, so an event may sit at frameCount, one past the last frame.
    Ref<SpriteFrameAnimation> MakeAnimation(const char* name, int32_t frameCount, std::vector<std::pair<int32_t, const char*>> events = {})
    {
        Ref<SpriteFrameAnimation> animation;
        Script([&] {
            animation = Durnex::New<SpriteFrameAnimation>();
            animation->name = S(name);
            animation->frames = Frames::New(frameCount);
            for (int32_t i = 0; i < frameCount; ++i)
                (*animation->frames)[i] = Twin<E::Sprite>(m_Sprites[static_cast<size_t>(i)]);
            animation->events = Events::New(static_cast<int32_t>(events.size()));
            for (size_t i = 0; i < events.size(); ++i)
            {
                Ref<SpriteFrameEvent> event = Durnex::New<SpriteFrameEvent>();
                event->frame = events[i].first;
                event->message = S(events[i].second);
                (*animation->events)[static_cast<int32_t>(i)] = event;
            }
        });
        return animation;
    }

    // An animator with its renderer on a "Graphics" child and a message log beside it.
    Ref<SpriteAnimator> MakeAnimator(std::vector<Ref<SpriteFrameAnimation>> animations, const char* defaultName = nullptr)
    {
        Ref<SpriteAnimator> animator;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Animated"));
            // The object stays inactive until the animations, the renderer child and the default
            // name are in place, so the animator does not start on half-filled fields.
            holder->SetActive(false);
            Ref<E::GameObject> graphics = Durnex::New<E::GameObject>(S(GameNames::kGraphicsChild));
            graphics->get_transform()->SetParent(holder->get_transform(), false);
            graphics->AddComponent<E::SpriteRenderer>();
            // Each call replaces m_Messages, so Count sees the newest animator's messages only.
            // Tests that build an animator per case therefore start again from zero.
            m_Messages = holder->AddComponent<MessageLog>();
            animator = holder->AddComponent<SpriteAnimator>();
            animator->animations = Durnex::Array<Ref<SpriteFrameAnimation>>::New(static_cast<int32_t>(animations.size()));
            for (size_t i = 0; i < animations.size(); ++i)
                (*animator->animations)[static_cast<int32_t>(i)] = animations[i];
            if (defaultName != nullptr)
                animator->defaultAnimation = S(defaultName);
            holder->SetActive(true);
        });
        return animator;
    }

    // The index of the frame on screen, -1 for another sprite.
    int Shown(const Ref<SpriteAnimator>& animator)
    {
        Ref<E::Sprite> sprite;
        Script([&] { sprite = animator->spriteRenderer->get_displayedSprite(); });
        // Compares the native sprite objects, after the null check that has to come before Native.
        // No sprite at all also gives -1.
        for (size_t i = 0; i < m_Sprites.size(); ++i)
            if (sprite.Get() != nullptr && Native(sprite) == m_Sprites[i])
                return static_cast<int>(i);
        return -1;
    }

    void Play(const Ref<SpriteAnimator>& animator, const char* name, bool loop, int32_t start = 0)
    {
        Script([&] { animator->Play(S(name), loop, start); });
    }

    int Count(const char* message) const
    {
        int count = 0;
        for (const MessageLog::Entry& entry : m_Messages->Entries())
            count += entry.name == message ? 1 : 0;
        return count;
    }

    std::vector<::Object*> m_Sprites;
    Ref<MessageLog> m_Messages;
};

TEST_F(SpriteAnimatorTest, AOneShotOfFourFramesShowsEachForAFrameAndEndsOnTheLast)
{
    Ref<SpriteAnimator> animator = MakeAnimator({MakeAnimation("Strike", 4)});
    Frame();
    Play(animator, "Strike", false);
    // The first sample is taken before any tick, so Play itself must put frame 0 on screen.
    std::vector<int> shown{Shown(animator)};
    for (int i = 0; i < 6; ++i)
    {
        Frame();
        shown.push_back(Shown(animator));
    }
    // Seven samples: 0 straight from Play, then 1, 2 and 3 from the first three ticks, then 3 held
    // for the other three.
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, 3, 3, 3}));
    // Two states part ways here: the animation is dropped when a one-shot ends, while Playing
    // stays set. Code that waits for the end of a one-shot has to look at HasAnimation or
    // IsPlaying, not at Playing.
    EXPECT_FALSE(animator->HasAnimation());
    EXPECT_FALSE(ScriptValue([&] { return animator->IsPlaying(S("Strike")); }));
    EXPECT_TRUE(animator->get_Playing()) << "cleared only by StopAll";
    EXPECT_EQ(animator->get_FrameIndex(), 3);
}

TEST_F(SpriteAnimatorTest, AOneShotPlayedAgainOnceItEndedRunsAgainOnTheSameFrameLoop)
{
    // As the hero's run: a one-shot played again each time it has ended.
    Ref<SpriteAnimator> animator = MakeAnimator({MakeAnimation("Sprint", 3), MakeAnimation("Idle", 2)});
    Frame();
    // The name string is made before the count starts, so its own allocation is not charged to
    // Play.
    const Ref<System::String> sprint = ScriptValue([&] { return S("Sprint"); });
    for (int run = 0; run < 4; ++run)
    {
        const int64_t blocks = Durnex::Gc::ThreadAllocationCount();
        Script([&] { animator->Play(sprint, false, 0); });
        std::vector<int> shown{Shown(animator)};
        for (int i = 0; i < 3; ++i)
        {
            Frame();
            shown.push_back(Shown(animator));
        }
        // Three frames and three ticks: 0 from Play, then 1 and 2, and the third tick still shows
        // 2 with the animation ended.
        EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 2})) << "run " << run;
        EXPECT_FALSE(animator->HasAnimation()) << "run " << run;
        // From the second run on, the frame loop is the one that ended: the
        // start takes only the coroutine's script handle.
        if (run > 0)
        {
            // The measured span covers Play, the three ticks and the Shown calls, so an allocation
            // made in any of them counts against the limit of one.
            EXPECT_LE(Durnex::Gc::ThreadAllocationCount() - blocks, 1) << "run " << run;
        }
    }
    // Cut short in the middle of its run (the hero starting or stopping to
    // run), the loop leaves that run: the animation played next starts from
    // its own first frame and time, and the start again takes only the
    // coroutine's handle.
    const Ref<System::String> idle = ScriptValue([&] { return S("Idle"); });
    // Measures Play alone, unlike the loop above, so the limit here applies to the start itself.
    const auto start = [&](const Ref<System::String>& name, bool loop) {
        const int64_t blocks = Durnex::Gc::ThreadAllocationCount();
        Script([&] { animator->Play(name, loop, 0); });
        return Durnex::Gc::ThreadAllocationCount() - blocks;
    };
    EXPECT_LE(start(sprint, false), 1);
    Frame();
    // An ASSERT because the next step means something only if Sprint is really in the middle of
    // its run, on frame 1 of 0 to 2.
    ASSERT_EQ(Shown(animator), 1);
    EXPECT_LE(start(idle, true), 1) << "Idle cutting Sprint short";
    // Shows 0 at once: Idle neither takes over Sprint's frame 1 nor waits for a tick.
    EXPECT_EQ(Shown(animator), 0);
    Frame();
    EXPECT_EQ(Shown(animator), 1);
    Frame();
    EXPECT_EQ(Shown(animator), 0) << "Idle loops";
    EXPECT_LE(start(sprint, false), 1) << "Sprint cutting Idle short";
    EXPECT_EQ(Shown(animator), 0);
    Frame();
    EXPECT_EQ(Shown(animator), 1);
    Frame();
    Frame();
    EXPECT_EQ(Shown(animator), 2);
    EXPECT_FALSE(animator->HasAnimation());
}

TEST_F(SpriteAnimatorTest, AOneFrameOneShotEndsAtOnce)
{
    Ref<SpriteAnimator> animator = MakeAnimator({MakeAnimation("Pop", 1)});
    Frame();
    Play(animator, "Pop", false);
    // No tick runs between Play and these checks. The only frame is also the last, so Play both
    // shows it and ends the animation.
    EXPECT_EQ(Shown(animator), 0);
    EXPECT_FALSE(animator->HasAnimation());
}

TEST_F(SpriteAnimatorTest, FrameEventsFireOnTheirFrameOncePerLoopButNeverOnFrameZero)
{
    Ref<SpriteAnimator> animator = MakeAnimator(
        {MakeAnimation("Run", 4, {{0, "OnFirstFrame"}, {2, "OnStrikeFrame"}, {4, "OnLoopEnd"}})}, "Run");
    Frame();
    EXPECT_TRUE(ScriptValue([&] { return animator->IsPlaying(S("Run")); })) << "the default animation starts looping";
    EXPECT_TRUE(animator->get_Loop());
    // Twelve ticks are three turns of a four-frame loop. Frame 2 is reached three times and the
    // end, event frame 4, is passed three times, while the event on frame 0 stays silent although
    // that frame comes round again.
    for (int i = 0; i < 12; ++i)
        Frame();
    EXPECT_EQ(Count("OnFirstFrame"), 0);
    EXPECT_EQ(Count("OnStrikeFrame"), 3);
    EXPECT_EQ(Count("OnLoopEnd"), 3);
    // The loop-end event comes just before the wrap: the next frame shown is 0.
    EXPECT_EQ(Shown(animator), 0);
}

TEST_F(SpriteAnimatorTest, PlayingTheCurrentAnimationLoopingKeepsItAndOnceRestartsIt)
{
    Ref<SpriteAnimator> animator = MakeAnimator({MakeAnimation("Idle", 4), MakeAnimation("Hit", 4)});
    Frame();
    Play(animator, "Idle", true);
    Frame();
    Frame();
    ASSERT_EQ(Shown(animator), 2);
    // The name and the looping are unchanged, so the call leaves the run alone and the start frame
    // 0 is ignored.
    Play(animator, "Idle", true, 0);
    EXPECT_EQ(Shown(animator), 2) << "not restarted";
    Frame();
    EXPECT_EQ(Shown(animator), 3);
    // Asking for the same animation without looping is a restart, and it also turns the loop off.
    Play(animator, "Idle", false, 0);
    EXPECT_EQ(Shown(animator), 0) << "restarted, once";
    EXPECT_FALSE(animator->get_Loop());
    Play(animator, "Nothing", true, 0);
    EXPECT_TRUE(ScriptValue([&] { return animator->IsPlaying(S("Idle")); })) << "an unknown name does nothing";

    // Continuing across animations keeps the frame.
    Frame();
    Script([&] {
        auto names = Durnex::Array<Ref<System::String>>::New(1);
        (*names)[0] = S("Idle");
        // Idle is on frame 1 and is named in the list, so Hit goes on from frame 1. The 0 passed
        // as start frame would show sprite 0 if it were used.
        animator->PlayKeepingFrame(S("Hit"), 0, names);
    });
    EXPECT_EQ(Shown(animator), 1);
    EXPECT_TRUE(ScriptValue([&] { return animator->IsPlaying(S("Hit")); }));
}

TEST_F(SpriteAnimatorTest, SpeedScalesTimeAndZeroHoldsTheFirstFrame)
{
    Ref<SpriteAnimator> animator = MakeAnimator({MakeAnimation("Idle", 4)});
    Frame();
    // The speed belongs to the named animation and can be set before it plays or while it runs;
    // the later change to 2 takes effect without another Play.
    Script([&] { animator->SetSpeed(S("Idle"), 0.0F); });
    Play(animator, "Idle", true);
    Run(1.0F);
    EXPECT_EQ(Shown(animator), 0);
    EXPECT_EQ(animator->get_FrameIndex(), 0);

    // Twice the speed skips a frame each step.
    Script([&] { animator->SetSpeed(S("Idle"), 2.0F); });
    Frame();
    Frame();
    EXPECT_EQ(Shown(animator), 2);
    Script([&] { animator->SetSpeed(S("Missing"), 3.0F); });
    EXPECT_FALSE(m_Log->Messages().empty()) << "an unknown name is reported";
}

TEST_F(SpriteAnimatorTest, StopsFacingAndBadStartFrames)
{
    Ref<SpriteAnimator> animator = MakeAnimator({MakeAnimation("Idle", 4)});
    Frame();
    // Start frame 9 is clamped to 3, the last index of four frames.
    Play(animator, "Idle", true, 9);
    EXPECT_EQ(Shown(animator), 3) << "a start past the frames begins at the last";
    // Stop drops the animation but leaves both Playing and the sprite as they are. StopAll,
    // further down, also clears Playing and leaves an empty current name.
    Script([&] { animator->Stop(); });
    EXPECT_FALSE(animator->HasAnimation());
    EXPECT_TRUE(animator->get_Playing());
    Run(0.1F);
    EXPECT_EQ(Shown(animator), 3) << "the last sprite stays";
    Play(animator, "Idle", true);
    Script([&] { animator->StopAll(); });
    EXPECT_FALSE(animator->get_Playing());
    EXPECT_EQ(Durnex::StringToUtf8(ScriptValue([&] { return animator->CurrentName(); })), "");

    Script([&] {
        EXPECT_EQ(animator->FacingSign(), 1);
        // Only the sign of the argument counts: -0.2 gives a facing of -1.
        animator->Face(-0.2F);
        EXPECT_EQ(animator->FacingSign(), -1);
        animator->get_transform()->set_position(E::Vector3{5, 0, 0});
        // The argument is an x position compared with the animator's own. From x 5, a target at 7
        // is to the right and gives 1, and one at 4 is to the left and gives -1.
        animator->FaceToward(7.0F);
        EXPECT_EQ(animator->FacingSign(), 1);
        animator->FaceToward(4.0F);
        EXPECT_EQ(animator->FacingSign(), -1);
    });
}

TEST_F(SpriteAnimatorTest, ARateOfZeroOrBelowHoldsTheStartFrameAndIsReported)
{
    for (const int32_t rate : {0, -12})
    {
        SCOPED_TRACE(rate);
        Ref<SpriteFrameAnimation> animation = MakeAnimation("Broken", 4, {{2, "OnStrikeFrame"}});
        animation->frameRate = rate;
        Ref<SpriteAnimator> animator = MakeAnimator({animation});
        Frame();
        // Taken fresh in each turn, so the report from rate 0 cannot satisfy the check for rate
        // -12.
        const size_t reportsBefore = m_Log->CountContaining("has no positive frame rate");
        // Starting on 1 tells a held frame from a reset to 0, and the event on frame 2 would give
        // away a single step forward.
        Play(animator, "Broken", true, 1);
        for (int i = 0; i < 5; ++i)
            Frame();
        EXPECT_EQ(Shown(animator), 1);
        EXPECT_EQ(Count("OnStrikeFrame"), 0);
        EXPECT_GT(m_Log->CountContaining("has no positive frame rate"), reportsBefore);
        // A one-shot ends at once all the same when it starts on its last frame.
        Play(animator, "Broken", false, 3);
        // Index 3 is the last of four frames, so the one-shot is over without any time passing and
        // the unusable rate does not matter.
        EXPECT_FALSE(animator->HasAnimation());
    }
}

// A speed of no number or an endless one holds the frame on screen (and is
// reported); a vast finite one still lets the frame go on. None of them
// stalls the frame.
TEST_F(SpriteAnimatorTest, SpeedsOfNoNumberOrEndlessHoldTheFrameAndVastOnesStillStep)
{
    struct Case
    {
        float speed;
        bool held;
    };
    // Infinity of either sign and NaN must hold the frame. 1e30 is huge but finite, so it has to
    // keep stepping without looping through the skipped frames for ever.
    for (const Case& c : {Case{std::nanf(""), true}, Case{std::numeric_limits<float>::infinity(), true},
                          Case{-std::numeric_limits<float>::infinity(), true}, Case{1e30F, false}})
    {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed);
        Ref<SpriteFrameAnimation> animation = MakeAnimation("Run", 4, {{2, "OnStrikeFrame"}});
        animation->speed = c.speed;
        Ref<SpriteAnimator> animator = MakeAnimator({animation});
        Frame();
        const size_t reportsBefore = m_Log->CountContaining("has no finite speed");
        Play(animator, "Run", true, 1);
        for (int i = 0; i < 5; ++i)
            Frame();
        // A held animation still counts as playing; the bad speed stops the frames, not the
        // animation.
        EXPECT_TRUE(animator->IsPlaying(S("Run")));
        if (c.held)
        {
            EXPECT_EQ(Shown(animator), 1);
            EXPECT_EQ(Count("OnStrikeFrame"), 0);
            EXPECT_GT(m_Log->CountContaining("has no finite speed"), reportsBefore);
        }
        else
        {
            EXPECT_EQ(m_Log->CountContaining("has no finite speed"), reportsBefore);
            // Only some passage over frame 2 is asked for. How many turns such a speed makes in
            // five ticks is left open.
            EXPECT_GT(Count("OnStrikeFrame"), 0) << "the frames went on past frame 2";
        }
        // The looping animator is not destroyed between cases, so it is stopped here before the
        // next one is built.
        Script([&] { animator->StopAll(); });
    }
}

// ---- Bounce pad --------------------------------------------------------------------------
class BouncePadTest : public SpriteAnimatorTest
{
protected:
    void SetUp() override
    {
        SpriteAnimatorTest::SetUp();
        if (HasFatalFailure())
            return;
        // Replaces the 1/60 s clock from the base fixture. Durations in the pad tests count in
        // 0.02 s ticks, so Run(0.1F) is 5 frames and Run(1.0F) is 50.
        m_Clock.emplace(*m_Time, 0.02F);
        // The counter is static because the launch delegate binds a plain function, so it outlives
        // each test object and has to be reset by hand.
        s_Launches = 0;
        MakeWideBounds();
        Ref<E::BoxCollider2D> padBox = MakeBox("Pad", 0, -0.5F, 4, 1, kSolidLayer);
        Ref<SpriteAnimator> animator = MakeAnimator({MakeAnimation(GameNames::kBurstAnimation, 3)});
        m_Clip = MakeClip("Boing", 0.5F);
        Script([&] {
            // The pad's animator lives on the pad.
            Ref<E::GameObject> pad = padBox->get_ownerGameObject();
            animator->get_ownerGameObject()->get_transform()->SetParent(pad->get_transform(), false);
            m_PadAnimator = pad->AddComponent<SpriteAnimator>();
            // The pad's own animator borrows the renderer and the animations from the helper's
            // object, which serves only to build them. Nothing here sets padAnimator; the tests
            // expect the pad to have found the animator beside it.
            m_PadAnimator->spriteRenderer = animator->spriteRenderer;
            m_PadAnimator->animations = animator->animations;
            m_Pad = pad->AddComponent<BouncePad>();
            m_Pad->launchClip = m_Clip;
            BouncePad::add_Launched(Durnex::Delegate<void()>::Create<&CountLaunch>());
        });
    }
    static void CountLaunch() { ++s_Launches; }
    static int s_Launches;

    Ref<BouncePad> m_Pad;
    Ref<SpriteAnimator> m_PadAnimator;
    Ref<E::AudioClip> m_Clip;
};
int BouncePadTest::s_Launches = 0;

TEST_F(BouncePadTest, ALandingBodyLeavesAtFiftyUnitsASecondWhateverItsFall)
{
    for (const float height : {2.0F, 8.0F})
    {
        SCOPED_TRACE(height);
        s_Launches = 0;
        Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = height});
        Frame();
        // The lower bound ends the loop when a body misses the pad, so the test fails on the next
        // line instead of running for ever.
        while (!mover->state->hitBelow && PositionOf(mover).y > -5.0F)
            Frame();
        ASSERT_TRUE(mover->state->hitBelow);
        // Read in the tick of the landing, before the body moves off. Both drop heights must give
        // the same 50, so the speed of the fall is replaced and not added to.
        EXPECT_FLOAT_EQ(mover->velocity.y, 50.0F);
        EXPECT_EQ(s_Launches, 1);
        EXPECT_TRUE(ScriptValue([&] { return m_PadAnimator->IsPlaying(S(GameNames::kBurstAnimation)); }));
        EXPECT_FALSE(m_PadAnimator->get_Loop()) << "Burst plays once";
        Frame();
        EXPECT_GT(PositionOf(mover).y, 0.5F) << "on its way up";
        // Removes the body while it is on its way up. Left alive, it would come down again and add
        // a launch to the next turn.
        Script([&] { E::Object::DestroyImmediate(mover->get_ownerGameObject()); });
        Run(0.2F);
    }
    // One play for each of the two drops. Unlike s_Launches, this count is not reset between
    // turns.
    EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(m_Clip)), 2);
}

TEST_F(BouncePadTest, ABodyStandingOnThePadIsLaunchedOncePerLanding)
{
    // With no launch height the landing gives no upward speed, so the body stays on the pad for
    // all 50 ticks and repeated launches would show in the count.
    m_Pad->launchHeight = 0.0F;
    Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = 0.5F});
    Run(1.0F);
    EXPECT_TRUE(mover->state->hitBelow);
    EXPECT_EQ(s_Launches, 1) << "the ground message that launches comes on entering only";

    // A real launch: up and back down, a second landing.
    m_Pad->launchHeight = 1.0F;
    // The body gets this jump directly, not from the pad, which is why the count is still 1 once
    // it is in the air.
    Script([&] { mover->SetVelocityYForHeight(1.0F); });
    Run(0.1F);
    EXPECT_FALSE(mover->state->hitBelow);
    EXPECT_EQ(s_Launches, 1);
    // At most 100 ticks, 2 s of game time, so a body that never returns fails the count below
    // instead of hanging the test.
    for (int i = 0; i < 100 && !mover->state->hitBelow; ++i)
        Frame();
    EXPECT_EQ(s_Launches, 2);
    // A launch height of 1 is expected to give the square root of 100, a speed of 10.
    EXPECT_NEAR(mover->velocity.y, std::sqrt(100.0F), 1e-4F);
}

// A height that has no root, or a pad without its own animator: the body is
// still told it landed, keeps a speed that is a number and the launch is raised.
TEST_F(BouncePadTest, ABadHeightOrAMissingPadAnimatorLeavesTheBodyUsable)
{
    struct Case
    {
        float height;
        bool withAnimator;
        bool reported;
    };
    // The first three heights are unusable and must each be reported: NaN, a negative number whose
    // square root is NaN, and infinity. The last height is good and only the animator is missing,
    // so no report may appear.
    const Case cases[] = {{std::numeric_limits<float>::quiet_NaN(), true, true},
                          {-1.0F, true, true},
                          {std::numeric_limits<float>::infinity(), true, true},
                          {1.0F, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.height << (c.withAnimator ? "" : " without animator"));
        s_Launches = 0;
        m_Pad->launchHeight = c.height;
        // The cases share one pad and the animator is not put back, so the case without it has to
        // stay last.
        if (!c.withAnimator)
            Script([&] { m_Pad->padAnimator = nullptr; });
        const size_t reportsBefore = m_Log->CountContaining("is no height");
        Ref<RaycastMover2D> mover = MakeBody({.x = 0, .y = 2.0F});
        for (int i = 0; i < 100 && s_Launches == 0; ++i)
            Frame();
        EXPECT_EQ(s_Launches, 1);
        EXPECT_TRUE(std::isfinite(mover->velocity.y));
        // One more tick moves the body by its new speed, so a speed that is not finite would now
        // show in its position as well.
        Frame();
        EXPECT_TRUE(std::isfinite(PositionOf(mover).y));
        EXPECT_EQ(m_Log->CountContaining("is no height") > reportsBefore, c.reported);
        if (!c.reported)
        {
            // Asked only for the good height; for the bad ones the test wants a finite speed and
            // does not say which way it points.
            EXPECT_GT(mover->velocity.y, 0.0F) << "launched without the pad's animation";
        }
        // Destroyed before the next case, so a body still on the pad cannot launch again and spoil
        // the new count.
        Script([&] { E::Object::DestroyImmediate(mover->get_ownerGameObject()); });
        Run(0.2F);
    }
}

TEST_F(BouncePadTest, OscillatorsSwingSidewaysOrBobUntilReleased)
{
    Ref<TestOscillator> sideways;
    Ref<TestOscillator> bobbing;
    Script([&] {
        Ref<E::GameObject> a = Durnex::New<E::GameObject>(S("Swing"));
        a->get_transform()->set_position(E::Vector3{2, 1, 0});
        sideways = a->AddComponent<TestOscillator>();
        Ref<E::GameObject> b = Durnex::New<E::GameObject>(S("Bob"));
        b->get_transform()->set_position(E::Vector3{0, 4, 0});
        bobbing = b->AddComponent<TestOscillator>();
        // Set before the first tick, so this oscillator bobs from the start and never swings
        // sideways.
        bobbing->vertical = true;
    });
    Run(1.0F);
    auto position = [&](const Ref<TestOscillator>& o) {
        E::Vector3 p{};
        Script([&] { p = o->get_transform()->get_position(); });
        return p;
    };
    // The swing follows the game clock itself, not the time since the object was made. At t = 1,
    // where the sine is about 0.84, the sideways one is near x = 2 - 4.2 = -2.2 and the bobbing
    // one near y = 4 - 2.5 = 1.5.
    const float t = static_cast<float>(Now());
    EXPECT_NEAR(position(sideways).x, 2.0F - 5.0F * std::sin(t), 1e-3F);
    EXPECT_NEAR(position(sideways).y, 1.0F, 1e-5F);
    EXPECT_NEAR(position(bobbing).y, 4.0F - 3.0F * std::sin(t), 1e-3F);

    // The key is down for exactly one tick and both oscillators run during it, so one press tests
    // the vertical and the sideways kind together.
    SetKey(112, true);
    Frame();
    SetKey(112, false);
    // The release moves the body to y 20 and leaves x alone, which is well outside the 1 to 7
    // range of the bobbing.
    EXPECT_NEAR(position(bobbing).y, 20.0F, 1e-5F);
    EXPECT_NEAR(position(bobbing).x, 0.0F, 1e-5F);
    EXPECT_TRUE(bobbing->released);
    EXPECT_NEAR(position(sideways).x, 2.0F - 5.0F * std::sin(static_cast<float>(Now())), 1e-3F) << "the key means nothing sideways";
    EXPECT_FALSE(sideways->released);
    // Another 25 ticks with the key up: staying at 20 shows that the release is kept and the
    // bobbing does not take over again.
    Run(0.5F);
    EXPECT_NEAR(position(bobbing).y, 20.0F, 1e-5F) << "released for good";
}
} // namespace
} // namespace GameTest::SpriteAnimatorTests
