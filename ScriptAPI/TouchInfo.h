#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "ScriptAPI/Vector2.h"

namespace OrvelEngine
{
// OrvelEngine.TouchInfo: one touch as the engine's touch table records it,
// copied whole (40 bytes).
struct TouchInfo
{
    // Passed to and from the engine as its TouchInfo (named: declaring it would
    // hide this type from code that uses this namespace).
    static constexpr char kNativeValueTypeName[] = "TouchInfo";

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

void RegisterTouchInfoClass(Durnex::Image* image);
} // namespace OrvelEngine
