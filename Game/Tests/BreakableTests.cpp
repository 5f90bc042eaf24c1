// Level props that break through their by-name entries, and the animation
// switch driven by the level's messages: activation, playing and the stun
// answer of the bodies, over a real sprite animator on the game clock.
#include "Game/Player/SpriteAnimator.h"
#include "Game/TestSupport/FrameSprites.h"
#include "Game/TestSupport/GameSceneFixture.h"
#include "Game/World/Enemies/AnimationSwitch.h"
#include "Game/World/Enemies/Breakables.h"
#include "Runtime/Graphics/Sprite.h"

namespace GameTest::BreakableTests
{
namespace
{
// Receives the static events of both prop types. Its handlers are static functions because the
// delegates are created from a function named at compile time and carry no object; the log they
// write to is therefore shared as well.
struct BreakEvents
{
    // The list outlives a single test, which is why SetUp empties it before anything subscribes.
    static std::vector<std::string>& Log()
    {
        static std::vector<std::string> s_Log;
        return s_Log;
    }
    static void OnBroken() { Log().push_back("Broken"); }
    static void OnShattered() { Log().push_back("Shattered"); }
};

class BreakableTest : public GameSceneFixture
{
protected:
    void SetUp() override
    {
        GameSceneFixture::SetUp();
        // A fatal failure in the base set-up only leaves that function, so it has to be checked
        // for here before the scene is used.
        if (HasFatalFailure())
            return;
        BreakEvents::Log().clear();
        Script([] {
            BreakableObject::add_Broken(Durnex::Delegate<void()>::Create<&BreakEvents::OnBroken>());
            ShatterObject::add_Shattered(Durnex::Delegate<void()>::Create<&BreakEvents::OnShattered>());
        });
        // Four sprites, one for each frame that MakeAnimation fills in.
        m_Sprites = MakeFrameSprites(4);
    }
    void TearDown() override
    {
        // The scene goes first, because its animations refer to the sprites deleted on the next
        // line. The base fixture is taken down last, after everything that was built on top of it.
        DestroyScene();
        DestroyFrameSprites(m_Sprites);
        GameSceneFixture::TearDown();
    }

    // Four frames at 10 per second: each shows for 0.1 s and a full round takes 0.4 s. The tests
    // choose their running times by this.
    Ref<SpriteFrameAnimation> MakeAnimation(const char* name)
    {
        Ref<SpriteFrameAnimation> animation;
        Script([&] {
            animation = Durnex::New<SpriteFrameAnimation>();
            animation->name = S(name);
            animation->frameRate = 10;
            animation->frames = Durnex::Array<Ref<E::Sprite>>::New(4);
            for (int32_t i = 0; i < 4; ++i)
                (*animation->frames)[i] = Twin<E::Sprite>(m_Sprites[static_cast<size_t>(i)]);
            // An empty array, not a null one: the animation has no frame events, but the list
            // itself exists.
            animation->events = Durnex::Array<Ref<SpriteFrameEvent>>::New(0);
        });
        return animation;
    }

    // A switched object: its renderer, its animator with "Spin" then
    // "Glow", and the switch, as a scene holds them.
    Ref<AnimationSwitch> MakeSwitch(bool stopWhenOff)
    {
        Ref<SpriteFrameAnimation> spin = MakeAnimation("Spin");
        Ref<SpriteFrameAnimation> glow = MakeAnimation("Glow");
        Ref<AnimationSwitch> made;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Gear"));
            // Inactive while it is put together, so the animator and the switch wake only once the
            // animations and stopWhenOff are in place.
            holder->SetActive(false);
            holder->AddComponent<E::SpriteRenderer>();
            m_Animator = holder->AddComponent<SpriteAnimator>();
            // The order counts: activating the switch plays the first entry, "Spin". "Glow" in
            // second place lets a test tell a restored animation from that default.
            m_Animator->animations = Durnex::Array<Ref<SpriteFrameAnimation>>::New(2);
            (*m_Animator->animations)[0] = spin;
            (*m_Animator->animations)[1] = glow;
            made = holder->AddComponent<AnimationSwitch>();
            made->stopWhenOff = stopWhenOff;
            holder->SetActive(true);
        });
        Frame();
        return made;
    }
    // The value is boxed because a message carries its argument as an object. The call goes
    // through the message's name, as it does from the level, and not through the method itself.
    void Send(const Ref<AnimationSwitch>& target, const char* message, bool value)
    {
        Script([&] { target->SendMessage(S(message), Durnex::Box<bool>(value), E::SendMessageOptions::RequireReceiver); });
    }
    // Gives an empty string while nothing plays, which is how the tests recognise a stopped
    // animator.
    std::string Current()
    {
        return ScriptValue([&] { return Durnex::StringToUtf8(m_Animator->CurrentName()); });
    }
    int32_t FrameIndex() const { return m_Animator->frameIndex; }

    std::vector<::Object*> m_Sprites;
    // The animator of the switch made last; Current and FrameIndex both read this one, so a test
    // works with one switch at a time.
    Ref<SpriteAnimator> m_Animator;
};

