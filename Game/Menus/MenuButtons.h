#pragma once
// The scripts beside the menu's and the pause menu's kit controls: each
// turns the pointer events of its control into one game action, taken only
// in its own menu (or HUD) state so that a button on a screen sliding away
// does nothing, then plays its sound. Some hand the controller focus to
// their control when their screen comes up, some hide their control while
// a game controller is connected.
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptDelegate.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "TouchUI/Input/PointerInfo.h"

class BitmapText;
class SpriteControlBase;

// The common shape: the kit control's input handler, the state test, the
// action, the sound after it; the focus hook and the controller watch.
class MenuButton : public OrvelEngine::DurnexBehaviour
{
public:
    using Action = Durnex::Delegate<void()>;
    using Watch = Durnex::Delegate<void(bool)>;

    void Start();
    void OnEnable();
    void OnDisable();
    // A script removed before its control: the control forgets it.
    void OnDestroy();
    // The kit calls it with each pointer event of the control.
    void HandleInput(POINTER_INFO& ptr);
    // A focus hook's event: the focus to this control, when the hook's condition holds.
    void FocusOnEvent();
    void OnConnectionChanged(bool connected);

    enum class Sound
    {
        kNone,
        kClick,
        kDenied,
        kHudClick,
    };

protected:
    virtual InputEvent ActsOn() const { return InputEvent::Tap; }
    virtual bool MayAct() = 0;
    virtual void Act() = 0;
    virtual Sound SoundAfter() const { return Sound::kClick; }
    // The event after which this control takes the focus; null for none.
    virtual Durnex::Event<void()>* FocusEvent() const { return nullptr; }
    virtual bool FocusCondition() { return true; }
    virtual void Follow(bool subscribe);
    virtual void SetUpBeforeInput() {}
    // Touch-only: hidden and unhittable while a controller is connected.
    virtual bool TouchOnly() const { return false; }
    virtual bool HidesLabel() const { return false; }

    static int32_t MenuState();
    static bool InMenuScene();
    void PlaySound(Sound sound);

    Durnex::Ref<Action> m_FocusHandler;
    Durnex::Ref<Watch> m_WatchHandler;

private:
    // Only to take the handler back off the control.
    Durnex::Ref<SpriteControlBase> m_Control;
};

#define MENU_BUTTON_OVERRIDES                                                                                          \
protected:                                                                                                             \
    bool MayAct() override;                                                                                            \
    void Act() override;

class IntroSkipButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    InputEvent ActsOn() const override { return InputEvent::Press; }
    Sound SoundAfter() const override { return Sound::kNone; }
};
class StartButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    InputEvent ActsOn() const override { return InputEvent::Press; }
};
class GameCenterButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
};
class ShopButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
};
class OptionsButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    Durnex::Event<void()>* FocusEvent() const override;
};
class PlayButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    Durnex::Event<void()>* FocusEvent() const override;
};
class BonusButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
};
class AreaSelect1Button : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    Durnex::Event<void()>* FocusEvent() const override;
};
class AreaSelect2Button : public MenuButton
{
    MENU_BUTTON_OVERRIDES
};
class AreaSelect3Button : public MenuButton
{
    MENU_BUTTON_OVERRIDES
};
class LockedAreaSelectButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override { return Sound::kDenied; }
};

class LevelButton : public MenuButton
{
public:
    int32_t levelNumber = 0;
    Durnex::Ref<System::String> areaName;
    Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::Renderer>>> itemMarkers;
    Durnex::Ref<OrvelEngine::Renderer> secretMarker;
    Durnex::Ref<BitmapText> numberText;
    int32_t itemsFound = 0;

    void FocusInArea1();
    void FocusInArea2();
    void FocusInArea3();

    MENU_BUTTON_OVERRIDES
    void SetUpBeforeInput() override;
    void Follow(bool subscribe) override;

private:
    Durnex::Ref<Action> m_Area2Handler;
    Durnex::Ref<Action> m_Area3Handler;
};
class LockedLevelButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override { return Sound::kDenied; }
};
class AreaButton : public MenuButton
{
public:
    int32_t number = 0;
    Durnex::Ref<System::String> scenePrefix;
    AreaButton();
    MENU_BUTTON_OVERRIDES
};
class LockedAreaButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override { return Sound::kDenied; }
};
class BonusLevelButton : public MenuButton
{
public:
    int32_t number = 0;
    Durnex::Ref<Durnex::Array<Durnex::Ref<OrvelEngine::Renderer>>> itemMarkers;
    Durnex::Ref<System::String> scenePrefix;
    int32_t itemsFound = 0;
    BonusLevelButton();
    MENU_BUTTON_OVERRIDES
    void SetUpBeforeInput() override;
    Durnex::Event<void()>* FocusEvent() const override;
    bool FocusCondition() override { return number == 1; }
};
class LockedBonusButton : public MenuButton
{
public:
    int32_t number = 0;
    int32_t itemsPerStep = 10;
    // The number of collected items the tapped bonus level asks for.
    static Durnex::Event<void(int32_t)> Tapped;
    static void add_Tapped(Durnex::Ref<Durnex::Delegate<void(int32_t)>> handler) { Tapped.Add(handler); }
    static void remove_Tapped(Durnex::Ref<Durnex::Delegate<void(int32_t)>> handler) { Tapped.Remove(handler); }
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override { return Sound::kDenied; }
};
class ControlsButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    bool TouchOnly() const override { return true; }
    bool HidesLabel() const override { return true; }
};
class LinkScreenButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
};
class ResetProgressButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
};
class Link2Button : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override { return Sound::kNone; }
};
class Link3Button : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override { return Sound::kNone; }
};

