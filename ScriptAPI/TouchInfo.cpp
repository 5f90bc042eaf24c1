/*
 * Describes the touch record to the script runtime, with its fields as private data and four
 * getters as the part scripts read.
 */
#include "ScriptAPI/TouchInfo.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
void RegisterTouchInfoClass(Durnex::Image* image)
{
    using namespace Durnex;
    // The fields without a getter are listed too, so the description covers the whole record: 4 +
    // 8 + 8 + 8 + 4 + 4 + 4 = 40 bytes. A field added to the struct needs a line here.
    ClassBuilder<TouchInfo>(image, "OrvelEngine", "TouchInfo")
        .Field("m_TouchId", &TouchInfo::m_TouchId, {.flags = kFieldPrivate})
        .Field("m_ScreenPosition", &TouchInfo::m_ScreenPosition, {.flags = kFieldPrivate})
        .Field("m_RawPosition", &TouchInfo::m_RawPosition, {.flags = kFieldPrivate})
        .Field("m_MoveDelta", &TouchInfo::m_MoveDelta, {.flags = kFieldPrivate})
        .Field("m_TimeDelta", &TouchInfo::m_TimeDelta, {.flags = kFieldPrivate})
        .Field("m_TapCount", &TouchInfo::m_TapCount, {.flags = kFieldPrivate})
        .Field("m_TouchPhase", &TouchInfo::m_TouchPhase, {.flags = kFieldPrivate})
        .Method<&TouchInfo::get_touchId>("get_touchId")
        .Method<&TouchInfo::get_screenPosition>("get_screenPosition")
        .Method<&TouchInfo::get_moveDelta>("get_moveDelta")
        .Method<&TouchInfo::get_touchPhase>("get_touchPhase")
        .Build();
}
} // namespace OrvelEngine
