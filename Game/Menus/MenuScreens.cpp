/*
 * Gives the panels of the menu and of a level their rules for coming into view and leaving.
 * MenuScreen carries the shared part: OnEnable calls Subscribe, where a screen names its events,
 * Start finds the panel and hooks the parking, and OnDisable undoes the listening. An event then
 * leads to Show, BringIn, Hide or Dismiss, which start the panel's transitions by name. A back
 * request reaches many screens at once, and OnBack lets it through only where the home state
 * equals the menu state. Screens kept in view across several states add a shown flag.
 */
#include "Game/Menus/MenuScreens.h"
#include <algorithm>
#include <string>
#include "Game/Core/InputMapper.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/PrefsStore.h"
#include "Game/GameNames.h"
#include "Game/Menus/MenuButtons.h"
#include "Game/Menus/MenuDirector.h"
#include "Game/Menus/SceneNavigator.h"
#include "Game/Menus/ShopEventSource.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Input/KitCallbackList.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/Text/BitmapText.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

// ListChanging goes out when a change of the list is ordered, ListBroughtIn when a bring-in
// transition has ended. After a dismissal only the first of them comes.
Durnex::Event<void()> ShopListScreen::ListBroughtIn;
Durnex::Event<void()> ShopListScreen::ListChanging;
Durnex::Event<void()> ResultsHintPanel::Dismissed;

// Static events outlast the screens that listen to them, so they are emptied here by hand. A new
// static event in this file needs a line here as well as its definition above.
void ResetMenuScreenStatics()
{
    ShopListScreen::ListBroughtIn.Clear();
    ShopListScreen::ListChanging.Clear();
    ResultsHintPanel::Dismissed.Clear();
}

namespace
{
// The kit's transition names: transitions 0 and 1 bring a panel in
// (forward and back), transition 3 dismisses it.
const std::string kBringIn = KitLiterals::kPanelBringIn;
const std::string kReturn = KitLiterals::kPanelBringInBack;
const std::string kDismiss = KitLiterals::kPanelDismiss;
// The same transition as kDismiss, reached by index because the parking callback hangs on the
// transition object, while Dismiss starts it by name. The two must keep meaning one transition, or
// panels are dismissed without being parked.
constexpr int32_t kDismissTransition = 3;
// Counted from the start of the bring-in, so the time the panel takes to arrive is part of it.
constexpr float kItemFoundShowSeconds = 1.25F;
// A waiting place 100 units up for level panels, set in SetUp. Start moves a panel on to
// offPosition afterwards if its StartsVisible is false.
const E::Vector3 kPanelsAway{0.0F, 100.0F, 0.0F};

// The show routine is started and stopped by name, so both calls must use this same name for
// StopShow to find a waiting routine.
Ref<System::String> ShowRoutineName() { return Durnex::NewString(N::kShowPanelRoutine); }

// A panel's handler of the game's pause, made once and added to the event.
using PauseHandler = Durnex::Ref<Durnex::Delegate<void(bool)>>;
// Member is deduced from self, so callers name only the handler, as in
// WatchPause<&PauseMenuPanel::OnPauseChanged>(m_PauseHandler, this). The caller has to remove the
// handler in its own Unsubscribe.
template<auto Handler, class Member>
void WatchPause(PauseHandler& handler, Member* self)
{
    // Made at the first enable only; later enables add the same delegate again, the one
    // Unsubscribe hands to Remove.
    if (!handler)
        handler = Durnex::Delegate<void(bool)>::template Create<Handler>(Ref<Member>(self));
    LevelSession::PauseChanged.Add(handler);
}
} // namespace

// ---- The common shape ------------------------------------------------------------------------

