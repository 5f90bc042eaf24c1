/*
 * Describes the menu button classes to the script runtime: their names, parents, fields, static
 * event fields and methods. The base button is built first, and the resulting class pointer is
 * handed to every later builder as its parent, so that order must hold. Buttons that add no
 * members are produced from one macro list, while the others have a written-out chain naming what
 * they add. Each chain takes effect through its closing Build call.
 */
#include "Game/GameNames.h"
#include "Game/Menus/MenuButtons.h"
#include "Game/Menus/MenuScriptClasses.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "TouchUI/Text/BitmapText.h"

// The members without fields of their own.
#define MENU_BUTTON_PLAIN_MEMBERS(X)                                                                                   \
    X(IntroSkipButton) X(StartButton) X(GameCenterButton) X(ShopButton) X(OptionsButton) X(PlayButton) X(BonusButton)  \
    X(AreaSelect1Button) X(AreaSelect2Button) X(AreaSelect3Button) X(LockedAreaSelectButton) X(LockedLevelButton)      \
    X(LockedAreaButton) X(ControlsButton) X(LinkScreenButton) X(ResetProgressButton) X(Link2Button) X(Link3Button)     \
    X(Link1Button) X(ResetCancelButton) X(ResetConfirmButton) X(QuitCancelButton) X(QuitConfirmButton) X(BackButton)   \
    X(PauseButton) X(ResumeButton) X(RestartButton) X(QuitToMenuButton) X(ResultsMenuButton) X(ResultsNextButton)      \
    X(ResultsRetryButton)

