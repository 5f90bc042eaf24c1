#pragma once
// The controllers of the menu's screens and popups and of the level's HUD
// panels: each listens to the events that concern its panel, brings the
// panel in (after its show delay) or dismisses it through the panel's named
// transitions, answers a back request while its menu state is current, and
// parks the panel outside the view when its dismiss transition has ended.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"

class BitmapText;
class KitoTransition;
class MenuDirector;
class Panel;

class MenuScreen : public OrvelEngine::DurnexBehaviour
{
public:
    using Action = Durnex::Delegate<void()>;

    Durnex::Ref<Panel> panel;
    OrvelEngine::Vector3 offPosition{0.0F, 100.0F, 0.0F};

    // Engine messages.
    void Start();
    void OnEnable();
    void OnDisable();
    // A controller removed before its panel: the transition forgets it.
    void OnDestroy();

    // The end of the dismiss transition: out of view.
    void Park(KitoTransition* transition);
    void Show();
    void Hide();
    // The back request: only the screen of the current state answers.
    void OnBack();
    Durnex::Enumerator ShowRoutine();
    void BringIn();
    void Dismiss();
    void StopShow();

protected:
    // What sets a member apart.
    virtual float ShowDelay() const { return 0.5F; }
    virtual bool StartsVisible() const { return false; }
    virtual bool Parks() const { return true; }
    // -1: the member does not answer back requests.
    virtual int32_t HomeState() const { return -1; }
    virtual void BackAction() {}
    virtual void SetUp() {}
    // The controller goes before its panel: callbacks it left on the
    // panel's transitions are taken off.
    virtual void ForgetPanel() {}
    virtual void Subscribe() = 0;
    virtual void Unsubscribe() {}

    template<auto Handler, class Member>
    void Listen(Durnex::Event<void()>& event, Member* self)
    {
        if (m_ListenCount >= kMaxListened)
        {
            TooManyEvents();
            return;
        }
        Durnex::Ref<Action> handler = Action::template Create<Handler>(Durnex::Ref<Member>(self));
        event.Add(handler);
        m_Events[m_ListenCount] = &event;
        m_Handlers[m_ListenCount] = handler;
        ++m_ListenCount;
    }
    void ListenToBack();
    static Durnex::Ref<MenuDirector> Director();
    static int32_t MenuState();

private:
    static void TooManyEvents();
    KitoTransition* m_ParkedBy = nullptr;
    static constexpr int32_t kMaxListened = 6;
    Durnex::Event<void()>* m_Events[kMaxListened] = {};
    Durnex::Ref<Action> m_Handlers[kMaxListened];
    int32_t m_ListenCount = 0;
};

#define MENU_SCREEN_SUBSCRIBES                                                                                         \
protected:                                                                                                             \
    void Subscribe() override;

