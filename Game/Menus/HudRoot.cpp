/*
 * Builds the level's on-screen display at the screen anchors, then keeps its icons, pause state
 * and results shortcuts in step with the level session. Awake registers the shared state source
 * and makes the UI root; Start builds the groups and replays the items and secret found earlier.
 * After that, static level events switch icons on and off through a table that OnEnable and
 * OnDisable walk by the same index. Update turns button presses into session calls according to
 * hudState, which the in-level buttons read and write through the state source. The icon handlers
 * rely on BuildGroups having filled the icon fields.
 */
#include "Game/Menus/HudRoot.h"
#include "Game/Core/InputMapper.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/ParentUtil.h"
#include "Game/Core/PrefsStore.h"
#include "Game/Core/ScreenAnchors.h"
#include "Game/Menus/DisplayHelpers.h"
#include "Game/Menus/HudNames.h"
#include "Game/Menus/HudState.h"
#include "Game/Menus/MenuSupport.h"
#include "Game/Menus/NavNode.h"
#include "Game/Menus/UpgradeShop.h"
#include "Game/World/Level/KeyLock.h"
#include "Game/World/Level/Pickups.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/EngineServices.h"
#include "TouchUI/Controls/SpriteControlBase.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;
using GameObjectRef = HudRoot::GameObjectRef;

namespace
{
using MenuSupport::Plus;

// A clone of the prefab at a point with identity rotation; a missing
// prefab stops the build there.
GameObjectRef Place(const GameObjectRef& prefab, E::Vector3 at)
{
    // The cast yields null for anything that is not a game object, so the check below covers a
    // wrong result as well as none.
    GameObjectRef clone = Durnex::As<E::GameObject>(E::Object::InstantiateAt(prefab, at, E::Quaternion::get_identityRotation()));
    if (!clone)
        Durnex::ThrowNullReferenceException("A HUD prefab gave no game object.");
    return clone;
}

using MenuSupport::ParentTo;

GameObjectRef Group(const char* name, const Ref<E::Transform>& uiRoot)
{
    GameObjectRef group = Durnex::New<E::GameObject>(Durnex::NewString(name));
    group->get_transform()->SetParent(uiRoot);
    return group;
}

// The element's own component, else its children's.
template<class T>
Ref<T> Find(const GameObjectRef& element)
{
    // The element's own component wins, so a prefab with a renderer on its root and more on its
    // children is switched by the root one alone.
    Ref<T> own = element->GetComponent<T>();
    return own ? own : element->GetComponentInSelfOrChildren<T>();
}

HudRoot::RendererRef RendererOf(const GameObjectRef& element) { return Find<E::Renderer>(element); }

// Accepts a missing array and empty entries, because icon arrays can have places that BuildGroups
// did not fill.
void SetAll(const Ref<HudRoot::Renderers>& renderers, bool on)
{
    if (!renderers)
        return;
    for (int32_t i = 0; i < renderers->Length(); ++i)
        if ((*renderers)[i])
            (*renderers)[i]->set_enabled(on);
}

using MenuSupport::Session;

std::string AreaName()
{
    // A null area name becomes an empty string, so callers can compare the result without a null
    // check.
    Ref<System::String> area = Session()->get_AreaName();
    return area ? Durnex::StringToUtf8(area) : std::string();
}

// The HUD's state and click for the in-level buttons, read from the live HUD.
class HudRootState : public HudStateSource
{
public:
    int32_t GetHudState() override
    {
        // The HUD is looked up on each call instead of being stored, so this one object keeps
        // working when a new level brings a new HUD.
        Ref<HudRoot> hud = HudRoot::Live();
        return hud ? hud->hudState : HudState::kNoHud;
    }
    void SetHudState(int32_t state) override
    {
        // Without a live HUD the new state is dropped, and a later read still gives kNoHud.
        if (Ref<HudRoot> hud = HudRoot::Live())
            hud->hudState = state;
    }
    Ref<E::AudioClip> ClickClip() override
    {
        Ref<HudRoot> hud = HudRoot::Live();
        return hud ? hud->clickClip : nullptr;
    }
};
} // namespace