// The music and sound switches: flip their own flag and marker and raise
// their events; the music player and the sound effects keep the preference.
class MusicToggle : public MenuButton
{
public:
    Durnex::Ref<OrvelEngine::GameObject> marker;
    bool off = false;
    static Durnex::Event<void()> MusicOff;
    static Durnex::Event<void()> MusicOn;
    static void add_MusicOff(Durnex::Ref<Action> handler) { MusicOff.Add(handler); }
    static void remove_MusicOff(Durnex::Ref<Action> handler) { MusicOff.Remove(handler); }
    static void add_MusicOn(Durnex::Ref<Action> handler) { MusicOn.Add(handler); }
    static void remove_MusicOn(Durnex::Ref<Action> handler) { MusicOn.Remove(handler); }
    MENU_BUTTON_OVERRIDES
    void SetUpBeforeInput() override;
    Durnex::Event<void()>* FocusEvent() const override;
};
class SoundToggle : public MenuButton
{
public:
    Durnex::Ref<OrvelEngine::GameObject> marker;
    bool off = false;
    static Durnex::Event<void()> SoundOff;
    static Durnex::Event<void()> SoundOn;
    static void add_SoundOff(Durnex::Ref<Action> handler) { SoundOff.Add(handler); }
    static void remove_SoundOff(Durnex::Ref<Action> handler) { SoundOff.Remove(handler); }
    static void add_SoundOn(Durnex::Ref<Action> handler) { SoundOn.Add(handler); }
    static void remove_SoundOn(Durnex::Ref<Action> handler) { SoundOn.Remove(handler); }
    MENU_BUTTON_OVERRIDES
    void SetUpBeforeInput() override;
};
class Link1Button : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    Durnex::Event<void()>* FocusEvent() const override;
};
class ResetCancelButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
};
class ResetConfirmButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    Durnex::Event<void()>* FocusEvent() const override;
};
// Confirms a purchase: the chosen shop entry on `target` answers the
// purchase message.
class PurchaseConfirmButton : public MenuButton
{
public:
    Durnex::Ref<OrvelEngine::GameObject> target;
    void StartFocusRoutine();
    Durnex::Enumerator PurchaseFocusRoutine();
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override { return Sound::kNone; }
    void Follow(bool subscribe) override;
};
// The quit screen's pair: state 16 and the event they follow are never
// reached, so both stay inert.
class QuitCancelButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    Durnex::Event<void()>* FocusEvent() const override;
};
class QuitConfirmButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
};
class BackButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    bool TouchOnly() const override { return true; }
};

// In-level buttons: they test the HUD state.
class PauseButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override { return Sound::kNone; }
};
class ResumeButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override { return Sound::kHudClick; }
};
class RestartButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override { return Sound::kHudClick; }
};
class QuitToMenuButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override { return Sound::kHudClick; }
};
// Used in both scenes: the menu scene's click there, the HUD's elsewhere.
class PauseControlsButton : public MenuButton
{
public:
    static Durnex::Event<void()> ControlsRequested;
    static void add_ControlsRequested(Durnex::Ref<Action> handler) { ControlsRequested.Add(handler); }
    static void remove_ControlsRequested(Durnex::Ref<Action> handler) { ControlsRequested.Remove(handler); }
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override;
    bool TouchOnly() const override { return true; }
    bool HidesLabel() const override { return true; }
};
class ControlsLayoutButton : public MenuButton
{
public:
    static Durnex::Event<void()> LayoutEditRequested;
    static void add_LayoutEditRequested(Durnex::Ref<Action> handler) { LayoutEditRequested.Add(handler); }
    static void remove_LayoutEditRequested(Durnex::Ref<Action> handler) { LayoutEditRequested.Remove(handler); }
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override;
};
class LayoutResetButton : public MenuButton
{
public:
    static Durnex::Event<void()> ResetRequested;
    static void add_ResetRequested(Durnex::Ref<Action> handler) { ResetRequested.Add(handler); }
    static void remove_ResetRequested(Durnex::Ref<Action> handler) { ResetRequested.Remove(handler); }
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override;
};
// The results screen's three: the first tapped moves the HUD on to
// leaving, so the others find it no longer completed.
class ResultsMenuButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override { return Sound::kNone; }
};
class ResultsNextButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override { return Sound::kNone; }
};
class ResultsRetryButton : public MenuButton
{
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override { return Sound::kNone; }
};
// One-shot hints: the first tap raises the event, later ones nothing.
class StartHintButton : public MenuButton
{
public:
    bool tapped = false;
    static Durnex::Event<void()> Tapped;
    static void add_Tapped(Durnex::Ref<Action> handler) { Tapped.Add(handler); }
    static void remove_Tapped(Durnex::Ref<Action> handler) { Tapped.Remove(handler); }
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override { return Sound::kNone; }
};
class ResultsHintButton : public MenuButton
{
public:
    bool tapped = false;
    static Durnex::Event<void()> Tapped;
    static void add_Tapped(Durnex::Ref<Action> handler) { Tapped.Add(handler); }
    static void remove_Tapped(Durnex::Ref<Action> handler) { Tapped.Remove(handler); }
    MENU_BUTTON_OVERRIDES
    Sound SoundAfter() const override { return Sound::kNone; }
};

#undef MENU_BUTTON_OVERRIDES

void ResetMenuButtonStatics();