// ---- Menu members -----------------------------------------------------------------------------
class TitlePanelLow : public MenuScreen
{
public:
    TitlePanelLow();
    void OnTitleBack();
    MENU_SCREEN_SUBSCRIBES
    bool StartsVisible() const override { return true; }
};
class TitlePanelHigh : public MenuScreen
{
public:
    void OnTitleBack();
    MENU_SCREEN_SUBSCRIBES
    bool StartsVisible() const override { return true; }
};
// Brought in once for the sub-menus; its hide does not cancel a waiting show.
class SharedPanelDelayed : public MenuScreen
{
public:
    bool shown = false;
    void ShowOnce();
    void HideOnce();
    MENU_SCREEN_SUBSCRIBES
};
class SharedPanelInstant : public MenuScreen
{
public:
    bool shown = false;
    void ShowOnce();
    void HideOnce();
    MENU_SCREEN_SUBSCRIBES
};
class MainMenuScreen : public MenuScreen
{
    MENU_SCREEN_SUBSCRIBES
    int32_t HomeState() const override { return 1; }
    void BackAction() override;
};
class AreaSelectScreen : public MenuScreen
{
    MENU_SCREEN_SUBSCRIBES
    int32_t HomeState() const override { return 2; }
    void BackAction() override;
};
class LevelSelectScreen1 : public MenuScreen
{
    MENU_SCREEN_SUBSCRIBES
    int32_t HomeState() const override { return 3; }
    void BackAction() override;
};
class LevelSelectScreen2 : public MenuScreen
{
    MENU_SCREEN_SUBSCRIBES
    int32_t HomeState() const override { return 4; }
    void BackAction() override;
};
class LevelSelectScreen3 : public MenuScreen
{
    MENU_SCREEN_SUBSCRIBES
    int32_t HomeState() const override { return 5; }
    void BackAction() override;
};
class BonusLevelScreen : public MenuScreen
{
    MENU_SCREEN_SUBSCRIBES
    float ShowDelay() const override { return 0.0F; }
    int32_t HomeState() const override { return 6; }
    void BackAction() override;
};
// Tells how many more items a locked bonus level asks for.
class ItemShortagePopup : public MenuScreen
{
public:
    Durnex::Ref<BitmapText> label;
    int32_t itemsFoundAtStart = 0;
    void OnLockedBonusTapped(int32_t itemsAskedFor);
    MENU_SCREEN_SUBSCRIBES
    void Unsubscribe() override;
    void SetUp() override;
    int32_t HomeState() const override { return 7; }
    void BackAction() override;

private:
    Durnex::Ref<Durnex::Delegate<void(int32_t)>> m_TappedHandler;
};
class OptionsScreen : public MenuScreen
{
    MENU_SCREEN_SUBSCRIBES
    int32_t HomeState() const override { return 8; }
    void BackAction() override;
};
class ControlsScreen : public MenuScreen
{
    MENU_SCREEN_SUBSCRIBES
};
class LinksScreen : public MenuScreen
{
    MENU_SCREEN_SUBSCRIBES
    int32_t HomeState() const override { return 10; }
    void BackAction() override;
};
class ResetProgressScreen : public MenuScreen
{
    MENU_SCREEN_SUBSCRIBES
    int32_t HomeState() const override { return 11; }
    void BackAction() override;
};
// Nothing sets state 16 or raises its event: it stays parked.
class QuitConfirmScreen : public MenuScreen
{
    MENU_SCREEN_SUBSCRIBES
    int32_t HomeState() const override { return 16; }
    void BackAction() override;
};
// The shop's entry list: leaves for the purchase screen and returns from it.
class ShopListScreen : public MenuScreen
{
public:
    // `shown`: the list was dismissed for the purchase screen.
    bool shown = false;
    static Durnex::Event<void()> ListBroughtIn;
    static Durnex::Event<void()> ListChanging;
    static void add_ListBroughtIn(Durnex::Ref<Action> handler) { ListBroughtIn.Add(handler); }
    static void remove_ListBroughtIn(Durnex::Ref<Action> handler) { ListBroughtIn.Remove(handler); }
    static void add_ListChanging(Durnex::Ref<Action> handler) { ListChanging.Add(handler); }
    static void remove_ListChanging(Durnex::Ref<Action> handler) { ListChanging.Remove(handler); }
    static void BroughtIn(void* self, KitoTransition* transition);

    void OnShopEntered();
    void OnUpgradeChosen();
    void OnShopBack();
    MENU_SCREEN_SUBSCRIBES
    void SetUp() override;
    void ForgetPanel() override;

private:
    // The two bring-in transitions that report their end to the list.
    KitoTransition* m_BringIns[2] = {};
};
class ShopBackdropPanel : public MenuScreen
{
public:
    // Stays during the purchase screen.
    bool shown = false;
    void OnShopEntered();
    void OnUpgradeChosen();
    void OnTitle();
    void OnBackdropBack();
    MENU_SCREEN_SUBSCRIBES
};
// A one-time hint over the shop, gone for good once dismissed.
class ShopHintPanel : public MenuScreen
{
public:
    void OnShopEntered();
    void DismissForGood();
    void OnHintBack();
    MENU_SCREEN_SUBSCRIBES
};
class UpgradePurchaseScreen : public MenuScreen
{
public:
    Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::GameObject>>> upgradeViews;
    OrvelEngine::Vector3 viewShownLocalPosition{0.0F, 0.0F, -1.0F};
    OrvelEngine::Vector3 viewHiddenLocalPosition{0.0F, 100.0F, 0.0F};
    UpgradePurchaseScreen();
    void OnEntrySelected(int32_t index);
    MENU_SCREEN_SUBSCRIBES
    void Unsubscribe() override;
    void SetUp() override;
    int32_t HomeState() const override { return 13; }
    void BackAction() override;

private:
    Durnex::Ref<Durnex::Delegate<void(int32_t)>> m_SelectedHandler;
};
class PurchaseRefusedPopup : public MenuScreen
{
public:
    void OnRefused();
    MENU_SCREEN_SUBSCRIBES
    void Unsubscribe() override;
    int32_t HomeState() const override { return 14; }
    void BackAction() override;

private:
    Durnex::Ref<Action> m_RefusedHandler;
};
class LoadingCover : public MenuScreen
{
public:
    void OnLoadingStarted();
    MENU_SCREEN_SUBSCRIBES
    void SetUp() override;
    bool Parks() const override { return false; }
    bool StartsVisible() const override { return true; }
};

