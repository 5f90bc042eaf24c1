// Trigger areas, the key lock, the cover fade and the relays, with the 2D
// trigger messages the engine sends to their objects: the player inside an
// area (and staying inside when dying there), contact triggers and exits
// that fire once, locks opened by any key, relay boxes built around level
// objects, visibility relays and named signals.
#include <vector>
#include "Game/Player/SpriteAnimator.h"
#include "Game/Tests/LevelObjectBench.h"
#include "Game/World/Level/AreaCover.h"
#include "Game/World/Level/AreaRelays.h"
#include "Game/World/Level/AreaTriggers.h"
#include "Game/World/Level/KeyLock.h"
#include "Game/World/Level/NamedSignals.h"
#include "Game/World/Level/Pickups.h"
#include "Runtime/Graphics/Sprite.h"
#include "TouchUI/Panels/UIPanelBase.h"

namespace GameTest::TriggerRelayTests
{
namespace
{
// Handlers subscribed through Create<&OnInside>() are plain functions with no fixture to write to,
// so their results collect here. `inside` keeps the values in order rather than a count, which
// lets a test compare a whole sequence such as {true, false, true}.
struct EventCounts
{
    std::vector<bool> inside;
    int reachedA = 0;
    int reachedB = 0;
    int completed = 0;
    int opened = 0;
};
// The single instance outlives a test, so SetUp and TearDown both replace its contents; otherwise
// the counts of one test would leak into the next.
EventCounts& Counts()
{
    static EventCounts s_Counts;
    return s_Counts;
}
void OnInside(bool inside) { Counts().inside.push_back(inside); }
void OnReachedA() { ++Counts().reachedA; }
void OnReachedB() { ++Counts().reachedB; }
void OnCompleted() { ++Counts().completed; }
void OnOpened() { ++Counts().opened; }

class TriggerRelayTest : public LevelObjectTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion inside the base SetUp returns from that function alone. The check
        // after it keeps the steps below from running on a level bench that was not built.
        LevelObjectTest::SetUp();
        if (HasFatalFailure())
            return;
        Counts() = EventCounts{};
        MessageLog::Reset();
        m_Session = StartLevel("ThirdArea_2");
        // Hero and crate share size, place and layer. What sets the hero apart is the tag and the
        // registration with the session below, so a trigger that ignores m_Stranger cannot be
        // telling them apart by layer or shape.
        m_Hero = MakeBox("Hero", 0, 0, 1, 1, kBodyLayer);
        m_Stranger = MakeBox("Crate", 0, 0, 1, 1, kBodyLayer);
        Script([&] {
            m_Hero->get_ownerGameObject()->set_tag(S(GameNames::kPlayerTag));
            m_Session->RegisterPlayer(m_Hero->get_transform());
            // The events belong to the classes, not to one trigger, so a single handler hears all
            // areas, contacts or locks of the level. That is why the tests compare totals instead
            // of asking which object raised them.
            AreaTrigger::add_PlayerInside(Durnex::Delegate<void(bool)>::Create<&OnInside>());
            ContactTriggerA::add_Reached(Durnex::Delegate<void()>::Create<&OnReachedA>());
            ContactTriggerB::add_Reached(Durnex::Delegate<void()>::Create<&OnReachedB>());
            LevelSession::add_LevelCompleted(Durnex::Delegate<void()>::Create<&OnCompleted>());
            KeyLock::add_Opened(Durnex::Delegate<void()>::Create<&OnOpened>());
        });
    }
    // A trigger box with the component, as a level stores it.
    template<class T>
    Ref<T> MakeTrigger(const char* name, float x = 0.0F)
    {
        Ref<E::BoxCollider2D> box = MakeBox(name, x, 0, 2, 2, kTriggerLayer);
        Ref<T> component;
        // The box becomes a trigger before the component is added, so the component meets the same
        // setup it would have in a stored level.
        Script([&] {
            box->set_isTrigger(true);
            component = box->get_ownerGameObject()->template AddComponent<T>();
        });
        // One frame passes before the component is handed out, which gives its start-up code a
        // chance to run before a test sends it a message.
        Frame();
        return component;
    }
    void TearDown() override
    {
        // Memory of the engine's allocators goes back before they do.
        Counts() = EventCounts{};
        // Swapping with an empty temporary hands the buffer to that temporary, which frees it at
        // the end of the statement. clear() would drop the elements but keep the capacity
        // allocated past the base TearDown.
        std::vector<bool>().swap(Counts().inside);
        LevelObjectTest::TearDown();
    }
    static void Enter(const Ref<E::Component>& trigger, const Ref<E::BoxCollider2D>& other)
    {
        // The message is sent by hand, so the boxes need not overlap: the hero stays at x = 0
        // while an area at x = 6 is told that he entered. RequireReceiver asks the engine to
        // report a message nobody handles, so a missing handler is not mistaken for one that chose
        // to ignore the contact.
        Script([&] { trigger->SendMessage(S("OnTriggerEnter2D"), other, E::SendMessageOptions::RequireReceiver); });
    }
    static void Leave(const Ref<E::Component>& trigger, const Ref<E::BoxCollider2D>& other)
    {
        Script([&] { trigger->SendMessage(S("OnTriggerExit2D"), other, E::SendMessageOptions::RequireReceiver); });
    }
    // Writes the session's hit points directly and sends the trigger nothing. A trigger can notice
    // the death only by looking at the session when the next message arrives.
    void Die() { m_Session->hitPoints = 0; }

