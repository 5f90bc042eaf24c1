/*
 * Sells the upgrades and keeps the shop's display in step with the stored purchases. An item takes
 * its upgrade index from its object's name; Buy checks ownership and coins, writes the purchase to
 * the preferences, saves, and then raises the purchase events. Grid entries listen for these and
 * for the menu's list and state events, with handlers added in OnEnable and removed in OnDisable.
 * The indicator reads the same coins and purchase count to decide whether to blink.
 */
#include "Game/Menus/UpgradeShop.h"
#include <charconv>
#include <vector>
#include "Game/Core/PrefsStore.h"
#include "Game/Core/SaturatingCount.h"
#include "Game/Core/SoundEffects.h"
#include "Game/Menus/ControllerNavigator.h"
#include "Game/Menus/HudNames.h"
#include "Game/Menus/MenuDirector.h"
#include "Game/Menus/MenuScreens.h"
#include "Game/Menus/MenuSupport.h"
#include "Game/Menus/SceneNavigator.h"
#include "Game/Menus/ShopEventSource.h"
#include "Game/World/Enemies/EnemyNames.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/SpriteControlBase.h"
#include "TouchUI/Input/KitCallbackList.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

Durnex::Event<void(int32_t)> UpgradeShopItem::Purchased;
Durnex::Event<void(int32_t, Ref<System::String>, int32_t)> UpgradeShopItem::PurchasedWithKey;
Durnex::Event<void()> UpgradeShopItem::PurchaseRefused;
Durnex::Event<void(int32_t)> UpgradeShopEntry::Selected;

namespace
{
using MenuSupport::LogError;

// Upgrade i's flag, as the session (0, 8, 9), the drops (1, 4, 6), the hero
// (2), the effects (3, 7) and the timer (5) read it.
const char* const kUpgradeKeys[UpgradeShop::kUpgradeCount] = {
    N::kUpgradeShieldKey, N::kDropUpgradeA,      N::kInvulnerabilityUpgradeKey, N::kUpgradeHintKey,
    N::kDropUpgradeB,     N::kUpgradeTimeBonusKey, N::kDropUpgradeC,            N::kUpgradeRewardDropKey,
    N::kUpgradeExtraChargeKey, N::kUpgradeStartChargesKey,
};

// A key not yet stored counts as 0, so a fresh profile starts with no coins and no purchases.
int32_t Coins() { return PrefsStore::GetInt(N::kCoinsKey, 0); }
int32_t BoughtCount() { return PrefsStore::GetInt(N::kUpgradesBoughtKey, 0); }

using MenuSupport::Play;

// The shop's two events for the menu screens.
class UpgradeShopEvents : public ShopEventSource
{
public:
    // The adapter keeps no list of its own: handlers go straight to the static events, so it makes
    // no difference to a subscriber when the object was created.
    void AddSelected(const Ref<Selected>& handler) override { UpgradeShopEntry::Selected.Add(handler); }
    void RemoveSelected(const Ref<Selected>& handler) override { UpgradeShopEntry::Selected.Remove(handler); }
    void AddPurchaseRefused(const Ref<Refused>& handler) override { UpgradeShopItem::PurchaseRefused.Add(handler); }
    void RemovePurchaseRefused(const Ref<Refused>& handler) override { UpgradeShopItem::PurchaseRefused.Remove(handler); }
};
} // namespace

// The events are static and outlive the scene's objects; this drops every subscriber at once,
// including any whose object is still enabled.
void ResetUpgradeShopStatics()
{
    UpgradeShopItem::Purchased.Clear();
    UpgradeShopItem::PurchasedWithKey.Clear();
    UpgradeShopItem::PurchaseRefused.Clear();
    UpgradeShopEntry::Selected.Clear();
}

void InstallUpgradeShopEvents()
{
    // A function-local static lives until the program ends, so the raw pointer handed over stays
    // valid, and calling this again installs the same object.
    static UpgradeShopEvents s_Events;
    SetShopEventSource(&s_Events);
}