// ---- Level members ----------------------------------------------------------------------------
// At (0, 100, 0) from the start; in and out on the pause requests.
class PausePanel : public MenuScreen
{
public:
    void OnPauseChanged(bool paused);
    MENU_SCREEN_SUBSCRIBES
    void Unsubscribe() override;
    void SetUp() override;
    bool Parks() const override { return false; }
    bool StartsVisible() const override { return true; }

private:
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_PauseHandler;
};
class PauseMenuPanel : public MenuScreen
{
public:
    void OnPauseChanged(bool paused);
    MENU_SCREEN_SUBSCRIBES
    void Unsubscribe() override;
    void SetUp() override;
    bool Parks() const override { return false; }
    bool StartsVisible() const override { return true; }

private:
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_PauseHandler;
};
class PauseControlsPanel : public MenuScreen
{
    MENU_SCREEN_SUBSCRIBES
    void SetUp() override;
    bool Parks() const override { return false; }
    bool StartsVisible() const override { return true; }
};
class LevelCompletePanel : public MenuScreen
{
    MENU_SCREEN_SUBSCRIBES
    void SetUp() override;
    bool Parks() const override { return false; }
    bool StartsVisible() const override { return true; }
};
// The cover that hides every level change.
class LevelLoadingCover : public MenuScreen
{
    MENU_SCREEN_SUBSCRIBES
    void SetUp() override;
    bool Parks() const override { return false; }
    bool StartsVisible() const override { return true; }
};
class ItemFoundPopup : public MenuScreen
{
public:
    void OnItemFound();
    Durnex::Enumerator DismissRoutine();
    MENU_SCREEN_SUBSCRIBES
};
// In view from the start until the hero's first input or a tap; out of the
// way at once while the game is paused (the pause view comes up over it).
// No guard against its second event: both dismiss.
class StartHintPanel : public MenuScreen
{
public:
    void OnPauseChanged(bool paused);
    void OnDone();
    MENU_SCREEN_SUBSCRIBES
    void Unsubscribe() override;
    void SetUp() override;
    bool StartsVisible() const override { return m_Shows; }

    // False: parked from the start, and nothing brings it in.
    bool m_Shows = true;

private:
    bool m_Done = false;
    OrvelEngine::Vector3 m_InView{};
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_PauseHandler;
};
// The first level's keys: shown on its first play only, the touch buttons'
// one introduction, under the same stored flag (read before any start, as
// the touch buttons store it in theirs).
class KeysHintPanel : public StartHintPanel
{
public:
    void Awake();
};
class ResultsHintPanel : public MenuScreen
{
public:
    static Durnex::Event<void()> Dismissed;
    static void add_Dismissed(Durnex::Ref<Action> handler) { Dismissed.Add(handler); }
    static void remove_Dismissed(Durnex::Ref<Action> handler) { Dismissed.Remove(handler); }
    void OnHintTapped();
    MENU_SCREEN_SUBSCRIBES
};
// Shows the touch or the controller half of its content; something else
// brings it in.
class ControllerHintPanel : public MenuScreen
{
public:
    Durnex::Ref<OrvelEngine::GameObject> touchContent;
    Durnex::Ref<OrvelEngine::GameObject> controllerContent;
    void OnConnectionChanged(bool connected);
    MENU_SCREEN_SUBSCRIBES
    void Unsubscribe() override;
    void SetUp() override;

private:
    Durnex::Ref<Durnex::Delegate<void(bool)>> m_WatchHandler;
};

#undef MENU_SCREEN_SUBSCRIBES

void ResetMenuScreenStatics();