    Ref<LevelSession> m_Session;
    Ref<E::BoxCollider2D> m_Hero;
    Ref<E::BoxCollider2D> m_Stranger;
};

TEST_F(TriggerRelayTest, TheAreaCountsThePlayerInsideAndADeathInsideKeepsItThere)
{
    Ref<AreaTrigger> area = MakeTrigger<AreaTrigger>("Cave");
    Enter(area, m_Stranger);
    EXPECT_TRUE(Counts().inside.empty());
    Enter(area, m_Hero);
    // A repeated enter without a leave in between must not raise the event again: two enters give
    // a single true.
    Enter(area, m_Hero);
    EXPECT_EQ(Counts().inside, std::vector<bool>({true}));
    Leave(area, m_Hero);
    EXPECT_EQ(Counts().inside, std::vector<bool>({true, false}));
    Leave(area, m_Hero);
    EXPECT_EQ(Counts().inside.size(), 2U) << "already outside";

    // The area must be ready for another visit after a leave, so this enter adds the third value.
    // The leave after Die() adds none, and the list ends at {true, false, true} instead of gaining
    // a second false.
    Enter(area, m_Hero);
    Die();
    Leave(area, m_Hero);
    EXPECT_EQ(Counts().inside, std::vector<bool>({true, false, true})) << "a dead player stays inside";
    EXPECT_TRUE(area->playerInside);
}

