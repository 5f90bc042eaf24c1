#include "Runtime/Misc/PlayerState.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Streaming/BuildSettings.h"
#include "Runtime/Streaming/PreloadManager.h"

namespace
{
int32_t s_PlayerState = kPlayerRunning;
// -1 not decided yet, else whether the project data is newer than
// kFocusMessagesDataVersionString
// (decided once per process).
int s_FocusMessagesWanted = -1;

// Each run of the engine starts running, with the focus decision to make.
void ResetPlayerState()
{
    s_PlayerState = kPlayerRunning;
    s_FocusMessagesWanted = -1;
}
RegisterStartupShutdown s_RegisterPlayerStateReset(&ResetPlayerState, nullptr, 0);

void ResetCursor()
{
    if (ScreenManager* screen = ScreenManager::Get())
    {
        screen->StoreCursorInsideWindow(false);
        screen->SetLockCursor(false);
    }
}
} // namespace

int32_t PlayerState()
{
    return s_PlayerState;
}

void SetPlayerStateDirectly(int32_t state)
{
    s_PlayerState = state;
}

void ChangePlayerState(int32_t newState)
{
    if (newState == s_PlayerState || (s_PlayerState == kPlayerPaused && newState == kPlayerTransitional))
        return;
    if (BuildSettingsIfPresent() == nullptr)
        return;
    AudioPauseAll(newState != kPlayerRunning);
    if (TimeManager* time = TimeManager::Get())
        time->MarkResumed();
    if (newState == kPlayerPaused)
    {
        ResetCursor();
        s_PlayerState = kPlayerPaused;
        SendMessageToAllActiveGameObjects(kOnApplicationPause, MessageData::FromBool(true));
    }
    else if (newState == kPlayerRunning)
    {
        s_PlayerState = kPlayerRunning;
        SendMessageToAllActiveGameObjects(kOnApplicationPause, MessageData::FromBool(false));
    }
    else
    {
        s_PlayerState = newState;
    }
}

void ApplyPlayerFocus(bool focused)
{
    const BuildSettings* build = BuildSettingsIfPresent();
    if (build == nullptr)
        return;
    if (s_FocusMessagesWanted < 0)
        s_FocusMessagesWanted =
            static_cast<uint32_t>(build->GetVersionNumber()) > VersionStringToNumber(kFocusMessagesDataVersionString) ? 1 : 0;
    if (s_FocusMessagesWanted == 1)
        SendMessageToAllActiveGameObjects(kOnApplicationFocus, MessageData::FromBool(focused));
}

bool RequestPlayerQuit(bool force)
{
    if (ManagerSlotAt(kPlayerSettingsSlot) == nullptr)
        return true;
    InputManager* input = InputManager::Get();
    if (input != nullptr)
        input->RequestQuit();
    SendMessageToAllActiveGameObjects(kOnApplicationQuit, MessageData());
    // A script may have destroyed the manager while it heard the message.
    input = InputManager::Get();
    if (!force && input != nullptr && !input->IsQuitRequested())
        return false;
    AudioStopEveryVideoTexture();
    for (int slot : {kNetworkManagerSlot, kMasterServerInterfaceSlot})
    {
        if (GameManager* manager = static_cast<GameManager*>(ManagerSlotAt(slot)))
            manager->NetworkOnApplicationQuit();
    }
    ResetCursor();
    StopPreloadManager();
    return true;
}
