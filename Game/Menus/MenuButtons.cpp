/*
 * Turns taps on the menu and in-level HUD controls into state changes, scene loads, events and
 * session calls. MenuButton supplies the shared path: Start hooks HandleInput to the kit control,
 * and HandleInput asks MayAct, runs Act and then plays a sound. The subclasses supply MayAct,
 * mostly a test for one menu or HUD state, and Act, the step that follows. Enabling and disabling
 * a button adds and removes its handlers on static events for controller focus and, if it is
 * touch-only, controller connection.
 */
#include "Game/Menus/MenuButtons.h"
#include <string>
#include "Game/Core/LevelSession.h"
#include "Game/Core/PrefsStore.h"
#include "Game/Core/SoundEffects.h"
#include "Game/Core/InputMapper.h"
#include "Game/GameNames.h"
#include "Game/Menus/ControllerNavigator.h"
#include "Game/Menus/HudState.h"
#include "Game/Menus/IntroScene.h"
#include "Game/Menus/MenuDirector.h"
#include "Game/Menus/MenuSupport.h"
#include "Game/Menus/SceneNavigator.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Controls/SpriteControlBase.h"
#include "TouchUI/Input/KitCallbackList.h"
#include "TouchUI/Text/BitmapText.h"

namespace E = OrvelEngine;
namespace N = GameNames;
using Durnex::Ref;

Durnex::Event<void(int32_t)> LockedBonusButton::Tapped;
Durnex::Event<void()> MusicToggle::MusicOff;
Durnex::Event<void()> MusicToggle::MusicOn;
Durnex::Event<void()> SoundToggle::SoundOff;
Durnex::Event<void()> SoundToggle::SoundOn;
Durnex::Event<void()> PauseControlsButton::ControlsRequested;
Durnex::Event<void()> ControlsLayoutButton::LayoutEditRequested;
Durnex::Event<void()> LayoutResetButton::ResetRequested;
Durnex::Event<void()> StartHintButton::Tapped;
Durnex::Event<void()> ResultsHintButton::Tapped;

// The events are static and outlive a single scene, so handlers stay on them until removed or
// cleared here. An event added to the definitions above needs its Clear here too.
void ResetMenuButtonStatics()
{
    LockedBonusButton::Tapped.Clear();
    MusicToggle::MusicOff.Clear();
    MusicToggle::MusicOn.Clear();
    SoundToggle::SoundOff.Clear();
    SoundToggle::SoundOn.Clear();
    PauseControlsButton::ControlsRequested.Clear();
    ControlsLayoutButton::LayoutEditRequested.Clear();
    LayoutResetButton::ResetRequested.Clear();
    StartHintButton::Tapped.Clear();
    ResultsHintButton::Tapped.Clear();
}

namespace
{
using MenuSupport::LogError;

Ref<MenuDirector> Director() { return MenuDirector::get_instance(); }
Ref<SceneNavigator> Navigator() { return SceneNavigator::get_instance(); }
using MenuSupport::Session;

void LoadScene(const std::string& name) { Navigator()->LoadScene(Durnex::NewString(name.c_str())); }

std::string Text(const Ref<System::String>& text) { return text ? Durnex::StringToUtf8(text) : std::string(); }

// A scene stem without its trailing separator: the level session's area name.
std::string AreaOfStem(std::string stem)
{
    // Takes off one separator at most: "Cave" plus the separator gives "Cave", while a stem
    // without one, or an empty one, comes back unchanged.
    if (!stem.empty() && stem.back() == N::kLevelNameSeparator)
        stem.pop_back();
    return stem;
}

// The flag LevelSession::SaveProgress keeps for item `index` of a level.
bool ItemFound(const std::string& area, int32_t level, int32_t index)
{
    // The area comes without its separator, and the key adds one only between level and index:
    // area Cave, level 2, index 1 gives the prefix, Cave, the level part, 2, the separator, 1.
    return PrefsStore::GetBool(std::string(N::kItemKeyPrefix) + area + N::kItemKeyLevelPart + std::to_string(level) +
                                   N::kLevelNameSeparator + std::to_string(index),
                               0);
}

// Markers 0 .. found-1 on, whatever the items' numbers; a set-up error when
// there are fewer markers than found items.
void ShowMarkers(const Ref<Durnex::Array<Ref<E::Renderer>>>& markers, int32_t found, const char* owner)
{
    // A null array counts as no markers, which is an error only when something was found; then
    // none is switched on. With three markers and items 0 and 2 found, found is 2 and markers 0
    // and 1 go on.
    const int32_t count = markers ? markers->Length() : 0;
    if (count < found)
    {
        LogError(std::string(owner) + " has fewer item markers than found items.");
        return;
    }
    for (int32_t i = 0; i < found; ++i)
        if ((*markers)[i])
            (*markers)[i]->set_enabled(true);
}

void ShowMarker(const Ref<E::GameObject>& marker, bool on)
{
    if (!marker)
        return;
    if (Ref<E::Renderer> renderer = marker->GetComponent<E::Renderer>())
        renderer->set_enabled(on);
}
} // namespace