void MenuScreen::Start()
{
    panel = GetComponent<Panel>();
    if (!panel)
        Durnex::ThrowNullReferenceException("a menu screen's object has no panel");
    // Screens that park jump to offPosition once their dismiss transition has ended, not when it
    // starts, so the animation is seen to its end.
    if (Parks())
    {
        KitoTransition* dismiss = panel->GetTransition(kDismissTransition);
        if (dismiss == nullptr)
            Durnex::ThrowNullReferenceException("a menu screen's panel has no dismiss transition");
        dismiss->AddTransitionEndDelegate(KitCallbackTo<&MenuScreen::Park, MenuScreen, KitoTransition*>(this));
        // Remembered so that OnDestroy can take the callback off the very transition that got it.
        m_ParkedBy = dismiss;
    }
    // SetUp needs the panel found above, and it runs before the move to offPosition so that a
    // screen can still read the place it was laid out at, as StartHintPanel does.
    SetUp();
    if (!StartsVisible())
        get_transform()->set_position(offPosition);
}

void MenuScreen::OnDestroy()
{
    // The transition lives with the panel: only while the panel does.
    if (m_ParkedBy != nullptr && panel)
        m_ParkedBy->RemoveTransitionEndDelegate(KitCallbackTo<&MenuScreen::Park, MenuScreen, KitoTransition*>(this));
    m_ParkedBy = nullptr;
    // ForgetPanel undoes what a screen hung on the panel's transitions, so it too runs only while
    // the panel exists.
    if (panel)
        ForgetPanel();
}

// Reports without throwing, so the screen goes on with the events that did fit.
void MenuScreen::TooManyEvents()
{
    E::Debug::WriteError(Durnex::NewString("A menu screen follows more events than it has room for; the rest are not followed."));
}

// Listening follows enabling, not starting, so a disabled screen misses the events raised
// meanwhile and does not catch up.
void MenuScreen::OnEnable()
{
    Subscribe();
}

// Undoes every Listen by walking the recorded pairs of event and handler. Events that carry a
// value, such as the pause or a tapped entry, are not in these tables; Unsubscribe removes those.
void MenuScreen::OnDisable()
{
    for (int32_t i = 0; i < m_ListenCount; ++i)
    {
        m_Events[i]->Remove(m_Handlers[i]);
        m_Events[i] = nullptr;
        m_Handlers[i] = nullptr;
    }
    // Lets the next enable fill the tables from slot 0. TitlePanelLow takes six slots, so without
    // this its second enable would start at slot 6 and run out of room sooner or later.
    m_ListenCount = 0;
    Unsubscribe();
}

void MenuScreen::Park(KitoTransition*)
{
    get_transform()->set_position(offPosition);
}

// Brings the panel in after ShowDelay seconds; until then StopShow can still call it off.
void MenuScreen::Show()
{
    StartCoroutine(ShowRoutineName());
}

void MenuScreen::StopShow()
{
    StopCoroutine(ShowRoutineName());
}

// Unlike Dismiss alone, this also ends a pending Show, which would otherwise bring the panel in
// after it had been sent away.
void MenuScreen::Hide()
{
    // A bring-in still waiting is cancelled.
    StopShow();
    Dismiss();
}

// Comes in at once, without the show delay. Like Dismiss it does nothing when there is no panel.
void MenuScreen::BringIn()
{
    if (panel)
        panel->StartTransition(kBringIn);
}

void MenuScreen::Dismiss()
{
    if (panel)
        panel->StartTransition(kDismiss);
}

// The shared answer to a back request. A screen that is not the current one returns at the first
// test, so many screens can listen to the one event.
void MenuScreen::OnBack()
{
    if (MenuState() != HomeState())
        return;
    StopShow();
    Hide();
    // Comes last because it usually changes the menu state, which the test above reads, and so
    // sets off the next screen's show.
    BackAction();
}

// For screens with one home state. The title panels, the shop list, the backdrop and the shop hint
// listen with handlers of their own instead.
void MenuScreen::ListenToBack()
{
    Listen<&MenuScreen::OnBack>(MenuDirector::BackRequested, this);
}

Durnex::Enumerator MenuScreen::ShowRoutine()
{
    co_yield Durnex::New<E::WaitForSeconds>(ShowDelay());
    BringIn();
}

Ref<MenuDirector> MenuScreen::Director()
{
    return MenuDirector::get_instance();
}

int32_t MenuScreen::MenuState()
{
    return Director()->get_MenuState();
}