bool UpgradeShop::IndexFromName(const std::string& name, int32_t& index)
{
    const size_t first = name.find('_');
    if (first != std::string::npos)
    {
        // npos is larger than any name's size, so the minimum turns a missing second '_' into the
        // end of the name: "Item_4" and "Item_4_big" both give 4.
        const size_t end = std::min(name.find('_', first + 1), name.size());
        const char* begin = name.data() + first + 1;
        const char* stop = name.data() + end;
        int32_t value = 0;
        auto [at, error] = std::from_chars(begin, stop, value);
        // The whole part between the underscores must be a number. "Item_4b" stops at the 'b' and
        // "Item_" leaves an empty range; both are refused, and the caller's index keeps its value.
        if (error == std::errc() && at == stop && begin != stop)
        {
            index = value;
            return true;
        }
    }
    LogError("The shop object \"" + name + "\" has no upgrade index in its name.");
    return false;
}

// Items and entries both look up ownership through this key, made of the prefix, the index in
// decimal and the suffix. Changing its form would make purchases already stored look unowned.
std::string UpgradeShop::OwnedKey(int32_t index)
{
    return std::string(N::kUpgradeOwnedPrefix) + std::to_string(index) + N::kUpgradeOwnedSuffix;
}

bool UpgradeShop::IsOwned(int32_t index) { return PrefsStore::GetBool(OwnedKey(index), 0); }

// ---- The item -------------------------------------------------------------------------------

Ref<System::String> UpgradeShopItem::UpgradeKey(int32_t index)
{
    return Durnex::NewString(index >= 0 && index < UpgradeShop::kUpgradeCount ? kUpgradeKeys[index] : "");
}

void UpgradeShopItem::Start()
{
    // Without an index there is no ownership to look up, so both objects stay as the scene set
    // them.
    if (!UpgradeShop::IndexFromName(Durnex::StringToUtf8(get_ownerGameObject()->get_name()), index))
        return;
    ShowOwned(UpgradeShop::IsOwned(index));
}

void UpgradeShopItem::ShowOwned(bool owned)
{
    if (notOwnedObject)
        notOwnedObject->SetActive(!owned);
    if (ownedObject)
        ownedObject->SetActive(owned);
}

void UpgradeShopItem::Buy()
{
    // A second purchase message for the same upgrade (two presses landing in
    // one frame) must not take the price again nor count the upgrade twice.
    if (UpgradeShop::IsOwned(index))
    {
        LogError("Upgrade " + std::to_string(index) + " is owned already; it is not bought again.");
        return;
    }
    const int32_t coins = Coins();
    // Having exactly the price is enough: 50 coins buy an upgrade priced at 50 and leave 0. A
    // refusal returns before anything is written.
    if (coins < price)
    {
        PurchaseRefused.Raise();
        MenuDirector::get_instance()->set_MenuState(14);
        return;
    }
    Ref<SceneNavigator> navigator = SceneNavigator::get_instance();
    Play(navigator->purchaseClip);
    // The balance read above serves both the test and this subtraction, so the result cannot fall
    // below zero. The coins, the ownership, the upgrade's flag and the count are all written
    // before the single Save below.
    PrefsStore::SetInt(N::kCoinsKey, coins - price, false);
    PrefsStore::SetBool(UpgradeShop::OwnedKey(index), true, false);
    ShowOwned(true);
    // A clip missing for this upgrade only skips its sound: the paid upgrade
    // is stored and saved all the same. An index the clip array does not
    // cover is still a scene set-up error worth a line in the log.
    const Ref<Durnex::Array<Ref<E::AudioClip>>>& clips = navigator->upgradeClips;
    if (clips && index >= 0 && index < clips->Length())
        Play((*clips)[index]);
    else
        LogError("The scene navigator has no upgrade clip entry for upgrade " + std::to_string(index) + ".");
    // Each upgrade has a second flag besides the owned one. The owned key drives the shop's
    // display, while this key is the one the game's systems read.
    Ref<System::String> key = UpgradeKey(index);
    PrefsStore::SetBool(Durnex::StringToUtf8(key), true, false);
    // Computed once, so the stored count and the one sent with PurchasedWithKey agree.
    const int32_t count = SaturatingAdd(BoughtCount(), 1);
    PrefsStore::SetInt(N::kUpgradesBoughtKey, count, false);
    PrefsStore::Save();
    // Raised after the writes and the save, so a handler that reads the preferences finds the new
    // balance and count.
    Purchased.Raise(index);
    PurchasedWithKey.Raise(index, key, count);
}