// ---- The common shape ------------------------------------------------------------------------

void MenuButton::Start()
{
    // Runs before the delegate is added, so a subclass has read its saved values and set its
    // markers before a tap can reach Act.
    SetUpBeforeInput();
    Ref<SpriteControlBase> control = GetComponent<SpriteControlBase>();
    if (!control)
    {
        LogError("A menu button script has no kit control on its object.");
        return;
    }
    control->AddInputDelegate(KitCallbackTo<&MenuButton::HandleInput, MenuButton, POINTER_INFO&>(this));
    m_Control = control;
    // A button made after the watcher's first poll never hears of a
    // controller connected since the scene began.
    if (TouchOnly() && MenuSupport::ControllerConnectedNow())
        OnConnectionChanged(true);
}

void MenuButton::OnDestroy()
{
    // Must name the same method and object as the callback Start added. m_Control is null when
    // Start found no control, and then there is nothing to take off.
    if (m_Control)
        m_Control->RemoveInputDelegate(KitCallbackTo<&MenuButton::HandleInput, MenuButton, POINTER_INFO&>(this));
    m_Control = nullptr;
}

void MenuButton::OnEnable()
{
    Follow(true);
    if (TouchOnly())
    {
        // Created once and kept through disabling, so that Remove gets the handler Add received.
        if (!m_WatchHandler)
            m_WatchHandler = Watch::Create<&MenuButton::OnConnectionChanged>(Ref<MenuButton>(this));
        ControllerWatcher::ConnectionChanged.Add(m_WatchHandler);
    }
}

void MenuButton::OnDisable()
{
    Follow(false);
    if (m_WatchHandler)
        ControllerWatcher::ConnectionChanged.Remove(m_WatchHandler);
}

void MenuButton::Follow(bool subscribe)
{
    // The base version follows at most one event; a null FocusEvent means the button does not take
    // the focus this way. Subclasses that need more override Follow.
    Durnex::Event<void()>* event = FocusEvent();
    if (event == nullptr)
        return;
    if (!m_FocusHandler)
        m_FocusHandler = Action::Create<&MenuButton::FocusOnEvent>(Ref<MenuButton>(this));
    if (subscribe)
        event->Add(m_FocusHandler);
    else
        event->Remove(m_FocusHandler);
}

void MenuButton::FocusOnEvent()
{
    if (!FocusCondition())
        return;
    Ref<ControllerNavigator> navigator = ControllerNavigator::get_instance();
    if (!navigator)
    {
        LogError("A menu button hands over the focus, but the scene has no ControllerNavigator.");
        return;
    }
    navigator->Select(get_ownerGameObject());
}

void MenuButton::HandleInput(POINTER_INFO& ptr)
{
    if (ptr.eventKind != ActsOn() || !MayAct())
        return;
    Act();
    // SoundAfter is asked once Act is done, so it sees the state that Act left behind. A tap
    // refused above makes no sound.
    PlaySound(SoundAfter());
}

