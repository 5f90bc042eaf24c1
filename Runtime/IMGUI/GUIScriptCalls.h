#pragma once

// Registers the native side of the GUI state's script calls of
// OrvelEngine.GUI, OrvelEngine.GUIUtility and OrvelEngine.GUIClip (colours,
// the changed flag, control ids, the hot and keyboard controls, the copy
// buffer, the GUI depth, the mouse-used flag and the clip stack). Runs with
// the player's internal-call step.
void RegisterIMGUIInternalCalls();
