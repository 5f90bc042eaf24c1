#include "ScriptAPI/RectTransform.h"
#include <cstring>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace RectTransformCalls
{
typedef ScriptCall<void(System::Object*, Vector2*)> VectorProperty;
ScriptCall<void(System::Object*, Rect*)> s_GetRect("OrvelEngine.RectTransform::INTERNAL_get_rect(OrvelEngine.Rect&)");
VectorProperty s_GetAnchorMin("OrvelEngine.RectTransform::INTERNAL_get_anchorMin(OrvelEngine.Vector2&)");
VectorProperty s_SetAnchorMin("OrvelEngine.RectTransform::INTERNAL_set_anchorMin(OrvelEngine.Vector2&)");
VectorProperty s_GetAnchorMax("OrvelEngine.RectTransform::INTERNAL_get_anchorMax(OrvelEngine.Vector2&)");
VectorProperty s_SetAnchorMax("OrvelEngine.RectTransform::INTERNAL_set_anchorMax(OrvelEngine.Vector2&)");
VectorProperty s_GetAnchoredPosition("OrvelEngine.RectTransform::INTERNAL_get_anchoredPosition(OrvelEngine.Vector2&)");
VectorProperty s_SetAnchoredPosition("OrvelEngine.RectTransform::INTERNAL_set_anchoredPosition(OrvelEngine.Vector2&)");
VectorProperty s_GetSizeDelta("OrvelEngine.RectTransform::INTERNAL_get_sizeDelta(OrvelEngine.Vector2&)");
VectorProperty s_SetSizeDelta("OrvelEngine.RectTransform::INTERNAL_set_sizeDelta(OrvelEngine.Vector2&)");
VectorProperty s_GetPivot("OrvelEngine.RectTransform::INTERNAL_get_pivot(OrvelEngine.Vector2&)");
VectorProperty s_SetPivot("OrvelEngine.RectTransform::INTERNAL_set_pivot(OrvelEngine.Vector2&)");

ScriptCall<bool(System::Object*, Vector2*, System::Object*)> s_ContainsScreenPoint(
    "OrvelEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(OrvelEngine.RectTransform,"
    "OrvelEngine.Vector2&,OrvelEngine.Camera)");
ScriptCall<void(Vector2*, System::Object*, System::Object*, Vector2*)> s_PixelAdjustPoint(
    "OrvelEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(OrvelEngine.Vector2&,OrvelEngine.Transform,"
    "OrvelEngine.Canvas,OrvelEngine.Vector2&)");
ScriptCall<Rect(System::Object*, System::Object*)> s_PixelAdjustRect(
    "OrvelEngine.RectTransformUtility::PixelAdjustRect(OrvelEngine.RectTransform,OrvelEngine.Canvas)");
} // namespace RectTransformCalls

namespace
{
template<class T>
System::Object* RectTransformArgument(const Ref<T>& object)
{
    return static_cast<System::Object*>(object.Get());
}
} // namespace

Rect RectTransform::get_rect() { return CallValueGetter(RectTransformCalls::s_GetRect, static_cast<System::Object*>(this)); }
Vector2 RectTransform::get_anchorMin()
{
    return CallValueGetter(RectTransformCalls::s_GetAnchorMin, static_cast<System::Object*>(this));
}
void RectTransform::set_anchorMin(Vector2 value)
{
    CallValueSetter(RectTransformCalls::s_SetAnchorMin, static_cast<System::Object*>(this), value);
}
Vector2 RectTransform::get_anchorMax()
{
    return CallValueGetter(RectTransformCalls::s_GetAnchorMax, static_cast<System::Object*>(this));
}
void RectTransform::set_anchorMax(Vector2 value)
{
    CallValueSetter(RectTransformCalls::s_SetAnchorMax, static_cast<System::Object*>(this), value);
}
Vector2 RectTransform::get_anchoredPosition()
{
    return CallValueGetter(RectTransformCalls::s_GetAnchoredPosition, static_cast<System::Object*>(this));
}
void RectTransform::set_anchoredPosition(Vector2 value)
{
    CallValueSetter(RectTransformCalls::s_SetAnchoredPosition, static_cast<System::Object*>(this), value);
}
Vector2 RectTransform::get_sizeDelta()
{
    return CallValueGetter(RectTransformCalls::s_GetSizeDelta, static_cast<System::Object*>(this));
}
void RectTransform::set_sizeDelta(Vector2 value)
{
    CallValueSetter(RectTransformCalls::s_SetSizeDelta, static_cast<System::Object*>(this), value);
}
Vector2 RectTransform::get_pivot() { return CallValueGetter(RectTransformCalls::s_GetPivot, static_cast<System::Object*>(this)); }
void RectTransform::set_pivot(Vector2 value)
{
    CallValueSetter(RectTransformCalls::s_SetPivot, static_cast<System::Object*>(this), value);
}

bool RectTransformUtility::RectangleContainsScreenPoint(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> camera)
{
    return RectTransformCalls::s_ContainsScreenPoint(RectTransformArgument(rect), &screenPoint, RectTransformArgument(camera));
}

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Ref<Transform> elementTransform, Ref<Canvas> canvas)
{
    // Zero-filled: a native side that writes nothing gives (0, 0).
    Vector2 result;
    std::memset(static_cast<void*>(&result), 0, sizeof(result));
    RectTransformCalls::s_PixelAdjustPoint(&point, RectTransformArgument(elementTransform), RectTransformArgument(canvas),
                                           &result);
    return result;
}

Rect RectTransformUtility::PixelAdjustRect(Ref<RectTransform> rectTransform, Ref<Canvas> canvas)
{
    return RectTransformCalls::s_PixelAdjustRect(RectTransformArgument(rectTransform), RectTransformArgument(canvas));
}

void RegisterRectTransformClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<RectTransform>(image, "OrvelEngine", "RectTransform")
        .Parent<Transform>()
        .Method<&RectTransform::get_rect>("get_rect")
        .Method<&RectTransform::get_anchorMin>("get_anchorMin")
        .Method<&RectTransform::set_anchorMin>("set_anchorMin")
        .Method<&RectTransform::get_anchorMax>("get_anchorMax")
        .Method<&RectTransform::set_anchorMax>("set_anchorMax")
        .Method<&RectTransform::get_anchoredPosition>("get_anchoredPosition")
        .Method<&RectTransform::set_anchoredPosition>("set_anchoredPosition")
        .Method<&RectTransform::get_sizeDelta>("get_sizeDelta")
        .Method<&RectTransform::set_sizeDelta>("set_sizeDelta")
        .Method<&RectTransform::get_pivot>("get_pivot")
        .Method<&RectTransform::set_pivot>("set_pivot")
        .Build();
}

void RegisterRectTransformUtilityClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<RectTransformUtility>(image, "OrvelEngine", "RectTransformUtility")
        .Method<&RectTransformUtility::RectangleContainsScreenPoint>("RectangleContainsScreenPoint")
        .Method<&RectTransformUtility::PixelAdjustPoint>("PixelAdjustPoint")
        .Method<&RectTransformUtility::PixelAdjustRect>("PixelAdjustRect")
        .Build();
}
} // namespace OrvelEngine
