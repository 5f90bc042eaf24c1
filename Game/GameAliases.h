#pragma once
// The other names the menus and the HUD know the game's classes and
// members by, each mapped to the class or member that does the work.
//
// LevelTimer::get_StarsOwned  = LevelTimer::get_RecordsSaved   (star k owned = time record k held)
// LevelTimer::get_NewStars    = LevelTimer::get_RecordsThisPlay (star k earned in this play)
// (member forwarders of LevelTimer, so callers and the script image reach them on the timer itself)
#include "Game/Core/LevelTimer.h"

// The stars' flags are the time records' flags.
using LevelStarFlags = LevelTimer::Flags;
