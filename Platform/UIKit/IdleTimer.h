#pragma once

// The application's idle-timer-disabled property: while it is set the
// system never dims or locks the screen. Clear at start.
bool IsIdleTimerDisabled();
void SetIdleTimerDisabled(bool disabled);
