// The HUD root on the menus' bench in level scenes: its groups built from
// stand-in prefabs at the UI camera's anchors after the real level session
// has started, its icons following the session's real events, the back,
// jump, attack and ranged keys read through the input mapper.
#include "Game/Core/InputMapper.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/PrefsStore.h"
#include "Game/Core/ScreenAnchors.h"
#include "Game/Menus/DisplayHelpers.h"
#include "Game/Menus/HudNames.h"
#include "Game/Menus/HudRoot.h"
#include "Game/Menus/HudState.h"
#include "Game/Menus/MenuEventBridge.h"
#include "Game/Menus/NavNode.h"
#include "Game/Menus/UpgradeShop.h"
#include "Game/Tests/MenuBench.h"
#include "Game/World/Level/KeyLock.h"
#include "Game/World/Level/Pickups.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/EngineServices.h"
#include "TouchUI/Controls/Button.h"

namespace GameTest::HudRootTests
{
namespace
{
namespace N = GameNames;
using Strings = std::vector<std::string>;

// The session's events are subscribed through Action::Create, which here takes the address of a
// static function with no arguments, so the handlers can capture nothing and write to one list
// shared by the process. The fixture empties that list before and after each test.
struct LeaveLog
{
    static Strings& Names()
    {
        static Strings s_Names;
        return s_Names;
    }
    static void OnNext() { Names().push_back("next"); }
    static void OnMenu() { Names().push_back("menu"); }
    static void OnRestart() { Names().push_back("restart"); }
};

// Takes the same form as LeaveLog, for PlayerDied. The fixture does not reset this count, so a
// test that uses it must set Value() to 0 itself.
struct HudDeathCount
{
    static int& Value()
    {
        static int s_Value = 0;
        return s_Value;
    }
    static void Add() { ++Value(); }
};

// A test that buys upgrades or stores earlier finds must write them to PrefsStore before it calls
// MakeHud, because the session and the HUD come up inside that call. After it, tests drive
// m_Session or raise the static events and read the renderers' enabled flags.
class HudRootTest : public MenuBench
{
protected:
    void SetUp() override
    {
        MenuBench::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the camera would be made on a bench that never came up.
        if (HasFatalFailure())
            return;
        // The tag is registered before any HUD exists, so it is already known when MakeHud wakes
        // one.
        RegisterDefaultTag(kFirstUserTag + 6, N::kSpawnContainerTag);
        MakeUICamera();
        LeaveLog::Names().clear();
    }
    void TearDown() override
    {
        // Swapping with an empty list also gives the storage back before the bench is torn down,
        // where the clear() in SetUp may keep its capacity.
        Strings().swap(LeaveLog::Names());
        MenuBench::TearDown();
    }

    // A stand-in prefab with a renderer (and a kit button with a node for
    // the column's items).
    static Ref<E::GameObject> RenderedPrefab(const std::string& name, bool control = false)
    {
        Ref<E::GameObject> prefab = Prefab(name);
        // The HUD shows and hides its icons through their renderers, and the tests read only
        // get_enabled(), so a renderer with no mesh is enough.
        prefab->AddComponent<E::MeshRenderer>();
        if (control)
        {
            prefab->AddComponent<Button>();
            prefab->AddComponent<NavNode>();
        }
        return prefab;
    }