// ---- Menu members -----------------------------------------------------------------------------

namespace
{
// The title's back: in states 8, 12 and 16 a waiting show routine stops, nothing else.
bool TitleBackStops(int32_t state) { return state == 8 || state == 12 || state == 16; }
} // namespace

TitlePanelLow::TitlePanelLow() { offPosition = E::Vector3{0.0F, -7.0F, 0.0F}; }
void TitlePanelLow::Subscribe()
{
    Listen<&MenuScreen::Show>(MenuDirector::EnteredState0, this);
    Listen<&MenuScreen::Hide>(MenuDirector::EnteredState1, this);
    Listen<&MenuScreen::Hide>(MenuDirector::EnteredState8, this);
    Listen<&MenuScreen::Hide>(MenuDirector::EnteredState12, this);
    Listen<&MenuScreen::Hide>(MenuDirector::Reserved1, this);
    Listen<&TitlePanelLow::OnTitleBack>(MenuDirector::BackRequested, this);
}
// If another listener has already moved the menu to state 0, the test fails and the show just
// scheduled by EnteredState0 goes on.
void TitlePanelLow::OnTitleBack()
{
    if (TitleBackStops(MenuState()))
        StopShow();
}

// The same six events as TitlePanelLow, so the two halves of the title come and go together; a
// change to one list belongs in the other.
void TitlePanelHigh::Subscribe()
{
    Listen<&MenuScreen::Show>(MenuDirector::EnteredState0, this);
    Listen<&MenuScreen::Hide>(MenuDirector::EnteredState1, this);
    Listen<&MenuScreen::Hide>(MenuDirector::EnteredState8, this);
    Listen<&MenuScreen::Hide>(MenuDirector::EnteredState12, this);
    Listen<&MenuScreen::Hide>(MenuDirector::Reserved1, this);
    Listen<&TitlePanelHigh::OnTitleBack>(MenuDirector::BackRequested, this);
}
void TitlePanelHigh::OnTitleBack()
{
    if (TitleBackStops(MenuState()))
        StopShow();
}

// One panel shared by several screens. The shown flag lets the menu pass between its states
// without a second bring-in: state 8 shows it, 9 dismisses it and clears the flag, and a return to
// 8 shows it again.
void SharedPanelDelayed::Subscribe()
{
    Listen<&SharedPanelDelayed::ShowOnce>(MenuDirector::EnteredState1, this);
    Listen<&SharedPanelDelayed::ShowOnce>(MenuDirector::EnteredState8, this);
    Listen<&SharedPanelDelayed::ShowOnce>(MenuDirector::EnteredState12, this);
    Listen<&SharedPanelDelayed::HideOnce>(MenuDirector::EnteredState0, this);
    Listen<&SharedPanelDelayed::HideOnce>(MenuDirector::EnteredState9, this);
}
void SharedPanelDelayed::ShowOnce()
{
    if (shown)
        return;
    // Set when the show is scheduled, not when the panel arrives, so a second event during the
    // delay starts no second routine.
    shown = true;
    Show();
}
void SharedPanelDelayed::HideOnce()
{
    if (!shown)
        return;
    shown = false;
    // Deliberately without stopping the show routine: a quick hide still
    // sees the panel come in when the wait ends.
    Dismiss();
}

// Differs from the delayed panel in three ways: it comes in without a wait, it also appears for
// Reserved1, and it stays through state 9.
void SharedPanelInstant::Subscribe()
{
    Listen<&SharedPanelInstant::ShowOnce>(MenuDirector::EnteredState1, this);
    Listen<&SharedPanelInstant::ShowOnce>(MenuDirector::EnteredState8, this);
    Listen<&SharedPanelInstant::ShowOnce>(MenuDirector::EnteredState12, this);
    Listen<&SharedPanelInstant::ShowOnce>(MenuDirector::Reserved1, this);
    Listen<&SharedPanelInstant::HideOnce>(MenuDirector::EnteredState0, this);
}
void SharedPanelInstant::ShowOnce()
{
    if (shown)
        return;
    shown = true;
    BringIn();
}
void SharedPanelInstant::HideOnce()
{
    if (!shown)
        return;
    shown = false;
    Dismiss();
}

