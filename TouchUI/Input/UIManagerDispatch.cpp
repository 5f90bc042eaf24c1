// The UI manager's ray tests and the delivery of pointer records to controls.
#include <algorithm>
#include "ScriptAPI/PhysicsClasses.h"
#include "TouchUI/Input/InputScriptCalls.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"

// The result comes back in three places: ptr.hit, hitObject and the return value. True only means
// that the ray met a collider; hitObject is still null when that collider leads to no control.
// hitObject is shared by the whole manager and holds until the next RayTest.
bool UIManager::RayTest(POINTER_INFO& ptr, int32_t cameraIndex, bool logMiss)
{
    hitObject = nullptr;
    OrvelEngine::RaycastHit hit{};
    if (!OrvelEngine::Physics::Raycast(ptr.ray, hit, ptr.rayLength, ptr.hitLayers))
    {
        ptr.hit = OrvelEngine::RaycastHit{};
        return false;
    }
    hitObject = KitInput::ControlOnCollider(hit.m_Collider.Get());
    ptr.hit = hit;
    // ptr.hit has to be filled before this call, because the control may read it to choose the
    // real target. A VirtualScreen, for one, turns the hit's texture coordinate into a point for
    // its own camera. If it answers null, the hit counts as non-UI below.
    if (hitObject != nullptr)
        hitObject = hitObject->GetPointerTarget(ptr);
    if (hitObject == nullptr)
    {
        RecordNonUIHit(ptr.slot, cameraIndex);
        if (logMiss && logNonUIHits)
            LogNonUIHit(KitInput::HitGameObject(hit));
    }
    return true;
}

void UIManager::LogNonUIHit(OrvelEngine::GameObject* gameObject)
{
    KitScriptApi::LogWarning(std::string(KitLiterals::kNonUIHitBefore) + KitInput::NameOf(gameObject) + KitLiterals::kNonUIHitAfter);
}

// The target gets a copy, so the caller's record keeps its own event kind. On a press that moves
// from control A to B, A hears LeftTarget while ptr still says Press for B.
void UIManager::DeliverLost(POINTER_INFO& ptr, InputEvent kind, bool clearTapCandidate)
{
    if (ptr.target == nullptr)
        return;
    POINTER_INFO lost = ptr;
    lost.eventKind = kind;
    if (clearTapCandidate)
        lost.tapCandidate = false;
    ptr.target->OnInput(lost);
}

void UIManager::SetOverUI(int32_t slot)
{
    if (slot >= 0 && slot < numPointers)
        pointerOverUI[static_cast<size_t>(slot)] = 1;
}

void UIManager::FocusForEmptyPress(const POINTER_INFO& ptr)
{
    // With the default a mouse or touch press on nothing clears the focus
    // and a ray press keeps it; rayTakesFocus turns that round.
    if ((ptr.pointerType == kPointerRay) == rayTakesFocus)
        set_KeyTarget(nullptr);
}

// Serves None and Move. Without a button down the target follows the ray; with one down it stays
// as it is until the release.
void UIManager::DispatchHover(POINTER_INFO& ptr, int32_t cameraIndex, bool& endDispatch)
{
    if (RayTest(ptr, cameraIndex, true))
    {
        // A held pointer stays with its target even when the ray is now over another control, so
        // no LeftTarget is sent and hitObject is not taken over.
        if (ptr.isDown)
        {
            if (ptr.target != nullptr && !blockInput)
                ptr.target->OnInput(ptr);
            return;
        }
        if (ptr.target != nullptr && ptr.target != hitObject && !blockInput)
            DeliverLost(ptr, InputEvent::LeftTarget, false);
        // While input is blocked the target is left alone, so hovering resumes from the same
        // control after the unlock.
        if (!blockInput)
        {
            ptr.target = hitObject;
            if (ptr.target != nullptr)
            {
                ptr.eventKind = InputEvent::Move;
                ptr.target->OnInput(ptr);
            }
        }
        return;
    }
    if (ptr.target != nullptr)
    {
        if (!ptr.isDown)
            ptr.eventKind = InputEvent::LeftTarget;
        ptr.target->OnInput(ptr);
    }
    // A held pointer that slides off into empty space keeps its target, and DispatchPointer goes
    // on to mark its slot as over the UI. Only a pointer that is up lets go here.
    if (!ptr.isDown)
    {
        ptr.target = nullptr;
        endDispatch = true;
    }
}

