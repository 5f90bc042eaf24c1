#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/IMECompositionMode.h"
#include "ScriptAPI/KeyCode.h"
#include "ScriptAPI/TouchInfo.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
using Durnex::Ref;

// OrvelEngine.Input: keys, axes, virtual buttons, the mouse, touches and
// text input, as the engine's input manager saw them this frame.
struct Input
{
    // Raises OrvelException "Invalid KeyCode enum." outside 0..569; None reads false.
    static bool GetKeyDown(KeyCode key);
    // 0 and false for an axis name that no axis has.
    static float GetAxis(Ref<System::String> axisName);
    static float GetAxisRaw(Ref<System::String> axisName);
    static bool GetButton(Ref<System::String> buttonName);
    static bool GetButtonDown(Ref<System::String> buttonName);
    static bool GetButtonUp(Ref<System::String> buttonName);
    static Ref<Durnex::Array<Ref<System::String>>> GetJoystickNames();
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    static Vector3 get_mousePosition();
    static Vector3 get_mouseScrollDelta();
    static Ref<System::String> get_inputString();
    static int32_t get_touchCount();
    // OrvelException "Index out of bounds." outside 0..touchCount-1.
    static TouchInfo GetTouch(int32_t index);
    // The current touches, in table order; empty without touches.
    static Ref<Durnex::Array<TouchInfo>> get_allTouches();
    static bool get_mouseAvailable() { return false; }
    static bool get_touchAvailable() { return true; }
    static void set_imeCompositionMode(IMECompositionMode mode);
    static Ref<System::String> get_compositionString();
    static void set_compositionCursorPos(Vector2 position);
};

void RegisterInputClasses(Durnex::Image* image);
} // namespace OrvelEngine