TEST_F(TriggerRelayTest, CoversLoseTheirBoxesDrawOnTopAndFadeWhileThePlayerIsInAnyArea)
{
    std::vector<Ref<E::SpriteRenderer>> covers;
    std::vector<Ref<E::GameObject>> coverObjects;
    for (float x : {3.0F, 6.0F})
    {
        Ref<E::BoxCollider2D> box = MakeBox("Cover", x, 0, 3, 3, kSolidLayer);
        Script([&] {
            Ref<E::GameObject> cover = box->get_ownerGameObject();
            cover->set_tag(S(GameNames::kAreaCoverTag));
            covers.push_back(cover->AddComponent<E::SpriteRenderer>());
            coverObjects.push_back(cover);
        });
    }
    Ref<AreaTrigger> first = MakeTrigger<AreaTrigger>("RoomA", 3.0F);
    Ref<AreaTrigger> second = MakeTrigger<AreaTrigger>("RoomB", 6.0F);
    // The holder is created inactive and activated after the covers and areas exist, so the fader
    // finds the tagged objects when it wakes.
    Ref<E::GameObject> holder = MakeObject("Covers", E::Vector3{0, 0, 0}, false);
    Ref<AreaCover> fader = ScriptValue([&] { return holder->AddComponent<AreaCover>(); });
    Activate(holder);
    Frame();
    Frame();
    // A fatal check, because Length() on the next line would go through a null array.
    ASSERT_TRUE(fader->covers);
    EXPECT_EQ(fader->covers->Length(), 2);
    for (size_t i = 0; i < covers.size(); ++i)
    {
        EXPECT_EQ(ScriptValue([&] { return covers[i]->get_sortingOrder(); }), 3);
        // The engine's conversion to bool is false for a destroyed object as well as for null, so
        // the check holds even if a reference to the removed box is still returned.
        EXPECT_FALSE(ScriptValue([&] { return E::Object::op_Implicit(coverObjects[i]->GetComponent<E::BoxCollider2D>()); }));
    }
    // Nothing in the test gives the holder a parent. The fader is expected to have moved it under
    // the object that carries the managers tag.
    EXPECT_EQ(Durnex::StringToUtf8(ScriptValue([&] { return holder->get_transform()->get_parentTransform()->get_ownerGameObject()->get_tag(); })),
              GameNames::kManagersTag);

    auto alpha = [&](size_t i) { return ScriptValue([&] { return covers[i]->get_color().a; }); };
    Enter(second, m_Hero);
    // The first step is taken at once: progress 0.02 / 0.25, eased (a fade
    // asked for with easing on is the smoothstep, never an alpha left alone).
    const float p = 0.02F / 0.25F;
    // With p = 0.08 the eased part is 0.0064 * 2.84 = 0.0182, so alpha is about 0.9818. A linear
    // fade would already stand at 0.92, far outside the tolerance, so this line tells the two
    // curves apart.
    EXPECT_NEAR(alpha(0), 1.0F - p * p * (3.0F - 2.0F * p), 1e-4F);
    // 0.3 s outlasts the 0.25 s fade, so the exact end value can be compared.
    Run(0.3F);
    EXPECT_FLOAT_EQ(alpha(0), 0.0F) << "the second area's event fades every cover";
    EXPECT_FLOAT_EQ(alpha(1), 0.0F);
    Leave(second, m_Hero);
    Run(0.3F);
    EXPECT_FLOAT_EQ(alpha(0), 1.0F);
    // The last part enters through the other area and looks at the other cover, so between them
    // the two halves show that either area drives both covers.
    Enter(first, m_Hero);
    Die();
    Leave(first, m_Hero);
    Run(0.3F);
    EXPECT_FLOAT_EQ(alpha(1), 0.0F) << "covers stay faded for a player who died inside";
}

TEST_F(TriggerRelayTest, ALevelWithoutCoversLeavesTheCoverFaderIdle)
{
    Ref<AreaTrigger> area = MakeTrigger<AreaTrigger>("Cave");
    Ref<E::GameObject> holder = MakeObject("Covers");
    Ref<AreaCover> fader = ScriptValue([&] { return holder->AddComponent<AreaCover>(); });
    Frame();
    Enter(area, m_Hero);
    Run(0.3F);
    // With no tagged cover in the level the array stays null, and the area's event in between must
    // pass without touching it.
    EXPECT_FALSE(fader->covers);
}

TEST_F(TriggerRelayTest, ContactTriggersAndTheExitFireOnceForThePlayerOnly)
{
    Ref<ContactTriggerA> a = MakeTrigger<ContactTriggerA>("TutorialA");
    Ref<ContactTriggerB> b = MakeTrigger<ContactTriggerB>("TutorialB", 4.0F);
    Ref<LevelExit> exit = MakeTrigger<LevelExit>("Exit", 8.0F);
    // The crate goes first on purpose: a trigger that spent its single shot on it would leave the
    // hero's count at 0 further down.
    for (const Ref<E::Component>& trigger : std::vector<Ref<E::Component>>{a, b, exit})
        Enter(trigger, m_Stranger);
    // The counters only ever go up, so a sum of 0 proves that all three are 0.
    EXPECT_EQ(Counts().reachedA + Counts().reachedB + Counts().completed, 0);
    // Two rounds of the hero over all three triggers; the second must change nothing, so the
    // totals stay at 1.
    for (int i = 0; i < 2; ++i)
        for (const Ref<E::Component>& trigger : std::vector<Ref<E::Component>>{a, b, exit})
            Enter(trigger, m_Hero);
    EXPECT_EQ(Counts().reachedA, 1);
    EXPECT_EQ(Counts().reachedB, 1);
    EXPECT_EQ(Counts().completed, 1);
    // The exit also has to leave its mark on the session, not just raise the event.
    EXPECT_TRUE(m_Session->levelCompleted);
}