HudRoot::HudRoot()
{
    // These arrays have a fixed size of three, and their entries stay null until BuildGroups. The
    // charge array is made there instead, since its length comes from the session.
    hitPointIcons = Renderers::New(3);
    itemFoundIcons = Renderers::New(3);
    itemSlotIcons = Renderers::New(3);
}

Ref<HudRoot> HudRoot::Live()
{
    // A failed search leaves the instance null, so the next call searches again; callers must
    // handle a null result.
    if (!instance)
        instance = Durnex::Cast<HudRoot>(E::Object::FindFirstObjectOfType(Durnex::TypeOf<HudRoot>()));
    return instance;
}

Ref<E::Transform> HudRoot::get_UiRoot()
{
    if (!uiRoot)
        uiRoot = Durnex::New<E::GameObject>(Durnex::NewString(N::kHudUiRootName))->get_transform();
    return uiRoot;
}

void HudRoot::Awake()
{
    // The source is registered by address, so it is static and outlives this HUD.
    static HudRootState s_State;
    SetHudStateSource(&s_State);
    instance = Ref<HudRoot>(this);
    ParentUtil::ParentToTagged(get_transform(), N::kManagersTag);
    clickClip = Durnex::As<E::AudioClip>(E::Resources::Load(Durnex::NewString(N::kHudClickResource)));
    get_UiRoot();
    hudState = HudState::kRunning;
    resultsShown = false;
    GameObjectRef spawned = Place(spawnPrefab, spawnPosition);
    ParentUtil::ParentToTagged(spawned->get_transform(), N::kSpawnContainerTag);
    GameObjectRef shared = Durnex::As<E::GameObject>(E::Object::InstantiateCopy(sharedPrefab));
    if (!shared)
        Durnex::ThrowNullReferenceException("The HUD's shared prefab gave no game object.");
    ParentUtil::ParentToTagged(shared->get_transform(), N::kManagersTag);
}

// The groups are built once the level state has read its records (its own
// Start), so the shield and bonus charge are known.
void HudRoot::Start()
{
    // This must come first: ShowNextItem and ShowSecret below switch icons that BuildGroups
    // creates.
    BuildGroups();
    const std::string area = AreaName();
    if (area != N::kFirstSpecialArea && area != N::kSecondSpecialArea)
    {
        Ref<LevelSession::Records> items = Session()->get_Items();
        int32_t foundBefore = 0;
        for (int32_t i = 0; items && i < items->Length(); ++i)
            foundBefore += (*items)[i] && (*items)[i]->foundBefore ? 1 : 0;
        // Slots fill from the left by count, not by which item it was. With items 0 and 2 found
        // before, the count is 2, slots 0 and 1 light up, and the next find takes slot 2.
        for (int32_t i = 0; i < foundBefore; ++i)
            ShowNextItem();
        if (LevelSession::WasSecretFoundBefore())
            ShowSecret();
    }
}

