/*
 * Turns engine input into UI events in two ways: from named axes, buttons and the mouse, or from
 * touches. Both modules record the current and previous mouse position in TickModule, and
 * ShouldActivate compares the two, so the tick has to run first for movement to count. Process
 * then does the frame's work: it fetches pointer records through the base class and passes them
 * through press handling first, then hover and dragging. The selected object's events are sent
 * before the mouse is looked at.
 */
#include "ScriptUI/Events/InputModules.h"
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptFormatting.h"
#include "ScriptAPI/InputClasses.h"
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/EngineServices.h"

namespace ScriptUI
{
const char* const StandaloneInputModule::kInputModeDeprecation =
    "Mode is no longer needed on input module as it handles both mouse and keyboard simultaneously.";

namespace
{
constexpr float kNavigationDeadZone = 0.6F;

// The engine gives the position as three components; pointer records and the movement tests here
// need just x and y.
E::Vector2 EngineMousePosition()
{
    const E::Vector3 position = E::Input::get_mousePosition();
    return E::Vector2{position.x, position.y};
}
// The comparison has a tolerance, so a tiny leftover axis value does not count as input.
bool NearlyZero(float value) { return E::Mathf::NearlyEqual(value, 0.0F); }
// Keeps only the direction: -0.3 gives -1, 0.2 gives 1 and 0 stays 0.
float SignOrZero(float value) { return value < 0.0F ? -1.0F : (value > 0.0F ? 1.0F : 0.0F); }
} // namespace

void StandaloneInputModule::ctor()
{
    // These are starting values in public fields. The Input calls below pass the current field
    // each time, so a changed name takes effect at the next call.
    horizontalAxisName = Durnex::NewString("Horizontal");
    verticalAxisName = Durnex::NewString("Vertical");
    submitButtonName = Durnex::NewString("Submit");
    cancelButtonName = Durnex::NewString("Cancel");
    // Ten moves a second means a wait of 0.1 seconds between repeats; SendNavigation divides by
    // this value.
    actionsPerSecond = 10.0F;
    PointerInputModuleBase::ctor();
}

void StandaloneInputModule::TickModule()
{
    // The old position must be saved before it is overwritten, or the difference in ShouldActivate
    // would be zero on every tick.
    lastMousePosition = mousePosition;
    mousePosition = EngineMousePosition();
}

bool StandaloneInputModule::IsSupported() { return activateOnMobile || E::Input::get_mouseAvailable(); }

bool StandaloneInputModule::ShouldActivate()
{
    if (!PointerInputModuleBase::ShouldActivate())
        return false;
    // Any one of the six tests is enough. The |= operator does not short-circuit, so all of them
    // are evaluated each time.
    bool wants = E::Input::GetButtonDown(submitButtonName);
    wants |= E::Input::GetButtonDown(cancelButtonName);
    wants |= !NearlyZero(E::Input::GetAxisRaw(horizontalAxisName));
    wants |= !NearlyZero(E::Input::GetAxisRaw(verticalAxisName));
    // The squared length is enough to tell whether the mouse moved at all and needs no square
    // root.
    wants |= E::Vector2::LengthSquaredOf(E::Vector2::op_Subtraction(mousePosition, lastMousePosition)) > 0.0F;
    wants |= E::Input::GetMouseButtonDown(0);
    return wants;
}

void StandaloneInputModule::Activate()
{
    PointerInputModuleBase::Activate();
    // Both positions start equal, so movement from before the activation is not taken for movement
    // after it.
    mousePosition = EngineMousePosition();
    lastMousePosition = mousePosition;
    // A selection that already exists is kept and sent again; the router's first selection only
    // fills the gap when there is none.
    Ref<E::GameObject> toSelect = Router()->get_currentSelection();
    if (IsNone(toSelect))
        toSelect = Router()->get_firstSelection();
    Router()->SetSelection(toSelect, GetBaseInfo());
}

void StandaloneInputModule::Process()
{
    // A consumed tick holds back navigation, and consumed navigation holds back submit and cancel,
    // so one frame's input is not acted on twice by the selected object.
    bool consumed = SendSelectedTick();
    if (Router()->get_navigationEnabled())
    {
        if (!consumed)
            consumed = SendNavigation();
        if (!consumed)
            SendSubmitCancel();
    }
    // The mouse is handled whatever the selected object consumed, and also when navigation is
    // switched off.
    ProcessMouse();
}

bool StandaloneInputModule::SendSelectedTick()
{
    Ref<E::GameObject> selection = Router()->get_currentSelection();
    if (IsNone(selection))
        return false;
    Ref<UIEventData> record = GetBaseInfo();
    UIEventDispatch::ExecuteOn(selection, record, UIHandlerKind::SelectedTick);
    // The handler reports through the record: if it marked the record consumed, Process skips the
    // keyboard steps for this frame.
    return record->get_consumed();
}

bool StandaloneInputModule::NavigationAllowed(float time)
{
    // A fresh press passes at once, while a held axis has to wait until nextNavigationTime has
    // gone by. Quick taps can therefore move faster than the repeat rate.
    return E::Input::GetButtonDown(horizontalAxisName) || E::Input::GetButtonDown(verticalAxisName) || time > nextNavigationTime;
}

E::Vector2 StandaloneInputModule::RawNavigationVector()
{
    E::Vector2 vector{E::Input::GetAxisRaw(horizontalAxisName), E::Input::GetAxisRaw(verticalAxisName)};
    // On the frame of a press the axis may still be small, so it is snapped to full strength. A
    // raw 0.2 becomes 1 and lies above the 0.6 threshold handed to GetAxisInfo; a held axis keeps
    // its raw value.
    if (E::Input::GetButtonDown(horizontalAxisName))
        vector.x = SignOrZero(vector.x);
    if (E::Input::GetButtonDown(verticalAxisName))
        vector.y = SignOrZero(vector.y);
    return vector;
}

bool StandaloneInputModule::SendNavigation()
{
    // Unscaled time keeps the repeat rate steady when game time is slowed or paused.
    const float time = E::Time::get_unscaledTime();
    if (!NavigationAllowed(time))
        return false;
    const E::Vector2 raw = RawNavigationVector();
    Ref<AxisEventInfo> record = GetAxisInfo(raw.x, raw.y, kNavigationDeadZone);
    // The test is on the vector in the record, not on the raw axes, so input that GetAxisInfo
    // reduced to zero sends no event.
    if (!NearlyZero(record->navVector.x) || !NearlyZero(record->navVector.y))
        UIEventDispatch::ExecuteOn(Router()->get_currentSelection(), Ref<UIEventData>(record), UIHandlerKind::Navigate);
    // With 10 actions per second, a pass at time 2.0 sets the next one to 2.1. The wait is renewed
    // even when no event was sent.
    nextNavigationTime = time + 1.0F / actionsPerSecond;
    return record->get_consumed();
}

bool StandaloneInputModule::SendSubmitCancel()
{
    if (IsNone(Router()->get_currentSelection()))
        return false;
    // Submit and cancel share one record, so when both buttons go down in the same frame the
    // result covers both handlers.
    Ref<UIEventData> record = GetBaseInfo();
    if (E::Input::GetButtonDown(submitButtonName))
        UIEventDispatch::ExecuteOn(Router()->get_currentSelection(), record, UIHandlerKind::SubmitAction);
    if (E::Input::GetButtonDown(cancelButtonName))
        UIEventDispatch::ExecuteOn(Router()->get_currentSelection(), record, UIHandlerKind::CancelAction);
    return record->get_consumed();
}

// Takes the state of all three buttons at once and does nothing on an idle frame. Otherwise the
// left button is handled in full, including hover and wheel, while the other two add only presses
// and drags.
void StandaloneInputModule::ProcessMouse(int32_t id)
{
    Ref<MouseButtonStates> states = GetMouseState(id);
    const bool anyPress = states->AnyPressThisFrame();
    const bool anyRelease = states->AnyReleaseThisFrame();
    Ref<MouseButtonFrameData> left = states->GetEntry(PointerButton::Left)->frame;
    // The right and middle records copy their movement and scroll from the left one, so checking
    // the left record covers all three.
    if (!anyPress && !anyRelease && !left->record->isMoving() && !left->record->isScrolling())
        return;
    // The press comes first because it sets the press point and drag target that ProcessDragging
    // reads in the same frame.
    ProcessPointerPress(left->record, left->PressThisFrame(), left->ReleaseThisFrame(), false);
    ProcessHover(left->record);
    ProcessDragging(left->record);
    // Hover is left out here because there is one cursor, and the left record has already updated
    // it.
    for (PointerButton button : {PointerButton::Right, PointerButton::Middle})
    {
        Ref<MouseButtonFrameData> frame = states->GetEntry(button)->frame;
        ProcessPointerPress(frame->record, frame->PressThisFrame(), frame->ReleaseThisFrame(), false);
        ProcessDragging(frame->record);
    }
    if (!NearlyZero(E::Vector2::LengthSquaredOf(left->record->scrollAmount)))
    {
        // The wheel event starts at the nearest object at or above the hit one that handles
        // scrolling, so scrolling over a plain child still reaches the list around it.
        Ref<E::GameObject> handler =
            UIEventDispatch::FindHandlerUpwards(left->record->pointerCurrentRaycast.m_HitObject, UIHandlerKind::ScrollWheel);
        UIEventDispatch::ExecuteUpHierarchy(handler, Ref<UIEventData>(left->record), UIHandlerKind::ScrollWheel);
    }
}

void TouchInputModule::TickModule()
{
    lastMousePosition = mousePosition;
    mousePosition = EngineMousePosition();
}

bool TouchInputModule::IsSupported() { return activateOnStandalone || E::Input::get_touchAvailable(); }

// Having no touch input is the sole condition, so ShouldActivate, Process and DescribeState switch
// to the mouse together.
bool TouchInputModule::SimulatesTouches() { return !E::Input::get_touchAvailable(); }

bool TouchInputModule::ShouldActivate()
{
    if (!PointerInputModuleBase::ShouldActivate())
        return false;
    if (SimulatesTouches())
        return E::Input::GetMouseButtonDown(0) ||
               E::Vector2::LengthSquaredOf(E::Vector2::op_Subtraction(mousePosition, lastMousePosition)) > 0.0F;
    for (int32_t i = 0; i < E::Input::get_touchCount(); ++i)
    {
        // Phases 0, 1 and 2 wake the module. GetTouchRecord treats 3 and 4 as a release, so a
        // touch that is just ending does not.
        const int32_t phase = E::Input::GetTouch(i).m_TouchPhase;
        if (phase == 0 || phase == 1 || phase == 2)
            return true;
    }
    return false;
}

void TouchInputModule::Process()
{
    if (SimulatesTouches())
        ProcessSimulatedTouch();
    else
        ProcessTouches();
}

// Gives each touch its own record, keyed by touch id, so several fingers can press and drag
// independently.
void TouchInputModule::ProcessTouches()
{
    for (int32_t i = 0; i < E::Input::get_touchCount(); ++i)
    {
        const E::TouchInfo touch = E::Input::GetTouch(i);
        bool pressed = false;
        bool released = false;
        Ref<PointerEventInfo> record = GetTouchRecord(touch, pressed, released);
        ProcessPointerPress(record, pressed, released, true);
        // A released finger gets no hover or drag step, since the press step has just ended both.
        // Its record is removed so that a later touch with the same id starts with a new one.
        if (!released)
        {
            ProcessHover(record);
            ProcessDragging(record);
        }
        else
            RemovePointerRecord(record);
    }
}

void TouchInputModule::ProcessSimulatedTouch()
{
    Ref<MouseButtonFrameData> left = GetMouseState(0)->GetEntry(PointerButton::Left)->frame;
    if (left->PressThisFrame())
        left->record->pointerDelta = E::Vector2{0.0F, 0.0F};
    // The touch variant is used here too, so releasing the button ends the hover as lifting a
    // finger would.
    ProcessPointerPress(left->record, left->PressThisFrame(), left->ReleaseThisFrame(), true);
    // Hover and dragging run only while the button is held. Running ProcessHover after a release
    // would set the hover target that the release has just cleared.
    if (E::Input::GetMouseButton(0))
    {
        ProcessHover(left->record);
        ProcessDragging(left->record);
    }
}

Ref<System::String> TouchInputModule::DescribeState()
{
    std::string text;
    if (SimulatesTouches())
    {
        text += "Input: touches played with the mouse\n";
        // This only looks the record up, so asking for a description before any mouse input
        // creates nothing and prints the heading alone.
        Ref<PointerEventInfo> left = LastPointerRecord(kLeftMouseId);
        if (left.Get() != nullptr)
            text += Durnex::StringToUtf8(left->Describe()) + "\n";
    }
    else
    {
        text += "Input: touches\n";
        for (const auto& entry : *pointerRecords)
        {
            // An entry without a record still shows its id, for example "[3, ]".
            text += "[" + Durnex::StringToUtf8(Durnex::Box(entry.key)->ToString()) + ", " +
                    (entry.value.Get() != nullptr ? Durnex::StringToUtf8(entry.value->Describe()) : std::string()) + "]\n";
        }
    }
    return Durnex::NewString(text.c_str());
}

void RegisterInputModuleClasses(Durnex::Image* image)
{
    using namespace Durnex;
    // These fields hold per-run state such as positions and the repeat timer, so they are kept out
    // of serialized data.
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    const MemberOptions kVirtual{.flags = kMethodPublic | kMethodVirtual};
    ClassBuilder<StandaloneInputModule>(image, kScriptUINamespace, "StandaloneInputModule")
        .Parent<PointerInputModuleBase>()
        .Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("Event/Standalone Input Module")))
        .Field("nextNavigationTime", &StandaloneInputModule::nextNavigationTime, {.flags = kRunTime})
        .Field("lastMousePosition", &StandaloneInputModule::lastMousePosition, {.flags = kRunTime})
        .Field("mousePosition", &StandaloneInputModule::mousePosition, {.flags = kRunTime})
        .Field("horizontalAxisName", &StandaloneInputModule::horizontalAxisName, {.flags = kFieldPublic})
        .Field("verticalAxisName", &StandaloneInputModule::verticalAxisName, {.flags = kFieldPublic})
        .Field("submitButtonName", &StandaloneInputModule::submitButtonName, {.flags = kFieldPublic})
        .Field("cancelButtonName", &StandaloneInputModule::cancelButtonName, {.flags = kFieldPublic})
        .Field("actionsPerSecond", &StandaloneInputModule::actionsPerSecond, {.flags = kFieldPublic})
        .Field("activateOnMobile", &StandaloneInputModule::activateOnMobile, {.flags = kFieldPublic})
        .Constructor<&StandaloneInputModule::ctor>()
        .Method<&StandaloneInputModule::TickModule>("TickModule", kVirtual)
        .Method<&StandaloneInputModule::IsSupported>("IsSupported", kVirtual)
        .Method<&StandaloneInputModule::ShouldActivate>("ShouldActivate", kVirtual)
        .Method<&StandaloneInputModule::Activate>("Activate", kVirtual)
        .Method<&StandaloneInputModule::Deactivate>("Deactivate", kVirtual)
        .Method<&StandaloneInputModule::Process>("Process", kVirtual)
        .Method<&StandaloneInputModule::get_inputMode>("get_inputMode")
        .Build();
    ClassBuilder<TouchInputModule>(image, kScriptUINamespace, "TouchInputModule")
        .Parent<PointerInputModuleBase>()
        .Attribute(Attr<E::ComponentMenuPathAttribute>(NewString("Event/Touch Input Module")))
        .Field("lastMousePosition", &TouchInputModule::lastMousePosition, {.flags = kRunTime})
        .Field("mousePosition", &TouchInputModule::mousePosition, {.flags = kRunTime})
        .Field("activateOnStandalone", &TouchInputModule::activateOnStandalone, {.flags = kFieldPublic})
        .Constructor<&TouchInputModule::ctor>()
        .Method<&TouchInputModule::TickModule>("TickModule", kVirtual)
        .Method<&TouchInputModule::IsSupported>("IsSupported", kVirtual)
        .Method<&TouchInputModule::SimulatesTouches>("SimulatesTouches")
        .Method<&TouchInputModule::ShouldActivate>("ShouldActivate", kVirtual)
        .Method<&TouchInputModule::Deactivate>("Deactivate", kVirtual)
        .Method<&TouchInputModule::Process>("Process", kVirtual)
        .Build();
}
} // namespace ScriptUI