class KeyLockTest : public TriggerRelayTest
{
protected:
    // Sets up a solid barrier with the lock's trigger box as its child. The lock is given its
    // sprite and sounds but no barrier; the parent link made here is all that ties the two
    // together, and the test later expects barrierCollider to be filled in.
    void Build()
    {
        Ref<E::BoxCollider2D> barrier = MakeBox("Barrier", 5, 0, 1, 3, kSolidLayer);
        m_Barrier = barrier;
        // A native sprite made by hand, outside any scene object. The fixture owns it and has to
        // destroy it in TearDown.
        m_OpenSprite = CreateObjectOfClass(::Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        m_Unlock = MakeClip("Unlock", 0.2F);
        m_Open = MakeClip("Open", 0.2F);
        Ref<E::BoxCollider2D> lockBox = MakeBox("Lock", 4, 0, 2, 2, kTriggerLayer);
        Script([&] {
            m_BarrierRenderer = barrier->get_ownerGameObject()->AddComponent<E::SpriteRenderer>();
            lockBox->set_isTrigger(true);
            // Passing true keeps the world position, so the lock stays at x = 4 instead of being
            // shifted by the barrier's 5. The parent is set before KeyLock is added, so the
            // component can already see the barrier when it wakes.
            lockBox->get_transform()->SetParent(barrier->get_transform(), true);
            m_Lock = lockBox->get_ownerGameObject()->AddComponent<KeyLock>();
            m_Lock->openSprite = Twin<E::Sprite>(m_OpenSprite);
            m_Lock->unlockSound = m_Unlock;
            m_Lock->openSound = m_Open;
        });
        Frame();
    }
    void TearDown() override
    {
        // The scene goes first because the barrier's renderer may still show the sprite;
        // destroying the sprite before it would leave the renderer pointing at a dead object. The
        // pointer is null when Build() never ran.
        DestroyScene();
        if (m_OpenSprite != nullptr)
            DestroyObjectImmediate(m_OpenSprite);
        TriggerRelayTest::TearDown();
    }

    Ref<E::BoxCollider2D> m_Barrier;
    Ref<E::SpriteRenderer> m_BarrierRenderer;
    Ref<KeyLock> m_Lock;
    Ref<E::AudioClip> m_Unlock, m_Open;
    ::Object* m_OpenSprite = nullptr;
};

TEST_F(KeyLockTest, AKeyTakenAfterTouchingTheLockOpensItAtTheNextContact)
{
    Build();
    EXPECT_TRUE(m_Lock->barrierCollider);
    // Touching the lock without a key must leave no trace: the contact is not remembered, and the
    // key raised later unlocks but does not open until the hero touches the lock again.
    Enter(m_Lock, m_Hero);
    Run(0.5F);
    EXPECT_FALSE(m_Lock->opened) << "no key yet";
    EXPECT_TRUE(ScriptValue([&] { return m_Barrier->get_enabled(); }));

    // Any key of the level opens every lock.
    Script([] { KeyPickup::Collected.Raise(); });
    EXPECT_TRUE(m_Lock->unlocked);
    Enter(m_Lock, m_Stranger);
    EXPECT_FALSE(m_Lock->opened);
    Enter(m_Lock, m_Hero);
    // `opened` is set at the contact itself, together with the unlock sound. The Opened event, the
    // open sound, the disabled collider and the new sprite are checked after the delay.
    EXPECT_TRUE(m_Lock->opened);
    EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(m_Unlock)), 1);
    // The two runs bracket the delay: nothing after 0.2 s, done by 0.3 s.
    Run(0.2F);
    EXPECT_EQ(Counts().opened, 0) << "opening takes its delay";
    Run(0.1F);
    EXPECT_EQ(Counts().opened, 1);
    EXPECT_EQ(FakeAudioSources::Get().PlaysOf(IdOf(m_Open)), 1);
    EXPECT_FALSE(ScriptValue([&] { return m_Barrier->get_enabled(); }));
    EXPECT_EQ(Native(ScriptValue([&] { return m_BarrierRenderer->get_displayedSprite(); })), m_OpenSprite);
    Enter(m_Lock, m_Hero);
    Run(0.5F);
    EXPECT_EQ(Counts().opened, 1) << "opens once";
}