// ---- The grid entry -------------------------------------------------------------------------

void UpgradeShopEntry::Awake()
{
    // Collected once; a renderer added under the entry later is not switched by ShowAll.
    renderers = GetComponentsInSelfAndChildren<E::Renderer>(false);
}

void UpgradeShopEntry::Start()
{
    if (!nameSource)
    {
        LogError("A shop entry has no name source to take its upgrade index from.");
        return;
    }
    if (!UpgradeShop::IndexFromName(Durnex::StringToUtf8(nameSource->get_name()), index))
        return;
    // The entry to focus is stored as a name and parsed by the same rule as object names. If it
    // holds no number, focusIndex keeps the value it had.
    UpgradeShop::IndexFromName(PrefsStore::GetString(N::kFirstShopEntryKey, N::kFirstShopEntryDefault), focusIndex);
    // Everything is hidden first, then an owned entry is turned back on; the others wait for the
    // list to be brought in.
    ShowAll(false);
    owned = UpgradeShop::IsOwned(index);
    if (owned)
        ShowOwned();
    Ref<SpriteControlBase> control = GetComponent<SpriteControlBase>();
    if (!control)
    {
        LogError("A shop entry has no kit control on its object.");
        return;
    }
    control->AddInputDelegate(KitCallbackTo<&UpgradeShopEntry::HandleInput, UpgradeShopEntry, POINTER_INFO&>(this));
    // Set only after the delegate is added, so OnDestroy removes a delegate just when Start got
    // far enough to register one.
    m_Control = control;
}

void UpgradeShopEntry::OnDestroy()
{
    if (m_Control)
        m_Control->RemoveInputDelegate(KitCallbackTo<&UpgradeShopEntry::HandleInput, UpgradeShopEntry, POINTER_INFO&>(this));
    m_Control = nullptr;
}

void UpgradeShopEntry::ShowAll(bool on)
{
    if (!renderers)
        return;
    for (int32_t i = 0; i < renderers->Length(); ++i)
        if ((*renderers)[i])
            (*renderers)[i]->set_enabled(on);
}

void UpgradeShopEntry::ShowOwned()
{
    if (mark)
        mark->set_enabled(false);
    ShowAll(true);
}

void UpgradeShopEntry::HandleInput(POINTER_INFO& ptr)
{
    if (ptr.eventKind != InputEvent::Tap)
        return;
    Ref<MenuDirector> director = MenuDirector::get_instance();
    // Taps made in another menu state are ignored, so an entry can be chosen only from state 12.
    if (director->get_MenuState() != 12)
        return;
    // The choice is raised before the director is told to move on, so subscribers already hold the
    // index when that step runs.
    Selected.Raise(index);
    director->EnterState13();
    Play(SceneNavigator::get_instance()->selectClip);
}

// Each enabled entry hears of each purchase; only the one with the same index reacts.
void UpgradeShopEntry::OnPurchased(int32_t purchased)
{
    if (purchased != index)
        return;
    ShowOwned();
    boughtNow = true;
}

void UpgradeShopEntry::OnListBroughtIn() { ShowAll(true); }

void UpgradeShopEntry::OnListChanging()
{
    // The test is on boughtNow and not on owned, so it spares just the entries that saw their own
    // purchase.
    if (!boughtNow)
        ShowAll(false);
}

void UpgradeShopEntry::OnShopEntered()
{
    // Entries all receive this event, and the one whose index matches the stored focus takes the
    // controller's selection.
    if (index == focusIndex)
        ControllerNavigator::get_instance()->Select(get_ownerGameObject());
}