// A new button without members of its own only needs an entry in the list above; one with fields
// or an event needs its own chain below.
void RegisterButtonScriptClasses(Durnex::Image* image)
{
    using namespace Durnex;
    namespace E = OrvelEngine;
    // Methods and fields take different flag sets, hence two option values. Members registered
    // without either keep the builder's defaults.
    constexpr MemberOptions kCallback{.flags = kMethodPrivate};
    constexpr MemberOptions kEvent{.flags = kFieldPrivate};

    // The only result of Build that is kept, since the other classes need it as their parent. The
    // four lifecycle callbacks are registered here alone; the derived chains list none of their
    // own and rely on the parent link for them.
    Class* base = ClassBuilder<MenuButton>(image, "", "MenuButton")
                      .Parent<E::DurnexBehaviour>()
                      .Method<&MenuButton::Start>("Start", kCallback)
                      .Method<&MenuButton::OnEnable>("OnEnable", kCallback)
                      .Method<&MenuButton::OnDisable>("OnDisable", kCallback)
                      .Method<&MenuButton::OnDestroy>("OnDestroy", kCallback)
                      .Method<&MenuButton::FocusOnEvent>("FocusOnEvent")
                      .Method<&MenuButton::OnConnectionChanged>("OnConnectionChanged")
                      .Build();
// The # operator makes the script name from the type name, so PlayButton is registered as
// "PlayButton" and the two cannot drift apart. The semicolon belongs to the macro because the list
// puts no separator between its entries.
#define MENU_BUTTON_REGISTER_PLAIN(name) ClassBuilder<name>(image, "", #name).Parent(base).Build();
    // The expansion uses the local image and base, so it has to stand after the base class is
    // built.
    MENU_BUTTON_PLAIN_MEMBERS(MENU_BUTTON_REGISTER_PLAIN)
#undef MENU_BUTTON_REGISTER_PLAIN

    ClassBuilder<LevelButton>(image, "", "LevelButton")
        .Parent(base)
        .Field("levelNumber", &LevelButton::levelNumber)
        .Field("areaName", &LevelButton::areaName)
        .Field("itemMarkers", &LevelButton::itemMarkers)
        .Field("secretMarker", &LevelButton::secretMarker)
        .Field("numberText", &LevelButton::numberText)
        .Field("itemsFound", &LevelButton::itemsFound)
        .Build();
    // The member pointer ties each entry to a real C++ field, so renaming the field alone stops
    // the build. The quoted name is not checked against it and must be kept in step by hand.
    ClassBuilder<AreaButton>(image, "", "AreaButton")
        .Parent(base)
        .Field("number", &AreaButton::number)
        .Field("scenePrefix", &AreaButton::scenePrefix)
        .Build();
    // Its parent is the common base, not LevelButton or AreaButton, so the fields whose names it
    // shares with them are registered again from its own type.
    ClassBuilder<BonusLevelButton>(image, "", "BonusLevelButton")
        .Parent(base)
        .Field("number", &BonusLevelButton::number)
        .Field("itemMarkers", &BonusLevelButton::itemMarkers)
        .Field("scenePrefix", &BonusLevelButton::scenePrefix)
        .Field("itemsFound", &BonusLevelButton::itemsFound)
        .Build();
    // The pattern for an event: a private static delegate field plus an add_ and a remove_ method.
    // Being static, the delegate belongs to the class, so a listener subscribes once for all
    // buttons of this type and not to a single one.
    ClassBuilder<LockedBonusButton>(image, "", "LockedBonusButton")
        .Parent(base)
        .Field("number", &LockedBonusButton::number)
        .Field("itemsPerStep", &LockedBonusButton::itemsPerStep)
        .StaticField("Tapped", &LockedBonusButton::Tapped, kEvent)
        .Method<&LockedBonusButton::add_Tapped>("add_Tapped")
        .Method<&LockedBonusButton::remove_Tapped>("remove_Tapped")
        .Build();
    // Two events, one for each direction of the switch, so there are four accessors. Each quoted
    // name is paired with its function by hand, and nothing in the chain compares them.
    ClassBuilder<MusicToggle>(image, "", "MusicToggle")
        .Parent(base)
        .Field("marker", &MusicToggle::marker)
        .Field("off", &MusicToggle::off)
        .StaticField("MusicOff", &MusicToggle::MusicOff, kEvent)
        .StaticField("MusicOn", &MusicToggle::MusicOn, kEvent)
        .Method<&MusicToggle::add_MusicOff>("add_MusicOff")
        .Method<&MusicToggle::remove_MusicOff>("remove_MusicOff")
        .Method<&MusicToggle::add_MusicOn>("add_MusicOn")
        .Method<&MusicToggle::remove_MusicOn>("remove_MusicOn")
        .Build();
    // Has the same shape as the music toggle but shares only the base with it, so listeners to one
    // toggle's events are not added to the other's.
    ClassBuilder<SoundToggle>(image, "", "SoundToggle")
        .Parent(base)
        .Field("marker", &SoundToggle::marker)
        .Field("off", &SoundToggle::off)
        .StaticField("SoundOff", &SoundToggle::SoundOff, kEvent)
        .StaticField("SoundOn", &SoundToggle::SoundOn, kEvent)
        .Method<&SoundToggle::add_SoundOff>("add_SoundOff")
        .Method<&SoundToggle::remove_SoundOff>("remove_SoundOff")
        .Method<&SoundToggle::add_SoundOn>("add_SoundOn")
        .Method<&SoundToggle::remove_SoundOn>("remove_SoundOn")
        .Build();
    // This method's script name comes from a shared constant instead of a literal, so a lookup by
    // name should use the same constant to stay in step.
    ClassBuilder<PurchaseConfirmButton>(image, "", "PurchaseConfirmButton")
        .Parent(base)
        .Field("target", &PurchaseConfirmButton::target)
        .Method<&PurchaseConfirmButton::PurchaseFocusRoutine>(GameNames::kPurchaseFocusRoutine, kCallback)
        .Build();
    // Has no instance fields, yet cannot join the plain list, whose macro sets only a parent and
    // would leave the event unregistered.
    ClassBuilder<PauseControlsButton>(image, "", "PauseControlsButton")
        .Parent(base)
        .StaticField("ControlsRequested", &PauseControlsButton::ControlsRequested, kEvent)
        .Method<&PauseControlsButton::add_ControlsRequested>("add_ControlsRequested")
        .Method<&PauseControlsButton::remove_ControlsRequested>("remove_ControlsRequested")
        .Build();
    ClassBuilder<ControlsLayoutButton>(image, "", "ControlsLayoutButton")
        .Parent(base)
        .StaticField("LayoutEditRequested", &ControlsLayoutButton::LayoutEditRequested, kEvent)
        .Method<&ControlsLayoutButton::add_LayoutEditRequested>("add_LayoutEditRequested")
        .Method<&ControlsLayoutButton::remove_LayoutEditRequested>("remove_LayoutEditRequested")
        .Build();
    ClassBuilder<LayoutResetButton>(image, "", "LayoutResetButton")
        .Parent(base)
        .StaticField("ResetRequested", &LayoutResetButton::ResetRequested, kEvent)
        .Method<&LayoutResetButton::add_ResetRequested>("add_ResetRequested")
        .Method<&LayoutResetButton::remove_ResetRequested>("remove_ResetRequested")
        .Build();
    // The names tapped and Tapped differ only in case: the first is an instance field, the second
    // the static event. Keep the case exact when editing either entry.
    ClassBuilder<StartHintButton>(image, "", "StartHintButton")
        .Parent(base)
        .Field("tapped", &StartHintButton::tapped)
        .StaticField("Tapped", &StartHintButton::Tapped, kEvent)
        .Method<&StartHintButton::add_Tapped>("add_Tapped")
        .Method<&StartHintButton::remove_Tapped>("remove_Tapped")
        .Build();
    // Three classes register an event called Tapped, and each has its own static delegate, so
    // subscribing to one does not cover the others.
    ClassBuilder<ResultsHintButton>(image, "", "ResultsHintButton")
        .Parent(base)
        .Field("tapped", &ResultsHintButton::tapped)
        .StaticField("Tapped", &ResultsHintButton::Tapped, kEvent)
        .Method<&ResultsHintButton::add_Tapped>("add_Tapped")
        .Method<&ResultsHintButton::remove_Tapped>("remove_Tapped")
        .Build();
}