void MainMenuScreen::Subscribe()
{
    Listen<&MenuScreen::Show>(MenuDirector::EnteredState1, this);
    Listen<&MenuScreen::Hide>(MenuDirector::EnteredState2, this);
    Listen<&MenuScreen::Hide>(MenuDirector::EnteredState6, this);
    ListenToBack();
}
void MainMenuScreen::BackAction() { Director()->EnterState0(); }

// Leaves for any of the three level-select states; back is handled by OnBack, which hides the
// screen before BackAction runs.
void AreaSelectScreen::Subscribe()
{
    Listen<&MenuScreen::Show>(MenuDirector::EnteredState2, this);
    Listen<&MenuScreen::Hide>(MenuDirector::EnteredState3, this);
    Listen<&MenuScreen::Hide>(MenuDirector::EnteredState4, this);
    Listen<&MenuScreen::Hide>(MenuDirector::EnteredState5, this);
    ListenToBack();
}
void AreaSelectScreen::BackAction() { Director()->EnterState1(); }

// The three level-select screens differ only in the event that shows them. They follow no hide
// event, so within the menu it is back that dismisses them.
void LevelSelectScreen1::Subscribe()
{
    Listen<&MenuScreen::Show>(MenuDirector::EnteredState3, this);
    ListenToBack();
}
void LevelSelectScreen1::BackAction() { Director()->EnterState2(); }
void LevelSelectScreen2::Subscribe()
{
    Listen<&MenuScreen::Show>(MenuDirector::EnteredState4, this);
    ListenToBack();
}
void LevelSelectScreen2::BackAction() { Director()->EnterState2(); }
void LevelSelectScreen3::Subscribe()
{
    Listen<&MenuScreen::Show>(MenuDirector::EnteredState5, this);
    ListenToBack();
}
void LevelSelectScreen3::BackAction() { Director()->EnterState2(); }

// Follows no hide event, so the screen stays in place when a locked entry brings up the shortage
// popup.
void BonusLevelScreen::Subscribe()
{
    Listen<&MenuScreen::Show>(MenuDirector::EnteredState6, this);
    ListenToBack();
}
void BonusLevelScreen::BackAction() { Director()->EnterState1(); }

// The count is read once at start; items found later do not change the popup until it is started
// anew.
void ItemShortagePopup::SetUp()
{
    // The game never stores a count below zero: such a count is damaged and
    // reads as none found, which also keeps the shortage below in range.
    itemsFoundAtStart = std::max(PrefsStore::GetInt(N::kItemsFoundKey, 0), 0);
    label = GetComponentInSelfOrChildren<BitmapText>();
}
void ItemShortagePopup::Subscribe()
{
    // The tap carries a number, which Listen's plain handlers do not take, so this handler is kept
    // and removed by hand.
    if (!m_TappedHandler)
        m_TappedHandler = Durnex::Delegate<void(int32_t)>::Create<&ItemShortagePopup::OnLockedBonusTapped>(Ref<ItemShortagePopup>(this));
    LockedBonusButton::Tapped.Add(m_TappedHandler);
    Listen<&MenuScreen::Hide>(MenuDirector::LeftState7, this);
    ListenToBack();
}
void ItemShortagePopup::Unsubscribe()
{
    LockedBonusButton::Tapped.Remove(m_TappedHandler);
}
// The number shown is the price less the count read at start: 20 asked for with 12 found gives 8.
// A stored count of -5 was raised to 0, so the same entry then shows 20. Without a label the popup
// still appears.
void ItemShortagePopup::OnLockedBonusTapped(int32_t itemsAskedFor)
{
    // Zero or less when enough were found at start: shown as it is.
    if (label)
        label->SetText(std::string(N::kItemShortagePrefix) + std::to_string(itemsAskedFor - itemsFoundAtStart) +
                       N::kItemShortageSuffix);
    Show();
}
void ItemShortagePopup::BackAction() { Director()->EnterState6(); }

