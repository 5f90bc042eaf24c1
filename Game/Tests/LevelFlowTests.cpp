// The level's flow components run by the engine's frames: the hero made at
// the spawn point, the first-time camera pan with its control event and
// stored flag, the boss gate, the ending trigger, the defeat fade and the
// delayed removals.
#include <vector>
#include "Game/Core/PrefsStore.h"
#include "Game/Tests/LevelObjectBench.h"
#include "Game/World/Level/LevelFlow.h"
#include "Game/World/Level/LifetimeComponents.h"

namespace GameTest::LevelFlowTests
{
namespace
{
// The list sits behind a function because RecordControl is a plain function and has no fixture to
// write to. It is shared by the tests here, so SetUp empties it before the level starts.
std::vector<bool>& ControlEvents()
{
    static std::vector<bool> s_Events;
    return s_Events;
}
void RecordControl(bool enabled)
{
    ControlEvents().push_back(enabled);
}

class LevelFlowTest : public LevelObjectTest
{
protected:
    void SetUp() override
    {
        LevelObjectTest::SetUp();
        if (HasFatalFailure())
            return;
        ControlEvents().clear();
        m_Session = StartLevel("SecondArea_3");
    }
    void TearDown() override
    {
        // Memory of the engine's allocators goes back before they do.
        std::vector<bool>().swap(ControlEvents());
        // The base teardown comes last. The swap above frees the list's buffer, which clear()
        // would have kept for the life of the static.
        LevelObjectTest::TearDown();
    }
    // Asks the engine's own conversion to bool and not the Ref: a Ref can still point at the
    // script object after the engine has destroyed what it stood for.
    static bool Alive(const Ref<E::GameObject>& object)
    {
        return ScriptValue([&] { return E::Object::op_Implicit(object); });
    }

    Ref<LevelSession> m_Session;
};

TEST_F(LevelFlowTest, TheSpawnerMakesTheHeroAtTheSpawnPointAndRegistersIt)
{
    Ref<E::GameObject> spawn = MakeObject("Spawn", E::Vector3{3, 4, 0});
    Script([&] { spawn->set_tag(S(GameNames::kPlayerSpawnTag)); });
    Ref<E::GameObject> prefab = MakeObject("HeroPrefab", E::Vector3{-9, -9, 0}, false);
    // The spawner is made inactive so that its Awake waits for Activate. Otherwise it would run
    // inside AddComponent, before playerPrefab is set.
    Ref<E::GameObject> spawner = MakeObject("Spawner", E::Vector3{0, 0, 0}, false);
    Script([&] { spawner->AddComponent<PlayerSpawner>()->playerPrefab = prefab; });
    Activate(spawner);
    // No frame has run since Activate, so a hero found here can only have been registered during
    // Awake.
    Ref<E::Transform> hero = ScriptValue([&] { return Durnex::As<E::Transform>(m_Session->get_Player()); });
    ASSERT_TRUE(hero) << "registered in Awake";
    const E::Vector3 at = ScriptValue([&] { return hero->get_position(); });
    EXPECT_FLOAT_EQ(at.x, 3.0F);
    EXPECT_FLOAT_EQ(at.y, 4.0F);
    // The hero must be a copy. Its place, (3, 4) and not the prefab's (-9, -9), shows that the
    // spawn point was used.
    EXPECT_FALSE(ScriptValue([&] { return E::Object::op_Equality(hero->get_ownerGameObject(), prefab); }));
}

class IntroPanTest : public LevelFlowTest
{
protected:
    void Build()
    {
        // The rig stands at x = 20 while the checks read the eye's local position, so a pan that
        // worked in world space would give wrong numbers.
        m_Rig = MakeObject("Rig", E::Vector3{20, 0, 0});
        Script([&] { m_Rig->set_tag(S(GameNames::kCameraRigTag)); });
        m_Eye = MakeObject("Eye", E::Vector3{0, 0, 0});
        Script([&] {
            m_Eye->get_transform()->SetParent(m_Rig->get_transform(), false);
            m_Eye->get_transform()->set_localPosition(E::Vector3{1, 2, -10});
        });
        AddCamera(m_Eye, 5.0F);
        // Inactive until the handler and the curve are in place: the pan takes the controls as it
        // starts, and that first event must be recorded. The frame at the end of Build lets it
        // start.
        m_Holder = MakeObject("Pan", E::Vector3{0, 0, 0}, false);
        Script([&] {
            m_Pan = m_Holder->AddComponent<IntroCameraPan>();
            IntroCameraPan::add_ControlEnabled(Durnex::Delegate<void(bool)>::Create<&RecordControl>());
        });
        m_Pan->panCurve = Linear();
        Activate(m_Holder);
        Frame();
    }
    E::Vector3 EyeAt() { return ScriptValue([&] { return m_Eye->get_transform()->get_localPosition(); }); }