void MenuButton::OnConnectionChanged(bool connected)
{
    // A connected controller switches off drawing and collider together, and disconnecting brings
    // both back. A missing component is passed over.
    if (Ref<E::Renderer> renderer = GetComponent<E::Renderer>())
        renderer->set_enabled(!connected);
    if (Ref<E::Collider> collider = GetComponent<E::Collider>())
        collider->set_enabled(!connected);
    if (!HidesLabel())
        return;
    if (Ref<BitmapText> label = GetComponentInSelfOrChildren<BitmapText>())
        if (Ref<E::Renderer> renderer = label->GetComponent<E::Renderer>())
            renderer->set_enabled(!connected);
}

int32_t MenuButton::MenuState()
{
    return Director()->get_MenuState();
}

bool MenuButton::InMenuScene()
{
    return Text(E::Application::get_loadedLevelName()) == N::kMainMenuScene;
}

void MenuButton::PlaySound(Sound sound)
{
    Ref<E::AudioClip> clip;
    // The menu's clips come from the navigator and the HUD's from the HUD source, which has none
    // when no HUD is installed. A null clip ends in silence.
    switch (sound)
    {
    case Sound::kNone: return;
    case Sound::kClick: clip = Navigator()->clickClip; break;
    case Sound::kDenied: clip = Navigator()->deniedClip; break;
    case Sound::kHudClick: clip = HudState::ClickClip(); break;
    }
    if (clip)
        SoundEffects::get_instance()->PlayAtZero(clip, 1.0F);
}

// ---- The menu scene's members ------------------------------------------------------------------

bool IntroSkipButton::MayAct() { return true; }
void IntroSkipButton::Act() { IntroScene::get_instance()->Skip(); }

// The MayAct and Act pairs form the way through the menu: from state 0 this button asks for 1,
// PlayButton from 1 for 2, and the area select buttons from 2 for 3, 4 or 5. A tap in another
// state does nothing, even if the button can still be touched.
bool StartButton::MayAct() { return MenuState() == 0; }
void StartButton::Act() { Director()->EnterState1(); }

bool GameCenterButton::MayAct() { return MenuState() == 0; }
void GameCenterButton::Act() { SceneNavigator::ShowGameCenter(); }

bool ShopButton::MayAct() { return MenuState() == 0; }
void ShopButton::Act() { Director()->EnterState12(); }

bool OptionsButton::MayAct() { return MenuState() == 0; }
void OptionsButton::Act() { Director()->EnterState8(); }
Durnex::Event<void()>* OptionsButton::FocusEvent() const { return &MenuDirector::EnteredState0; }

bool PlayButton::MayAct() { return MenuState() == 1; }
void PlayButton::Act() { Director()->EnterState2(); }
Durnex::Event<void()>* PlayButton::FocusEvent() const { return &MenuDirector::EnteredState1; }

bool BonusButton::MayAct() { return MenuState() == 1; }
void BonusButton::Act() { Director()->EnterState6(); }

bool AreaSelect1Button::MayAct() { return MenuState() == 2; }
void AreaSelect1Button::Act() { Director()->EnterState3(); }
Durnex::Event<void()>* AreaSelect1Button::FocusEvent() const { return &MenuDirector::EnteredState2; }

bool AreaSelect2Button::MayAct() { return MenuState() == 2; }
void AreaSelect2Button::Act() { Director()->EnterState4(); }

bool AreaSelect3Button::MayAct() { return MenuState() == 2; }
void AreaSelect3Button::Act() { Director()->EnterState5(); }

bool LockedAreaSelectButton::MayAct() { return MenuState() == 2; }
// Nothing opens, but HandleInput still plays the sound that SoundAfter chooses.
void LockedAreaSelectButton::Act() {}

namespace
{
// States 3, 4 and 5 are the ones the three area select buttons ask for, so level and area buttons
// work in each of them.
bool InLevelSelect(int32_t state) { return state >= 3 && state <= 5; }
} // namespace