void UIManager::DispatchPress(POINTER_INFO& ptr, int32_t cameraIndex)
{
    if (RayTest(ptr, cameraIndex, true))
    {
        if (ptr.target != nullptr && ptr.target != hitObject && !blockInput)
            DeliverLost(ptr, InputEvent::LeftTarget, false);
        // A press during a block ends the old target's interest with ReleasedOutside and leaves
        // the record without a target, so a later release finds no pressed control to tell.
        if (blockInput)
        {
            DeliverLost(ptr, InputEvent::ReleasedOutside, false);
            ptr.target = nullptr;
            FocusForEmptyPress(ptr);
            return;
        }
        ptr.target = hitObject;
        if (ptr.target == nullptr)
        {
            FocusForEmptyPress(ptr);
            return;
        }
        // The control handles the press before the focus moves, so the focus goes to whatever
        // target it leaves in the record. A ray pointer moves the focus only when rayTakesFocus is
        // set.
        ptr.target->OnInput(ptr);
        // The control may have re-targeted the pointer meanwhile.
        if (ptr.target != nullptr && ptr.target != keyTarget && !(ptr.pointerType == kPointerRay && !rayTakesFocus))
            set_KeyTarget(ptr.target);
        return;
    }
    if (blockInput)
        DeliverLost(ptr, InputEvent::ReleasedOutside, false);
    ptr.target = nullptr;
    FocusForEmptyPress(ptr);
}

void UIManager::DispatchRelease(POINTER_INFO& ptr, int32_t cameraIndex, bool& endDispatch)
{
    // The miss is not logged for a release, though RayTest still records it for the non-UI
    // listeners.
    RayTest(ptr, cameraIndex, false);
    // This also holds when both are null, a release that began and ended on no control; then no
    // control is told.
    if (hitObject == ptr.target)
    {
        if (ptr.target != nullptr)
        {
            ptr.target->OnInput(ptr);
            SetOverUI(ptr.slot);
        }
    }
    else
    {
        if (ptr.target != nullptr)
        {
            // A tap that ends over something else still counts as a tap of
            // the pressed control.
            DeliverLost(ptr, ptr.eventKind == InputEvent::Release ? InputEvent::ReleasedOutside : InputEvent::Tap, false);
            // The flag is set although the pointer ended elsewhere. Pressed on a button and
            // released over a wall, the wall was recorded by RayTest as a non-UI hit, and this
            // flag makes NotifyNonUIHits drop it.
            SetOverUI(ptr.slot);
        }
        if (!blockInput)
        {
            // The control now under the pointer becomes the target and hears a Release, but not a
            // Tap, since the press did not start on it.
            ptr.target = hitObject;
            if (hitObject != nullptr && ptr.eventKind == InputEvent::Release)
                hitObject->OnInput(ptr);
        }
    }
    // A lifted finger has no position to hover with, so its record lets go. A mouse or ray keeps
    // the target for the next Move.
    if (ptr.pointerType == kPointerTouch)
    {
        ptr.target = nullptr;
        endDispatch = true;
    }
}

// Casts its own ray instead of calling RayTest, because the dragged pointer belongs to the control
// it was pressed on: only ptr.hit is refreshed, not hitObject or the target.
void UIManager::DispatchDrag(POINTER_INFO& ptr, int32_t cameraIndex, bool& endDispatch)
{
    OrvelEngine::RaycastHit hit{};
    if (OrvelEngine::Physics::Raycast(ptr.ray, hit, ptr.rayLength, ptr.hitLayers))
    {
        ptr.hit = hit;
        if (ptr.target == nullptr)
            RecordNonUIHit(ptr.slot, cameraIndex);
    }
    else
    {
        ptr.hit = OrvelEngine::RaycastHit{};
    }
    if (ptr.target == nullptr)
    {
        endDispatch = true;
        return;
    }
    if (blockInput)
        return;
    ptr.target->OnInput(ptr);
    // Read again after OnInput, which may have changed the target. The drag starts only once the
    // record is no longer a tap candidate; when the control then reports get_IsDragging,
    // DispatchPointer sends later records to DragStep.
    IUIObject* target = ptr.target;
    if (target != nullptr && target->get_IsDraggable() && !ptr.tapCandidate && target->get_isUsable())
        BeginDrag(ptr);
}

// Holds nest: DispatchAll keeps one while each DispatchPointer takes its own. Only the outermost
// one empties the retired tables, so references to records stay usable until the whole dispatch is
// over.
UIManager::TableHold::~TableHold()
{
    // The capacity stays: a camera change during a dispatch allocates once.
    if (--m_Manager.tableHolds == 0)
        m_Manager.retiredTables.clear();
}

