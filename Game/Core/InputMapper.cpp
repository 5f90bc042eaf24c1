/*
 * Turns buttons, axes, touch flags and swipes into the game's commands, and watches whether a
 * controller is connected. A command first looks at the flag the touch buttons set, then asks the
 * engine under the composed player name. Swipe tracking moves on only when it is asked for, so it
 * depends on being called while a touch lasts. The watcher runs a polling coroutine that is
 * stopped on pause and started again on resume, and raises its event only when the connection
 * state changes.
 */
#include "Game/Core/InputMapper.h"
#include <cstdio>
#include "ScriptAPI/EngineServices.h"
#include "Game/Core/LevelSession.h"
#include "Game/Core/ParentUtil.h"
#include "Game/GameNames.h"
#include "ScriptAPI/InputClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/KitScriptApi.h"

using Durnex::Ref;
namespace E = OrvelEngine;
namespace N = GameNames;

namespace
{
// The swipe switch compares the engine's phase number with these values, so they must stay equal
// to the engine's.
enum TouchPhase : int32_t
{
    kBegan = 0,
    kMoved = 1,
    kStationary = 2,
    kEnded = 3,
    kCancelled = 4,
};

constexpr int32_t kNeverSleep = -1;
constexpr int32_t kSystemSleepSetting = -2;
} // namespace

void InputMapper::Awake()
{
    ParentUtil::ParentToTagged(get_transform(), N::kManagersTag);
}

// The player's name of an input: the base name with the player suffix. The
// commands are read every frame, so each name's script string is kept (one
// slot per base name the mapper reads; the names are the game's constants).
Ref<System::String> InputMapper::ComposeName(const char* baseName)
{
    // The base name is compared by address, not by text, so callers should pass the shared
    // constants; an equal text at another address takes a slot of its own.
    struct KeptName
    {
        const char* base = nullptr;
        KitScriptApi::CachedScriptString string;
    };
    static KeptName s_Names[8];
    char composed[KitScriptApi::ShortText::kCapacity + 1];
    std::snprintf(composed, sizeof(composed), "%s%s", baseName, N::kPlayerInputSuffix);
    // Slots fill from the front and are not released, so the first null base ends the search: the
    // name is new and takes that slot. Once eight other names are held, the code below makes a new
    // string on each call.
    for (KeptName& kept : s_Names)
        if (kept.base == baseName || kept.base == nullptr)
        {
            kept.base = baseName;
            lastName = kept.string.Get(composed);
            return lastName;
        }
    lastName = Durnex::NewString(composed);
    return lastName;
}

bool InputMapper::GetButtonDown(const char* baseName)
{
    return E::Input::GetButtonDown(ComposeName(baseName));
}

float InputMapper::GetAxisRaw(const char* baseName)
{
    return E::Input::GetAxisRaw(ComposeName(baseName));
}

bool InputMapper::GetJumpDown()
{
    return jumpFlag || GetButtonDown(N::kJumpInput);
}

bool InputMapper::GetAttackDown()
{
    return attackFlag || GetButtonDown(N::kMeleeInput);
}

bool InputMapper::GetRangedAttackDown()
{
    return rangedFlag || GetButtonDown(N::kShootInput);
}

int32_t InputMapper::GetHorizontal()
{
    if (GetAxisRaw(N::kHorizontalInput) > 0.0F || rightFlag)
        return 1;
    if (GetAxisRaw(N::kHorizontalInput) < 0.0F || leftFlag)
        return -1;
    return 0;
}

bool InputMapper::GetDropDown()
{
    // The swipe is asked first so that its tracking advances on each call. The other way to drop
    // is a jump press while the vertical axis points down.
    return DetectSwipeDown() || (GetAxisRaw(N::kVerticalInput) < 0.0F && GetJumpDown());
}

bool InputMapper::DetectSwipeDown()
{
    // The first touch may be the finger on a button, so no swipe is tracked meanwhile; the swipe
    // fields keep their values.
    if (actionButtonsHeld || moveButtonsHeld)
        return false;
    if (E::Input::get_touchCount() > 0)
    {
        const E::TouchInfo touch = E::Input::GetTouch(0);
        switch (touch.get_touchPhase())
        {
        case kBegan:
            swipeDetected = false;
            swipeLatched = false;
            swipeStart = touch.get_screenPosition();
            break;
        case kMoved:
            // Downward travel since the touch began. With a threshold of 50, going from y 400 to
            // 350 counts and to 360 does not. The latch lets one touch set swipeDetected only
            // once.
            if (swipeStart.y - touch.get_screenPosition().y >= swipeThreshold && !swipeLatched)
            {
                swipeDetected = true;
                swipeLatched = true;
            }
            break;
        case kEnded:
        case kCancelled:
            swipeLatched = false;
            swipeDetected = false;
            break;
        default:
            break;
        }
    }
    return swipeDetected;
}

// ---- ControllerWatcher -----------------------------------------------------------------------
Durnex::Event<void(bool)> ControllerWatcher::ConnectionChanged;

void ControllerWatcher::Awake()
{
    ParentUtil::ParentToTagged(get_transform(), N::kManagersTag);
}

void ControllerWatcher::OnEnable()
{
    m_PauseHandler = Durnex::Delegate<void(bool)>::Create<&ControllerWatcher::OnPauseChanged>(Ref<ControllerWatcher>(this));
    LevelSession::add_PauseChanged(m_PauseHandler);
}

void ControllerWatcher::OnDisable()
{
    LevelSession::remove_PauseChanged(m_PauseHandler);
}

void ControllerWatcher::Start()
{
    StartCoroutine(Durnex::NewString(N::kPollControllers));
}

Durnex::Enumerator ControllerWatcher::PollControllers()
{
    for (;;)
    {
        Ref<Durnex::Array<Ref<System::String>>> names = E::Input::GetJoystickNames();
        const int32_t count = names.Get() != nullptr ? names->Length() : 0;
        // Only the step between none and some matters: going from two controllers to one changes
        // nothing here.
        if (connected && count == 0)
        {
            connected = false;
            ConnectionChanged.Raise(false);
            E::Screen::set_sleepTimeout(kSystemSleepSetting);
        }
        else if (!connected && count > 0)
        {
            connected = true;
            ConnectionChanged.Raise(true);
            E::Screen::set_sleepTimeout(kNeverSleep);
        }
        if (m_PollWait.Get() == nullptr || m_PollWait->m_Seconds != pollInterval)
            m_PollWait = Durnex::New<E::WaitForSeconds>(pollInterval);
        co_yield m_PollWait;
    }
}

void ControllerWatcher::OnPauseChanged(bool paused)
{
    // The loop checks before it waits, so a controller plugged in or removed during the pause is
    // noticed when the poll restarts, not an interval later.
    if (paused)
        StopCoroutine(Durnex::NewString(N::kPollControllers));
    else
        StartCoroutine(Durnex::NewString(N::kPollControllers));
}
