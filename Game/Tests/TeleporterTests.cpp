// Tap teleporters on the game clock: a touch on the engine's touch table,
// seen through the main camera and the real 2D point probe, activates a
// teleporter; its partners move the registered hero with the teleport
// events; a connected controller turns touches off and the attack button on.
#include "Game/Core/InputMapper.h"
#include "Game/TestSupport/LevelFrameBench.h"
#include "Game/World/Level/TapTeleporter.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "ScriptAPI/RenderingClasses.h"

namespace GameTest::TeleporterTests
{
namespace
{
// Taps are injected as touches, and the trigger messages are sent by hand, so each test decides
// exactly when a teleporter looks at its input. The usual path is to make the teleporters, run one
// frame so they start, project a teleporter to a screen point, put a finger there, close the touch
// frame and send the stay message. What follows is read from the event log, the busy flag and the
// hero's position. The log is static because the event handlers have no object to write to, so
// set-up empties it before each test.
struct TeleportLog
{
    // The list is built on first use and outlives every fixture, so entries stay until someone
    // clears them.
    static std::vector<std::string>& Entries()
    {
        static std::vector<std::string> s_Entries;
        return s_Entries;
    }
    static void OnActivated(int32_t id) { Entries().push_back("Activated(" + std::to_string(id) + ")"); }
    // False is logged when a partner answers the tap, true when the hero's move is over, so one
    // trip with one partner leaves false and then true.
    static void OnTeleported(bool arrived) { Entries().push_back(arrived ? "Teleported(true)" : "Teleported(false)"); }
};

// Holds a level with a camera looking at the origin and a hero standing there. Tests add their own
// teleporters and must run a frame before using them.
class TeleporterTest : public LevelFrameTest
{
protected:
    void SetUp() override
    {
        LevelFrameTest::SetUp();
        // A fatal failure in the base's set-up only leaves that function, so it has to be checked
        // here before building on a half-made bench.
        if (HasFatalFailure())
            return;
        // Built only now, after the base has set the engine up, and reset in TearDown before the
        // base takes it down.
        m_Touches.emplace();
        m_Touches->Start(640, 480);
        TeleportLog::Entries().clear();
        m_Session = StartLevel("FirstArea_1");
        Script([&] {
            Ref<E::GameObject> eye = Durnex::New<E::GameObject>(S("Main Camera"));
            eye->set_tag(S("MainCamera"));
            eye->get_transform()->set_position(E::Vector3{0, 0, -10});
            m_Camera = eye->AddComponent<E::Camera>();
        });
        // An orthographic view makes the screen point independent of depth. A size of 10 is half
        // the height, so 480 pixels cover 20 units, or 24 pixels per unit.
        Native<::Camera>(m_Camera)->SetOrthographic(true);
        Native<::Camera>(m_Camera)->SetOrthographicSize(10.0F);
        m_Hero = MakeBox("Hero", 0, 0, 1, 1, kBodyLayer);
        Script([&] {
            // The hero carries the player tag and is registered with the session. The crate in the
            // prompt test has neither and must be ignored.
            m_Hero->get_ownerGameObject()->set_tag(S(GameNames::kPlayerTag));
            m_Session->RegisterPlayer(m_Hero->get_transform());
            // Subscribed before any teleporter exists, so no event of a test can be missed.
            TapTeleporter::add_Activated(Durnex::Delegate<void(int32_t)>::Create<&TeleportLog::OnActivated>());
            TapTeleporter::add_Teleported(Durnex::Delegate<void(bool)>::Create<&TeleportLog::OnTeleported>());
        });
    }
    void TearDown() override
    {
        // The scene goes first, while the touch table it may read is still running.
        DestroyScene();
        m_Touches->Stop();
        // Its lists go before the engine's memory does.
        m_Touches.reset();
        LevelFrameTest::TearDown();
    }

    // A teleporter: its trigger box, a prompt sprite child and an arrival point.
    Ref<TapTeleporter> MakeTeleporter(const char* name, float x, int32_t id, E::Vector3 arrival)
    {
        // The box is 2 units wide, so a teleporter at x = 5 covers 4 to 6, clear of the hero at
        // the origin.
        Ref<E::BoxCollider2D> box = MakeBox(name, x, 0, 2, 2, kTriggerLayer);
        Ref<TapTeleporter> teleporter;
        Script([&] {
            box->set_isTrigger(true);
            Ref<E::GameObject> holder = box->get_ownerGameObject();
            teleporter = holder->AddComponent<TapTeleporter>();
            // The fields are filled before the caller's next Frame(), so they are in place when
            // the component starts.
            teleporter->teleporterId = id;
            Ref<E::GameObject> prompt = Durnex::New<E::GameObject>(S("Prompt"));
            // False keeps the child's local position, which puts the prompt right on its
            // teleporter.
            prompt->get_transform()->SetParent(holder->get_transform(), false);
            teleporter->prompt = prompt->AddComponent<E::SpriteRenderer>();
            Ref<E::GameObject> point = Durnex::New<E::GameObject>(S("Arrival"));
            // The point has no parent, so `arrival` is a world position and can be compared
            // directly with HeroPosition().
            point->get_transform()->set_position(arrival);
            teleporter->arrivalPoint = point->get_transform();
        });
        return teleporter;
    }