void OptionsScreen::Subscribe()
{
    Listen<&MenuScreen::Show>(MenuDirector::EnteredState8, this);
    Listen<&MenuScreen::Hide>(MenuDirector::EnteredState9, this);
    Listen<&MenuScreen::Hide>(MenuDirector::EnteredState10, this);
    Listen<&MenuScreen::Hide>(MenuDirector::EnteredState11, this);
    ListenToBack();
}
void OptionsScreen::BackAction() { Director()->EnterState0(); }

// Back is not followed here; the layout button's event is what sends this screen away.
void ControlsScreen::Subscribe()
{
    Listen<&MenuScreen::Show>(MenuDirector::EnteredState9, this);
    Listen<&MenuScreen::Hide>(ControlsLayoutButton::LayoutEditRequested, this);
}

void LinksScreen::Subscribe()
{
    Listen<&MenuScreen::Show>(MenuDirector::EnteredState10, this);
    ListenToBack();
}
void LinksScreen::BackAction() { Director()->EnterState8(); }

void ResetProgressScreen::Subscribe()
{
    Listen<&MenuScreen::Show>(MenuDirector::EnteredState11, this);
    ListenToBack();
}
void ResetProgressScreen::BackAction() { Director()->EnterState8(); }

void QuitConfirmScreen::Subscribe()
{
    Listen<&MenuScreen::Show>(MenuDirector::Reserved1, this);
    ListenToBack();
}
void QuitConfirmScreen::BackAction() { Director()->EnterState0(); }

// The list arrives by two ways, transition 0 on entering the shop and 1 on returning from a
// purchase, and both must report their end. The index doubles as the slot in m_BringIns, where
// ForgetPanel finds the transition again.
void ShopListScreen::SetUp()
{
    for (int32_t index : {0, 1})
        if (KitoTransition* bringIn = panel->GetTransition(index))
        {
            bringIn->AddTransitionEndDelegate({this, &ShopListScreen::BroughtIn});
            m_BringIns[index] = bringIn;
        }
}
void ShopListScreen::ForgetPanel()
{
    for (KitoTransition*& bringIn : m_BringIns)
    {
        if (bringIn != nullptr)
            bringIn->RemoveTransitionEndDelegate({this, &ShopListScreen::BroughtIn});
        bringIn = nullptr;
    }
}
void ShopListScreen::BroughtIn(void*, KitoTransition*)
{
    ListBroughtIn.Raise();
}
void ShopListScreen::Subscribe()
{
    Listen<&ShopListScreen::OnShopEntered>(MenuDirector::EnteredState12, this);
    Listen<&ShopListScreen::OnUpgradeChosen>(MenuDirector::EnteredState13, this);
    Listen<&ShopListScreen::OnShopBack>(MenuDirector::BackRequested, this);
}
// The flag means that the purchase screen has been opened during this visit, not that the list is
// in view. Entering 12 shows the list, 13 sets the flag, and the return to 12 stops at this test
// because OnShopBack has already brought the list back.
void ShopListScreen::OnShopEntered()
{
    if (shown)
        return;
    Show();
    ListChanging.Raise();
}
void ShopListScreen::OnUpgradeChosen()
{
    StopShow();
    shown = true;
    Dismiss();
    ListChanging.Raise();
}
void ShopListScreen::OnShopBack()
{
    // Read once, so both tests below see the state as it was before EnterState0 can change it.
    const int32_t state = MenuState();
    if (state == 12)
    {
        StopShow();
        // Ends the visit: without this the next EnteredState12 would take the shop for already
        // open and show no list.
        shown = false;
        Dismiss();
        ListChanging.Raise();
        Director()->EnterState0();
    }
    else if (state == 13)
    {
        // Back from the purchase screen: the list returns; `shown` stays set,
        // so the EnteredState12 that follows brings nothing in twice.
        StopShow();
        panel->StartTransition(kReturn);
        ListChanging.Raise();
    }
}