// ---- Relays ----------------------------------------------------------------------------------------
class AreaRelayTest : public TriggerRelayTest
{
protected:
    // A level object under a parent, with a relay builder of the given box.
    void BuildRelay(int32_t width, int32_t height, int32_t offsetX, int32_t offsetY, E::Vector3 sceneOffset)
    {
        // A live template: its clones wake as a prefab's do.
        m_Prefab = MakeObject("RelayPrefab", E::Vector3{-500, 0, 0});
        // The template's relay targets the template itself. A built relay is expected to target
        // its holder, so the builder has to replace this value. At x = -500 the template stays
        // clear of the objects under test.
        Script([&] {
            m_Prefab->AddComponent<E::BoxCollider2D>()->set_isTrigger(true);
            m_Prefab->AddComponent<AreaRelay>()->target = m_Prefab;
        });
        m_Parent = MakeObject("Section");
        m_Object = MakeObject("Shooter", E::Vector3{10, 3, 0}, false);
        // The object is still inactive here, so the parent, the log and all the builder's fields
        // are in place before Activate() wakes the builder. Setting them afterwards could let it
        // build from default values.
        Script([&] {
            m_Object->get_transform()->SetParent(m_Parent->get_transform(), true);
            m_Messages = m_Object->AddComponent<MessageLog>();
            m_Builder = m_Object->AddComponent<AreaRelayBuilder>();
            m_Builder->width = width;
            m_Builder->height = height;
            m_Builder->offsetX = offsetX;
            m_Builder->offsetY = offsetY;
            m_Builder->offset = sceneOffset;
            m_Builder->relayPrefab = m_Prefab;
        });
        Activate(m_Object);
        Frame();
    }
    // Gives the direct parent of the object: the inserted holder if a relay was built, otherwise
    // m_Parent itself. The test for a box without height relies on the second case.
    Ref<E::Transform> Holder() { return ScriptValue([&] { return m_Object->get_transform()->get_parentTransform(); }); }
    // Looks through the object's siblings, and the object itself, for the first relay. The
    // template is not under this parent and so cannot be found by mistake; the result is null if
    // nothing was built.
    Ref<AreaRelay> BuiltRelay()
    {
        return ScriptValue([&] {
            Ref<E::Transform> holder = m_Object->get_transform()->get_parentTransform();
            for (int32_t i = 0; i < holder->get_childCount(); ++i)
                if (Ref<AreaRelay> relay = holder->GetChild(i)->GetComponent<AreaRelay>())
                    return relay;
            return Ref<AreaRelay>();
        });
    }
    // Keeps just the activation messages of the log, in order of arrival: 1 for switched on, 0 for
    // switched off.
    std::vector<int32_t> Activations()
    {
        std::vector<int32_t> values;
        for (const MessageLog::Entry& entry : m_Messages->Entries())
            if (entry.name == GameNames::kSetActivated)
                values.push_back(entry.number);
        return values;
    }

    Ref<E::GameObject> m_Prefab, m_Parent, m_Object;
    Ref<AreaRelayBuilder> m_Builder;
    Ref<MessageLog> m_Messages;
};

TEST_F(AreaRelayTest, ABoxWithoutHeightBuildsNothing)
{
    BuildRelay(3, 0, 0, 0, E::Vector3{0, 0, 0});
    EXPECT_TRUE(ScriptValue([&] { return Holder() == m_Parent->get_transform(); })) << "no holder in between";
    // The one child is the object itself, so no stray box was left under the parent either.
    EXPECT_EQ(ScriptValue([&] { return m_Parent->get_transform()->get_childCount(); }), 1);
}