    // Projects through the same camera the tap is seen through, so tests need no hand-computed
    // pixels.
    E::Vector3 ScreenPointOf(const Ref<TapTeleporter>& teleporter)
    {
        E::Vector3 screen{};
        Script([&] { screen = m_Camera->WorldToScreenPoint(teleporter->get_transform()->get_position()); });
        return screen;
    }

    // The hero stands in the area: the physics step's stay message.
    void Stay(const Ref<TapTeleporter>& teleporter)
    {
        // The hero's box really stays at the origin; the message stands in for the contact.
        // RequireReceiver makes a missing handler show up as an error instead of passing silently.
        Script([&] {
            teleporter->get_ownerGameObject()->SendMessage(S("OnTriggerStay2D"), m_Hero, E::SendMessageOptions::RequireReceiver);
        });
    }

    E::Vector3 HeroPosition()
    {
        E::Vector3 position{};
        Script([&] { position = m_Hero->get_transform()->get_position(); });
        return position;
    }

    std::optional<TouchInjector> m_Touches;
    Ref<LevelSession> m_Session;
    Ref<E::Camera> m_Camera;
    Ref<E::BoxCollider2D> m_Hero;
};

TEST_F(TeleporterTest, ATapOnATeleporterSendsTheHeroToItsPartnerAfterTheDelay)
{
    // A and B share id 3 and so are partners, while Other has id 4. The arrival points all differ,
    // so the hero's final position tells which one was used.
    Ref<TapTeleporter> a = MakeTeleporter("A", 5, 3, {0, 0, 0});
    Ref<TapTeleporter> b = MakeTeleporter("B", -6, 3, {-6, 4, 0});
    Ref<TapTeleporter> other = MakeTeleporter("Other", 8, 4, {30, 30, 0});
    Frame();
    Script([&] { EXPECT_FLOAT_EQ(a->prompt->get_color().a, 0.0F) << "the prompt starts hidden"; });
    EXPECT_FLOAT_EQ(a->get_MoveDelay(), 0.25F);

    const E::Vector3 screen = ScreenPointOf(a);
    m_Touches->Down(screen.x, screen.y);
    // Down, EndFrame, Stay is the order every tap here follows: the touch frame is closed before
    // the teleporter is made to look at it.
    m_Touches->EndFrame();
    Stay(a);
    // No frame has run since the tap, so the activation and the partner's answer both happen
    // inside the stay message.
    EXPECT_EQ(TeleportLog::Entries(), (std::vector<std::string>{"Activated(3)", "Teleported(false)"}));
    EXPECT_TRUE(a->busy);
    // The tap point is in world units, carried to pixels and back, hence the looser tolerance.
    EXPECT_NEAR(a->tapPoint.x, 5.0F, 1e-3F);
    const double activated = Now();

    // Still held: nothing more while busy.
    Stay(a);
    EXPECT_EQ(TeleportLog::Entries().size(), 2U);
    // The one second limit turns a missing arrival into a failed check instead of an endless loop.
    while (TeleportLog::Entries().size() < 3 && Now() - activated < 1.0)
        Frame();
    // The move comes on the first frame at or past the delay. With 0.02 s frames that is the 13th,
    // at 0.26 s, so the tolerance is just over one frame.
    EXPECT_NEAR(Now() - activated, 0.25, 0.021);
    EXPECT_EQ(TeleportLog::Entries().back(), "Teleported(true)");
    EXPECT_NEAR(HeroPosition().x, -6.0F, 1e-4F);
    EXPECT_NEAR(HeroPosition().y, 4.0F, 1e-4F);
    EXPECT_FALSE(a->busy) << "A takes input again after 0.25 s";
    EXPECT_FALSE(b->busy) << "the answering partner never became busy";
    (void)other;
}

TEST_F(TeleporterTest, AHeldFingerActivatesOncePerDelayAndATouchElsewhereNever)
{
    Ref<TapTeleporter> a = MakeTeleporter("A", 5, 3, {0, 0, 0});
    MakeTeleporter("B", -6, 3, {-6, 4, 0});
    Frame();
    // A touch away from the teleporter probes but does not activate.
    const E::Vector3 screen = ScreenPointOf(a);
    // 200 pixels at 24 per unit is about 8.3 units, so the finger lands near x = -3.3, between the
    // hero and B's box, which ends at -5.
    const int finger = m_Touches->Down(screen.x - 200.0F, screen.y);
    m_Touches->EndFrame();
    Stay(a);
    EXPECT_TRUE(TeleportLog::Entries().empty());
    EXPECT_FALSE(a->busy);

    // The same finger slides on without a new press, so a held touch is enough to activate.
    m_Touches->Move(finger, screen.x, screen.y);
    m_Touches->EndFrame();
    int activations = 0;
    // Each activation blocks the next for 13 frames, so they fall on turns 0, 13 and 26; the next
    // would be turn 39, past the 30 run here.
    for (int i = 0; i < 30; ++i)
    {
        Stay(a);
        Frame();
    }
    for (const std::string& entry : TeleportLog::Entries())
        activations += entry == "Activated(3)" ? 1 : 0;
    EXPECT_EQ(activations, 3) << "at 0, 0.26 and 0.52 s of 0.6";
}

TEST_F(TeleporterTest, WithAControllerTouchesDoNothingAndTheAttackButtonActivates)
{
    Ref<TapTeleporter> a = MakeTeleporter("A", 5, 3, {0, 0, 0});
    MakeTeleporter("B", -6, 3, {-6, 4, 0});
    Frame();
    // The event is raised directly, after the frame that started the teleporter, so no real device
    // is needed.
    Script([&] { ControllerWatcher::ConnectionChanged.Raise(true); });
    EXPECT_TRUE(a->controllerConnected);
    const E::Vector3 screen = ScreenPointOf(a);
    const int finger = m_Touches->Down(screen.x, screen.y);
    m_Touches->EndFrame();
    Stay(a);
    EXPECT_TRUE(TeleportLog::Entries().empty());
    // The finger is gone before the key goes down, so only the button can cause the activation
    // that follows.
    m_Touches->Lift(finger);
    m_Touches->EndFrame();

    SetKey(kKeyX, true);
    Stay(a);
    EXPECT_EQ(TeleportLog::Entries(), (std::vector<std::string>{"Activated(3)", "Teleported(false)"}));
    SetKey(kKeyX, false);

    Script([&] { ControllerWatcher::ConnectionChanged.Raise(false); });
    EXPECT_FALSE(a->controllerConnected);
}

TEST_F(TeleporterTest, TwoPartnersBothAnswerAndLeavingDuringTheDelayStillMoves)
{
    Ref<TapTeleporter> a = MakeTeleporter("A", 5, 3, {0, 0, 0});
    MakeTeleporter("B", -6, 3, {-6, 4, 0});
    MakeTeleporter("C", -9, 3, {-9, 7, 0});
    Frame();
    // The hero enters first so that the prompt has a reason to fade in; the last check then shows
    // that it faded out again.
    Script([&] { a->get_ownerGameObject()->SendMessage(S("OnTriggerEnter2D"), m_Hero, E::SendMessageOptions::RequireReceiver); });
    const E::Vector3 screen = ScreenPointOf(a);
    m_Touches->Down(screen.x, screen.y);
    m_Touches->EndFrame();
    Stay(a);
    // One false entry for each partner that answers, all from a single activation.
    EXPECT_EQ(TeleportLog::Entries(), (std::vector<std::string>{"Activated(3)", "Teleported(false)", "Teleported(false)"}));
    // The hero leaves the area before the move.
    Script([&] { a->get_ownerGameObject()->SendMessage(S("OnTriggerExit2D"), m_Hero, E::SendMessageOptions::RequireReceiver); });
    Run(0.3F);
    // Three entries from the tap plus one arrival for each of the two partners.
    EXPECT_EQ(TeleportLog::Entries().size(), 5U);
    // The partner whose routine ran last (started last) decides.
    EXPECT_NEAR(HeroPosition().x, -9.0F, 1e-4F);
    EXPECT_NEAR(HeroPosition().y, 7.0F, 1e-4F);
    Run(0.3F);
    Script([&] { EXPECT_LT(a->prompt->get_color().a, 0.05F) << "the prompt faded out"; });
}

TEST_F(TeleporterTest, ATeleporterWithoutPartnerReArmsAndMovesNothing)
{
    // Its own arrival point is far away at (40, 40), so a teleporter that wrongly sent the hero to
    // itself would be noticed.
    Ref<TapTeleporter> lonely = MakeTeleporter("Lonely", 5, 9, {40, 40, 0});
    Frame();
    const E::Vector3 screen = ScreenPointOf(lonely);
    m_Touches->Down(screen.x, screen.y);
    m_Touches->EndFrame();
    Stay(lonely);
    EXPECT_EQ(TeleportLog::Entries(), std::vector<std::string>{"Activated(9)"});
    // It turns busy even though nobody answers, so the delay alone has to free it again.
    EXPECT_TRUE(lonely->busy);
    Run(0.3F);
    EXPECT_FALSE(lonely->busy);
    EXPECT_EQ(TeleportLog::Entries().size(), 1U);
    EXPECT_NEAR(HeroPosition().x, 0.0F, 1e-4F);
}

TEST_F(TeleporterTest, APartnerWithoutAnArrivalPointNeverKeepsTheControls)
{
    // Removed before the tap, the partner does not answer; removed during the
    // delay, the hero stays but still arrives. Either way the error is logged.
    for (bool duringDelay : {false, true})
    {
        SCOPED_TRACE(duringDelay ? "removed during the delay" : "removed before");
        // Both rounds share one SetUp, so the event log and the error log are emptied by hand.
        TeleportLog::Entries().clear();
        m_Log->Clear();
        // Each round has its own id, so its teleporters can only pair with each other.
        const int32_t id = duringDelay ? 6 : 5;
        Ref<TapTeleporter> a = MakeTeleporter(duringDelay ? "A2" : "A1", 5, id, {0, 0, 0});
        Ref<TapTeleporter> b = MakeTeleporter(duringDelay ? "B2" : "B1", -6, id, {-6, 4, 0});
        Frame();
        // Taken while the partner still has it, so that either round can destroy the point later.
        Ref<E::Transform> arrival = b->arrivalPoint;
        if (!duringDelay)
            Script([&] { E::Object::DestroyImmediate(arrival->get_ownerGameObject()); });
        const E::Vector3 screen = ScreenPointOf(a);
        const int finger = m_Touches->Down(screen.x, screen.y);
        m_Touches->EndFrame();
        Stay(a);
        // Lifted before the delay runs, so the next round starts with no finger down.
        m_Touches->Lift(finger);
        m_Touches->EndFrame();
        if (duringDelay)
            Script([&] { E::Object::DestroyImmediate(arrival->get_ownerGameObject()); });
        Run(0.3F);
        const std::vector<std::string> expected =
            duringDelay ? std::vector<std::string>{"Activated(6)", "Teleported(false)", "Teleported(true)"}
                        : std::vector<std::string>{"Activated(5)"};
        EXPECT_EQ(TeleportLog::Entries(), expected);
        EXPECT_NEAR(HeroPosition().x, 0.0F, 1e-4F);
        // Counted exactly, so an error repeated on every frame of the delay would fail too.
        EXPECT_EQ(m_Log->CountContaining("has no arrival point"), 1U);
        EXPECT_FALSE(a->busy);
        Script([&] {
            // The next round builds at the same places; boxes left behind would lie under its tap
            // as well.
            E::Object::DestroyImmediate(a->get_ownerGameObject());
            E::Object::DestroyImmediate(b->get_ownerGameObject());
        });
    }
}

TEST_F(TeleporterTest, ThePromptFadesInWhileTheHeroIsInsideAndOutWhenItLeaves)
{
    Ref<TapTeleporter> a = MakeTeleporter("A", 5, 3, {0, 0, 0});
    // The crate sits right on the teleporter, so only who it is can keep the prompt hidden.
    Ref<E::BoxCollider2D> stranger = MakeBox("Crate", 5, 0, 1, 1, kSolidLayer);
    Frame();
    auto alpha = [&] {
        float value = 0.0F;
        Script([&] { value = a->prompt->get_color().a; });
        return value;
    };
    Script([&] { a->get_ownerGameObject()->SendMessage(S("OnTriggerEnter2D"), stranger, E::SendMessageOptions::RequireReceiver); });
    Run(0.5F);
    EXPECT_FLOAT_EQ(alpha(), 0.0F) << "only the hero shows the prompt";
    Script([&] { a->get_ownerGameObject()->SendMessage(S("OnTriggerEnter2D"), m_Hero, E::SendMessageOptions::RequireReceiver); });
    // Caught in the middle of the fade. The wide bounds only rule out a prompt that jumps straight
    // to shown or has not moved.
    Run(0.16F);
    EXPECT_GT(alpha(), 0.2F);
    EXPECT_LT(alpha(), 0.8F);
    Run(0.3F);
    EXPECT_GT(alpha(), 0.95F);
    Script([&] { a->get_ownerGameObject()->SendMessage(S("OnTriggerExit2D"), m_Hero, E::SendMessageOptions::RequireReceiver); });
    Run(0.5F);
    EXPECT_LT(alpha(), 0.05F);
}
} // namespace
} // namespace GameTest::TeleporterTests