// Stays behind both the list and the purchase screen. Its flag is set in state 13, so the return
// to 12 schedules no second show, and reaching the title clears it.
void ShopBackdropPanel::Subscribe()
{
    Listen<&ShopBackdropPanel::OnShopEntered>(MenuDirector::EnteredState12, this);
    Listen<&ShopBackdropPanel::OnUpgradeChosen>(MenuDirector::EnteredState13, this);
    Listen<&ShopBackdropPanel::OnTitle>(MenuDirector::EnteredState0, this);
    Listen<&ShopBackdropPanel::OnBackdropBack>(MenuDirector::BackRequested, this);
}
void ShopBackdropPanel::OnShopEntered()
{
    if (!shown)
        Show();
}
void ShopBackdropPanel::OnUpgradeChosen() { shown = true; }
void ShopBackdropPanel::OnTitle()
{
    shown = false;
    Hide();
}
// With the flag set nothing happens here; the backdrop then leaves through OnTitle when
// EnteredState0 follows.
void ShopBackdropPanel::OnBackdropBack()
{
    if (MenuState() == 12 && !shown)
        Hide();
}

void ShopHintPanel::Subscribe()
{
    Listen<&ShopHintPanel::OnShopEntered>(MenuDirector::EnteredState12, this);
    Listen<&ShopHintPanel::DismissForGood>(MenuDirector::TappedInState12, this);
    Listen<&ShopHintPanel::OnHintBack>(MenuDirector::BackRequested, this);
}
// The hint comes up on each visit to the shop until the stored flag is set.
void ShopHintPanel::OnShopEntered()
{
    if (!PrefsStore::GetBool(N::kShopHintKey, 0))
        Show();
}
// Stops a pending show first, so a tap during the delay also keeps the hint from coming in after
// it was marked as seen.
void ShopHintPanel::DismissForGood()
{
    StopShow();
    PrefsStore::SetBool(N::kShopHintKey, true, true);
    Dismiss();
}
void ShopHintPanel::OnHintBack()
{
    // Whatever the state: only while the hint is in view.
    if (get_transform()->get_position().y < 1.0F)
        DismissForGood();
}

UpgradePurchaseScreen::UpgradePurchaseScreen()
{
    upgradeViews = Durnex::Array<Ref<E::GameObject>>::New(10);
}
void UpgradePurchaseScreen::SetUp()
{
    if (!upgradeViews)
        return;
    // All views start hidden, and empty slots are skipped here, while OnEntrySelected treats an
    // empty slot as an error.
    for (int32_t i = 0; i < upgradeViews->Length(); ++i)
        if ((*upgradeViews)[i])
            (*upgradeViews)[i]->get_transform()->set_localPosition(viewHiddenLocalPosition);
}
void UpgradePurchaseScreen::Subscribe()
{
    if (!m_SelectedHandler)
        m_SelectedHandler = Durnex::Delegate<void(int32_t)>::Create<&UpgradePurchaseScreen::OnEntrySelected>(Ref<UpgradePurchaseScreen>(this));
    // Without a shop event source nothing is followed and the screen simply never opens by a
    // selection; back still works.
    if (ShopEventSource* shop = GetShopEventSource())
        shop->AddSelected(m_SelectedHandler);
    ListenToBack();
}
void UpgradePurchaseScreen::Unsubscribe()
{
    if (ShopEventSource* shop = GetShopEventSource())
        shop->RemoveSelected(m_SelectedHandler);
}
// Puts one view in place and hides the rest: index 3 shows the fourth view and moves the other
// nine away. An index outside 0 to 9 matches none, so the screen comes in with every view hidden.
void UpgradePurchaseScreen::OnEntrySelected(int32_t index)
{
    // Ten views expected: one outside the array stops here with an index
    // error, the views before it keep their new places and nothing comes in.
    if (!upgradeViews)
        Durnex::ThrowNullReferenceException("the purchase screen has no upgrade views");
    for (int32_t i = 0; i < 10; ++i)
    {
        if (i >= upgradeViews->Length())
            Durnex::ThrowIndexOutOfRangeException();
        Ref<E::GameObject> view = (*upgradeViews)[i];
        if (!view)
            Durnex::ThrowNullReferenceException("an upgrade view is missing");
        view->get_transform()->set_localPosition(i == index ? viewShownLocalPosition : viewHiddenLocalPosition);
    }
    BringIn();
}
// The base has already hidden this screen; EnteredState12 then finds the shop list's flag set and
// leaves the list alone.
void UpgradePurchaseScreen::BackAction() { Director()->EnterState12(); }