// Elements are placed in world space from a screen anchor and then parented to their group. Hit
// points, charges, the corner piece, column, pair and overlays are built in every area. The item
// row, secret and centre piece need an ordinary area, while the carried item and counter are left
// out only in the first special area.
void HudRoot::BuildGroups()
{
    const std::string area = AreaName();
    const bool firstSpecial = area == N::kFirstSpecialArea;
    const bool ordinary = !firstSpecial && area != N::kSecondSpecialArea;
    Ref<LevelSession> session = Session();
    const Ref<E::Transform> root = get_UiRoot();
    const E::Vector3 topLeft = ScreenAnchors::TopLeft();
    const E::Vector3 topCenter = ScreenAnchors::TopCenter();
    const E::Vector3 topRight = ScreenAnchors::TopRight();
    const E::Vector3 centre = ScreenAnchors::Center();
    // Left margin shared by the hit point and charge rows. The hit point icons thus land at 0.125,
    // 0.75 and 1.375 from the corner, and the charges at 0.1875, 0.8125, 1.4375 and 2.0625.
    constexpr float kRow = 0.125F;

    GameObjectRef hitPoints = Group(N::kHitPointGroup, root);
    const float hitPointX[3] = {0.0F, 0.625F, 1.25F};
    for (int32_t i = 0; i < 3; ++i)
    {
        // The slot's renderer is not kept, so the slot stays visible as the empty place when its
        // icon is switched off.
        ParentTo(Place(hitPointSlotPrefab, Plus(topLeft, kRow + hitPointX[i], 0.0625F, 0.0F)), hitPoints->get_transform());
        GameObjectRef icon = Place(hitPointIconPrefab, Plus(topLeft, kRow + hitPointX[i], 0.0F, 0.0F));
        ParentTo(icon, hitPoints->get_transform());
        (*hitPointIcons)[i] = RendererOf(icon);
    }
    // Without a shield shieldIcon stays null, so OnShieldBlocked may run only in a level that
    // began with one.
    if (session->get_HasShield())
    {
        GameObjectRef shield = Place(shieldIconPrefab, Plus(topLeft, 2.0F, 0.0F, 0.0F));
        ParentTo(shield, hitPoints->get_transform());
        shieldIcon = RendererOf(shield);
    }

    GameObjectRef charges = Group(N::kChargeGroup, root);
    const int32_t chargeCount = session->get_BonusCharge() ? 4 : 3;
    // The array's length is the session's maximum, while the loop below fills chargeCount places.
    // The two must agree, because OnChargesRefilled uses each entry without a null check.
    chargeIcons = Renderers::New(session->get_MaxCharges());
    const float chargeX[4] = {0.0625F, 0.6875F, 1.3125F, 1.9375F};
    for (int32_t i = 0; i < chargeCount; ++i)
    {
        ParentTo(Place(chargeSlotPrefab, Plus(topLeft, kRow + chargeX[i], -0.625F, 0.0F)), charges->get_transform());
        GameObjectRef icon = Place(chargeIconPrefab, Plus(topLeft, kRow + chargeX[i], -0.625F, 0.0F));
        ParentTo(icon, charges->get_transform());
        (*chargeIcons)[i] = RendererOf(icon);
    }
    // A flag that was never saved reads as 0, so the charge icons start hidden unless upgrade 9 is
    // owned. The slots remain, and OnChargesRefilled can still switch the icons on.
    if (PrefsStore::GetInt(Durnex::StringToUtf8(UpgradeShopItem::UpgradeKey(9)), 0) != 1)
        SetAll(chargeIcons, false);

    if (!firstSpecial)
    {
        GameObjectRef carried = Place(carriedItemIconPrefab, Plus(topLeft, 2.875F, 0.0F, 0.0F));
        ParentTo(carried, root);
        carriedItemIcon = RendererOf(carried);
        if (carriedItemIcon)
            carriedItemIcon->set_enabled(false);
    }

    if (ordinary)
    {
        GameObjectRef items = Group(N::kItemGroup, root);
        const float itemX[3] = {-0.5F, 0.0F, 0.5F};
        for (int32_t i = 0; i < 3; ++i)
        {
            GameObjectRef slot = Place(itemSlotPrefab, Plus(topCenter, itemX[i], 0.0F, 0.0F));
            GameObjectRef found = Place(itemFoundIconPrefab, Plus(topCenter, itemX[i], 0.0F, 0.0F));
            ParentTo(slot, items->get_transform());
            ParentTo(found, items->get_transform());
            (*itemSlotIcons)[i] = RendererOf(slot);
            (*itemFoundIcons)[i] = RendererOf(found);
        }
        // Slot and found icon share one position, so just one of each pair should be visible;
        // ShowNextItem swaps them.
        SetAll(itemFoundIcons, false);

        GameObjectRef secret = Group(N::kSecretGroup, root);
        GameObjectRef slot = Place(secretSlotPrefab, Plus(topRight, -3.0F, 0.0F, 0.0F));
        GameObjectRef found = Place(secretFoundIconPrefab, Plus(topRight, -3.0F, 0.0F, 0.0F));
        ParentTo(slot, secret->get_transform());
        ParentTo(found, secret->get_transform());
        secretSlotIcon = RendererOf(slot);
        secretFoundIcon = RendererOf(found);
        if (secretFoundIcon)
            secretFoundIcon->set_enabled(false);
    }

    if (!firstSpecial)
    {
        GameObjectRef counter = Group(N::kCounterGroup, root);
        ParentTo(Place(counterPrefabLeft, Plus(topRight, -2.125F, 0.0F, 0.0F)), counter->get_transform());
        ParentTo(Place(counterPrefabRight, Plus(topRight, -1.3125F, 0.0F, 0.0F)), counter->get_transform());
    }

    ParentTo(Place(cornerPrefab, topRight), root);
    if (ordinary)
        ParentTo(Place(centerPrefab, centre), root);
    if (firstSpecial)
    {
        ParentTo(Place(firstAreaTopPrefab, topCenter), root);
        ParentTo(Place(firstAreaCornerPrefab, Plus(topRight, -2.0F, 0.0F, 0.0F)), root);
    }

    GameObjectRef column = Group(N::kColumnGroup, root);
    GameObjectRef columnTop = Place(columnRoot, centre);
    ParentTo(Place(columnHeader, Plus(centre, 0.0F, 3.0F, 0.0F)), columnTop->get_transform());
    // Points at the prefab fields so that one loop can place all four at their heights, 1.375
    // apart.
    const GameObjectRef* prefabs[4] = {&columnItem1, &columnItem2, &columnItem3, &columnItem4};
    const float columnY[4] = {1.375F, 0.0F, -1.375F, -2.75F};
    GameObjectRef items[4];
    for (int32_t i = 0; i < 4; ++i)
    {
        items[i] = Place(*prefabs[i], Plus(centre, 0.0F, columnY[i], 0.0F));
        ParentTo(items[i], columnTop->get_transform());
    }
    ParentTo(columnTop, column->get_transform());
    // Linking needs all four items to exist, since neighbours refer to each other.
    LinkColumn(items[0], items[1], items[2], items[3]);

    GameObjectRef pair = Group(N::kPairGroup, root);
    GameObjectRef pairTop = Place(pairRoot, centre);
    ParentTo(Place(pairUpper, Plus(centre, 0.0F, 0.75F, 0.0F)), pairTop->get_transform());
    ParentTo(Place(pairLower, Plus(centre, 0.0F, -0.75F, 0.0F)), pairTop->get_transform());
    ParentTo(pairTop, pair->get_transform());

    GameObjectRef overlays = Group(N::kOverlayGroup, root);
    GameObjectRef a = Place(overlayPrefabA, centre);
    GameObjectRef b = Place(overlayPrefabB, centre);
    // This piece sits at the bottom right of the screen but hangs under the second overlay, not
    // directly under the group.
    ParentTo(Place(overlayCornerPrefab, ScreenAnchors::BottomRight()), b->get_transform());
    ParentTo(a, overlays->get_transform());
    ParentTo(b, overlays->get_transform());
}

