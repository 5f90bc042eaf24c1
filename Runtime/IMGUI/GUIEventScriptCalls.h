#pragma once

// Registers the native side of OrvelEngine.Event's script calls: a script
// event's record (its first field after the object header) read and written
// field by field, the type as the GUI state lets a view or a control see
// it, the current event of the GUI state, and the GUI event queue. Runs
// with the player's internal-call step.
void RegisterGUIEventInternalCalls();