void LevelButton::SetUpBeforeInput()
{
    const std::string stem = Text(areaName);
    const std::string area = AreaOfStem(stem);
    itemsFound = 0;
    for (int32_t i = 0; i < 3; ++i)
        itemsFound += ItemFound(area, levelNumber, i) ? 1 : 0;
    ShowMarkers(itemMarkers, itemsFound, "A level button");
    // The secret's key takes the stem with its separator, unlike the item keys, which use the
    // trimmed area.
    if (secretMarker && PrefsStore::GetBool(std::string(N::kSecretKeyPrefix) + stem + std::to_string(levelNumber), 0))
        secretMarker->set_enabled(true);
    if (numberText)
        numberText->SetText(std::to_string(levelNumber));
}
bool LevelButton::MayAct() { return InLevelSelect(MenuState()); }
// No separator is added here, so areaName must already end in one if the scene's name has it.
void LevelButton::Act() { LoadScene(Text(areaName) + std::to_string(levelNumber)); }

void LevelButton::Follow(bool subscribe)
{
    // m_FocusHandler stands for all three handlers: they are made together, so when it is null
    // none exists yet.
    if (!m_FocusHandler)
    {
        Ref<LevelButton> self(this);
        m_FocusHandler = Action::Create<&LevelButton::FocusInArea1>(self);
        m_Area2Handler = Action::Create<&LevelButton::FocusInArea2>(self);
        m_Area3Handler = Action::Create<&LevelButton::FocusInArea3>(self);
    }
    // A level button listens for three states, with handler i belonging to event i. The two arrays
    // must keep the same order, or a button would take the focus for another area.
    Durnex::Event<void()>* events[] = {&MenuDirector::EnteredState3, &MenuDirector::EnteredState4, &MenuDirector::EnteredState5};
    Ref<Action> handlers[] = {m_FocusHandler, m_Area2Handler, m_Area3Handler};
    for (int i = 0; i < 3; ++i)
    {
        if (subscribe)
            events[i]->Add(handlers[i]);
        else
            events[i]->Remove(handlers[i]);
    }
}

namespace
{
bool IsFirstLevelOf(const LevelButton& button, const char* area)
{
    // The separator is trimmed before comparing, so area has to be given without one. Level 1 of
    // the second area, for instance, takes the focus on EnteredState4, while level 2 never does.
    return button.levelNumber == 1 && AreaOfStem(Text(button.areaName)) == area;
}
} // namespace
void LevelButton::FocusInArea1()
{
    if (IsFirstLevelOf(*this, N::kFirstArea))
        FocusOnEvent();
}
void LevelButton::FocusInArea2()
{
    if (IsFirstLevelOf(*this, N::kSecondArea))
        FocusOnEvent();
}
void LevelButton::FocusInArea3()
{
    if (IsFirstLevelOf(*this, N::kThirdArea))
        FocusOnEvent();
}

bool LockedLevelButton::MayAct() { return InLevelSelect(MenuState()); }
void LockedLevelButton::Act() {}

AreaButton::AreaButton() { scenePrefix = Durnex::NewString(N::kAreaSceneStem); }
bool AreaButton::MayAct() { return InLevelSelect(MenuState()); }
void AreaButton::Act() { LoadScene(Text(scenePrefix) + std::to_string(number)); }

bool LockedAreaButton::MayAct() { return InLevelSelect(MenuState()); }
void LockedAreaButton::Act() {}

BonusLevelButton::BonusLevelButton() { scenePrefix = Durnex::NewString(N::kBonusLevelStem); }
void BonusLevelButton::SetUpBeforeInput()
{
    const std::string area = AreaOfStem(Text(scenePrefix));
    itemsFound = 0;
    for (int32_t i = 0; i < 3; ++i)
        itemsFound += ItemFound(area, number, i) ? 1 : 0;
    ShowMarkers(itemMarkers, itemsFound, "A bonus level button");
}
bool BonusLevelButton::MayAct() { return MenuState() == 6; }
void BonusLevelButton::Act() { LoadScene(Text(scenePrefix) + std::to_string(number)); }
Durnex::Event<void()>* BonusLevelButton::FocusEvent() const { return &MenuDirector::EnteredState6; }