// Each item's node leads to the kit control inside its neighbour; the
// third's way down exists only while no controller is connected.
void HudRoot::LinkColumn(const GameObjectRef& i1, const GameObjectRef& i2, const GameObjectRef& i3, const GameObjectRef& i4)
{
    // Falls back to the item itself when it holds no kit control, so a link still has a target.
    auto control = [](const GameObjectRef& item) -> GameObjectRef {
        Ref<SpriteControlBase> found = Find<SpriteControlBase>(item);
        return found ? found->get_ownerGameObject() : item;
    };
    auto node = [](const GameObjectRef& item) { return Find<NavNode>(item); };
    const GameObjectRef c1 = control(i1), c2 = control(i2), c3 = control(i3), c4 = control(i4);
    if (Ref<NavNode> n = node(i1))
        n->down = c2;
    if (Ref<NavNode> n = node(i2))
    {
        n->up = c1;
        n->down = c3;
    }
    if (Ref<NavNode> n = node(i3))
    {
        n->up = c2;
        n->down = c4;
        // An existing switch on the prefab is reused, so the item does not get a second one. It
        // receives both the node and the target, which is what it needs to set the way down again
        // after clearing it.
        Ref<ControllerLinkSwitch> link = n->GetComponent<ControllerLinkSwitch>();
        if (!link)
            link = n->get_ownerGameObject()->AddComponent<ControllerLinkSwitch>();
        link->downTarget = c4;
        link->node = n;
    }
    if (Ref<NavNode> n = node(i4))
        n->up = c3;
}