void UIManager::DispatchPointer(POINTER_INFO& ptr, int32_t cameraIndex)
{
    // `ptr` may be a record of the table, which a control's callback can
    // replace by a camera change.
    const TableHold hold(*this);
    bool endDispatch = false;
    // A control being dragged takes the record whatever its event kind, bypassing the hover, press
    // and release rules. The slot is still marked as over the UI at the end.
    if (ptr.target != nullptr && ptr.target->get_IsDragging())
    {
        DragStep(ptr);
    }
    else
    {
        switch (ptr.eventKind)
        {
        case InputEvent::None:
        case InputEvent::Move:
            DispatchHover(ptr, cameraIndex, endDispatch);
            break;
        case InputEvent::Press:
            DispatchPress(ptr, cameraIndex);
            break;
        case InputEvent::Release:
        case InputEvent::Tap:
            DispatchRelease(ptr, cameraIndex, endDispatch);
            break;
        case InputEvent::Drag:
            DispatchDrag(ptr, cameraIndex, endDispatch);
            break;
        default:
            break;
        }
    }
    if (endDispatch)
        return;
    if (ptr.target != nullptr && ptr.slot >= 0)
        SetOverUI(ptr.slot);
}

void UIManager::DispatchAll()
{
    const TableHold hold(*this);
    nonUICount = 0;
    rayNonUIHit = false;
    // The flags must be cleared before the loops, which use them both to stop at the first camera
    // that reaches a control and to silence non-UI hits.
    std::fill(pointerOverUI.begin(), pointerOverUI.end(), 0);

    const int32_t polled = pointerTable.empty() ? 0 : activeCount;
    for (int32_t i = 0; i < polled; ++i)
    {
        const int32_t slot = activePointers[static_cast<size_t>(i)];
        for (int32_t c = 0; c < CameraCount(); ++c)
        {
            // The callbacks of the previous record may have resized the list.
            FitTableToCameraList();
            if (!CameraUsable(c))
                continue;
            // The listeners hear the record dispatched, which the hold keeps
            // even when a callback changed the cameras (and the list may now
            // be shorter than c).
            POINTER_INFO& record = Record(c, slot);
            DispatchPointer(record, c);
            if (!pointerListeners.IsEmpty())
                pointerListeners.Invoke(record);
            // The first camera whose ray reaches a control wins.
            if (pointerOverUI[static_cast<size_t>(slot)] != 0)
                break;
        }
    }
    if (pointerMode == PointerMode::Ray || pointerMode == PointerMode::MouseAndRay || pointerMode == PointerMode::TouchAndRay)
    {
        // The ray pointer has no camera of its own; the index -1 tells RecordNonUIHit to set
        // rayNonUIHit instead of adding a list entry.
        DispatchPointer(rayPointer, -1);
        if (!rayListeners.IsEmpty())
            rayListeners.Invoke(rayPointer);
    }
    // This waits until all cameras are done, because a later one can overrule an earlier miss. If
    // camera 0 sees a wall and camera 1 a button for the same slot, the slot is flagged and no
    // notice goes out.
    NotifyNonUIHits();
}

void UIManager::RecordNonUIHit(int32_t slot, int32_t cameraIndex)
{
    if (nonUIHitCallbacks.IsEmpty())
        return;
    if (cameraIndex == -1)
    {
        rayNonUIHit = true;
        return;
    }
    if (slot < 0 || slot >= numPointers)
        return;
    const size_t s = static_cast<size_t>(slot);
    // At most one entry per slot is kept, from the first camera that recorded a hit, so nonUIHits
    // needs no more room than one entry per pointer.
    if (pointerOverUI[s] != 0 || nonUIRecorded[s] != 0)
        return;
    nonUIRecorded[s] = 1;
    nonUIHits[static_cast<size_t>(nonUICount++)] = NonUIHit{slot, cameraIndex};
}

void UIManager::NotifyNonUIHits()
{
    if (nonUIHitCallbacks.IsEmpty())
        return;
    for (int32_t i = 0; i < nonUICount; ++i)
    {
        const NonUIHit entry = nonUIHits[static_cast<size_t>(i)];
        nonUIRecorded[static_cast<size_t>(entry.slot)] = 0;
        if (pointerOverUI[static_cast<size_t>(entry.slot)] != 0)
            continue;
        // A listener called for an earlier entry may have changed the cameras, so the index is
        // checked against the present list and an entry beyond its end is dropped.
        FitTableToCameraList();
        if (entry.cameraIndex < CameraCount())
            nonUIHitCallbacks.Invoke(Record(entry.cameraIndex, entry.slot));
    }
    if (rayNonUIHit)
        nonUIHitCallbacks.Invoke(rayPointer);
}

// ---- Queries and re-targeting ------------------------------------------

