#include "ScriptUI/Controls/Slider.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptUI/ScriptUIScriptImage.h"
#include "ScriptUI/Shared/SetIfChanged.h"

namespace ScriptUI
{
namespace
{
using E::Mathf;
using E::Vector2;

// The anchors a slider drives on its fill and handle rects.
constexpr int32_t kSliderDrivenAnchors = 0xF00;

float& SliderAxis(Vector2& v, int32_t axis) { return axis == 0 ? v.x : v.y; }
float RectAxis(const E::Rect& r, int32_t axis, bool size) { return size ? (axis == 0 ? r.width : r.height) : (axis == 0 ? r.x : r.y); }

Ref<E::RectTransform> ParentRect(Ref<E::Transform> transform)
{
    Ref<E::Transform> parent = transform->get_parentTransform();
    if (IsNone(parent))
        return nullptr;
    return parent->GetComponent<E::RectTransform>();
}
} // namespace

void Slider::ctor()
{
    maxValue = 1.0F;
    value = 1.0F;
    valueChanged = Durnex::New<SliderValueEvent>();
    Selectable::ctor();
}

void Slider::set_fillRect(Ref<E::RectTransform> rect)
{
    if (!SetIfChanged(fillRect, rect))
        return;
    RefreshCachedParts();
    PlaceFillAndHandle();
}

void Slider::set_handleRect(Ref<E::RectTransform> rect)
{
    if (!SetIfChanged(handleRect, rect))
        return;
    RefreshCachedParts();
    PlaceFillAndHandle();
}

void Slider::set_direction(int32_t v)
{
    if (SetIfChanged(direction, v))
        PlaceFillAndHandle();
}

void Slider::set_minValue(float v)
{
    if (!SetIfChanged(minValue, v))
        return;
    SetValue(value, true);
    PlaceFillAndHandle();
}

void Slider::set_maxValue(float v)
{
    if (!SetIfChanged(maxValue, v))
        return;
    SetValue(value, true);
    PlaceFillAndHandle();
}

void Slider::set_wholeNumbers(bool v)
{
    if (!SetIfChanged(wholeNumbers, v))
        return;
    SetValue(value, true);
    PlaceFillAndHandle();
}

float Slider::GetValue() { return wholeNumbers ? Mathf::RoundHalfEven(value) : value; }

float Slider::GetNormalizedValue()
{
    if (Mathf::NearlyEqual(minValue, maxValue))
        return 0.0F;
    // A value that is not a number (from a damaged file), or a range from
    // -infinity to +infinity, shows empty, as an empty range does: a NaN
    // here would go into the fill and handle anchors.
    const float n = Mathf::InverseInterpolate(minValue, maxValue, GetValue());
    return n >= 0.0F ? n : 0.0F;
}

void Slider::SetNormalizedValue(float n) { SetValue(minValue + (maxValue - minValue) * Mathf::ClampToUnitRange(n), true); }

void Slider::SetValue(float v, bool notify)
{
    v = Mathf::ClampFloat(v, minValue, maxValue);
    if (wholeNumbers)
        v = Mathf::RoundHalfEven(v);
    if (v == value)
        return;
    value = v;
    PlaceFillAndHandle();
    // A notified change with the event set to none stores and places only.
    if (notify && valueChanged.Get() != nullptr)
        valueChanged->Raise(v);
}

void Slider::RefreshCachedParts()
{
    if (!IsNone(fillRect))
    {
        m_FillTransform = fillRect->get_transform();
        m_FillImage = m_FillTransform->GetComponent<Image>();
        if (Ref<E::RectTransform> container = ParentRect(m_FillTransform))
            m_FillContainerRect = container;
    }
    else
    {
        m_FillContainerRect = nullptr;
        m_FillImage = nullptr;
    }
    if (!IsNone(handleRect))
    {
        m_HandleTransform = handleRect->get_transform();
        if (Ref<E::RectTransform> container = ParentRect(m_HandleTransform))
            m_HandleContainerRect = container;
    }
    else
        m_HandleContainerRect = nullptr;
}

void Slider::PlaceFillAndHandle()
{
    m_Tracker.Clear();
    const float n = GetNormalizedValue();
    const int32_t a = Axis();
    // A part destroyed under a live container is not placed, like a missing one.
    if (!IsNone(m_FillContainerRect) && !IsNone(fillRect))
    {
        m_Tracker.Add(Ref<E::Object>(this), fillRect, kSliderDrivenAnchors);
        Vector2 anchorMin{0.0F, 0.0F};
        Vector2 anchorMax{1.0F, 1.0F};
        if (!IsNone(m_FillImage) && m_FillImage->drawMode == static_cast<int32_t>(ImageDrawMode::Fill))
            m_FillImage->set_fillFraction(n);
        else if (Reversed())
            SliderAxis(anchorMin, a) = 1.0F - n;
        else
            SliderAxis(anchorMax, a) = n;
        fillRect->set_anchorMin(anchorMin);
        fillRect->set_anchorMax(anchorMax);
    }
    if (!IsNone(m_HandleContainerRect) && !IsNone(handleRect))
    {
        m_Tracker.Add(Ref<E::Object>(this), handleRect, kSliderDrivenAnchors);
        Vector2 anchorMin{0.0F, 0.0F};
        Vector2 anchorMax{1.0F, 1.0F};
        const float at = Reversed() ? 1.0F - n : n;
        SliderAxis(anchorMin, a) = at;
        SliderAxis(anchorMax, a) = at;
        handleRect->set_anchorMin(anchorMin);
        handleRect->set_anchorMax(anchorMax);
    }
}

void Slider::DragTo(Ref<PointerEventInfo> record, Ref<E::Camera> camera)
{
    Ref<E::RectTransform> clickRect = m_HandleContainerRect.Get() != nullptr ? m_HandleContainerRect : m_FillContainerRect;
    if (IsNone(clickRect))
        return;
    const int32_t a = Axis();
    const E::Rect r = clickRect->get_rect();
    if (!(RectAxis(r, a, true) > 0.0F))
        return;
    Vector2 local{};
    if (!E::RectTransformUtility::ScreenToLocalPointInRect(clickRect, record->pointerPosition, camera, local))
        return;
    local = local - Vector2{r.x, r.y};
    Vector2 offsetLocal = local - m_Offset;
    const float t = Mathf::ClampToUnitRange(SliderAxis(offsetLocal, a) / RectAxis(r, a, true));
    SetNormalizedValue(Reversed() ? 1.0F - t : t);
}

bool Slider::CanDrag(Ref<PointerEventInfo> record)
{
    return IsLive() && IsInteractable() && record->pointerButton == PointerButton::Left;
}

void Slider::OnPressDown(Ref<PointerEventInfo> record)
{
    if (!CanDrag(record))
        return;
    Selectable::OnPressDown(record);
    m_Offset = Vector2{0.0F, 0.0F};
    if (!IsNone(m_HandleContainerRect) && !IsNone(handleRect) &&
        E::RectTransformUtility::RectangleContainsScreenPoint(handleRect, record->pointerPosition, record->hoverCamera()))
    {
        Vector2 local{};
        if (E::RectTransformUtility::ScreenToLocalPointInRect(handleRect, record->pointerPosition, record->pressCamera(), local))
            m_Offset = local;
    }
    else
        DragTo(record, record->pressCamera());
}

void Slider::OnDragMove(Ref<PointerEventInfo> record)
{
    if (CanDrag(record))
        DragTo(record, record->pressCamera());
}

void Slider::OnNavigate(Ref<AxisEventInfo> record)
{
    if (!IsLive() || !IsInteractable())
    {
        Selectable::OnNavigate(record);
        return;
    }
    const float s = StepSize();
    const float v = GetValue();
    const bool horizontal = Axis() == 0;
    switch (record->navDirection)
    {
    case NavDirection::Left:
        if (horizontal && IsNone(SelectableToLeft()))
            SetValue(Reversed() ? v + s : v - s, true);
        else
            Selectable::OnNavigate(record);
        break;
    case NavDirection::Right:
        if (horizontal && IsNone(SelectableToRight()))
            SetValue(Reversed() ? v - s : v + s, true);
        else
            Selectable::OnNavigate(record);
        break;
    case NavDirection::Up:
        if (!horizontal && IsNone(SelectableAbove()))
            SetValue(Reversed() ? v - s : v + s, true);
        else
            Selectable::OnNavigate(record);
        break;
    case NavDirection::Down:
        if (!horizontal && IsNone(SelectableBelow()))
            SetValue(Reversed() ? v + s : v - s, true);
        else
            Selectable::OnNavigate(record);
        break;
    default: break;
    }
}

Ref<Selectable> Slider::SelectableToLeft()
{
    if (navigation.mode == NavigationMode::Automatic && Axis() == 0)
        return nullptr;
    return Selectable::SelectableToLeft();
}
Ref<Selectable> Slider::SelectableToRight()
{
    if (navigation.mode == NavigationMode::Automatic && Axis() == 0)
        return nullptr;
    return Selectable::SelectableToRight();
}
Ref<Selectable> Slider::SelectableAbove()
{
    if (navigation.mode == NavigationMode::Automatic && Axis() == 1)
        return nullptr;
    return Selectable::SelectableAbove();
}
Ref<Selectable> Slider::SelectableBelow()
{
    if (navigation.mode == NavigationMode::Automatic && Axis() == 1)
        return nullptr;
    return Selectable::SelectableBelow();
}

void Slider::SetDirectionAndLayout(int32_t d, bool includeRectLayouts)
{
    const int32_t oldAxis = Axis();
    const bool oldReversed = Reversed();
    set_direction(d);
    if (!includeRectLayouts)
        return;
    Ref<E::RectTransform> own = Durnex::As<E::RectTransform>(get_transform());
    if (Axis() != oldAxis)
        E::RectTransformUtility::SwapLayoutAxes(own, true, true);
    if (Reversed() != oldReversed)
        E::RectTransformUtility::MirrorLayoutOnAxis(own, Axis(), true, true);
}

void Slider::OnEnable()
{
    Selectable::OnEnable();
    RefreshCachedParts();
    SetValue(value, false);
    PlaceFillAndHandle();
}

void Slider::OnDisable()
{
    m_Tracker.Clear();
    Selectable::OnDisable();
}

void Slider::OnRectTransformDimensionsChange()
{
    Selectable::OnRectTransformDimensionsChange();
    if (IsLive())
        PlaceFillAndHandle();
}

void RegisterSliderClasses(Durnex::Image* image, Durnex::Class* selectable)
{
    using namespace Durnex;
    Class* serializeField = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "SerializeField");
    const MemberOptions stored{.flags = kFieldPrivate, .attributes = {Attr(serializeField)}};
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    const MemberOptions overridable{.flags = kMethodPublic | kMethodVirtual};
    ClassBuilder<SliderDirection>(image, kScriptUINamespace, "SliderDirection")
        .Value("Rightward", SliderDirection::Rightward)
        .Value("Leftward", SliderDirection::Leftward)
        .Value("Upward", SliderDirection::Upward)
        .Value("Downward", SliderDirection::Downward)
        .Build();
    ClassBuilder<SliderValueEvent>(image, kScriptUINamespace, "SliderValueEvent")
        .Parent<E::ScriptEventOf<float>>()
        .Serializable()
        .Constructor<&SliderValueEvent::ctor>()
        .Build();
    ClassBuilder<Slider> slider(image, kScriptUINamespace, "Slider");
    slider.Parent(selectable).Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("UI/Slider")));
    slider.Implements(UIEventDispatch::ReceiverClass(UIHandlerKind::DragMove));
    slider.Implements(UIEventDispatch::ReceiverClass(UIHandlerKind::DragCandidate));
    slider.Implements(UIClass(UIClassKind::RebuildableElement));
    slider.Field("fillRect", &Slider::fillRect, stored)
        .Field("handleRect", &Slider::handleRect, stored)
        .Field("direction", &Slider::direction, stored)
        .Field("minValue", &Slider::minValue, stored)
        .Field("maxValue", &Slider::maxValue, stored)
        .Field("wholeNumbers", &Slider::wholeNumbers, stored)
        .Field("value", &Slider::value, stored)
        .Field("valueChanged", &Slider::valueChanged, stored)
        .Field("m_FillImage", &Slider::m_FillImage, {.flags = kRunTime})
        .Field("m_FillTransform", &Slider::m_FillTransform, {.flags = kRunTime})
        .Field("m_FillContainerRect", &Slider::m_FillContainerRect, {.flags = kRunTime})
        .Field("m_HandleTransform", &Slider::m_HandleTransform, {.flags = kRunTime})
        .Field("m_HandleContainerRect", &Slider::m_HandleContainerRect, {.flags = kRunTime})
        .Field("m_Offset", &Slider::m_Offset, {.flags = kRunTime})
        .Constructor<&Slider::ctor>()
        .Method<&Slider::get_fillRect>("get_fillRect")
        .Method<&Slider::set_fillRect>("set_fillRect")
        .Method<&Slider::get_handleRect>("get_handleRect")
        .Method<&Slider::set_handleRect>("set_handleRect")
        .Method<&Slider::get_direction>("get_direction")
        .Method<&Slider::set_direction>("set_direction")
        .Method<&Slider::get_minValue>("get_minValue")
        .Method<&Slider::set_minValue>("set_minValue")
        .Method<&Slider::get_maxValue>("get_maxValue")
        .Method<&Slider::set_maxValue>("set_maxValue")
        .Method<&Slider::get_wholeNumbers>("get_wholeNumbers")
        .Method<&Slider::set_wholeNumbers>("set_wholeNumbers")
        .Method<&Slider::GetValue>("get_value")
        .Method<&Slider::set_value>("set_value")
        .Method<&Slider::Set>("Set")
        .Method<&Slider::GetNormalizedValue>("get_normalizedValue")
        .Method<&Slider::SetNormalizedValue>("set_normalizedValue")
        .Method<&Slider::StepSize>("StepSize")
        .Method<&Slider::get_valueChanged>("get_valueChanged")
        .Method<&Slider::set_valueChanged>("set_valueChanged")
        .Method<&Slider::SetValue>("SetValue")
        .Method<&Slider::SetDirectionAndLayout>("SetDirectionAndLayout")
        .Method<&Slider::OnDragMove>("OnDragMove", overridable)
        .Method<&Slider::OnDragCandidate>("OnDragCandidate", overridable)
        .Method<&Slider::RebuildAt>("RebuildAt", overridable)
        .Method<&Slider::ElementTransform>("ElementTransform", overridable)
        .Method<&Slider::IsElementDestroyed>("IsElementDestroyed", overridable)
        .Build();
}
} // namespace ScriptUI