    // The level's session started, then the HUD woken and started.
    Ref<HudRoot> MakeHud(const std::string& scene)
    {
        // The clip is registered under the click resource's name before the HUD is made, so a
        // lookup finds it however early it comes. The reference is kept in m_Click so that a test
        // can compare identities.
        m_Click = MakeClip("HudClick", 0.01F);
        FakeSceneLoads::Get().resources[N::kHudClickResource] = IdOf(m_Click);
        m_Session = StartLevel(scene);
        Ref<HudRoot> hud;
        Script([&] {
            Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Hud"));
            // Adding a component to an inactive object does not wake it. The prefab fields can
            // therefore be filled first, and the HUD wakes with all of them in place when the
            // holder is activated below.
            holder->SetActive(false);
            hud = holder->AddComponent<HudRoot>();
// The macro turns the field's name into the prefab's object name, so hud->cornerPrefab holds an
// object named "cornerPrefab" and Count("cornerPrefab") finds its clones. A renamed field must be
// renamed in those strings too, which the compiler does not check. The four column items are set
// apart from it because they need the button and node.
#define HUD_PREFAB(field) hud->field = RenderedPrefab(#field);
            HUD_PREFAB(spawnPrefab) HUD_PREFAB(sharedPrefab) HUD_PREFAB(hitPointIconPrefab) HUD_PREFAB(hitPointSlotPrefab)
            HUD_PREFAB(shieldIconPrefab) HUD_PREFAB(chargeIconPrefab) HUD_PREFAB(chargeSlotPrefab)
            HUD_PREFAB(carriedItemIconPrefab) HUD_PREFAB(itemFoundIconPrefab) HUD_PREFAB(itemSlotPrefab)
            HUD_PREFAB(secretSlotPrefab) HUD_PREFAB(secretFoundIconPrefab) HUD_PREFAB(counterPrefabRight)
            HUD_PREFAB(counterPrefabLeft) HUD_PREFAB(cornerPrefab) HUD_PREFAB(firstAreaTopPrefab)
            HUD_PREFAB(firstAreaCornerPrefab) HUD_PREFAB(centerPrefab) HUD_PREFAB(columnRoot) HUD_PREFAB(columnHeader)
            HUD_PREFAB(pairUpper) HUD_PREFAB(pairLower) HUD_PREFAB(pairRoot) HUD_PREFAB(overlayPrefabA)
            HUD_PREFAB(overlayPrefabB) HUD_PREFAB(overlayCornerPrefab)
#undef HUD_PREFAB
            hud->columnItem1 = RenderedPrefab("columnItem1", true);
            hud->columnItem2 = RenderedPrefab("columnItem2", true);
            hud->columnItem3 = RenderedPrefab("columnItem3", true);
            hud->columnItem4 = RenderedPrefab("columnItem4", true);
            holder->SetActive(true);
        });
        // Activation wakes the HUD at once, but its start waits for the next frame, so tests would
        // otherwise see it half set up.
        Frame();
        return hud;
    }

    static size_t Count(const std::string& prefab) { return LiveObjectsNamed(prefab + N::kCloneSuffix).size(); }
    // A missing clone records a failure and gives the zero vector instead of reading past the end,
    // so the test goes on to its other checks.
    static E::Vector3 Clone(const std::string& prefab, size_t k = 0)
    {
        std::vector<Ref<E::GameObject>> found = LiveObjectsNamed(prefab + N::kCloneSuffix);
        EXPECT_GT(found.size(), k) << prefab;
        return found.size() > k ? PositionOf(found[k]) : E::Vector3{};
    }
    // The flags come back in slot order, so one comparison with a literal checks both which icons
    // are on and how many there are.
    static std::vector<bool> Enabled(const Ref<HudRoot::Renderers>& renderers)
    {
        std::vector<bool> on;
        Script([&] {
            for (int32_t i = 0; i < renderers->Length(); ++i)
                on.push_back((*renderers)[i]->get_enabled());
        });
        return on;
    }
    static bool On(const HudRoot::RendererRef& renderer)
    {
        return ScriptValue([&] { return renderer->get_enabled(); });
    }
    static void ExpectAt(E::Vector3 actual, E::Vector3 expected, const std::string& what)
    {
        EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
        EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
        EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
    }
    // The anchor is asked for at the moment of comparison, through a script call, so the expected
    // position follows the current UI camera and no screen size is written into the tests. Only x
    // and y are shifted; z stays the anchor's.
    static E::Vector3 Anchor(E::Vector3 (*anchor)(), float x, float y)
    {
        E::Vector3 at = ScriptValue([&] { return anchor(); });
        return E::Vector3{at.x + x, at.y + y, at.z};
    }

