#pragma once
#include <cstdint>

// The player's state with the pause, focus and quit messages to scripts.
// Main thread only.
enum PlayerStateValue : int32_t
{
    kPlayerRunning = 0,
    kPlayerTransitional = 1,
    kPlayerPaused = 2,
};

int32_t PlayerState();
// Pause (2) and resume (0): audio, the clocks' resume step and the
// "OnApplicationPause" message. Ignored until BuildSettings is loaded; a
// change to the current state, or from paused to 1, does nothing.
void ChangePlayerState(int32_t newState);
// "OnApplicationFocus" with the flag, for project data newer than 2.6.1f3.
void ApplyPlayerFocus(bool focused);
// Raises the input manager's quit request and tells the scripts
// ("OnApplicationQuit"), which may clear it to cancel. Without force a
// cancelled quit gives false; otherwise the quit proceeds: video textures,
// network managers, the cursor and the loading thread stop. True at once
// while no PlayerSettings is loaded.
bool RequestPlayerQuit(bool force);

// Sets the state without any message (start and shutdown of the player).
void SetPlayerStateDirectly(int32_t state);