TEST_F(AreaRelayTest, TheBuiltBoxSitsAtTheOffsetUnderAHolderAndSwitchesEverythingUnderIt)
{
    // offsetX = 2 is enough to put the scene's x and y offsets aside: the box sits at 10 + 2 = 12
    // and 3 + 0 = 3, not at 17 or 10. The scene's z still counts, giving 0 + 0.5 + 1 = 1.5.
    BuildRelay(4, 2, 2, 0, E::Vector3{7, 7, 0.5F});
    Ref<E::Transform> holder = Holder();
    EXPECT_EQ(Durnex::StringToUtf8(ScriptValue([&] { return holder->get_name(); })),
              std::string("Shooter") + GameNames::kAreaSuffix);
    EXPECT_TRUE(ScriptValue([&] { return holder->get_parentTransform() == m_Parent->get_transform(); }));
    Ref<AreaRelay> relay = BuiltRelay();
    ASSERT_TRUE(relay);
    const E::Vector3 at = ScriptValue([&] { return relay->get_transform()->get_position(); });
    EXPECT_FLOAT_EQ(at.x, 12.0F);
    EXPECT_FLOAT_EQ(at.y, 3.0F);
    EXPECT_FLOAT_EQ(at.z, 1.5F) << "the scene's offset.z plus 1";
    const E::Vector2 size = ScriptValue([&] { return relay->GetComponent<E::BoxCollider2D>()->get_size(); });
    EXPECT_FLOAT_EQ(size.x, 4.0F);
    EXPECT_FLOAT_EQ(size.y, 2.0F);
    EXPECT_FALSE(relay->useParent);
    EXPECT_TRUE(ScriptValue([&] { return relay->target->get_transform() == holder; }));

    // The crate sends nothing, the first enter sends 1 and the repeated one nothing, the leave
    // sends 0 and the new enter 1. The leave after the death sends nothing, so the log ends at {1,
    // 0, 1}.
    Enter(relay, m_Stranger);
    Enter(relay, m_Hero);
    Enter(relay, m_Hero);
    Leave(relay, m_Hero);
    Enter(relay, m_Hero);
    Die();
    Leave(relay, m_Hero);
    EXPECT_EQ(Activations(), std::vector<int32_t>({1, 0, 1})) << "broadcast to the holder's children; a death keeps it on";
}

TEST_F(AreaRelayTest, NoOffsetsKeepTheScenesOffset)
{
    // With offsetX and offsetY both 0 the scene's offset takes over: 10 - 1 = 9 and 3 + 0.5 = 3.5.
    // The extra 1 on z is added here too.
    BuildRelay(2, 2, 0, 0, E::Vector3{-1, 0.5F, 0});
    Ref<AreaRelay> relay = BuiltRelay();
    ASSERT_TRUE(relay);
    const E::Vector3 at = ScriptValue([&] { return relay->get_transform()->get_position(); });
    EXPECT_FLOAT_EQ(at.x, 9.0F);
    EXPECT_FLOAT_EQ(at.y, 3.5F);
    EXPECT_FLOAT_EQ(at.z, 1.0F);
}

TEST_F(AreaRelayTest, TheVisibilityRelaySwitchesTheInstallersObject)
{
    Ref<E::GameObject> trap = MakeObject("Trap", E::Vector3{0, 0, 0}, false);
    Ref<E::GameObject> look = MakeObject("Look");
    Ref<MessageLog> messages;
    Script([&] {
        look->get_transform()->SetParent(trap->get_transform(), false);
        look->AddComponent<E::SpriteRenderer>();
        messages = trap->AddComponent<MessageLog>();
        // The installer sits on the parent, but the relay is expected on the child, since the
        // engine sends visibility messages to the object that has the renderer.
        trap->AddComponent<RelayInstaller>();
    });
    Activate(trap);
    Frame();
    Ref<ActivationRelay> relay = ScriptValue([&] { return look->GetComponent<ActivationRelay>(); });
    ASSERT_TRUE(relay);
    Send(look, "OnBecameVisible");
    Send(look, "OnBecameInvisible");
    std::vector<int32_t> values;
    // Entries are taken without a filter on the name, so an unexpected extra message to the trap
    // would fail the test as well.
    for (const MessageLog::Entry& entry : messages->Entries())
        values.push_back(entry.number);
    EXPECT_EQ(values, std::vector<int32_t>({1, 0}));
}

