/*
 * Fills in the records that carry UI input from the modules to receivers, and registers them with
 * the script runtime. Raycasters list themselves with the router while enabled; a hit remembers
 * which raycaster produced it, and a pointer record keeps one hit for the current position and
 * another for the press, from which it derives its cameras. Event records hold no selection or
 * module of their own but ask their router, so they need one from construction on. The text
 * helpers serve the two Describe methods, and the registration at the end runs in dependency
 * order.
 */
#include "ScriptUI/Events/UIEventRecords.h"
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptFormatting.h"
#include "ScriptUI/Events/UIEventRouter.h"

namespace ScriptUI
{
const char* const UIRaycasterBase::kLegacyPriorityDeprecation = "Please use sortOrderPriority and renderOrderPriority";
const char* const PointerEventInfo::kLegacyWorldPositionDeprecation =
    "Use either pointerCurrentRaycast.worldPosition or pointerPressRaycast.worldPosition";
const char* const PointerEventInfo::kLegacyWorldNormalDeprecation =
    "Use either pointerCurrentRaycast.worldNormal or pointerPressRaycast.worldNormal";

// The template overload and the slow path of IsNone both end here, so every none test in this file
// follows engine equality rather than comparing raw references.
bool SameObject(const Ref<E::Object>& a, const Ref<E::Object>& b) { return E::Object::op_Equality(a, b); }

// Paired with OnDisable. A subclass that overrides either one must call this base version,
// otherwise the router's list no longer matches the enabled state.
void UIRaycasterBase::OnEnable()
{
    UIComponentBase::OnEnable();
    UIEventRouter::AddRaycaster(Ref<UIRaycasterBase>(this));
}

void UIRaycasterBase::OnDisable()
{
    UIComponentBase::OnDisable();
    UIEventRouter::RemoveRaycaster(Ref<UIRaycasterBase>(this));
}

// Tested on each call, not remembered: a stored hit turns invalid as soon as its raycaster or its
// object is destroyed, even though both references are still set.
bool UIRaycastHit::IsValid() const { return !IsNone(raycaster) && !IsNone(m_HitObject); }

// Dropping the two references is what makes IsValid false afterwards. A new field has to be reset
// here as well, or a reused hit keeps its old value.
void UIRaycastHit::Clear()
{
    m_HitObject = nullptr;
    raycaster = nullptr;
    distance = 0.0F;
    hitIndex = 0.0F;
    drawDepth = 0;
    sortLayer = 0;
    sortOrder = 0;
    worldNormal = E::Vector3{0.0F, 1.0F, 0.0F};
    worldPosition = E::Vector3{0.0F, 0.0F, 0.0F};
    screenPoint = E::Vector2{0.0F, 0.0F};
}

namespace
{
// Null becomes empty text, so callers can pass an optional object without a check of their own.
std::string TextOf(System::Object* value)
{
    return value != nullptr ? Durnex::StringToUtf8(value->ToString()) : std::string();
}
// Boxing sends numbers and vectors through their script ToString, so they read the same here as
// when a script prints them.
template<class V>
std::string TextOfValue(const V& value)
{
    return TextOf(Durnex::Box(value).Get());
}
// The label is a composite format and must contain {0}, where the value goes. The newline is added
// here, so labels carry none.
std::string Line(const char* label, System::Object* value)
{
    return Durnex::StringToUtf8(Durnex::FormatComposite(label, {value})) + "\n";
}
} // namespace

Ref<System::String> UIRaycastHit::Describe() const
{
    // Tested once and used three times below: the camera and both priorities are asked of the
    // raycaster only when it still exists.
    const bool hasRaycaster = !IsNone(raycaster);
    std::string text = "Object: " + (IsNone(m_HitObject) ? std::string() : Durnex::StringToUtf8(m_HitObject->get_name()));
    // This is the camera component beside the raycaster, not get_castCamera, so it can differ from
    // what hoverCamera or pressCamera returns.
    Ref<E::Camera> camera = hasRaycaster ? raycaster->GetComponent<E::Camera>() : Ref<E::Camera>();
    text += "\nCamera: " + TextOf(camera.Get());
    text += "\nDistance: " + TextOfValue(distance);
    text += "\nIndex: " + TextOfValue(hitIndex);
    text += "\nDraw depth: " + TextOfValue(drawDepth);
    text += "\nWorld normal: " + TextOfValue(worldNormal);
    text += "\nWorld position: " + TextOfValue(worldPosition);
    text += "\nScreen point: " + TextOfValue(screenPoint);
    // Without a raycaster the label stays with nothing after it. A raycaster that keeps the base
    // priorities shows -2147483648 on this line and the next.
    text += "\nSort order priority: " + (hasRaycaster ? TextOfValue(raycaster->get_sortOrderPriority()) : std::string());
    text += "\nRender order priority: " + (hasRaycaster ? TextOfValue(raycaster->get_renderOrderPriority()) : std::string());
    text += "\nSort layer: " + TextOfValue(sortLayer);
    text += "\nSort order: " + TextOfValue(sortOrder);
    return Durnex::NewString(text.c_str());
}

// Asked of the router at each call, so a record kept across frames gives the present module, not
// the one at the time it was made.
Ref<UIInputModuleBase> UIEventData::get_activeModule() { return router->get_activeModule(); }

Ref<E::GameObject> UIEventData::get_selection() { return router->get_currentSelection(); }

void UIEventData::set_selection(Ref<E::GameObject> object) { router->SetSelection(object, Ref<UIEventData>(this)); }

void AxisEventInfo::ctor(Ref<UIEventRouter> eventRouter)
{
    UIEventData::ctor(eventRouter);
    navVector = E::Vector2{0.0F, 0.0F};
    // None is 4, not 0: a zeroed field would read as Left, so this assignment is needed for a
    // fresh record to mean no direction.
    navDirection = NavDirection::None;
}

// Writes only these three fields after the base has stored the router. The targets, raycasts,
// positions and click state are not touched here, so whoever reuses a record has to reset them
// itself.
void PointerEventInfo::ctor(Ref<UIEventRouter> eventRouter)
{
    UIEventData::ctor(eventRouter);
    pointerNumber = -1;
    applyDragThreshold = true;
    pointerButton = PointerButton::Left;
}

void PointerEventInfo::set_pressTarget(Ref<E::GameObject> target)
{
    // Without this return, setting the same target twice would lose the history. From A, setting B
    // gives last A and current B; setting B again leaves last at A instead of making it B. Setting
    // null then gives last B and current none. If the current target has been destroyed, setting
    // null also returns here and both fields stay as they are.
    if (SameObject(m_PressTarget, target))
        return;
    // Has to come before the next assignment, which overwrites the old target.
    lastPressTarget = m_PressTarget;
    m_PressTarget = target;
}

// The squared length is enough for a test against zero and saves a square root. There is no
// threshold: a delta of (0.5, 0) gives 0.25 and counts as moving.
bool PointerEventInfo::isMoving() const { return E::Vector2::LengthSquaredOf(pointerDelta) > 0.0F; }

// Either axis and either direction counts, since squaring drops the sign: (0, -1) gives 1.
bool PointerEventInfo::isScrolling() const { return E::Vector2::LengthSquaredOf(scrollAmount) > 0.0F; }

// Null when the current raycast has no living raycaster, for example after that hit was cleared,
// so callers must accept a null camera.
Ref<E::Camera> PointerEventInfo::hoverCamera() const
{
    return IsNone(pointerCurrentRaycast.raycaster) ? Ref<E::Camera>() : pointerCurrentRaycast.raycaster->get_castCamera();
}

// Reads the hit stored for the press, so a change to pointerCurrentRaycast does not alter the
// answer. Null when that raycaster is gone.
Ref<E::Camera> PointerEventInfo::pressCamera() const
{
    return IsNone(pointerPressRaycast.raycaster) ? Ref<E::Camera>() : pointerPressRaycast.raycaster->get_castCamera();
}

// ToString forwards here. The targets go in as plain references without a none test, and every
// line, the last included, ends with a newline, unlike the text of a hit.
Ref<System::String> PointerEventInfo::Describe()
{
    std::string text;
    text += Line("Position: {0}", Durnex::Box(pointerPosition).Get());
    text += Line("Delta: {0}", Durnex::Box(pointerDelta).Get());
    text += Line("Click eligible: {0}", Durnex::Box(clickEligible).Get());
    text += Line("Hover target: {0}", hoverTarget.Get());
    text += Line("Press target: {0}", m_PressTarget.Get());
    text += Line("Last press target: {0}", lastPressTarget.Get());
    text += Line("Drag target: {0}", dragTarget.Get());
    text += Line("Drag threshold applied: {0}", Durnex::Box(applyDragThreshold).Get());
    return Durnex::NewString(text.c_str());
}

void RegisterUIEventRecordClasses(Durnex::Image* image, Durnex::Class* componentBase)
{
    using namespace Durnex;
    // Event record fields are live state: private to scripts, which use the registered methods,
    // and left out of serialization. The fields of a hit below do not use these flags.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    const MemberOptions kVirtual{.flags = kMethodPublic | kMethodVirtual};
    ClassBuilder<NavDirection>(image, kScriptUINamespace, "NavDirection")
        .Value("Left", NavDirection::Left)
        .Value("Up", NavDirection::Up)
        .Value("Right", NavDirection::Right)
        .Value("Down", NavDirection::Down)
        .Value("None", NavDirection::None)
        .Build();
    ClassBuilder<PointerButton>(image, kScriptUINamespace, "PointerButton")
        .Value("Left", PointerButton::Left)
        .Value("Right", PointerButton::Right)
        .Value("Middle", PointerButton::Middle)
        .Build();
    // Begun before UIRaycastHit because the hit has a field of this class, and finished after it.
    // Keep the two steps on either side of the hit.
    ClassBuilder<UIRaycasterBase> raycaster(image, kScriptUINamespace, "UIRaycasterBase");
    raycaster.Parent(componentBase).Abstract();
    // Describe is registered under the name ToString, so scripts that print a hit get that text
    // although the C++ struct has no ToString.
    ClassBuilder<UIRaycastHit>(image, kScriptUINamespace, "UIRaycastHit")
        .Field("m_HitObject", &UIRaycastHit::m_HitObject, {.flags = kFieldPrivate})
        .Field("raycaster", &UIRaycastHit::raycaster, {.flags = kFieldPublic})
        .Field("distance", &UIRaycastHit::distance, {.flags = kFieldPublic})
        .Field("hitIndex", &UIRaycastHit::hitIndex, {.flags = kFieldPublic})
        .Field("drawDepth", &UIRaycastHit::drawDepth, {.flags = kFieldPublic})
        .Field("sortLayer", &UIRaycastHit::sortLayer, {.flags = kFieldPublic})
        .Field("sortOrder", &UIRaycastHit::sortOrder, {.flags = kFieldPublic})
        .Field("worldPosition", &UIRaycastHit::worldPosition, {.flags = kFieldPublic})
        .Field("worldNormal", &UIRaycastHit::worldNormal, {.flags = kFieldPublic})
        .Field("screenPoint", &UIRaycastHit::screenPoint, {.flags = kFieldPublic})
        .Method<&UIRaycastHit::get_hitObject>("get_hitObject")
        .Method<&UIRaycastHit::set_hitObject>("set_hitObject")
        .Method<&UIRaycastHit::IsValid>("IsValid")
        .Method<&UIRaycastHit::Clear>("Clear")
        .Method<&UIRaycastHit::Describe>("ToString")
        .Build();
    raycaster.Method<&UIRaycasterBase::get_legacyPriority>("get_legacyPriority", kVirtual)
        .Method<&UIRaycasterBase::get_sortOrderPriority>("get_sortOrderPriority", kVirtual)
        .Method<&UIRaycasterBase::get_renderOrderPriority>("get_renderOrderPriority", kVirtual)
        .Method<&UIRaycasterBase::OnEnable>("OnEnable", {.flags = kMethodFamily | kMethodVirtual})
        .Method<&UIRaycasterBase::OnDisable>("OnDisable", {.flags = kMethodFamily | kMethodVirtual})
        .Build();

    // Built before the axis and pointer records, which name it as their parent.
    ClassBuilder<UIEventData>(image, kScriptUINamespace, "UIEventData")
        .Field("router", &UIEventData::router, {.flags = kRunTime})
        .Field("consumed", &UIEventData::consumed, {.flags = kRunTime})
        .Constructor<&UIEventData::ctor>()
        .Method<&UIEventData::Consume>("Consume", kVirtual)
        .Method<&UIEventData::ClearConsumed>("ClearConsumed", kVirtual)
        .Method<&UIEventData::get_consumed>("get_consumed", kVirtual)
        .Method<&UIEventData::get_activeModule>("get_activeModule")
        .Method<&UIEventData::get_selection>("get_selection")
        .Method<&UIEventData::set_selection>("set_selection")
        .Build();
    ClassBuilder<AxisEventInfo>(image, kScriptUINamespace, "AxisEventInfo")
        .Parent<UIEventData>()
        .Field("navVector", &AxisEventInfo::navVector, {.flags = kRunTime})
        .Field("navDirection", &AxisEventInfo::navDirection, {.flags = kRunTime})
        .Constructor<&AxisEventInfo::ctor>()
        .Method<&AxisEventInfo::get_navVector>("get_navVector")
        .Method<&AxisEventInfo::set_navVector>("set_navVector")
        .Method<&AxisEventInfo::get_navDirection>("get_navDirection")
        .Method<&AxisEventInfo::set_navDirection>("set_navDirection")
        .Build();
    // The two raycast fields hold a UIRaycastHit by value, so that type is registered above,
    // before this class.
    ClassBuilder<PointerEventInfo>(image, kScriptUINamespace, "PointerEventInfo")
        .Parent<UIEventData>()
        .Field("m_PressTarget", &PointerEventInfo::m_PressTarget, {.flags = kRunTime})
        .Field("hoverTarget", &PointerEventInfo::hoverTarget, {.flags = kRunTime})
        .Field("lastPressTarget", &PointerEventInfo::lastPressTarget, {.flags = kRunTime})
        .Field("rawPressTarget", &PointerEventInfo::rawPressTarget, {.flags = kRunTime})
        .Field("dragTarget", &PointerEventInfo::dragTarget, {.flags = kRunTime})
        .Field("pointerCurrentRaycast", &PointerEventInfo::pointerCurrentRaycast, {.flags = kRunTime})
        .Field("pointerPressRaycast", &PointerEventInfo::pointerPressRaycast, {.flags = kRunTime})
        .Field("clickEligible", &PointerEventInfo::clickEligible, {.flags = kRunTime})
        .Field("pointerNumber", &PointerEventInfo::pointerNumber, {.flags = kRunTime})
        .Field("pointerPosition", &PointerEventInfo::pointerPosition, {.flags = kRunTime})
        .Field("pointerDelta", &PointerEventInfo::pointerDelta, {.flags = kRunTime})
        .Field("pressPoint", &PointerEventInfo::pressPoint, {.flags = kRunTime})
        .Field("legacyWorldPosition", &PointerEventInfo::legacyWorldPosition, {.flags = kRunTime})
        .Field("legacyWorldNormal", &PointerEventInfo::legacyWorldNormal, {.flags = kRunTime})
        .Field("lastClickTime", &PointerEventInfo::lastClickTime, {.flags = kRunTime})
        .Field("clickStreak", &PointerEventInfo::clickStreak, {.flags = kRunTime})
        .Field("scrollAmount", &PointerEventInfo::scrollAmount, {.flags = kRunTime})
        .Field("applyDragThreshold", &PointerEventInfo::applyDragThreshold, {.flags = kRunTime})
        .Field("isDragging", &PointerEventInfo::isDragging, {.flags = kRunTime})
        .Field("pointerButton", &PointerEventInfo::pointerButton, {.flags = kRunTime})
        .Constructor<&PointerEventInfo::ctor>()
        .Method<&PointerEventInfo::get_pressTarget>("get_pressTarget")
        .Method<&PointerEventInfo::set_pressTarget>("set_pressTarget")
        .Method<&PointerEventInfo::isMoving>("isMoving")
        .Method<&PointerEventInfo::isScrolling>("isScrolling")
        .Method<&PointerEventInfo::hoverCamera>("hoverCamera")
        .Method<&PointerEventInfo::pressCamera>("pressCamera")
        .Method<&PointerEventInfo::ToString>("ToString", kVirtual)
        .Build();
}
} // namespace ScriptUI
