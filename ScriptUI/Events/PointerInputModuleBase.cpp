/*
 * Keeps one event record per pointer id and drives press, click, drag and hover events from it. A
 * derived module fetches a record for the frame through GetTouchRecord or GetMouseState, which
 * update position, movement and the object under the pointer, and then hands it to the Process
 * methods. The records carry state from frame to frame: a press stores the targets, dragging reads
 * and may cancel them, and a release clears them. ClearPointers drops all of this when a module is
 * switched off.
 */
#include "ScriptUI/Events/PointerInputModuleBase.h"
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptFormatting.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "ScriptAPI/InputClasses.h"
#include "ScriptAPI/EngineServices.h"

namespace ScriptUI
{
namespace
{
// Longest gap in seconds, exclusive, between two presses on one target that still raises the click
// streak.
constexpr float kDoubleClickWindow = 0.3F;

E::Vector2 PointerMousePosition()
{
    const E::Vector3 position = E::Input::get_mousePosition();
    return E::Vector2{position.x, position.y};
}
} // namespace

// Finds the button's entry by a linear search, or adds one, so a button never has two entries. A
// new entry's frame has no record until SetEntry supplies it, so callers that need the record must
// call SetEntry first.
Ref<MouseButtonEntry> MouseButtonStates::GetEntry(PointerButton button)
{
    for (int32_t i = 0; i < entries->get_Count(); ++i)
    {
        Ref<MouseButtonEntry> entry = entries->get_Item(i);
        if (entry->button == button)
            return entry;
    }
    Ref<MouseButtonEntry> entry = Durnex::New<MouseButtonEntry>();
    entry->button = button;
    entry->frame = Durnex::New<MouseButtonFrameData>();
    entries->Add(entry);
    return entry;
}

// Updates the button's existing frame object in place. A frame fetched earlier therefore shows the
// new state after the next call.
void MouseButtonStates::SetEntry(PointerButton button, ButtonFrameState state, Ref<PointerEventInfo> record)
{
    Ref<MouseButtonFrameData> frame = GetEntry(button)->frame;
    frame->state = state;
    frame->record = record;
}

bool MouseButtonStates::AnyPressThisFrame()
{
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        if (entries->get_Item(i)->frame->PressThisFrame())
            return true;
    return false;
}

bool MouseButtonStates::AnyReleaseThisFrame()
{
    for (int32_t i = 0; i < entries->get_Count(); ++i)
        if (entries->get_Item(i)->frame->ReleaseThisFrame())
            return true;
    return false;
}

// The map and the button states must exist before any other method here runs, because those use
// them without a null check.
void PointerInputModuleBase::ctor()
{
    pointerRecords = Durnex::New<PointerRecordMap>();
    mouseButtons = Durnex::New<MouseButtonStates>();
    UIInputModuleBase::ctor();
}

// Looks up the record for an id and makes one only when create is set. The created flag is true
// just for a record made by this call, which lets callers give a new pointer a starting position.
Ref<PointerEventInfo> PointerInputModuleBase::GetPointerRecord(int32_t id, bool create, bool& created)
{
    created = false;
    Ref<PointerEventInfo> record;
    if (pointerRecords->TryGetValue(id, record))
        return record;
    if (!create)
        return nullptr;
    // The id is stored in the record as well as used as the key, since RemovePointerRecord finds
    // the entry through the record's own number.
    record = Durnex::New<PointerEventInfo>(Router());
    record->pointerNumber = id;
    pointerRecords->Add(id, record);
    created = true;
    return record;
}

Ref<PointerEventInfo> PointerInputModuleBase::LastPointerRecord(int32_t id)
{
    bool created = false;
    return GetPointerRecord(id, false, created);
}

void PointerInputModuleBase::RemovePointerRecord(Ref<PointerEventInfo> record) { pointerRecords->Remove(record->pointerNumber); }

// Stores the first valid hit under the pointer in the record. Callers set the position beforehand,
// because the cast is given the record itself.
void PointerInputModuleBase::CastInto(Ref<PointerEventInfo> record)
{
    Router()->CastPointer(record, hitCache);
    record->pointerCurrentRaycast = FirstValidHit(hitCache);
    // The hit list is shared by all casts, so it is emptied to keep one pointer's hits out of the
    // next one's.
    hitCache->Clear();
}

// Brings a finger's record up to date and reports whether it landed or lifted this frame. Both
// flags can be true at once, when a touch is first seen already in phase 3 or 4.
Ref<PointerEventInfo> PointerInputModuleBase::GetTouchRecord(const E::TouchInfo& touch, bool& pressed, bool& released)
{
    bool created = false;
    Ref<PointerEventInfo> record = GetPointerRecord(touch.m_TouchId, true, created);
    record->ClearConsumed();
    // A touch without a record counts as a press whatever its phase, so one first seen midway
    // still gets its press setup.
    pressed = created || touch.m_TouchPhase == 0;
    released = touch.m_TouchPhase == 3 || touch.m_TouchPhase == 4;
    if (created)
        record->pointerPosition = touch.m_ScreenPosition;
    // The movement must be worked out before the stored position is replaced: going from (100, 50)
    // to (104, 53) gives (4, 3). A press starts with no movement, so a landing finger does not
    // jump.
    record->pointerDelta = pressed ? E::Vector2{0.0F, 0.0F} : E::Vector2::op_Subtraction(touch.m_ScreenPosition, record->pointerPosition);
    record->pointerPosition = touch.m_ScreenPosition;
    record->pointerButton = PointerButton::Left;
    CastInto(record);
    return record;
}

// Copies only what belongs to the shared cursor. Press point, targets, drag state and click streak
// stay separate for each button.
void PointerInputModuleBase::CopyPointerState(Ref<PointerEventInfo> from, Ref<PointerEventInfo> to)
{
    to->pointerPosition = from->pointerPosition;
    to->pointerDelta = from->pointerDelta;
    to->scrollAmount = from->scrollAmount;
    to->pointerCurrentRaycast = from->pointerCurrentRaycast;
    to->hoverTarget = from->hoverTarget;
}

ButtonFrameState PointerInputModuleBase::MouseButtonFrameStateOf(int32_t button)
{
    const bool down = E::Input::GetMouseButtonDown(button);
    const bool up = E::Input::GetMouseButtonUp(button);
    // Both can happen within one frame, so this pair is tested first; otherwise the release of a
    // quick click would be lost.
    if (down && up)
        return ButtonFrameState::DownAndUpThisFrame;
    if (down)
        return ButtonFrameState::DownThisFrame;
    return up ? ButtonFrameState::UpThisFrame : ButtonFrameState::NoChange;
}

// Works out position, wheel and hit object once, on the left button's record, and copies them to
// the other two, so one cast serves three buttons. The id argument is not used. The returned
// object is the same one on every call and is overwritten by the next.
Ref<MouseButtonStates> PointerInputModuleBase::GetMouseState(int32_t)
{
    bool created = false;
    Ref<PointerEventInfo> left = GetPointerRecord(kLeftMouseId, true, created);
    left->ClearConsumed();
    // A new record starts at the present position, so its first movement is zero and not a jump
    // from the origin.
    if (created)
        left->pointerPosition = PointerMousePosition();
    const E::Vector2 position = PointerMousePosition();
    left->pointerDelta = E::Vector2::op_Subtraction(position, left->pointerPosition);
    left->pointerPosition = position;
    const E::Vector3 scroll = E::Input::get_mouseScrollDelta();
    left->scrollAmount = E::Vector2{scroll.x, scroll.y};
    left->pointerButton = PointerButton::Left;
    CastInto(left);
    // The copies have to come after the cast, or the right and middle records would hold the hit
    // object of the previous frame.
    Ref<PointerEventInfo> right = GetPointerRecord(kRightMouseId, true, created);
    CopyPointerState(left, right);
    right->pointerButton = PointerButton::Right;
    Ref<PointerEventInfo> middle = GetPointerRecord(kMiddleMouseId, true, created);
    CopyPointerState(left, middle);
    middle->pointerButton = PointerButton::Middle;
    // The numbers 0, 1 and 2 are the engine's indices for the left, right and middle buttons.
    mouseButtons->SetEntry(PointerButton::Left, MouseButtonFrameStateOf(0), left);
    mouseButtons->SetEntry(PointerButton::Right, MouseButtonFrameStateOf(1), right);
    mouseButtons->SetEntry(PointerButton::Middle, MouseButtonFrameStateOf(2), middle);
    return mouseButtons;
}

void PointerInputModuleBase::ProcessHover(Ref<PointerEventInfo> record)
{
    UpdateHover(record, record->pointerCurrentRaycast.m_HitObject);
}

// Compares squared lengths to avoid a square root. With a threshold of 10, a move of (6, 8) gives
// 100 against 100 and begins the drag, while (6, 7) gives 85 and does not. Without apply, the drag
// begins at once.
bool PointerInputModuleBase::DragShouldBegin(E::Vector2 pressPoint, E::Vector2 currentPoint, float threshold, bool apply)
{
    if (!apply)
        return true;
    return E::Vector2::LengthSquaredOf(E::Vector2::op_Subtraction(pressPoint, currentPoint)) >= threshold * threshold;
}

void PointerInputModuleBase::ProcessDragging(Ref<PointerEventInfo> record)
{
    // Drag events follow movement, so a pointer held still sends none, even in the middle of a
    // drag.
    if (!record->isMoving())
        return;
    Ref<UIEventData> asEvent(record);
    if (!IsNone(record->dragTarget) && !record->isDragging &&
        DragShouldBegin(record->pressPoint, record->pointerPosition, static_cast<float>(Router()->get_dragThresholdPixels()),
                        record->applyDragThreshold))
    {
        // The start event goes out before the flag is set, so its handler still sees isDragging as
        // false. The first move event follows in the same call.
        UIEventDispatch::ExecuteOn(record->dragTarget, asEvent, UIHandlerKind::DragStart);
        record->isDragging = true;
    }
    if (record->isDragging && !IsNone(record->dragTarget))
    {
        // When the drag belongs to another object than the press, as with a button inside a
        // scrolling list, the pressed object gets its PressUp now and loses the click. If both are
        // the same object, the press stays alive.
        if (!SameObject(record->m_PressTarget, record->dragTarget))
        {
            UIEventDispatch::ExecuteOn(record->m_PressTarget, asEvent, UIHandlerKind::PressUp);
            record->clickEligible = false;
            record->set_pressTarget(nullptr);
            record->rawPressTarget = nullptr;
        }
        UIEventDispatch::ExecuteOn(record->dragTarget, asEvent, UIHandlerKind::DragMove);
    }
}

// Compares the nearest object that can take the selection with the current one. Pressing a label
// inside the selected button leads to that button and keeps it selected; a press elsewhere clears
// the selection.
void PointerInputModuleBase::DeselectIfPressElsewhere(Ref<E::GameObject> underPointer, Ref<UIEventData> record)
{
    Ref<E::GameObject> selectable = UIEventDispatch::FindHandlerUpwards(underPointer, UIHandlerKind::GainSelection);
    if (!SameObject(selectable, Router()->get_currentSelection()))
        Router()->SetSelection(nullptr, record);
}

// Runs the press and release halves for one pointer, press first, so a click within a single frame
// passes through both. The touch variant also starts hover on a press and ends it on a release,
// because a finger has no hover between touches.
void PointerInputModuleBase::ProcessPointerPress(Ref<PointerEventInfo> record, bool pressed, bool released, bool touchVariant)
{
    Ref<UIEventData> asEvent(record);
    Ref<E::GameObject> underPointer = record->pointerCurrentRaycast.m_HitObject;
    if (pressed)
    {
        // Everything left over from an earlier press is reset before any handler runs, so handlers
        // see the new press point and no drag.
        record->clickEligible = true;
        record->pointerDelta = E::Vector2{0.0F, 0.0F};
        record->isDragging = false;
        record->applyDragThreshold = true;
        record->pressPoint = record->pointerPosition;
        record->pointerPressRaycast = record->pointerCurrentRaycast;
        DeselectIfPressElsewhere(underPointer, asEvent);
        // The module calls ProcessHover only after this method, so hover is updated here to let a
        // touched object be entered before it is pressed.
        if (touchVariant && !SameObject(record->hoverTarget, underPointer))
            UpdateHover(record, underPointer);
        Ref<E::GameObject> pressTarget = UIEventDispatch::ExecuteUpHierarchy(underPointer, asEvent, UIHandlerKind::PressDown);
        // An object that handles clicks but not PressDown still becomes the press target, or it
        // could not be clicked on release.
        if (IsNone(pressTarget))
            pressTarget = UIEventDispatch::FindHandlerUpwards(underPointer, UIHandlerKind::PressClick);
        const float time = E::Time::get_unscaledTime();
        if (SameObject(pressTarget, record->lastPressTarget))
        {
            // Presses on one target at 1.00 and 1.25 are 0.25 apart and give a streak of 2. A
            // third at 1.60 comes 0.35 later and starts again at 1.
            record->clickStreak = time - record->lastClickTime < kDoubleClickWindow ? record->clickStreak + 1 : 1;
            record->lastClickTime = time;
        }
        else
            record->clickStreak = 1;
        record->set_pressTarget(pressTarget);
        record->rawPressTarget = underPointer;
        record->lastClickTime = time;
        // The drag target is chosen by its DragMove handler, so an object that handles only
        // DragStart is not picked. It is told of a possible drag now, before any movement.
        record->dragTarget = UIEventDispatch::FindHandlerUpwards(underPointer, UIHandlerKind::DragMove);
        if (!IsNone(record->dragTarget))
            UIEventDispatch::ExecuteOn(record->dragTarget, asEvent, UIHandlerKind::DragCandidate);
    }
    if (released)
    {
        // PressUp goes to the object that was pressed, even when the pointer has since moved off
        // it.
        UIEventDispatch::ExecuteOn(record->m_PressTarget, asEvent, UIHandlerKind::PressUp);
        Ref<E::GameObject> clickHandler = UIEventDispatch::FindHandlerUpwards(underPointer, UIHandlerKind::PressClick);
        // A click needs the release to lead to the same handler as the press, with no drag having
        // cancelled it. Failing that, a pointer with a drag target offers a drop to whatever lies
        // under it.
        if (SameObject(record->m_PressTarget, clickHandler) && record->clickEligible)
            UIEventDispatch::ExecuteOn(record->m_PressTarget, asEvent, UIHandlerKind::PressClick);
        else if (!IsNone(record->dragTarget))
            UIEventDispatch::ExecuteUpHierarchy(underPointer, asEvent, UIHandlerKind::DropOnto);
        record->clickEligible = false;
        record->set_pressTarget(nullptr);
        record->rawPressTarget = nullptr;
        // DragStop follows the drop, and the target is cleared only after both, so their handlers
        // can still read it from the record.
        if (!IsNone(record->dragTarget) && record->isDragging)
            UIEventDispatch::ExecuteOn(record->dragTarget, asEvent, UIHandlerKind::DragStop);
        record->isDragging = false;
        record->dragTarget = nullptr;
        if (touchVariant)
        {
            // The finger has left the screen, so the hovered object is told and forgotten.
            UIEventDispatch::ExecuteUpHierarchy(record->hoverTarget, asEvent, UIHandlerKind::HoverExit);
            record->hoverTarget = nullptr;
        }
        else if (!SameObject(underPointer, record->hoverTarget))
        {
            // The mouse is still there after a release, so when it has ended up over another
            // object the hover is dropped and built again for that one.
            UpdateHover(record, nullptr);
            UpdateHover(record, underPointer);
        }
    }
}

// Ends hover on each pointer before its record is dropped; after the clear there would be no
// record left to tell the hovered objects from. Clearing the selection comes last.
void PointerInputModuleBase::ClearPointers()
{
    Ref<UIEventData> base = GetBaseInfo();
    for (const auto& entry : *pointerRecords)
        UpdateHover(entry.value, nullptr);
    pointerRecords->Clear();
    Router()->SetSelection(nullptr, base);
}

bool PointerInputModuleBase::IsPointerOverUI(int32_t pointerNumber)
{
    Ref<PointerEventInfo> record = LastPointerRecord(pointerNumber);
    // An id without a record gives false, so asking about an unknown pointer is allowed. The
    // answer reflects the last hover update, not a new cast.
    return record.Get() != nullptr && !IsNone(record->hoverTarget);
}

Ref<System::String> PointerInputModuleBase::DescribeState()
{
    std::string text = Durnex::StringToUtf8(Durnex::FormatComposite(
                           "Module: {0}", {Durnex::NewString(Durnex::ClassName(Durnex::ObjectClass(this))).Get()})) +
                       "\n";
    for (const auto& entry : *pointerRecords)
    {
        // An entry without a record is left out entirely, id included.
        if (entry.value.Get() == nullptr)
            continue;
        text += Durnex::StringToUtf8(Durnex::FormatComposite("Pointer: {0}", {Durnex::Box(entry.key).Get()})) + "\n";
        text += Durnex::StringToUtf8(entry.value->Describe()) + "\n";
    }
    return Durnex::NewString(text.c_str());
}

void RegisterPointerInputModuleBaseClasses(Durnex::Image* image)
{
    using namespace Durnex;
    const uint16_t kRunTime = static_cast<uint16_t>(kFieldPrivate | kFieldNotSerialized);
    const MemberOptions kVirtual{.flags = kMethodPublic | kMethodVirtual};
    ClassBuilder<ButtonFrameState>(image, kScriptUINamespace, "ButtonFrameState")
        .Value("DownThisFrame", ButtonFrameState::DownThisFrame)
        .Value("UpThisFrame", ButtonFrameState::UpThisFrame)
        .Value("DownAndUpThisFrame", ButtonFrameState::DownAndUpThisFrame)
        .Value("NoChange", ButtonFrameState::NoChange)
        .Build();
    ClassBuilder<MouseButtonFrameData>(image, kScriptUINamespace, "MouseButtonFrameData")
        .Field("state", &MouseButtonFrameData::state, {.flags = kFieldPublic})
        .Field("record", &MouseButtonFrameData::record, {.flags = kFieldPublic})
        .Method<&MouseButtonFrameData::PressThisFrame>("PressThisFrame")
        .Method<&MouseButtonFrameData::ReleaseThisFrame>("ReleaseThisFrame")
        .Build();
    ClassBuilder<MouseButtonEntry>(image, kScriptUINamespace, "MouseButtonEntry")
        .Field("button", &MouseButtonEntry::button, {.flags = kFieldPublic})
        .Field("frame", &MouseButtonEntry::frame, {.flags = kFieldPublic})
        .Build();
    ClassBuilder<MouseButtonStates>(image, kScriptUINamespace, "MouseButtonStates")
        .Field("entries", &MouseButtonStates::entries, {.flags = kFieldPrivate})
        .Constructor<&MouseButtonStates::ctor>()
        .Method<&MouseButtonStates::GetEntry>("GetEntry")
        .Method<&MouseButtonStates::SetEntry>("SetEntry")
        .Method<&MouseButtonStates::AnyPressThisFrame>("AnyPressThisFrame")
        .Method<&MouseButtonStates::AnyReleaseThisFrame>("AnyReleaseThisFrame")
        .Build();
    // The class is registered as abstract and without a constructor; derived modules call its ctor
    // from their own. The cast picks the GetMouseState overload that takes an id, since the name
    // alone would be ambiguous.
    ClassBuilder<PointerInputModuleBase>(image, kScriptUINamespace, "PointerInputModuleBase")
        .Parent<UIInputModuleBase>()
        .Abstract()
        .Field("pointerRecords", &PointerInputModuleBase::pointerRecords, {.flags = kRunTime})
        .Field("mouseButtons", &PointerInputModuleBase::mouseButtons, {.flags = kRunTime})
        .Method<static_cast<Ref<MouseButtonStates> (PointerInputModuleBase::*)(int32_t)>(&PointerInputModuleBase::GetMouseState)>(
            "GetMouseState", kVirtual)
        .Method<&PointerInputModuleBase::ProcessHover>("ProcessHover", kVirtual)
        .Method<&PointerInputModuleBase::ProcessDragging>("ProcessDragging", kVirtual)
        .Method<&PointerInputModuleBase::IsPointerOverUI>("IsPointerOverUI", kVirtual)
        .Method<&PointerInputModuleBase::ClearPointers>("ClearPointers")
        .Method<&PointerInputModuleBase::DragShouldBegin>("DragShouldBegin")
        .Build();
}
} // namespace ScriptUI