void PurchaseRefusedPopup::Subscribe()
{
    if (!m_RefusedHandler)
        m_RefusedHandler = Action::Create<&PurchaseRefusedPopup::OnRefused>(Ref<PurchaseRefusedPopup>(this));
    if (ShopEventSource* shop = GetShopEventSource())
        shop->AddPurchaseRefused(m_RefusedHandler);
    // Dismiss is enough, since this popup comes in by BringIn and has no waiting routine to stop.
    Listen<&MenuScreen::Dismiss>(MenuDirector::LeftState14, this);
    ListenToBack();
}
void PurchaseRefusedPopup::Unsubscribe()
{
    if (ShopEventSource* shop = GetShopEventSource())
        shop->RemovePurchaseRefused(m_RefusedHandler);
}
void PurchaseRefusedPopup::OnRefused() { BringIn(); }
// Back to the purchase screen without its event.
void PurchaseRefusedPopup::BackAction() { Director()->set_MenuState(13); }

// Dismissing in SetUp uncovers the scene as the cover starts; LoadingStarted brings it back before
// the next scene.
void LoadingCover::SetUp() { Dismiss(); }
void LoadingCover::Subscribe() { Listen<&LoadingCover::OnLoadingStarted>(SceneNavigator::LoadingStarted, this); }
void LoadingCover::OnLoadingStarted() { BringIn(); }

// ---- Level members ----------------------------------------------------------------------------

void PausePanel::SetUp() { get_transform()->set_position(kPanelsAway); }
void PausePanel::Subscribe()
{
    if (!m_PauseHandler)
        m_PauseHandler = Durnex::Delegate<void(bool)>::Create<&PausePanel::OnPauseChanged>(Ref<PausePanel>(this));
    LevelSession::PauseChanged.Add(m_PauseHandler);
}
void PausePanel::Unsubscribe() { LevelSession::PauseChanged.Remove(m_PauseHandler); }
void PausePanel::OnPauseChanged(bool paused)
{
    if (paused)
        BringIn();
    else
        Dismiss();
}

void PauseMenuPanel::SetUp() { get_transform()->set_position(kPanelsAway); }
// Comes and goes with the pause, and in between gives way to the controls panel: the controls
// button sends it off and the layout button brings it back.
void PauseMenuPanel::Subscribe()
{
    WatchPause<&PauseMenuPanel::OnPauseChanged>(m_PauseHandler, this);
    Listen<&MenuScreen::BringIn>(ControlsLayoutButton::LayoutEditRequested, this);
    Listen<&MenuScreen::Dismiss>(PauseControlsButton::ControlsRequested, this);
}
void PauseMenuPanel::Unsubscribe() { LevelSession::PauseChanged.Remove(m_PauseHandler); }
void PauseMenuPanel::OnPauseChanged(bool paused)
{
    if (paused)
        BringIn();
    else
        Dismiss();
}

void PauseControlsPanel::SetUp() { get_transform()->set_position(kPanelsAway); }
// The mirror of PauseMenuPanel's two button events, so each button swaps the two panels. The pause
// itself is not followed here.
void PauseControlsPanel::Subscribe()
{
    Listen<&MenuScreen::BringIn>(PauseControlsButton::ControlsRequested, this);
    Listen<&MenuScreen::Dismiss>(ControlsLayoutButton::LayoutEditRequested, this);
}

void LevelCompletePanel::SetUp() { get_transform()->set_position(kPanelsAway); }
// No event dismisses this panel again, so once in it stays for the rest of the level.
void LevelCompletePanel::Subscribe() { Listen<&MenuScreen::BringIn>(LevelSession::LevelCompleted, this); }