bool UIManager::DidPointerHitUI(int32_t slot)
{
    // Polls now if this frame has not been polled yet, so the answer does not depend on whether
    // the caller runs before or after the manager's own update.
    if (lastPolledFrame != OrvelEngine::Time::get_frameCount())
        Update();
    if (slot == -1)
        return rayPointer.target != nullptr;
    if (pointerOverUI.empty())
        return false;
    // Slots out of range are pulled to the nearest end instead of being refused: with 3 pointers,
    // slot 7 reads slot 2 and slot -5 reads slot 0. Only -1 means the ray pointer.
    slot = std::clamp(slot, 0, numPointers - 1);
    return pointerOverUI[static_cast<size_t>(slot)] != 0;
}

bool UIManager::AnyPointerOverUI()
{
    if (lastPolledFrame != OrvelEngine::Time::get_frameCount())
        Update();
    if (rayPointer.target != nullptr)
        return true;
    return std::any_of(pointerOverUI.begin(), pointerOverUI.end(), [](uint8_t flag) { return flag != 0; });
}

bool UIManager::GetPointerFor(IUIObject* control, POINTER_INFO& out)
{
    FitTableToCameraList();
    for (int32_t i = 0; i < activeCount; ++i)
    {
        const int32_t slot = activePointers[static_cast<size_t>(i)];
        for (int32_t c = 0; c < CameraCount(); ++c)
        {
            if (!CameraUsable(c))
                continue;
            POINTER_INFO& record = Record(c, slot);
            if (record.target == nullptr)
                continue;
            if (record.target == control)
            {
                out = record;
                return true;
            }
            // The first usable camera with a target speaks for the slot. If that target is another
            // control, later cameras are not asked.
            break;
        }
    }
    if (rayPointer.target != nullptr && rayPointer.target == control)
    {
        out = rayPointer;
        return true;
    }
    out = POINTER_INFO{};
    return false;
}

bool UIManager::GetPointer(int32_t slot, int32_t cameraIndex, POINTER_INFO& out)
{
    out = POINTER_INFO{};
    FitTableToCameraList();
    if (slot < 0 || cameraIndex < 0 || slot >= numPointers || cameraIndex >= CameraCount())
        return false;
    // A slot within range is not enough: it must be among the active pointers, otherwise the
    // caller gets false and an empty record.
    for (int32_t i = 0; i < activeCount; ++i)
        if (activePointers[static_cast<size_t>(i)] == slot)
        {
            out = Record(cameraIndex, slot);
            return true;
        }
    return false;
}

void UIManager::ForgetPointerTarget(IUIObject* control, IUIObject* replacement)
{
    // Every record, not only this frame's pointers on usable cameras: a
    // camera switched off, or a slot whose finger left after a drop, keeps
    // its target until it is dispatched again, and a control that goes must
    // not hear from it then.
    for (size_t i = 0; i < pointerTable.size(); ++i)
        if (pointerTable[i].target == control)
            pointerTable[i].target = replacement;
    if (rayPointer.target == control)
        rayPointer.target = replacement;
}

void UIManager::ReleasePointer(int32_t slot)
{
    // A manager woken but not started yet (the table is made by its start)
    // has no record to release.
    if (slot < 0 || slot >= numPointers || pointerTable.empty())
        return;
    // The control told may change the cameras before its record is cleared.
    const TableHold hold(*this);
    for (int32_t c = 0; c < CameraCount(); ++c)
    {
        FitTableToCameraList();
        if (!CameraUsable(c))
            continue;
        POINTER_INFO& record = Record(c, slot);
        if (record.target == nullptr)
            continue;
        // ReleasedOutside with the tap candidate cleared keeps the control from taking this forced
        // release for a tap. The target is cleared only afterwards, since DeliverLost reads it.
        DeliverLost(record, InputEvent::ReleasedOutside, true);
        record.target = nullptr;
    }
}

// A slot that is not active spares none of the active pointers. The ray pointer's record is not
// touched.
void UIManager::ReleaseAllPointersExcept(int32_t slot)
{
    for (int32_t i = 0; i < activeCount; ++i)
        if (activePointers[static_cast<size_t>(i)] != slot)
            ReleasePointer(activePointers[static_cast<size_t>(i)]);
}

void UIManager::LockInput()
{
    blockInput = true;
    ++blockInputCount;
}

// Locks are counted, so each caller can pair its own lock and unlock. After two locks the first
// unlock takes the count from 2 to 1 and input stays blocked; the second opens it. A surplus
// unlock leaves the count at 0.
void UIManager::UnlockInput()
{
    if (blockInputCount <= 1)
    {
        blockInputCount = 0;
        blockInput = false;
        return;
    }
    --blockInputCount;
}