// Serves both Start's replay and the ItemFound event, so nextItemSlot carries on from the earlier
// finds. It needs the item row, which is built in ordinary areas.
void HudRoot::ShowNextItem()
{
    // A fourth item fails on the bound before changing anything.
    RendererRef slot = (*itemSlotIcons)[nextItemSlot];
    RendererRef found = (*itemFoundIcons)[nextItemSlot];
    slot->set_enabled(false);
    found->set_enabled(true);
    ++nextItemSlot;
}

void HudRoot::ShowSecret()
{
    secretSlotIcon->set_enabled(false);
    secretFoundIcon->set_enabled(true);
}

namespace
{
// A hero already down still takes hits (and heals) below zero: outside the
// icons' range there is no icon to change, and the session's own handling
// of the hit must go on.
void EnableHitPointIcon(const Ref<HudRoot::Renderers>& icons, int32_t index, bool enabled)
{
    if (icons && index >= 0 && index < icons->Length() && (*icons)[index])
        (*icons)[index]->set_enabled(enabled);
}
} // namespace

// The index is right only if the session changes its count before raising the event. Going from 3
// to 2 hit points switches off icon 2; healing from 1 to 2 switches on icon 2 - 1 = 1.
void HudRoot::OnDamaged() { EnableHitPointIcon(hitPointIcons, Session()->get_HitPoints(), false); }
void HudRoot::OnHealed() { EnableHitPointIcon(hitPointIcons, Session()->get_HitPoints() - 1, true); }
void HudRoot::OnShieldBlocked() { shieldIcon->set_enabled(false); }
void HudRoot::OnChargesRefilled()
{
    for (int32_t i = 0; i < chargeIcons->Length(); ++i)
        (*chargeIcons)[i]->set_enabled(true);
}
// Follows the same count as OnDamaged, so using one of 3 charges leaves 2 and hides icon 2, but
// here the index must lie within the array.
void HudRoot::OnChargeUsed() { (*chargeIcons)[Session()->get_Charges()]->set_enabled(false); }
void HudRoot::OnCarriedItemCollected() { carriedItemIcon->set_enabled(true); }
void HudRoot::OnCarriedItemUsed() { carriedItemIcon->set_enabled(false); }

