#pragma once

// Native bodies of the script calls of the social platform's two script
// classes, GameCenterPlatform (static) and GcLeaderboard (instance), over the
// social bridge (GameCenterBridge.h). None of them raises a script exception:
// failures reach scripts only as the bridge's 0 answers and empty arrays.
void RegisterGameCenterInternalCalls();