bool LockedBonusButton::MayAct() { return MenuState() == 6; }
void LockedBonusButton::Act()
{
    // The state is asked for before the event is raised, so listeners run after the director's
    // change. With itemsPerStep 5, button 1 sends 0 and button 3 sends 10.
    Director()->EnterState7();
    Tapped.Raise(itemsPerStep * (number - 1));
}

bool ControlsButton::MayAct() { return MenuState() == 8; }
void ControlsButton::Act() { Director()->EnterState9(); }

bool LinkScreenButton::MayAct() { return MenuState() == 8; }
void LinkScreenButton::Act() { Director()->EnterState10(); }

bool ResetProgressButton::MayAct() { return MenuState() == 8; }
void ResetProgressButton::Act() { Director()->EnterState11(); }

bool Link2Button::MayAct() { return MenuState() == 8; }
void Link2Button::Act() { SceneNavigator::OpenLink2(); }

bool Link3Button::MayAct() { return MenuState() == 8; }
void Link3Button::Act() { SceneNavigator::OpenLink3(); }

void MusicToggle::SetUpBeforeInput()
{
    off = PrefsStore::GetBool(N::kMusicMutedKey, 0);
    ShowMarker(marker, !off);
}
bool MusicToggle::MayAct() { return MenuState() == 8; }
void MusicToggle::Act()
{
    // Flipped before the event, so a listener that reads off sees the new value. The toggle itself
    // stores nothing: from off true, a tap sets false, raises MusicOn and shows the marker.
    off = !off;
    if (off)
        MusicOff.Raise();
    else
        MusicOn.Raise();
    ShowMarker(marker, !off);
}
Durnex::Event<void()>* MusicToggle::FocusEvent() const { return &MenuDirector::EnteredState8; }

void SoundToggle::SetUpBeforeInput()
{
    off = PrefsStore::GetBool(N::kSfxMutedKey, 0);
    ShowMarker(marker, !off);
}
bool SoundToggle::MayAct() { return MenuState() == 8; }
void SoundToggle::Act()
{
    off = !off;
    if (off)
        SoundOff.Raise();
    else
        SoundOn.Raise();
    ShowMarker(marker, !off);
}

bool Link1Button::MayAct() { return MenuState() == 10; }
void Link1Button::Act() { SceneNavigator::OpenLink1(); }
Durnex::Event<void()>* Link1Button::FocusEvent() const { return &MenuDirector::EnteredState10; }

bool ResetCancelButton::MayAct() { return MenuState() == 11; }
void ResetCancelButton::Act() { Director()->RequestBack(); }

bool ResetConfirmButton::MayAct() { return MenuState() == 11; }
void ResetConfirmButton::Act() { Director()->EnterState18(); }
Durnex::Event<void()>* ResetConfirmButton::FocusEvent() const { return &MenuDirector::EnteredState11; }

void PurchaseConfirmButton::Follow(bool subscribe)
{
    // The handler starts a coroutine in place of FocusOnEvent, because the choice depends on a
    // position read a frame later.
    if (!m_FocusHandler)
        m_FocusHandler = Action::Create<&PurchaseConfirmButton::StartFocusRoutine>(Ref<PurchaseConfirmButton>(this));
    if (subscribe)
        MenuDirector::EnteredState13.Add(m_FocusHandler);
    else
        MenuDirector::EnteredState13.Remove(m_FocusHandler);
}
void PurchaseConfirmButton::StartFocusRoutine()
{
    StartCoroutine(Durnex::NewString(N::kPurchaseFocusRoutine));
}
Durnex::Enumerator PurchaseConfirmButton::PurchaseFocusRoutine()
{
    // Waits one frame after the event before looking at the position; y -1 would pass the test
    // below and y 0 would not.
    co_yield nullptr;
    // Only the confirm button of the view that came into the screen.
    if (get_transform()->get_position().y < 0.0F)
        FocusOnEvent();
}
bool PurchaseConfirmButton::MayAct() { return MenuState() == 13; }
void PurchaseConfirmButton::Act()
{
    // A button without a target does nothing, and a target with no method for the message raises
    // no error because of the option given.
    if (target)
        target->SendMessage(Durnex::NewString(N::kPurchaseMessage), E::SendMessageOptions::DontRequireReceiver);
}