TEST_F(BreakableTest, BreakAndShatterAnnounceThemselvesAndRemoveTheirObjects)
{
    Ref<E::AudioClip> crack = MakeClip("Crack", 0.3F);
    Ref<E::AudioClip> tinkle = MakeClip("Tinkle", 0.3F);
    Ref<BreakableObject> crate = AddComponentOnNew<BreakableObject>("Crate");
    Ref<ShatterObject> vase = AddComponentOnNew<ShatterObject>("Vase");
    // Only the first sound follows the volume field. With 0.6 set here, "Crack" plays at 0.6 and
    // "Tinkle" at full volume, which the checks below tell apart.
    Script([&] {
        vase->sound = crack;
        vase->secondSound = tinkle;
        vase->volume = 0.6F;
    });
    Frame();
    Script([&] { crate->SendMessage(S("Break"), E::SendMessageOptions::RequireReceiver); });
    EXPECT_EQ(BreakEvents::Log(), std::vector<std::string>{"Broken"});
    EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(crack)), 0);
    Script([&] { vase->SendMessage(S("Shatter"), E::SendMessageOptions::RequireReceiver); });
    EXPECT_EQ(BreakEvents::Log(), (std::vector<std::string>{"Broken", "Shattered"}));
    EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(crack)), 1);
    EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(tinkle)), 1);
    EXPECT_FLOAT_EQ(FakeAudioSources::Get().VolumeOfLatest(IdOf(crack)), 0.6F);
    EXPECT_FLOAT_EQ(FakeAudioSources::Get().VolumeOfLatest(IdOf(tinkle)), 1.0F);
    // The removal takes effect with the frame. A reference to a destroyed object then tests as
    // false, although the reference itself is still held.
    Frame();
    EXPECT_FALSE(crate);
    EXPECT_FALSE(vase);
}

TEST_F(BreakableTest, ASecondRequestBeforeTheRemovalTakesEffectAnnouncesNothing)
{
    Ref<E::AudioClip> crack = MakeClip("Crack", 0.3F);
    Ref<E::AudioClip> tinkle = MakeClip("Tinkle", 0.3F);
    Ref<BreakableObject> crate = AddComponentOnNew<BreakableObject>("Crate");
    Ref<ShatterObject> vase = AddComponentOnNew<ShatterObject>("Vase");
    Script([&] {
        vase->sound = crack;
        vase->secondSound = tinkle;
    });
    Frame();
    // Two strikes in one frame: the level counts each shattered target once.
    Script([&] {
        // Both rounds run in one script call, so the objects still exist when the second messages
        // arrive. The components themselves have to remember that they are already broken; the
        // pending removal does not stop a message.
        for (int hit = 0; hit < 2; ++hit)
        {
            crate->SendMessage(S("Break"), E::SendMessageOptions::RequireReceiver);
            vase->SendMessage(S("Shatter"), E::SendMessageOptions::RequireReceiver);
        }
    });
    EXPECT_EQ(BreakEvents::Log(), (std::vector<std::string>{"Broken", "Shattered"}));
    EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(crack)), 1);
    EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(tinkle)), 1);
    Frame();
    EXPECT_FALSE(crate);
    EXPECT_FALSE(vase);
}

TEST_F(BreakableTest, SwitchingOnTwicePlaysTheFirstAnimationOnceAndOffStopsIt)
{
    Ref<AnimationSwitch> gear = MakeSwitch(true);
    Send(gear, "SetActivated", true);
    EXPECT_EQ(Current(), "Spin");
    // At 0.1 s a frame this moves the animation past its first frame, so a restart, which would
    // put the index back to 0, can be seen.
    Run(0.25F);
    const int32_t frame = FrameIndex();
    EXPECT_GT(frame, 0) << "the animation runs";
    // No frame runs between this message and the check, so the index must be exactly the same and
    // not merely close.
    Send(gear, "SetActivated", true);
    EXPECT_EQ(FrameIndex(), frame) << "not restarted";
    Send(gear, "SetActivated", false);
    EXPECT_EQ(Current(), "");
    EXPECT_FALSE(gear->playing);
}

TEST_F(BreakableTest, KeptOnWhenOffUnlessSetPlayingStopsIt)
{
    Ref<AnimationSwitch> gear = MakeSwitch(false);
    // With stopWhenOff unset, the off message that follows leaves "Spin" running. SetPlaying does
    // not ask that field and stops the animation regardless.
    Send(gear, "SetActivated", true);
    Send(gear, "SetActivated", false);
    EXPECT_EQ(Current(), "Spin");
    Script([&] { gear->SetPlaying(false); });
    EXPECT_EQ(Current(), "");
    Script([&] { gear->SetPlaying(true); });
    EXPECT_EQ(Current(), "Spin");
}

TEST_F(BreakableTest, AStunPausesTheCurrentAnimationAndItsEndPlaysItAgain)
{
    Ref<AnimationSwitch> gear = MakeSwitch(true);
    // Whatever runs when the stun comes is what comes back.
    Script([&] { m_Animator->Play(S("Glow"), true, 0); });
    Send(gear, GameNames::kOnStunned, true);
    EXPECT_EQ(Durnex::StringToUtf8(gear->savedAnimation), "Glow");
    EXPECT_EQ(Current(), "");
    const int32_t frozen = FrameIndex();
    // Half a second is five frame steps. On a round of four frames a running animation would end
    // one frame further on, so an unchanged index really means a pause and not a full round.
    Run(0.5F);
    EXPECT_EQ(FrameIndex(), frozen);
    Send(gear, GameNames::kOnStunned, false);
    EXPECT_EQ(Current(), "Glow");
    Run(0.25F);
    EXPECT_NE(FrameIndex(), frozen);

    // A stun while nothing plays: its end plays the empty name, which finds nothing.
    Script([&] { m_Animator->Stop(); });
    Send(gear, GameNames::kOnStunned, true);
    // The stun overwrites the saved name even when nothing plays. Otherwise the "Glow" of the
    // first stun would come back at the end of the second.
    EXPECT_EQ(Durnex::StringToUtf8(gear->savedAnimation), "");
    Send(gear, GameNames::kOnStunned, false);
    EXPECT_EQ(Current(), "");
}
} // namespace
} // namespace GameTest::BreakableTests
