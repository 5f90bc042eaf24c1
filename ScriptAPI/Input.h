#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
using Durnex::Ref;

// OrvelEngine.KeyCode: a key's number in the engine's key sets (0 to 569);
// mouse button b is 323 + b.
enum class KeyCode : int32_t
{
    None = 0,
    Mouse0 = 323,
    Mouse1 = 324,
    Mouse2 = 325,
    Mouse3 = 326,
    Mouse4 = 327,
    Mouse5 = 328,
    Mouse6 = 329,
};

// OrvelEngine.IMECompositionMode: how the input method composes text.
enum class IMECompositionMode : int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};

// OrvelEngine.TouchInfo: one touch as the engine's touch table records it,
// copied whole (40 bytes).
struct TouchInfo
{
    int32_t m_TouchId;
    Vector2 m_ScreenPosition;
    // Carried for the engine; the script API reads neither.
    Vector2 m_RawPosition;
    Vector2 m_MoveDelta;
    float m_TimeDelta;
    int32_t m_TapCount;
    // 0 began, 1 moved, 2 stationary, 3 ended, 4 cancelled.
    int32_t m_TouchPhase;

    int32_t get_touchId() const { return m_TouchId; }
    Vector2 get_screenPosition() const { return m_ScreenPosition; }
    Vector2 get_moveDelta() const { return m_MoveDelta; }
    int32_t get_touchPhase() const { return m_TouchPhase; }
};
static_assert(sizeof(TouchInfo) == 40, "the engine copies 40-byte touch records");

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
