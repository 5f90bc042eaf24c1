#pragma once
#include <cstdint>
#include "Runtime/Core/Math.h"

// What the script side passes by reference to
// OrvelEngine.GUIStyle::Internal_Draw: the style's address, the rect and
// four flags (non-zero = set).
struct GUIStyleDrawArguments
{
    void* target;
    Rectf position;
    int32_t isHover;
    int32_t isActive;
    int32_t on;
    int32_t hasKeyboardFocus;
};

// Registers the native side of the GUI state's script calls of
// OrvelEngine.GUI, OrvelEngine.GUIUtility and OrvelEngine.GUIClip (colours,
// the changed flag, control ids, the hot and keyboard controls, the copy
// buffer, the GUI depth, the mouse-used flag, the clip stack, the windows
// and the native label, button and toggle), then the style records' calls. Runs with the player's
// internal-call step.
void RegisterIMGUIInternalCalls();
// The record calls of OrvelEngine.GUIStyleState, OrvelEngine.RectOffset and
// OrvelEngine.GUIStyle, its measuring and drawing among them.
void RegisterGUIStyleInternalCalls();
// Drops the remembered default skin: a later engine run of the process hands
// its instance id out again, maybe to another object.
void ForgetDefaultGUISkin();