bool QuitCancelButton::MayAct() { return MenuState() == 16; }
void QuitCancelButton::Act() { Director()->RequestBack(); }
Durnex::Event<void()>* QuitCancelButton::FocusEvent() const { return &MenuDirector::Reserved1; }

bool QuitConfirmButton::MayAct() { return MenuState() == 16; }
void QuitConfirmButton::Act() { SceneNavigator::Quit(); }

// The scripts' test asks for state 18 and, read again, 15 at once: it never
// blocks, so back acts in every state.
bool BackButton::MayAct() { return true; }
void BackButton::Act() { Director()->RequestBack(); }

// ---- The level scenes' members ------------------------------------------------------------------

bool PauseButton::MayAct() { return HudState::Get() == HudState::kRunning; }
void PauseButton::Act()
{
    // In the paused state this button's MayAct fails and those of Resume, Restart and Quit pass.
    // Setting it before the session call means code run by Pause already reads 1.
    HudState::Set(HudState::kPaused);
    Session()->Pause();
}

bool ResumeButton::MayAct() { return HudState::Get() == HudState::kPaused; }
void ResumeButton::Act()
{
    HudState::Set(HudState::kRunning);
    Session()->Resume();
}

bool RestartButton::MayAct() { return HudState::Get() == HudState::kPaused; }
void RestartButton::Act() { Session()->RestartLevel(); }

bool QuitToMenuButton::MayAct() { return HudState::Get() == HudState::kPaused; }
void QuitToMenuButton::Act() { Session()->GoToMainMenu(); }

bool PauseControlsButton::MayAct() { return HudState::Get() == HudState::kPaused; }
void PauseControlsButton::Act() { ControlsRequested.Raise(); }
MenuButton::Sound PauseControlsButton::SoundAfter() const { return InMenuScene() ? Sound::kClick : Sound::kHudClick; }

// The button serves both the menu and the levels. The scene test comes first, so the menu's
// director is asked only in the menu scene and the HUD state only outside it.
bool ControlsLayoutButton::MayAct() { return InMenuScene() ? MenuState() == 9 : HudState::Get() == HudState::kPaused; }
void ControlsLayoutButton::Act() { LayoutEditRequested.Raise(); }
MenuButton::Sound ControlsLayoutButton::SoundAfter() const { return InMenuScene() ? Sound::kClick : Sound::kHudClick; }

bool LayoutResetButton::MayAct() { return InMenuScene() ? MenuState() == 9 : HudState::Get() == HudState::kPaused; }
void LayoutResetButton::Act() { ResetRequested.Raise(); }
MenuButton::Sound LayoutResetButton::SoundAfter() const { return InMenuScene() ? Sound::kClick : Sound::kHudClick; }

bool ResultsMenuButton::MayAct() { return HudState::Get() == HudState::kCompleted; }
void ResultsMenuButton::Act()
{
    // Leaving the completed state first shuts out all three results buttons: once 2 turns to 3, a
    // second tap on this or another fails MayAct, so the session gets one request.
    HudState::Set(HudState::kLeaving);
    Session()->GoToMainMenu();
}

bool ResultsNextButton::MayAct() { return HudState::Get() == HudState::kCompleted; }
void ResultsNextButton::Act()
{
    HudState::Set(HudState::kLeaving);
    Session()->LoadNextLevel();
}

bool ResultsRetryButton::MayAct() { return HudState::Get() == HudState::kCompleted; }
void ResultsRetryButton::Act()
{
    HudState::Set(HudState::kLeaving);
    Session()->RestartLevel();
}

bool StartHintButton::MayAct() { return !tapped; }
void StartHintButton::Act()
{
    // The flag goes up before the event, so a tap arriving while listeners run is refused.
    tapped = true;
    Tapped.Raise();
}

bool ResultsHintButton::MayAct() { return !tapped; }
void ResultsHintButton::Act()
{
    // As with the start hint, a second tap raises no event and plays no sound, since HandleInput
    // stops at MayAct.
    tapped = true;
    Tapped.Raise();
}
