#pragma once

// Registers the native side of the GUI state's script calls of
// OrvelEngine.GUI, OrvelEngine.GUIUtility and OrvelEngine.GUIClip (colours,
// the changed flag, control ids, the hot and keyboard controls, the copy
// buffer, the GUI depth, the mouse-used flag, the clip stack and the
// windows), then the style records' calls. Runs with the player's
// internal-call step.
void RegisterIMGUIInternalCalls();
// The record calls of OrvelEngine.GUIStyleState, OrvelEngine.RectOffset and
// OrvelEngine.GUIStyle (the drawing and measuring ones come with drawing).
void RegisterGUIStyleInternalCalls();
