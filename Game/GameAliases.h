#pragma once
// The other names the menus and the HUD know the game's classes and
// members by, each mapped to the class or member that does the work.
//
// LevelTimer::get_StarsOwned  = LevelTimer::get_RecordsSaved   (star k owned = time record k held)
// LevelTimer::get_NewStars    = LevelTimer::get_RecordsThisPlay (star k earned in this play)
// (member forwarders of LevelTimer, so callers and the script image reach them on the timer itself)
// TouchButtons                = TouchMoveButtons and TouchActionButtons (the two on-screen panels)
// CarriedItemPickup::Collected = KeyPickup::Collected (the level's key is the carried item)
// CarriedItemUseTrigger::Used  = KeyLock::Opened      (the lock uses the key up)
// ControlsEditButton::EditStarted     = PauseControlsButton::ControlsRequested  (the game core hears
// ControlsDoneButton::EditFinished    = ControlsLayoutButton::LayoutEditRequested  these three through
// ControlsResetButton::ResetRequested = LayoutResetButton::ResetRequested        Menus/MenuEventBridge)
// PageSequenceB::Finished             = ClosingPages::SequenceEnded (through Menus/MenuEventBridge too)
#include "Game/Core/LevelTimer.h"
#include "Game/Core/TouchActionButtons.h"
#include "Game/Core/TouchMoveButtons.h"
#include "Game/World/Level/KeyLock.h"
#include "Game/World/Level/Pickups.h"

// The stars' flags are the time records' flags.
using LevelStarFlags = LevelTimer::Flags;

// The two on-screen touch-control classes, in the order the layout screen
// re-parents their first live objects.
struct TouchButtons
{
    using Move = TouchMoveButtons;
    using Action = TouchActionButtons;
};

// The carried item's pickup: the key, whose Collected event it is.
using CarriedItemPickup = KeyPickup;

// The level object that uses the carried item up: the key lock, whose
// opening is the use.
struct CarriedItemUseTrigger
{
    using Handler = Durnex::Ref<Durnex::Delegate<void()>>;
    static inline Durnex::Event<void()>& Used = KeyLock::Opened;
    static void add_Used(Handler handler) { KeyLock::add_Opened(handler); }
    static void remove_Used(Handler handler) { KeyLock::remove_Opened(handler); }
};