    Ref<E::GameObject> m_Rig, m_Eye, m_Holder;
    Ref<IntroCameraPan> m_Pan;
};

TEST_F(IntroPanTest, TheFirstPanGlidesBackAlongTheSphericalPathWithControlsTakenAndIsStored)
{
    Build();
    // One false and nothing more: the controls are taken once at the start and given back only
    // when the pan ends.
    EXPECT_EQ(ControlEvents(), std::vector<bool>({false}));
    EXPECT_FLOAT_EQ(EyeAt().x, 7.5F) << "6.5 units right of its place";
    EXPECT_FLOAT_EQ(EyeAt().y, 2.0F);
    Run(1.9F);
    EXPECT_FLOAT_EQ(EyeAt().x, 7.5F) << "waiting out the delay";

    // 3 s after start: half way, on the engine's spherical path.
    Run(1.08F);
    // The spherical path bows away from the straight line. The straight midpoint has z = -10,
    // while this one lies near -10.5, so the z check with its 0.08 tolerance tells the two apart.
    const E::Vector3 midway = E::Vector3::SphericalInterpolate(E::Vector3{7.5F, 2, -10}, E::Vector3{1, 2, -10}, 0.5F);
    EXPECT_NEAR(EyeAt().x, midway.x, 0.08F);
    EXPECT_NEAR(EyeAt().y, midway.y, 0.08F);
    EXPECT_NEAR(EyeAt().z, midway.z, 0.08F);
    // Half way through the flag is still unset, so a pan that is cut short does not count as seen.
    EXPECT_FALSE(ScriptValue([] { return PrefsStore::GetBool(GameNames::kIntroPanSeenKey, 0); }));

    // Counted in the middle of the pan, so a higher number afterwards belongs to its end. About
    // 4.1 s have then passed since the start, and the eye is back at x = 1.
    const int saves = PreferenceSaveCounter::Count();
    Run(1.1F);
    EXPECT_NEAR(EyeAt().x, 1.0F, 1e-3F);
    EXPECT_EQ(ControlEvents(), std::vector<bool>({false, true}));
    EXPECT_TRUE(ScriptValue([] { return PrefsStore::GetBool(GameNames::kIntroPanSeenKey, 0); }));
    EXPECT_GT(PreferenceSaveCounter::Count(), saves) << "saved at once";
}

TEST_F(IntroPanTest, OnceStoredThePanNeverRunsAgain)
{
    // Stored before Build, because the pan starts inside it and must already find the flag.
    Script([] { PrefsStore::SetBool(GameNames::kIntroPanSeenKey, true, true); });
    Build();
    Run(5.0F);
    // Not even the first false may appear: a skipped pan leaves the controls alone, and the eye
    // keeps its own place throughout the five seconds.
    EXPECT_TRUE(ControlEvents().empty());
    EXPECT_FLOAT_EQ(EyeAt().x, 1.0F);
    EXPECT_FLOAT_EQ(EyeAt().z, -10.0F);
}

TEST_F(LevelFlowTest, TheGateSlidesSevenUnitsInTwoSecondsAtAnAreaBossDefeat)
{
    Ref<E::GameObject> gate = MakeObject("Gate", E::Vector3{4, 1, 0});
    Ref<E::GameObject> holder = MakeObject("GateOpener", E::Vector3{0, 0, 0}, false);
    // The gate is assigned while the holder is inactive, so it is known before the component wakes
    // and begins to listen.
    Script([&] { holder->AddComponent<BossGate>()->gate = gate->get_transform(); });
    Activate(holder);
    Frame();
    EXPECT_TRUE(FakeMenuEvents::Get().HasHandlers(MenuEvent::kAreaBossDefeated));
    FakeMenuEvents::Get().RaiseAreaBossDefeated();
    Run(1.0F);
    // Seven units in two seconds is 3.5 a second, so after one second the gate is near 4 + 3.5 =
    // 7.5. The tolerance covers a frame's worth of movement.
    EXPECT_NEAR(Position(gate).x, 4.0F + 3.5F, 0.08F) << "constant speed";
    Run(1.1F);
    // 2.1 s have passed and the gate rests exactly at 4 + 7 = 11, so the last step must not carry
    // it past the end.
    EXPECT_FLOAT_EQ(Position(gate).x, 11.0F);
    EXPECT_FLOAT_EQ(Position(gate).y, 1.0F);

    // Disabled, it no longer listens.
    Script([&] { holder->SetActive(false); });
    EXPECT_FALSE(FakeMenuEvents::Get().HasHandlers(MenuEvent::kAreaBossDefeated));
}

TEST_F(LevelFlowTest, TheEndingTriggerAsksTheFaderForTheEndingAndGoes)
{
    Ref<E::GameObject> holder = MakeObject("Ending");
    Script([&] { holder->AddComponent<EndingTrigger>(); });
    Send(holder, "Trigger");
    EXPECT_EQ(FakeMenuEvents::Get().endingLoads, 1);
    // Destruction takes effect at the end of a frame, so the holder is checked only after one has
    // run.
    Frame();
    EXPECT_FALSE(Alive(holder));

    // Without a fader the request is logged as not done.
    SetMenuEventSource(nullptr);
    Ref<E::GameObject> other = MakeObject("Ending2");
    Script([&] { other->AddComponent<EndingTrigger>(); });
    // The log is emptied so that the message found below can come only from the second trigger.
    m_Log->Clear();
    Send(other, "Trigger");
    EXPECT_TRUE(m_Log->ConsoleContains("no screen fader"));
    // The source is set through a free function, so it would stay null after this test unless it
    // were put back.
    SetMenuEventSource(&FakeMenuEvents::Get());
}

TEST_F(LevelFlowTest, TheDefeatFadeBlinksEverySpriteAndFadesTheFirstOutAfterASecond)
{
    // The holder stays inactive until both sprites are there, so the fade finds the whole set when
    // it wakes.
    Ref<E::GameObject> holder = MakeObject("Defeated", E::Vector3{0, 0, 0}, false);
    Ref<E::SpriteRenderer> first, second;
    Script([&] {
        first = holder->AddComponent<E::SpriteRenderer>();
        Ref<E::GameObject> child = Durnex::New<E::GameObject>(S("Part"));
        child->get_transform()->SetParent(holder->get_transform(), false);
        second = child->AddComponent<E::SpriteRenderer>();
        holder->AddComponent<DeathFade>();
    });
    Activate(holder);
    Frame();
    auto alpha = [&](const Ref<E::SpriteRenderer>& renderer) { return ScriptValue([&] { return renderer->get_color().a; }); };
    EXPECT_FLOAT_EQ(alpha(second), 0.0F) << "blinking";
    Run(0.7F);
    EXPECT_FLOAT_EQ(alpha(second), 1.0F) << "the blink ends visible after 0.6 s";
    // An even fade over the whole second would already be down to 0.3 here, so the fade must keep
    // the sprite mostly visible at first.
    EXPECT_GT(alpha(first), 0.5F);
    Run(0.32F);
    // At most zero and not exactly zero, so a last step that goes slightly below still passes.
    EXPECT_LE(alpha(first), 0.0F) << "invisible 1.0 s after start";
    EXPECT_FLOAT_EQ(alpha(second), 1.0F) << "only the first sprite fades";
    // The fade changes only the sprites; removing the object is not its job.
    EXPECT_TRUE(Alive(holder));
}

TEST_F(LevelFlowTest, DelayedRemovalsTakeTheirObjectsAfterTheirDelays)
{
    Ref<E::GameObject> delayed = MakeObject("Spark", E::Vector3{0, 0, 0}, false);
    Ref<E::GameObject> quick = MakeObject("Puff", E::Vector3{0, 0, 0}, false);
    Script([&] {
        delayed->AddComponent<DelayedDestroy>();
        quick->AddComponent<QuickDestroy>();
        quick->AddComponent<EmptyBehaviour>();
    });
    // Both are switched on together after their components are added, so the two delays count from
    // the same moment.
    Activate(delayed);
    Activate(quick);
    Frame();
    Run(0.1F);
    EXPECT_TRUE(Alive(delayed));
    Run(0.08F);
    EXPECT_FALSE(Alive(delayed)) << "0.15 s by default";
    // At 0.18 s the first is past its 0.15 s and gone, while this one remains. By 0.58 s it has
    // gone too, so its delay lies between those times.
    EXPECT_TRUE(Alive(quick));
    Run(0.4F);
    EXPECT_FALSE(Alive(quick));
}
} // namespace
} // namespace GameTest::LevelFlowTests