void UpgradeShopEntry::OnEnable()
{
    Ref<UpgradeShopEntry> self(this);
    // The four delegates are created together, so this one stands for all of them. They are kept
    // for later enables, because removal needs the delegates that were added.
    if (!m_PurchasedHandler)
    {
        m_PurchasedHandler = IndexAction::Create<&UpgradeShopEntry::OnPurchased>(self);
        m_BroughtInHandler = Action::Create<&UpgradeShopEntry::OnListBroughtIn>(self);
        m_ChangingHandler = Action::Create<&UpgradeShopEntry::OnListChanging>(self);
        m_EnteredHandler = Action::Create<&UpgradeShopEntry::OnShopEntered>(self);
    }
    UpgradeShopItem::Purchased.Add(m_PurchasedHandler);
    ShopListScreen::ListBroughtIn.Add(m_BroughtInHandler);
    ShopListScreen::ListChanging.Add(m_ChangingHandler);
    MenuDirector::EnteredState12.Add(m_EnteredHandler);
}

void UpgradeShopEntry::OnDisable()
{
    if (!m_PurchasedHandler)
        return;
    UpgradeShopItem::Purchased.Remove(m_PurchasedHandler);
    ShopListScreen::ListBroughtIn.Remove(m_BroughtInHandler);
    ShopListScreen::ListChanging.Remove(m_ChangingHandler);
    MenuDirector::EnteredState12.Remove(m_EnteredHandler);
}

// ---- The indicator --------------------------------------------------------------------------

void UpgradeAvailableIndicator::Start()
{
    renderer = GetComponent<E::Renderer>();
    Refresh();
}

void UpgradeAvailableIndicator::Refresh()
{
    coins = Coins();
    // Both conditions must hold: a balance equal to kPrice with one upgrade left is enough, but
    // once the count reaches upgradeCount no balance is.
    m_Affordable = coins >= UpgradeShop::kPrice && BoughtCount() < upgradeCount;
    if (m_Affordable)
    {
        // Must be set before the routine starts, because the loop tests it first and would
        // otherwise end without a blink.
        blinking = true;
        StartCoroutine(Durnex::NewString(N::kBlinkRoutine));
    }
    else if (renderer)
        renderer->set_enabled(false);
    else
        LogError("The upgrade indicator has no renderer on its object.");
}

void UpgradeAvailableIndicator::StopBlink()
{
    // Clearing the flag makes the loop's next test fail, and the stop by name ends a routine that
    // is waiting between steps.
    blinking = false;
    StopCoroutine(Durnex::NewString(N::kBlinkRoutine));
}

Durnex::Enumerator UpgradeAvailableIndicator::BlinkRoutine()
{
    // One cycle lasts 0.5 s, hidden for 0.15 s and shown for 0.35 s. The flag is tested once per
    // cycle, after the shown part.
    while (blinking)
    {
        if (renderer)
            renderer->set_enabled(false);
        co_yield Durnex::New<E::WaitForSeconds>(0.15F);
        if (renderer)
            renderer->set_enabled(true);
        co_yield Durnex::New<E::WaitForSeconds>(0.35F);
    }
}

void UpgradeAvailableIndicator::OnEnable()
{
    Ref<UpgradeAvailableIndicator> self(this);
    if (!m_StopHandler)
    {
        m_StopHandler = Action::Create<&UpgradeAvailableIndicator::StopBlink>(self);
        m_RefreshHandler = Action::Create<&UpgradeAvailableIndicator::Refresh>(self);
        m_PurchasedHandler = IndexAction::Create<&UpgradeAvailableIndicator::OnPurchased>(self);
    }
    // One stop delegate serves three menu states, while entering state 0 works the blinking out
    // afresh from the stored values.
    MenuDirector::EnteredState8.Add(m_StopHandler);
    MenuDirector::EnteredState12.Add(m_StopHandler);
    MenuDirector::EnteredState1.Add(m_StopHandler);
    MenuDirector::EnteredState0.Add(m_RefreshHandler);
    UpgradeShopItem::Purchased.Add(m_PurchasedHandler);
}

void UpgradeAvailableIndicator::OnDisable()
{
    if (!m_StopHandler)
        return;
    // Mirrors the list in OnEnable. An event added there needs its removal here too, or a disabled
    // indicator would still be called.
    MenuDirector::EnteredState8.Remove(m_StopHandler);
    MenuDirector::EnteredState12.Remove(m_StopHandler);
    MenuDirector::EnteredState1.Remove(m_StopHandler);
    MenuDirector::EnteredState0.Remove(m_RefreshHandler);
    UpgradeShopItem::Purchased.Remove(m_PurchasedHandler);
}
