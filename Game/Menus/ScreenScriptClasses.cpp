/*
 * Builds the script runtime's class records for the menu screens into one image. MenuScreen is
 * built first, and the Class pointer it returns becomes the parent of the others, which therefore
 * do not list its methods again. Screens that add nothing of their own come from the macro lists,
 * those that add just `shown` from a second macro, and the rest have a builder chain each.
 */
#include "Game/Menus/MenuScreens.h"
#include "Game/Menus/MenuScriptClasses.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Game/GameNames.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/Text/BitmapText.h"

// The members whose fields are the common shape's: panel and offPosition.
#define MENU_SCREEN_PLAIN_MEMBERS(X)                                                                                   \
    X(TitlePanelLow) X(TitlePanelHigh) X(MainMenuScreen) X(AreaSelectScreen) X(LevelSelectScreen1)                     \
    X(LevelSelectScreen2) X(LevelSelectScreen3) X(BonusLevelScreen) X(OptionsScreen) X(ControlsScreen) X(LinksScreen) \
    X(ResetProgressScreen) X(QuitConfirmScreen) X(ShopHintPanel) X(PurchaseRefusedPopup)
// The members that only use the panel (they stay at (0, 100, 0) or where they are).
#define MENU_SCREEN_PANEL_ONLY_MEMBERS(X)                                                                              \
    X(LoadingCover) X(LevelLoadingCover) X(PausePanel) X(LevelCompletePanel) X(PauseControlsPanel) X(PauseMenuPanel)
// The members with the shape's fields and `shown`.
#define MENU_SCREEN_SHOWN_MEMBERS(X) X(SharedPanelDelayed) X(SharedPanelInstant) X(ShopBackdropPanel)

// Order matters here, because a child needs the pointer that its parent's Build returned:
// MenuScreen comes before everything else, and StartHintPanel before KeysHintPanel.
void RegisterScreenScriptClasses(Durnex::Image* image)
{
    using namespace Durnex;
    namespace E = OrvelEngine;
    // Shared by the engine callbacks and the routines, which are registered as private; Show, Hide
    // and OnBack are registered without it.
    constexpr MemberOptions kCallback{.flags = kMethodPrivate};

    // The shape's fields, which every member inherits: the panel and the
    // parking place.
    Class* base = ClassBuilder<MenuScreen>(image, "", "MenuScreen")
                      .Parent<E::DurnexBehaviour>()
                      .Method<&MenuScreen::Start>("Start", kCallback)
                      .Method<&MenuScreen::OnEnable>("OnEnable", kCallback)
                      .Method<&MenuScreen::OnDisable>("OnDisable", kCallback)
                      .Method<&MenuScreen::OnDestroy>("OnDestroy", kCallback)
                      .Method<&MenuScreen::Show>("Show")
                      .Method<&MenuScreen::Hide>("Hide")
                      .Method<&MenuScreen::OnBack>("OnBack")
                      .Method<&MenuScreen::ShowRoutine>(GameNames::kShowPanelRoutine, kCallback)
                      .Build();
// The # operator turns the list entry into the registered name, so X(PausePanel) registers
// "PausePanel", and renaming the C++ class changes the script name with it. The macro carries its
// own semicolon because the lists put only spaces between their entries.
#define MENU_SCREEN_REGISTER(name) ClassBuilder<name>(image, "", #name).Parent(base).Build();
    // Each list expands to one builder statement per entry. A new screen without members of its
    // own needs just an entry in one of these two lists.
    MENU_SCREEN_PLAIN_MEMBERS(MENU_SCREEN_REGISTER)
    MENU_SCREEN_PANEL_ONLY_MEMBERS(MENU_SCREEN_REGISTER)
#undef MENU_SCREEN_REGISTER
#define MENU_SCREEN_REGISTER_SHOWN(name) ClassBuilder<name>(image, "", #name).Parent(base).Field("shown", &name::shown).Build();
    MENU_SCREEN_SHOWN_MEMBERS(MENU_SCREEN_REGISTER_SHOWN)
#undef MENU_SCREEN_REGISTER_SHOWN

    ClassBuilder<ShopListScreen>(image, "", "ShopListScreen")
        .Parent(base)
        .Field("shown", &ShopListScreen::shown)
        .StaticField("ListBroughtIn", &ShopListScreen::ListBroughtIn, {.flags = kFieldPrivate})
        .StaticField("ListChanging", &ShopListScreen::ListChanging, {.flags = kFieldPrivate})
        .Method<&ShopListScreen::add_ListBroughtIn>("add_ListBroughtIn")
        .Method<&ShopListScreen::remove_ListBroughtIn>("remove_ListBroughtIn")
        .Method<&ShopListScreen::add_ListChanging>("add_ListChanging")
        .Method<&ShopListScreen::remove_ListChanging>("remove_ListChanging")
        .Build();
    // The pointer is kept because KeysHintPanel derives from this class and reaches the base's
    // methods through it.
    Class* startHint = ClassBuilder<StartHintPanel>(image, "", "StartHintPanel").Parent(base).Build();
    ClassBuilder<KeysHintPanel>(image, "", "KeysHintPanel")
        .Parent(startHint)
        .Method<&KeysHintPanel::Awake>("Awake", kCallback)
        .Build();
    // The routine's name comes from a shared constant, so code that starts it through the same
    // constant cannot drift from this registration.
    ClassBuilder<ItemFoundPopup>(image, "", "ItemFoundPopup")
        .Parent(base)
        .Method<&ItemFoundPopup::DismissRoutine>(GameNames::kItemFoundPopupRoutine, kCallback)
        .Build();
    // Field pairs the name the runtime knows with the C++ member that holds the value. Renaming
    // the member alone leaves the registered name as it was, since the string is written
    // separately.
    ClassBuilder<UpgradePurchaseScreen>(image, "", "UpgradePurchaseScreen")
        .Parent(base)
        .Field("upgradeViews", &UpgradePurchaseScreen::upgradeViews)
        .Field("viewShownLocalPosition", &UpgradePurchaseScreen::viewShownLocalPosition)
        .Field("viewHiddenLocalPosition", &UpgradePurchaseScreen::viewHiddenLocalPosition)
        .Build();
    ClassBuilder<ItemShortagePopup>(image, "", "ItemShortagePopup")
        .Parent(base)
        .Field("label", &ItemShortagePopup::label)
        .Field("itemsFoundAtStart", &ItemShortagePopup::itemsFoundAtStart)
        .Build();
    // As with ShopListScreen's two events, the event field is registered as private and the add
    // and remove methods are the way in for subscribers.
    ClassBuilder<ResultsHintPanel>(image, "", "ResultsHintPanel")
        .Parent(base)
        .StaticField("Dismissed", &ResultsHintPanel::Dismissed, {.flags = kFieldPrivate})
        .Method<&ResultsHintPanel::add_Dismissed>("add_Dismissed")
        .Method<&ResultsHintPanel::remove_Dismissed>("remove_Dismissed")
        .Build();
    ClassBuilder<ControllerHintPanel>(image, "", "ControllerHintPanel")
        .Parent(base)
        .Field("touchContent", &ControllerHintPanel::touchContent)
        .Field("controllerContent", &ControllerHintPanel::controllerContent)
        .Build();
}
