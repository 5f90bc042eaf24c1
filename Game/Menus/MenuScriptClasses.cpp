/*
 * Makes the menu's C++ classes known to the script runtime under script names, and clears their
 * static state again. RegisterMenuScriptClasses is the entry point: it opens the TouchUI image,
 * passes the game's image through the register functions in turn, and then connects the event
 * bridges and the parenting hook. Inside the register functions a ClassBuilder pairs script names
 * with C++ members and hands over the finished class with Build. ResetMenuStatics is the
 * counterpart for the static members, which live outside any object.
 */
#include "Game/Menus/MenuScriptClasses.h"
#include "Game/Core/ParentUtil.h"
#include "Game/Core/ScreenAnchors.h"
#include "Game/Menus/ControllerNavigator.h"
#include "Game/Menus/IntroScene.h"
#include "Game/Menus/MenuEventBridge.h"
#include "Game/Menus/GameEventBridge.h"
#include "Game/Menus/LevelTransition.h"
#include "Game/Menus/MenuDirector.h"
#include "Game/Menus/MenuLinks.h"
#include "Game/Menus/SceneNavigator.h"
#include "Game/Menus/StartupLoader.h"
#include "Game/ScriptClassOptions.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "TouchUI/TouchUIScriptImage.h"

namespace
{
using namespace Durnex;
namespace E = OrvelEngine;

using GameScriptClasses::kCallback;

// Registered as a StaticClass with functions alone: no parent and no fields. The string is the
// name scripts look up and the template argument is the C++ function behind it, so renaming the
// C++ side leaves the script name as it was unless the string is changed too.
void RegisterScreenAnchors(Image* image)
{
    ClassBuilder<StaticClass>(image, "", "ScreenAnchors")
        .Method<&ScreenAnchors::Center>("Center")
        .Method<&ScreenAnchors::BottomCenter>("BottomCenter")
        .Method<&ScreenAnchors::TopCenter>("TopCenter")
        .Method<&ScreenAnchors::LeftCenter>("LeftCenter")
        .Method<&ScreenAnchors::RightCenter>("RightCenter")
        .Method<&ScreenAnchors::BottomLeft>("BottomLeft")
        .Method<&ScreenAnchors::BottomRight>("BottomRight")
        .Method<&ScreenAnchors::TopLeft>("TopLeft")
        .Method<&ScreenAnchors::TopRight>("TopRight")
        .Method<&ScreenAnchors::FindCamera>("FindCamera")
        .Method<&ScreenAnchors::CameraDistance>("CameraDistance")
        .Method<&ScreenAnchors::SnapToSixteenth>("SnapToSixteenth")
        .Build();
}

void RegisterSceneFlow(Image* image)
{
    ClassBuilder<StartupLoader>(image, "", "StartupLoader")
        .Parent<E::DurnexBehaviour>()
        .Method<&StartupLoader::Start>("Start", kCallback)
        .Build();
    // The methods given kCallback here are Start, Update and the two routines, while Skip and
    // Finish are registered without it. A new engine message or routine in this class needs the
    // flag to match its neighbours.
    ClassBuilder<IntroScene>(image, "", "IntroScene")
        .Parent<E::DurnexBehaviour>()
        .Field("panelPrefab", &IntroScene::panelPrefab)
        .Field("cornerPrefab", &IntroScene::cornerPrefab)
        .Field("topLeftPrefab", &IntroScene::topLeftPrefab)
        .Field("fadePrefab", &IntroScene::fadePrefab)
        .Field("uiRoot", &IntroScene::uiRoot)
        .Field("panel", &IntroScene::panel)
        .Field("finished", &IntroScene::finished)
        .Field("fadeSprite", &IntroScene::fadeSprite)
        .StaticField("instance", &IntroScene::instance, {.flags = kFieldPrivate})
        .Method<&IntroScene::Start>("Start", kCallback)
        .Method<&IntroScene::Update>("Update", kCallback)
        .Method<&IntroScene::Skip>("Skip")
        .Method<&IntroScene::Finish>("Finish")
        .Method<&IntroScene::FadeRoutine>("FadeRoutine", kCallback)
        .Method<&IntroScene::EndRoutine>("EndRoutine", kCallback)
        .Build();
    ClassBuilder<LevelTransition>(image, "", "LevelTransition")
        .Parent<E::DurnexBehaviour>()
        .Field("fadePrefab", &LevelTransition::fadePrefab)
        .Field("uiRoot", &LevelTransition::uiRoot)
        .Field("fadeSprite", &LevelTransition::fadeSprite)
        .StaticField("instance", &LevelTransition::instance, {.flags = kFieldPrivate})
        .Method<&LevelTransition::Start>("Start", kCallback)
        .Method<&LevelTransition::Begin>("Begin")
        .Method<&LevelTransition::FadeRoutine>("FadeRoutine", kCallback)
        .Method<&LevelTransition::LoadRoutine>("LoadRoutine", kCallback)
        .Build();
    // LoadingStarted is registered in three parts: the static field, flagged private, and the add_
    // and remove_ methods through which handlers come and go. The events of MenuDirector follow
    // the same pattern.
    ClassBuilder<SceneNavigator>(image, "", "SceneNavigator")
        .Parent<E::DurnexBehaviour>()
        .Field("clickClip", &SceneNavigator::clickClip)
        .Field("deniedClip", &SceneNavigator::deniedClip)
        .Field("purchaseClip", &SceneNavigator::purchaseClip)
        .Field("selectClip", &SceneNavigator::selectClip)
        .Field("upgradeClips", &SceneNavigator::upgradeClips)
        .Field("webLinks", &SceneNavigator::webLinks)
        .StaticField("LoadingStarted", &SceneNavigator::LoadingStarted, {.flags = kFieldPrivate})
        .StaticField("instance", &SceneNavigator::instance, {.flags = kFieldPrivate})
        .Method<&SceneNavigator::add_LoadingStarted>("add_LoadingStarted")
        .Method<&SceneNavigator::remove_LoadingStarted>("remove_LoadingStarted")
        .Method<&SceneNavigator::LoadScene>("LoadScene")
        .Method<&SceneNavigator::LoadSceneRoutine>("LoadSceneRoutine")
        .Method<&SceneNavigator::ResetProgress>("ResetProgress")
        .Method<&SceneNavigator::OpenLink1>("OpenLink1")
        .Method<&SceneNavigator::OpenLink2>("OpenLink2")
        .Method<&SceneNavigator::OpenLink3>("OpenLink3")
        .Method<&SceneNavigator::ShowGameCenter>("ShowGameCenter")
        .Method<&SceneNavigator::Quit>("Quit")
        .Build();
}

// Prefab fields and events come from the macro lists, but the EnterState methods are written out
// by hand, so a new state method needs its own line here. The numbers run from 0 to 13 and then
// jump to 18; a screen's HomeState, such as 14 for PurchaseRefusedPopup, does not imply that an
// EnterState method of that number is registered.
void RegisterMenuDirector(Image* image)
{
    // A named builder instead of one chained expression, because the macros below expand to whole
    // statements. They all add to this one object, and Build has to come once, after the last of
    // them.
    ClassBuilder<MenuDirector> builder(image, "", "MenuDirector");
    builder.Parent<E::DurnexBehaviour>();
// The entry's name serves as both script name and C++ member, so the two cannot drift apart: an
// entry foo becomes builder.Field("foo", &MenuDirector::foo).
#define MENU_DIRECTOR_REGISTER_PREFAB(name) builder.Field(#name, &MenuDirector::name);
    // The prefab list is split in three so that the fields written by hand can stand between its
    // parts. Registration order is therefore list A, the two upgrade fields, list B,
    // areaScreenPrefabs, list C, then uiRoot and menuState; moving a line changes that order.
    MENU_DIRECTOR_PREFABS_A(MENU_DIRECTOR_REGISTER_PREFAB)
    builder.Field("upgradeEntryPrefabs", &MenuDirector::upgradeEntryPrefabs);
    builder.Field("upgradeViewPrefabs", &MenuDirector::upgradeViewPrefabs);
    MENU_DIRECTOR_PREFABS_B(MENU_DIRECTOR_REGISTER_PREFAB)
    builder.Field("areaScreenPrefabs", &MenuDirector::areaScreenPrefabs);
    MENU_DIRECTOR_PREFABS_C(MENU_DIRECTOR_REGISTER_PREFAB)
#undef MENU_DIRECTOR_REGISTER_PREFAB
    builder.Field("uiRoot", &MenuDirector::uiRoot).Field("menuState", &MenuDirector::menuState);
// One entry makes three registrations. For an event foo these are the private static field "foo"
// and the methods "add_foo" and "remove_foo", so MenuDirector must have all three members or the
// expansion does not compile.
#define MENU_DIRECTOR_REGISTER_EVENT(name)                                                                             \
    builder.StaticField(#name, &MenuDirector::name, {.flags = kFieldPrivate});                                         \
    builder.Method<&MenuDirector::add_##name>("add_" #name);                                                           \
    builder.Method<&MenuDirector::remove_##name>("remove_" #name);
    MENU_DIRECTOR_EVENTS(MENU_DIRECTOR_REGISTER_EVENT)
#undef MENU_DIRECTOR_REGISTER_EVENT
    builder.StaticField("instance", &MenuDirector::instance, {.flags = kFieldPrivate})
        .Method<&MenuDirector::get_MenuState>("get_MenuState")
        .Method<&MenuDirector::set_MenuState>("set_MenuState")
        .Method<&MenuDirector::EnterState0>("EnterState0")
        .Method<&MenuDirector::EnterState1>("EnterState1")
        .Method<&MenuDirector::EnterState2>("EnterState2")
        .Method<&MenuDirector::EnterState3>("EnterState3")
        .Method<&MenuDirector::EnterState4>("EnterState4")
        .Method<&MenuDirector::EnterState5>("EnterState5")
        .Method<&MenuDirector::EnterState6>("EnterState6")
        .Method<&MenuDirector::EnterState7>("EnterState7")
        .Method<&MenuDirector::EnterState8>("EnterState8")
        .Method<&MenuDirector::EnterState9>("EnterState9")
        .Method<&MenuDirector::EnterState10>("EnterState10")
        .Method<&MenuDirector::EnterState11>("EnterState11")
        .Method<&MenuDirector::EnterState12>("EnterState12")
        .Method<&MenuDirector::EnterState13>("EnterState13")
        .Method<&MenuDirector::EnterState18>("EnterState18")
        .Method<&MenuDirector::RequestBack>("RequestBack")
        .Method<&MenuDirector::Start>("Start", kCallback)
        .Method<&MenuDirector::Update>("Update", kCallback)
        .Method<&MenuDirector::OnEnable>("OnEnable", kCallback)
        .Method<&MenuDirector::OnDisable>("OnDisable", kCallback)
        .Method<&MenuDirector::BuildTouchLayoutScreen>("BuildTouchLayoutScreen", kCallback)
        .Method<&MenuDirector::IsShopHintDismissed>("IsShopHintDismissed")
        .Method<&MenuDirector::ShuffleWithStoredSeed>("ShuffleWithStoredSeed")
        .Build();
}
} // namespace

// The event sources and the parenting hook are set last, when the register calls for the classes
// have all returned.
void RegisterMenuScriptClasses(Image* image)
{
    // Declaring ties the image's name to the function that fills it, so it has to precede the
    // OpenImage call, which finds the image by that same name.
    DeclareImage(kTouchUIImageName, &RegisterTouchUIScriptImage);
    OpenImage(kTouchUIImageName);
    RegisterScreenAnchors(image);
    RegisterSceneFlow(image);
    RegisterNavigationScriptClasses(image);
    RegisterScreenScriptClasses(image);
    RegisterButtonScriptClasses(image);
    RegisterMenuDirector(image);
    RegisterHudScriptClasses(image);
    // The switches' events reach the game core from now on.
    SetMenuEventSource(&MenuEventBridge::Get());
    // The achievement reporter hears the game's own events from now on, and
    // parents itself under the scene's container as the game's managers do.
    SetGameEventSource(&GameEventBridge::Get());
    // The lambda captures nothing and so holds no object of a scene: the container is looked up by
    // its tag at each call, with whatever child is passed in.
    SetSharedContainerParenting([](Durnex::Ref<OrvelEngine::Transform> child) {
        ParentUtil::ParentToTagged(child, ParentUtil::SharedContainerTag);
    });
}

// Static members keep their values when the objects of a scene are gone, so an instance pointer or
// an event's handlers would otherwise carry over. A menu class that gains static state needs its
// reset reached from here.
void ResetMenuStatics()
{
    IntroScene::ResetStatics();
    LevelTransition::ResetStatics();
    SceneNavigator::ResetStatics();
    MenuDirector::ResetStatics();
    ControllerNavigator::ResetStatics();
    // Static events of the screens are spread over several classes, among them ShopListScreen and
    // ResultsHintPanel, so a single free function is called for the group in place of one
    // ResetStatics per class.
    ResetMenuScreenStatics();
    ResetMenuButtonStatics();
    ResetHudStatics();
}