namespace
{
// Pairs an event with a function that creates the matching delegate, since a delegate needs a HUD
// object and the table has none.
struct HudHandler
{
    Durnex::Event<void()>* event;
    void (*make)(Ref<HudRoot>, Ref<HudRoot::Action>&);
};
template<auto Method>
void Make(Ref<HudRoot> hud, Ref<HudRoot::Action>& slot)
{
    slot = HudRoot::Action::Create<Method>(hud);
}
// A row's position is also its index in m_Handlers, so both loops below pair the right delegate
// with the right event.
const HudHandler kHandlers[] = {
    {&LevelSession::Damaged, &Make<&HudRoot::OnDamaged>},
    {&LevelSession::Healed, &Make<&HudRoot::OnHealed>},
    {&LevelSession::ShieldBlocked, &Make<&HudRoot::OnShieldBlocked>},
    {&LevelSession::ChargesRefilled, &Make<&HudRoot::OnChargesRefilled>},
    {&LevelSession::ChargeUsed, &Make<&HudRoot::OnChargeUsed>},
    {&LevelSession::ItemFound, &Make<&HudRoot::ShowNextItem>},
    {&LevelSession::SecretFound, &Make<&HudRoot::ShowSecret>},
    {&LevelSession::LevelCompleted, &Make<&HudRoot::SetCompleted>},
    {&KeyPickup::Collected, &Make<&HudRoot::OnCarriedItemCollected>},
    {&KeyLock::Opened, &Make<&HudRoot::OnCarriedItemUsed>},
};
// The count is repeated as a number because kHandlerCount is private to HudRoot. A new row needs
// both numbers raised.
static_assert(sizeof(kHandlers) / sizeof(kHandlers[0]) == 10);
} // namespace

void HudRoot::OnEnable()
{
    for (int32_t i = 0; i < kHandlerCount; ++i)
    {
        // Each delegate is made once and kept, so OnDisable removes the very one that was added,
        // and enabling again reuses it.
        if (!m_Handlers[i])
            kHandlers[i].make(Ref<HudRoot>(this), m_Handlers[i]);
        kHandlers[i].event->Add(m_Handlers[i]);
    }
}

// The events are static and outlast the HUD, so a handler left attached would still be called
// after the HUD is gone.
void HudRoot::OnDisable()
{
    for (int32_t i = 0; i < kHandlerCount; ++i)
        if (m_Handlers[i])
            kHandlers[i].event->Remove(m_Handlers[i]);
}

void HudRoot::Update()
{
    Ref<InputMapper> input = InputMapper::get_instance();
    // One case runs per call, so the press that pauses cannot also resume in the same update.
    switch (hudState)
    {
    case HudState::kRunning:
        if (input->GetButtonDown(N::kBackInput))
        {
            // The state changes before the session call, so whatever Pause sets off already reads
            // the HUD as paused.
            hudState = HudState::kPaused;
            Session()->Pause();
        }
        break;
    case HudState::kPaused:
        if (input->GetButtonDown(N::kBackInput))
        {
            hudState = HudState::kRunning;
            Session()->Resume();
        }
        break;
    case HudState::kCompleted:
        // Shortcuts wait until the results are shown, so a jump held over from play does not skip
        // them.
        if (!resultsShown)
            break;
        if (input->GetJumpDown())
        {
            // Leaving matches no case above, so further presses cannot start a second level
            // change. If several buttons go down together, jump wins over attack, and attack over
            // ranged attack.
            hudState = HudState::kLeaving;
            Session()->LoadNextLevel();
        }
        else if (input->GetAttackDown())
        {
            hudState = HudState::kLeaving;
            Session()->GoToMainMenu();
        }
        else if (input->GetRangedAttackDown())
        {
            hudState = HudState::kLeaving;
            Session()->RestartLevel();
        }
        break;
    default:
        break;
    }
}

void HudRoot::PauseFromRunning()
{
    // Losing focus and being paused by the system can come together; the second call finds the
    // state changed and does nothing.
    if (hudState != HudState::kRunning)
        return;
    hudState = HudState::kPaused;
    Session()->Pause();
}

void HudRoot::OnApplicationPause(bool paused)
{
    // Coming back does not resume the level; the player has to do that. The same holds for
    // regained focus.
    if (paused)
        PauseFromRunning();
}

void HudRoot::OnApplicationFocus(bool focused)
{
    if (!focused)
        PauseFromRunning();
}