TEST_F(AreaRelayTest, ANameRelayFiresOnceForItsSignalUntilReset)
{
    Ref<E::GameObject> lever = MakeObject("Lever", E::Vector3{0, 0, 0}, false);
    Ref<E::GameObject> other = MakeObject("Switch", E::Vector3{0, 0, 0}, false);
    Ref<E::GameObject> door = MakeObject("Door", E::Vector3{0, 0, 0}, false);
    Ref<MessageLog> messages;
    Ref<SpriteAnimator> animator;
    Script([&] {
        // Both signals are built alike and differ in their object name alone, so a door that
        // answers one and not the other must be matching names.
        for (const Ref<E::GameObject>& signal : {lever, other})
        {
            signal->AddComponent<E::SpriteRenderer>();
            Ref<SpriteAnimator> signalAnimator = signal->AddComponent<SpriteAnimator>();
            Ref<SpriteFrameAnimation> triggered = Durnex::New<SpriteFrameAnimation>();
            triggered->name = S(GameNames::kTriggeredAnimation);
            // The two frames hold no sprites. The test needs an animation that can be found by
            // name and started, not one that shows anything.
            triggered->frames = Durnex::Array<Ref<E::Sprite>>::New(2);
            signalAnimator->animations = Durnex::Array<Ref<SpriteFrameAnimation>>::New(1);
            (*signalAnimator->animations)[0] = triggered;
            signal->AddComponent<NamedSignal>();
            if (signal == lever)
                animator = signalAnimator;
        }
        messages = door->AddComponent<MessageLog>();
        door->AddComponent<NameMatchRelay>()->signalName = S("Lever");
    });
    for (const Ref<E::GameObject>& object : {lever, other, door})
        Activate(object);
    Frame();
    auto activations = [&] {
        std::vector<int32_t> values;
        for (const MessageLog::Entry& entry : messages->Entries())
            values.push_back(entry.number);
        return values;
    };
    // The wrong name comes first: it must neither activate the door nor use up its one shot.
    Send(other, "FireA");
    EXPECT_TRUE(activations().empty()) << "another name";
    Send(lever, "FireA");
    // A second signal before a reset is swallowed, so FireA and FireB together give a single 1.
    Send(lever, "FireB");
    EXPECT_EQ(activations(), std::vector<int32_t>({1}));
    EXPECT_EQ(Durnex::StringToUtf8(ScriptValue([&] { return animator->CurrentName(); })), GameNames::kTriggeredAnimation);
    // The reset sends a 0 and arms the relay again, so the next signal adds another 1 and the log
    // reads {1, 0, 1}.
    Send(door, "ResetTrigger");
    Send(lever, "Fire");
    EXPECT_EQ(activations(), std::vector<int32_t>({1, 0, 1}));
}
// The names of the panel transitions that ended, in order.
struct TransitionEnds
{
    std::vector<std::string> names;
    // The callback is a plain function, so the recorder travels as `self`. A null transition is
    // written as "?", which shows up as a mismatch in the compared list instead of a crash.
    static void Heard(void* self, UIPanelBase*, KitoTransition* transition)
    {
        static_cast<TransitionEnds*>(self)->names.push_back(transition != nullptr ? transition->name : "?");
    }
};

TEST_F(AreaRelayTest, ThePanelRelayPlaysThePanelsBringInAndDismiss)
{
    Ref<E::GameObject> holder = MakeObject("HintPanel", E::Vector3{0, 0, 0}, false);
    Ref<UIPanelBase> panel;
    Ref<PanelRelay> relay;
    Script([&] {
        panel = holder->AddComponent<Panel>();
        relay = holder->AddComponent<PanelRelay>();
        relay->panel = panel;
    });
    Activate(holder);
    Frame();
    TransitionEnds ends;
    // Registered before the message is sent, so an end reported at once is not missed. `ends` is
    // handed over by address and has to live until the callback has run.
    panel->AddOneShotEndCallback({&ends, &TransitionEnds::Heard});
    Send(holder, "ShowPanel");
    Run(1.0F);
    EXPECT_EQ(ends.names, std::vector<std::string>{GameNames::kShowTransition});
    // The first callback was used up by the bring-in, so the dismissal needs its own.
    panel->AddOneShotEndCallback({&ends, &TransitionEnds::Heard});
    Send(holder, "HidePanel");
    Run(1.0F);
    // The outer parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // comma in the list would split the macro's argument. The single name in the earlier check has
    // no such comma.
    EXPECT_EQ(ends.names, (std::vector<std::string>{GameNames::kShowTransition, GameNames::kHideTransition}));
}
} // namespace
} // namespace GameTest::TriggerRelayTests