void LevelLoadingCover::SetUp() { Dismiss(); }
// Covers each of the four ways a level scene is left or loaded again; a new way needs its own line
// here.
void LevelLoadingCover::Subscribe()
{
    Listen<&MenuScreen::BringIn>(LevelSession::RestartRequested, this);
    Listen<&MenuScreen::BringIn>(LevelSession::DeathReload, this);
    Listen<&MenuScreen::BringIn>(LevelSession::MainMenuRequested, this);
    Listen<&MenuScreen::BringIn>(LevelSession::NextLevelRequested, this);
    Listen<&MenuScreen::BringIn>(LevelSession::LevelLoadRequested, this);
}

void ItemFoundPopup::Subscribe() { Listen<&ItemFoundPopup::OnItemFound>(LevelSession::ItemFound, this); }
void ItemFoundPopup::OnItemFound()
{
    BringIn();
    // Cleared at the start too: a block left by another panel must not stay.
    UIManager::blockInput = false;
    StartCoroutine(Durnex::NewString(N::kItemFoundPopupRoutine));
}
// Runs from OnItemFound and clears the input block once more, in case it was set while the popup
// was in view.
Durnex::Enumerator ItemFoundPopup::DismissRoutine()
{
    co_yield Durnex::New<E::WaitForSeconds>(kItemFoundShowSeconds);
    Dismiss();
    UIManager::blockInput = false;
}

void StartHintPanel::SetUp()
{
    // A hint that is not to be shown counts as done from the start, so the pause handler leaves
    // its position alone.
    m_Done = !m_Shows;
    // Taken before Start can move the panel to offPosition, so that the end of a pause returns it
    // to its laid-out place.
    m_InView = get_transform()->get_position();
}
void StartHintPanel::Subscribe()
{
    WatchPause<&StartHintPanel::OnPauseChanged>(m_PauseHandler, this);
    Listen<&StartHintPanel::OnDone>(LevelSession::PlayerStarted, this);
    Listen<&StartHintPanel::OnDone>(StartHintButton::Tapped, this);
}
void StartHintPanel::Unsubscribe() { LevelSession::PauseChanged.Remove(m_PauseHandler); }
// The player's first move and a tap on the hint both end it for good; from then on pausing no
// longer moves it.
void StartHintPanel::OnDone()
{
    if (!m_Shows)
        return;
    m_Done = true;
    Dismiss();
}
// Moves the hint directly instead of by a transition, so it is out of the way at once on pause and
// back at once afterwards.
void StartHintPanel::OnPauseChanged(bool paused)
{
    if (!m_Done)
        get_transform()->set_position(paused ? offPosition : m_InView);
}
// Set in Awake because SetUp, which runs from Start, already reads m_Shows to decide whether the
// hint is done.
void KeysHintPanel::Awake() { m_Shows = !PrefsStore::GetBool(N::kFirstLevelControlsShownKey, 0); }

void ResultsHintPanel::Subscribe() { Listen<&ResultsHintPanel::OnHintTapped>(ResultsHintButton::Tapped, this); }
void ResultsHintPanel::OnHintTapped()
{
    Dismiss();
    // Raised as the dismissal begins, so listeners do not wait for the panel to be gone.
    Dismissed.Raise();
}

// Touch content is the starting view; the controller's appears when a connection is reported.
void ControllerHintPanel::SetUp()
{
    if (controllerContent)
        controllerContent->SetActive(false);
}
void ControllerHintPanel::Subscribe()
{
    if (!m_WatchHandler)
        m_WatchHandler = Durnex::Delegate<void(bool)>::Create<&ControllerHintPanel::OnConnectionChanged>(Ref<ControllerHintPanel>(this));
    ControllerWatcher::ConnectionChanged.Add(m_WatchHandler);
}
void ControllerHintPanel::Unsubscribe() { ControllerWatcher::ConnectionChanged.Remove(m_WatchHandler); }
void ControllerHintPanel::OnConnectionChanged(bool connected)
{
    // Both halves are required before either is switched, so a missing one cannot leave the panel
    // blank.
    if (!touchContent || !controllerContent)
        return;
    touchContent->SetActive(!connected);
    controllerContent->SetActive(connected);
}