    Ref<LevelSession> m_Session;
    Ref<E::AudioClip> m_Click;
};

TEST_F(HudRootTest, AnOrdinaryLevelBuildsEveryGroupAtItsOffsetsUnderTheUiRoot)
{
    Ref<HudRoot> hud = MakeHud("ThirdArea_2");
    const std::vector<std::pair<float, size_t>> hitPoints = {{0.125F, 0}, {0.75F, 1}, {1.375F, 2}};
    std::vector<Ref<E::GameObject>> icons = LiveObjectsNamed(std::string("hitPointIconPrefab") + N::kCloneSuffix);
    // Fatal, because the three positions are indexed below.
    ASSERT_EQ(icons.size(), 3U);
    // The order of the objects found need not be the order of the slots, so the offsets from the
    // top left are sorted before comparing. The step is 0.625: 0.125, 0.75, 1.375.
    std::vector<float> xs;
    for (const Ref<E::GameObject>& icon : icons)
        xs.push_back(PositionOf(icon).x - ScriptValue([] { return ScreenAnchors::TopLeft(); }).x);
    std::sort(xs.begin(), xs.end());
    EXPECT_FLOAT_EQ(xs[0], 0.125F);
    EXPECT_FLOAT_EQ(xs[1], 0.75F);
    EXPECT_FLOAT_EQ(xs[2], 1.375F);
    EXPECT_EQ(Enabled(hud->hitPointIcons), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Count("hitPointSlotPrefab"), 3U);
    EXPECT_EQ(Count("shieldIconPrefab"), 0U) << "no shield upgrade";

    // Column items are 1.375 apart with the second at the centre, which puts the fourth at -2.75.
    // The header stands apart from that step, at 3.0.
    const float columnY[] = {1.375F, 0.0F, -1.375F, -2.75F};
    for (int i = 0; i < 4; ++i)
        ExpectAt(Clone("columnItem" + std::to_string(i + 1)), Anchor(&ScreenAnchors::Center, 0.0F, columnY[i]),
                 "column item " + std::to_string(i + 1));
    ExpectAt(Clone("columnHeader"), Anchor(&ScreenAnchors::Center, 0.0F, 3.0F), "column header");
    ExpectAt(Clone("pairUpper"), Anchor(&ScreenAnchors::Center, 0.0F, 0.75F), "pair upper");
    ExpectAt(Clone("pairLower"), Anchor(&ScreenAnchors::Center, 0.0F, -0.75F), "pair lower");
    // Offsets from a right-hand anchor are negative, as the group grows inwards: secret, left
    // counter, right counter.
    ExpectAt(Clone("secretSlotPrefab"), Anchor(&ScreenAnchors::TopRight, -3.0F, 0.0F), "secret");
    ExpectAt(Clone("counterPrefabLeft"), Anchor(&ScreenAnchors::TopRight, -2.125F, 0.0F), "counter left");
    ExpectAt(Clone("counterPrefabRight"), Anchor(&ScreenAnchors::TopRight, -1.3125F, 0.0F), "counter right");
    // The carried item sits at 2.875 although no shield is built here. A shield, once bought,
    // takes 2.0, between the last hit point at 1.375 and this one.
    ExpectAt(Clone("carriedItemIconPrefab"), Anchor(&ScreenAnchors::TopLeft, 2.875F, 0.0F), "carried item");
    ExpectAt(Clone("overlayCornerPrefab"), Anchor(&ScreenAnchors::BottomRight, 0.0F, 0.0F), "overlay corner");
    EXPECT_EQ(Count("centerPrefab"), 1U);
    EXPECT_EQ(Count("firstAreaTopPrefab"), 0U);
    EXPECT_EQ(Count("itemSlotPrefab"), 3U);
    // Slot and found icons are opposites: with nothing found yet, each slot shows and its found
    // icon is hidden.
    EXPECT_EQ(Enabled(hud->itemFoundIcons), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(Enabled(hud->itemSlotIcons), (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(On(hud->secretFoundIcon));
    EXPECT_FALSE(On(hud->carriedItemIcon));
    // The charge icons are built without the upgrade too, but stay disabled.
    EXPECT_EQ(Enabled(hud->chargeIcons), (std::vector<bool>{false, false, false})) << "ranged upgrade not bought";

    // Every group hangs under the UI root, which the bridge hands on.
    Ref<E::Transform> root = ScriptValue([&] { return hud->get_UiRoot(); });
    for (const char* group : {N::kHitPointGroup, N::kChargeGroup, N::kItemGroup, N::kSecretGroup, N::kCounterGroup,
                              N::kColumnGroup, N::kPairGroup, N::kOverlayGroup})
        EXPECT_TRUE(ScriptValue([&] { return root->FindByName(S(group)) != nullptr; })) << group;
    // HudUiRoot() answers through the installed event source, so the bridge has to be set before
    // it is asked. The check is for the same transform object, not an equal one.
    Script([] { SetMenuEventSource(&MenuEventBridge::Get()); });
    EXPECT_EQ(ScriptValue([] { return HudUiRoot(); }).Get(), root.Get());

    // The column's links lead to the neighbours' controls; item 3's way
    // down goes while a controller is connected.
    auto node = [](const char* name) {
        return ScriptValue([&] { return LiveObjectsNamed(std::string(name) + N::kCloneSuffix)[0]->GetComponent<NavNode>(); });
    };
    Ref<NavNode> n1 = node("columnItem1"), n2 = node("columnItem2"), n3 = node("columnItem3"), n4 = node("columnItem4");
    // A link holds the neighbour's game object, not its node, hence the comparison with the node's
    // owner.
    EXPECT_EQ(ScriptValue([&] { return n1->down; }).Get(), ScriptValue([&] { return n2->get_ownerGameObject(); }).Get());
    EXPECT_EQ(ScriptValue([&] { return n2->up; }).Get(), ScriptValue([&] { return n1->get_ownerGameObject(); }).Get());
    EXPECT_EQ(ScriptValue([&] { return n3->down; }).Get(), ScriptValue([&] { return n4->get_ownerGameObject(); }).Get());
    EXPECT_EQ(ScriptValue([&] { return n4->up; }).Get(), ScriptValue([&] { return n3->get_ownerGameObject(); }).Get());
    Ref<ControllerLinkSwitch> link = ScriptValue([&] { return n3->GetComponent<ControllerLinkSwitch>(); });
    ASSERT_TRUE(link);
    // The stand-in prefabs are inactive, and so are their clones: woken here.
    Script([&] {
        LiveObjectsNamed(std::string("columnRoot") + N::kCloneSuffix)[0]->SetActive(true);
        n3->get_ownerGameObject()->SetActive(true);
    });
    Frame();
    // Connecting clears the link and disconnecting brings back item 4, so the switch has to
    // remember the target it removed.
    Script([] { ControllerWatcher::ConnectionChanged.Raise(true); });
    EXPECT_EQ(ScriptValue([&] { return n3->down; }).Get(), nullptr);
    Script([] { ControllerWatcher::ConnectionChanged.Raise(false); });
    EXPECT_EQ(ScriptValue([&] { return n3->down; }).Get(), ScriptValue([&] { return n4->get_ownerGameObject(); }).Get());
}

TEST_F(HudRootTest, TheSpecialAreasLeaveOutTheirGroups)
{
    // The numbers are expected clone counts, except items, which is 0 or 1 for the whole group and
    // is multiplied by its three slots.
    struct Case
    {
        const char* scene;
        size_t carried, items, secret, counter, centre, firstArea;
    };
    // The cases keep only c_str() pointers, so these strings must outlive the loop.
    const std::string first = std::string(N::kFirstSpecialArea) + "_1";
    const std::string second = std::string(N::kSecondSpecialArea) + "_1";
    // The first area swaps the level's groups for its own top and corner pieces; the second keeps
    // the carried item and the counter.
    for (Case c : {Case{first.c_str(), 0, 0, 0, 0, 0, 1}, Case{second.c_str(), 1, 0, 0, 1, 0, 0}})
    {
        SCOPED_TRACE(c.scene);
        MakeHud(c.scene);
        EXPECT_EQ(Count("carriedItemIconPrefab"), c.carried);
        EXPECT_EQ(Count("itemSlotPrefab"), c.items * 3);
        EXPECT_EQ(Count("secretSlotPrefab"), c.secret);
        EXPECT_EQ(Count("counterPrefabLeft"), c.counter);
        EXPECT_EQ(Count("centerPrefab"), c.centre);
        EXPECT_EQ(Count("firstAreaTopPrefab"), c.firstArea);
        EXPECT_EQ(Count("firstAreaCornerPrefab"), c.firstArea);
        EXPECT_EQ(Count("cornerPrefab"), 1U);
        EXPECT_EQ(Count("hitPointIconPrefab"), 3U);
        // Counts run over all live objects, so the first HUD has to be gone before the second is
        // built. The camera goes with the scene and is made anew for the next anchors.
        DestroyScene(false);
        ResetGameStatics();
        MakeUICamera();
    }
}

TEST_F(HudRootTest, UpgradesAddTheShieldAndChargesAndTheIconsFollowTheSession)
{
    // Both upgrades are stored before MakeHud because they decide what gets built: a shield, and a
    // fourth charge icon beside the usual three.
    PrefsStore::SetInt(N::kUpgradeShieldKey, 1, false);
    PrefsStore::SetInt(N::kUpgradeExtraChargeKey, 1, false);
    Ref<HudRoot> hud = MakeHud("ThirdArea_2");
    EXPECT_EQ(Count("shieldIconPrefab"), 1U);
    ExpectAt(Clone("shieldIconPrefab"), Anchor(&ScreenAnchors::TopLeft, 2.0F, 0.0F), "shield");
    EXPECT_EQ(Count("chargeIconPrefab"), 4U);
    EXPECT_EQ(Enabled(hud->chargeIcons), (std::vector<bool>(4, false)));

    // The ranged upgrade is not bought here, so the four icons start dark and light up only
    // through the session's refill.
    Script([&] { m_Session->RefillCharges(); });
    EXPECT_EQ(Enabled(hud->chargeIcons), (std::vector<bool>(4, true)));
    Script([&] { m_Session->UseCharge(); });
    // Charges go out from the right: with three left, only index 3 is off.
    EXPECT_EQ(Enabled(hud->chargeIcons), (std::vector<bool>{true, true, true, false}));

    Script([&] { m_Session->TakeHit(); });
    EXPECT_FALSE(On(hud->shieldIcon)) << "the shield takes the first hit";
    EXPECT_EQ(Enabled(hud->hitPointIcons), (std::vector<bool>{true, true, true}));
    // With the shield spent, this hit takes a real hit point, 3 to 2, and the icon at index 2 goes
    // out.
    Script([&] { m_Session->TakeHit(); });
    EXPECT_EQ(Enabled(hud->hitPointIcons), (std::vector<bool>{true, true, false}));
    Script([&] { m_Session->Heal(); });
    EXPECT_EQ(Enabled(hud->hitPointIcons), (std::vector<bool>{true, true, true}));

    // Static events are raised by hand, so no pickup or lock has to stand in the scene.
    Script([] { KeyPickup::Collected.Raise(); });
    EXPECT_TRUE(On(hud->carriedItemIcon));
    Script([] { KeyLock::Opened.Raise(); });
    EXPECT_FALSE(On(hud->carriedItemIcon));
    Script([&] { m_Session->MarkSecretFound(); });
    EXPECT_TRUE(On(hud->secretFoundIcon));
    EXPECT_FALSE(On(hud->secretSlotIcon));
}

// A hero already down takes the next hit (and may be healed from below
// zero): the hit points leave the icons' range, the icons stay as they are
// and the session goes on to its death routine again.
TEST_F(HudRootTest, HitsAndHealsBelowZeroLeaveTheIconsAndTheSessionWhole)
{
    Ref<HudRoot> hud = MakeHud("ThirdArea_2");
    // Three hits take the hit points from 3 to 0, which is already a first death.
    for (int hit = 0; hit < 3; ++hit)
        Script([&] { m_Session->TakeHit(); });
    const std::vector<bool> allOff(3, false);
    EXPECT_EQ(Enabled(hud->hitPointIcons), allOff);

    // Counting starts after that first death, so the 1 expected below belongs to the fourth hit
    // alone. The delegate is kept because PlayerDied is static and the same handler has to be
    // removed at the end.
    HudDeathCount::Value() = 0;
    Ref<Durnex::Delegate<void()>> died;
    Script([&] {
        died = Durnex::Delegate<void()>::Create<&HudDeathCount::Add>();
        LevelSession::PlayerDied.Add(died);
    });
    Script([&] { m_Session->TakeHit(); });
    EXPECT_EQ(HudDeathCount::Value(), 1) << "the hit below zero dies again";
    EXPECT_EQ(ScriptValue([&] { return m_Session->get_HitPoints(); }), -1);
    EXPECT_EQ(Enabled(hud->hitPointIcons), allOff);
    // From -1 one heal only reaches 0, which still lights nothing. The second reaches 1 and lights
    // the first icon.
    Script([&] { m_Session->Heal(); });
    EXPECT_EQ(ScriptValue([&] { return m_Session->get_HitPoints(); }), 0);
    EXPECT_EQ(Enabled(hud->hitPointIcons), allOff);
    Script([&] { m_Session->Heal(); });
    EXPECT_EQ(Enabled(hud->hitPointIcons), (std::vector<bool>{true, false, false})) << "back in range";
    Script([&] { LevelSession::PlayerDied.Remove(died); });
}

TEST_F(HudRootTest, TheRangedUpgradeShowsTheChargesFromTheStart)
{
    // The shop builds the key from index 9, so the test follows the shop's own key format. The
    // script string is converted to UTF-8 because the store is given a native string here.
    PrefsStore::SetInt(Durnex::StringToUtf8(ScriptValue([] { return UpgradeShopItem::UpgradeKey(9); })), 1, false);
    Ref<HudRoot> hud = MakeHud("ThirdArea_2");
    // No refill is called, unlike in the test with the extra charge: the icons are lit as soon as
    // the HUD has started.
    EXPECT_EQ(Enabled(hud->chargeIcons), (std::vector<bool>{true, true, true}));
}

TEST_F(HudRootTest, ItemsFoundBeforeFillTheLeftSlotsAndAFourthFailsOnItsBound)
{
    // Items 0 and 2 are stored with a gap at 1, yet the icons fill slots 0 and 1: a slot stands
    // for how many were found, not for which item.
    PrefsStore::SetInt("Item_ThirdArea_L2_0", 1, false);
    PrefsStore::SetInt("Item_ThirdArea_L2_2", 1, false);
    PrefsStore::SetInt(std::string(N::kSecretKeyPrefix) + "ThirdArea_2", 1, false);
    Ref<HudRoot> hud = MakeHud("ThirdArea_2");
    EXPECT_EQ(Enabled(hud->itemFoundIcons), (std::vector<bool>{true, true, false}));
    EXPECT_EQ(Enabled(hud->itemSlotIcons), (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(On(hud->secretFoundIcon)) << "the secret from an earlier play";
    // Finding item 1 therefore lights slot 2 and moves nextItemSlot from 2 to 3, one past the last
    // slot.
    Script([&] { m_Session->MarkItemFound(1); });
    EXPECT_EQ(Enabled(hud->itemFoundIcons), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(ScriptValue([&] { return hud->nextItemSlot; }), 3);
    // At 3 the call must raise a script exception and leave both the index and the icons as they
    // were.
    EXPECT_NE(Raised([&] { hud->ShowNextItem(); }), nullptr);
    EXPECT_EQ(ScriptValue([&] { return hud->nextItemSlot; }), 3);
    EXPECT_EQ(Enabled(hud->itemFoundIcons), (std::vector<bool>{true, true, true}));
}

TEST_F(HudRootTest, BackPausesAndResumesUntilCompletionAndTheInLevelButtonsShareTheState)
{
    Ref<HudRoot> hud = MakeHud("ThirdArea_2");
    // The states as these tests see them: 0 playing, 1 paused, 2 completed, 3 leaving. HudState
    // reads the same value as the HUD's own hudState field.
    EXPECT_EQ(HudState::Get(), 0);
    PressFor(kKeyBack);
    EXPECT_EQ(ScriptValue([&] { return hud->hudState; }), 1);
    EXPECT_EQ(ScriptValue([] { return E::Time::get_timeScale(); }), 0.0F);
    EXPECT_EQ(HudState::Get(), 1);
    PressFor(kKeyBack);
    EXPECT_EQ(ScriptValue([&] { return hud->hudState; }), 0);
    EXPECT_EQ(ScriptValue([] { return E::Time::get_timeScale(); }), 1.0F);

    // Losing focus pauses as the back key does. The engine's message carries a boxed bool, and
    // RequireReceiver makes a missing handler show up as an error.
    Script([&] { hud->SendMessage(S("OnApplicationFocus"), Durnex::Box<bool>(false), E::SendMessageOptions::RequireReceiver); });
    EXPECT_EQ(HudState::Get(), 1);
    // The state and the session's pause are separate, so both are put back. The time scale of 1.0
    // checked after completion relies on the Resume().
    Script([] { HudState::Set(0); });
    Script([] { LevelSession::get_instance()->Resume(); });

    Script([] { LevelSession::LevelCompleted.Raise(); });
    EXPECT_EQ(HudState::Get(), 2);
    PressFor(kKeyBack);
    EXPECT_EQ(HudState::Get(), 2) << "back does nothing once completed";
    EXPECT_EQ(ScriptValue([] { return E::Time::get_timeScale(); }), 1.0F);
    EXPECT_EQ(ScriptValue([] { return HudState::ClickClip(); }).Get(), m_Click.Get()) << "the in-level buttons' click";
}

TEST_F(HudRootTest, WithResultsShownJumpAttackAndRangedLeaveOnce)
{
    struct Case
    {
        int32_t key;
        const char* leave;
    };
    for (Case c : {Case{kKeySpace, "next"}, Case{kKeyX, "menu"}, Case{kKeyZ, "restart"}})
    {
        SCOPED_TRACE(c.leave);
        Ref<HudRoot> hud = MakeHud("ThirdArea_2");
        // Handlers are added in each round because the round ends by resetting the game's statics.
        // If earlier ones stayed, the second round would log "menu" twice.
        Script([] {
            LevelSession::NextLevelRequested.Add(HudRoot::Action::Create<&LeaveLog::OnNext>());
            LevelSession::MainMenuRequested.Add(HudRoot::Action::Create<&LeaveLog::OnMenu>());
            LevelSession::RestartRequested.Add(HudRoot::Action::Create<&LeaveLog::OnRestart>());
            LevelSession::LevelCompleted.Raise();
        });
        PressFor(c.key);
        EXPECT_TRUE(LeaveLog::Names().empty()) << "not before the results are shown";
        Script([&] { hud->set_ResultsShown(true); });
        // The first press moves the state to 3, so the second must add no further name.
        PressFor(c.key);
        PressFor(c.key);
        EXPECT_EQ(LeaveLog::Names(), Strings{c.leave});
        EXPECT_EQ(HudState::Get(), 3);
        // SetUp clears the log once per test, not once per round.
        LeaveLog::Names().clear();
        DestroyScene(false);
        ResetGameStatics();
        MakeUICamera();
    }
}
} // namespace
} // namespace GameTest::HudRootTests
