/*
 * Keeps the list of living managers with the one registered among them, prepares a manager's
 * pointer slots and cameras, and polls its pointers. Awake settles the mode and the slot counts
 * and has to come before Start, which sizes the per-slot arrays and builds the pointer table;
 * Update then polls and dispatches once per frame. The table has one record per camera and slot.
 * Polling reads the device into the first camera's records, copies that state to the other
 * cameras' records and casts a ray from each camera. A change of the camera list has to rebuild
 * the table, because records are found by camera index.
 */
#include "TouchUI/Input/UIManager.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/InputClasses.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Input/InputScriptCalls.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"

using OrvelEngine::Vector3;

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Hits kept by one drag cast; more are rare and the nearest is what counts.
constexpr int32_t kDragHitCapacity = 64;

// The scene's managers in creation order: what a search of the scene finds.
std::vector<UIManager*>& SceneManagers()
{
    // A function-local static is built on first use, so a manager constructed during static
    // initialisation still finds a ready list.
    static std::vector<UIManager*> managers;
    return managers;
}
// Not an owner: the pointer is set by Register and dropped by ClearInstance or by the manager's
// own destructor.
UIManager* g_Instance = nullptr;

// The names asked every frame, made once per runtime start.
KitScriptApi::CachedScriptString s_ScrollAxisName;
KitScriptApi::CachedScriptString s_RayButtonName;

bool Moved(Vector3 a, Vector3 b)
{
    return a != b;
}
} // namespace

bool UIManager::blockInput = false;
int32_t UIManager::blockInputCount = 0;

UICameraRecord::UICameraRecord() : rayLength(kInfinity) {}

UIManager::UIManager() : rayLength(kInfinity), rayButtonName(KitLiterals::kDefaultRayButtonName)
{
    // Listing happens at construction, so the list can hold managers that have not been through
    // Awake yet.
    SceneManagers().push_back(this);
}

UIManager::~UIManager()
{
    auto& managers = SceneManagers();
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
    // The list's storage is the engine run's memory, as the managers are: it
    // goes with the last of them, not at the process's end.
    if (managers.empty())
        std::vector<UIManager*>().swap(managers);
    // A destroyed manager compares equal to null: the accessor searches again.
    if (g_Instance == this)
        g_Instance = nullptr;
}

const std::vector<UIManager*>& UIManager::get_sceneManagers()
{
    return SceneManagers();
}

// Asking can have side effects: with nobody registered, the front manager may run its whole Awake
// inside this call. The result is null only when the list is empty, since Register cannot be
// refused while g_Instance is null.
UIManager* UIManager::FindInstance()
{
    if (g_Instance == nullptr && !SceneManagers().empty())
    {
        // The first manager left takes over; one that is awake already (a
        // second manager while the first lived) registers without waking again.
        UIManager* first = SceneManagers().front();
        if (first->awakened)
            first->Register();
        else
            first->Awake();
    }
    return g_Instance;
}

UIManager* UIManager::get_instance()
{
    UIManager* found = FindInstance();
    // Callers test for null; only someone building the scene needs telling.
    if (found == nullptr && KitScriptApi::IsEditor())
        KitScriptApi::LogError(KitLiterals::kNoUIManagerInScene);
    return found;
}

// Logs nothing when the scene is empty, unlike get_instance, but it can wake the first manager in
// the same way.
bool UIManager::Exists()
{
    return FindInstance() != nullptr;
}

void UIManager::ClearInstance()
{
    g_Instance = nullptr;
}

// The first manager to register keeps the place. A second one logs the error and stays
// unregistered, though the rest of its Awake still runs; registering the same manager again
// changes nothing.
void UIManager::Register()
{
    if (g_Instance != nullptr && g_Instance != this)
    {
        KitScriptApi::LogError(KitLiterals::kSecondUIManager);
        return;
    }
    g_Instance = this;
}

void UIManager::Awake()
{
    // FindInstance may have woken this manager before the engine's own callback arrives, so the
    // second call must do nothing.
    if (awakened)
        return;
    awakened = true;
    Register();
    // This has to come before the switch below, which sizes the slots from the final mode: outside
    // the editor, TouchAndMouse gets 5 or 11 pointers as Touch, not 12.
    if (pointerMode == PointerMode::TouchAndMouse && !KitScriptApi::IsEditor())
        pointerMode = PointerMode::Touch;

    switch (pointerMode)
    {
    case PointerMode::Touch:
    case PointerMode::TouchAndRay:
        numPointers = KitScriptApi::Utf8(OrvelEngine::SystemInfo::get_deviceModel()) == KitLiterals::kElevenTouchDeviceModel ? 11 : 5;
        break;
    case PointerMode::TouchAndMouse:
        numPointers = 12;
        break;
    default:
        numPointers = 1;
        break;
    }
    const bool lastSlotIsMouse = pointerMode == PointerMode::Mouse || pointerMode == PointerMode::TouchAndMouse ||
                                 pointerMode == PointerMode::MouseAndRay;
    // The mouse takes the last slot where the mode has one, so touches may use only the slots
    // before it. TouchAndMouse has 12 pointers and 11 touch slots; Touch with 5 pointers has 5;
    // Mouse has 1 pointer and no touch slot.
    touchSlotCount = lastSlotIsMouse ? numPointers - 1 : numPointers;

    // An empty list gets the main camera with layer mask -1, which has every bit set, and an
    // unlimited ray. A list that was filled in keeps its entries, and only dead cameras are
    // replaced.
    if (uiCameraList.empty())
        uiCameraList.emplace_back(OrvelEngine::Camera::get_main().Get(), -1, kInfinity);
    else
        for (UICameraRecord& record : uiCameraList)
            if (!KitScriptApi::IsLive(record.camera))
                record.camera = OrvelEngine::Camera::get_main().Get();
    // Runs after the list is repaired, because it borrows the first entry, which exists by now.
    if (!KitScriptApi::IsLive(rayCamera))
        rayCamera = uiCameraList.front().camera;
}

void UIManager::Start()
{
    if (started)
        return;
    // Must be set before PreparePointers is called: that method calls Start while started is
    // false, and the two would otherwise call each other without end.
    started = true;
    // At least one slot is made, since the mouse modes write activePointers[0] without a check.
    const size_t slots = static_cast<size_t>(std::max(numPointers, 1));
    activePointers.assign(slots, 0);
    pointerOverUI.assign(slots, 0);
    nonUIRecorded.assign(slots, 0);
    nonUIHits.assign(slots, NonUIHit{0, 0});
    nonUICount = 0;
    // Allocated once here, so that a drag cast can reuse the buffer.
    dragHits.assign(kDragHitCapacity, OrvelEngine::RaycastHit{});
    PreparePointers();
}

void UIManager::PreparePointers()
{
    if (!started)
    {
        Start();
        return; // Start prepares the pointers
    }
    // A call that holds a record of the table keeps the table until it
    // returns (see TableHold); otherwise Assign frees it here.
    if (tableHolds > 0 && !pointerTable.empty())
        retiredTables.push_back(std::move(pointerTable));
    // One block of numPointers records per camera: 2 cameras with 5 pointers make 10 records, and
    // camera 1, slot 3 is record 1 * 5 + 3 = 8.
    pointerTable.Assign(uiCameraList.size() * static_cast<size_t>(numPointers));
    tableCameras = CameraCount();

    // The main camera stands in only for finding the transform here; rayCamera itself is left
    // unchanged.
    OrvelEngine::Camera* rayOwner = KitScriptApi::IsLive(rayCamera) ? rayCamera : OrvelEngine::Camera::get_main().Get();
    rayTransform = KitScriptApi::IsLive(rayOwner) ? KitInput::TransformOf(rayOwner) : nullptr;
    if (rayTransform == nullptr)
        KitScriptApi::LogError(KitLiterals::kNoMainCameraForRay);

    // Writes copies of the camera's values into the record, so a later edit of a list entry does
    // not reach existing records by itself; PreparePointers has to run again.
    auto configure = [&](POINTER_INFO& record, int32_t slot, int32_t type, const UICameraRecord& camera) {
        record.slot = slot;
        record.pointerType = type;
        record.camera = camera.camera;
        record.rayLength = camera.rayLength;
        record.hitLayers = camera.layers;
    };
    const int32_t cameras = CameraCount();
    pollInstalled = true;
    switch (pointerMode)
    {
    case PointerMode::Mouse:
    case PointerMode::MouseAndRay:
        // The mouse is one pointer that is always active. Its poll never touches activeCount, so
        // the value set here stays, while PollTouches sets the count anew.
        activePointers[0] = 0;
        activeCount = 1;
        for (int32_t c = 0; c < cameras; ++c)
            configure(Record(c, 0), 0, kPointerMouse, uiCameraList[static_cast<size_t>(c)]);
        break;
    case PointerMode::Touch:
    case PointerMode::TouchAndRay:
    case PointerMode::TouchAndMouse:
        for (int32_t c = 0; c < cameras; ++c)
            for (int32_t s = 0; s < numPointers; ++s)
                configure(Record(c, s), s, kPointerTouch, uiCameraList[static_cast<size_t>(c)]);
        if (pointerMode == PointerMode::TouchAndMouse)
            for (int32_t c = 0; c < cameras; ++c)
                Record(c, numPointers - 1).pointerType = kPointerMouse;
        break;
    case PointerMode::Ray:
        // The ray pointer lives outside the table, so no table slot is active in this mode.
        activeCount = 0;
        break;
    default:
        KitScriptApi::LogError(KitLiterals::kPointerModeOutOfRange);
        // With an unknown mode RunPollRoutine does nothing, and the return skips the ray setup
        // below.
        pollInstalled = false;
        return;
    }
    if (pointerMode == PointerMode::Ray || pointerMode == PointerMode::MouseAndRay || pointerMode == PointerMode::TouchAndRay)
    {
        rayPointer.pointerType = kPointerRay;
        // -1 marks the ray pointer as having no table slot, so it must not be used as an index
        // into the per-slot arrays.
        rayPointer.slot = -1;
        rayPointer.rayLength = rayLength;
        rayPointer.hitLayers = rayLayers;
        rayPointer.camera = rayCamera;
    }
}

void UIManager::FitTableToCameraList()
{
    // Compares lengths only. With a table built for 2 cameras and 5 pointers, a third camera would
    // make Record(2, 0) index 10, just past the last record, so the rebuild has to come before any
    // poll.
    if (!started || tableCameras == CameraCount())
        return;
    KitScriptApi::LogError(KitLiterals::kCameraListResizedOutsideTheManager);
    PreparePointers();
}

void UIManager::RunPollRoutine()
{
    FitTableToCameraList();
    if (!pollInstalled)
        return;
    switch (pointerMode)
    {
    case PointerMode::Mouse:
        PollMouseMode();
        break;
    case PointerMode::Touch:
    case PointerMode::TouchAndMouse:
        PollTouches();
        break;
    case PointerMode::Ray:
        PollRay();
        break;
    case PointerMode::MouseAndRay:
        PollMouseMode();
        PollRay();
        break;
    case PointerMode::TouchAndRay:
        PollTouches();
        PollRay();
        break;
    }
}

void UIManager::Update()
{
    now = OrvelEngine::Time::get_realtimeSinceStartup();
    realDeltaTime = now - lastTime;
    lastTime = now;
    const int32_t frame = OrvelEngine::Time::get_frameCount();
    // Polling turns changes of the button into events and hands out press ids, so a second poll in
    // the same frame would overwrite a Press before it was dispatched.
    if (lastPolledFrame == frame)
        return;
    lastPolledFrame = frame;
    if (!started)
        Start();
    // Pointers and keyboard are read before DispatchAll, so the events delivered belong to this
    // frame.
    RunPollRoutine();
    if (keyTarget != nullptr)
        PollKeyboard();
    DispatchAll();
}

void UIManager::OnLevelLoaded()
{
    for (UICameraRecord& record : uiCameraList)
        if (!KitScriptApi::IsLive(record.camera))
            record.camera = OrvelEngine::Camera::get_main().Get();
    if (!KitScriptApi::IsLive(rayCamera))
        rayCamera = OrvelEngine::Camera::get_main().Get();
    if (keyTarget == nullptr)
        set_KeyTarget(nullptr);
    // The lock flag and its count are static, shared by all managers, and are cleared together so
    // that no lock from the previous level carries over.
    blockInput = false;
    blockInputCount = 0;
}

// ---- Camera list ----------------------------------------------------------

void UIManager::AddCamera(OrvelEngine::Camera* camera, int32_t layers, float length, int32_t index)
{
    // An index out of range is pulled to the nearest end: with 2 cameras, 9 becomes 2, which
    // appends, and -1 becomes 0, which inserts at the front.
    index = std::clamp(index, 0, CameraCount());
    uiCameraList.insert(uiCameraList.begin() + index, UICameraRecord(camera, layers, length));
    PreparePointers();
}

void UIManager::RemoveCamera(int32_t index)
{
    // The early return also protects the clamp, whose upper bound would be -1 and so below its
    // lower bound for an empty list.
    if (uiCameraList.empty())
        return;
    index = std::clamp(index, 0, CameraCount() - 1);
    uiCameraList.erase(uiCameraList.begin() + index);
    PreparePointers();
}

void UIManager::ReplaceCamera(int32_t index, OrvelEngine::Camera* camera)
{
    if (uiCameraList.empty())
        return;
    index = std::clamp(index, 0, CameraCount() - 1);
    uiCameraList[static_cast<size_t>(index)].camera = camera;
    PreparePointers();
}

bool UIManager::CameraUsable(int32_t cameraIndex)
{
    // The index is not checked here, so the caller must pass one inside the list. Liveness is
    // tested first, so a dead camera is never asked about its hierarchy.
    OrvelEngine::Camera* camera = uiCameraList[static_cast<size_t>(cameraIndex)].camera;
    return KitScriptApi::IsLive(camera) && KitInput::ActiveInHierarchy(camera);
}

// ---- Polling --------------------------------------------------------------

bool UIManager::ClearsTapArea(const POINTER_INFO& record, Vector3 position) const
{
    // Each axis is tested by itself, so the tap area is a square around the press. With a
    // threshold of 8, a move of (7, 7) stays inside and (9, 0) leaves it; exactly 8 still counts
    // as inside.
    return std::fabs(record.pressPos.x - position.x) > dragThreshold || std::fabs(record.pressPos.y - position.y) > dragThreshold;
}

// Derives the event from two facts, whether the button is down now and whether the record was down
// at the last poll. Up after down gives Release or Tap, up twice Move or None, down twice Drag or
// None, and down after up Press.
void UIManager::PollMouse(POINTER_INFO& record)
{
    mouseDown = OrvelEngine::Input::GetMouseButton(0);
    // Scaled by the real time since the last Update: an axis value of 0.5 after 0.02 seconds gives
    // 0.01.
    const float scroll = OrvelEngine::Input::GetAxis(s_ScrollAxisName.Get(KitLiterals::kScrollWheelAxis)) * realDeltaTime;
    const bool wasDown = record.isDown;
    const Vector3 mouse = OrvelEngine::Input::get_mousePosition();

    if (!mouseDown && wasDown)
    {
        // The delta needs the old position, so it is computed before pointerPos is overwritten;
        // the other branches keep the same order.
        record.delta = mouse - record.pointerPos;
        record.pointerPos = mouse;
        record.eventKind = InputEvent::Release;
        if (record.tapCandidate)
        {
            // The mouse can jump and be released between two polls without a Drag in between, so
            // the distance is checked once more before a Tap is granted.
            if (ClearsTapArea(record, mouse))
                record.tapCandidate = false;
            else
                record.eventKind = InputEvent::Tap;
        }
        record.isDown = false;
        record.pressTime = 0.0F;
    }
    else if (!mouseDown)
    {
        if (Moved(mouse, record.pointerPos))
        {
            record.eventKind = InputEvent::Move;
            record.delta = mouse - record.pointerPos;
            record.pointerPos = mouse;
        }
        else
        {
            record.eventKind = InputEvent::None;
            record.delta = Vector3{};
        }
    }
    else if (wasDown)
    {
        if (Moved(mouse, record.pointerPos))
        {
            record.eventKind = InputEvent::Drag;
            record.delta = mouse - record.pointerPos;
            record.pointerPos = mouse;
            // Only a new press sets tapCandidate again, so moving back to the press position does
            // not restore the tap.
            if (record.tapCandidate && ClearsTapArea(record, mouse))
                record.tapCandidate = false;
        }
        else
        {
            record.eventKind = InputEvent::None;
            record.delta = Vector3{};
        }
    }
    else
    {
        // The counter is shared by mouse, touches and ray pointer, so each press from any of them
        // takes the next id.
        record.Reset(nextPointerId++);
        record.eventKind = InputEvent::Press;
        record.isDown = true;
        record.delta = Vector3{};
        record.pressPos = mouse;
        record.tapCandidate = true;
        record.pressTime = OrvelEngine::Time::get_time();
        record.target = nullptr;
    }
    // Comes after the branches because each of them assigns the whole delta and would wipe the
    // scroll value out of z.
    if (scroll != 0.0F)
        record.delta.z = scroll;
    record.pointerPos = mouse;
    // The old ray has to be saved before the new one replaces it.
    record.lastRay = record.ray;
    // A first camera the game destroyed (or a scene without a main camera)
    // casts no ray: its records are not dispatched, and the later cameras
    // still take the polled state. Asking it raised out of every poll.
    if (KitScriptApi::IsLive(uiCameraList.front().camera))
        record.ray = uiCameraList.front().camera->ScreenPointToRay(mouse);
}

void UIManager::PollMouseMode()
{
    if (uiCameraList.empty() || pointerTable.empty())
        return;
    // The device is read once, into the first camera's record. The other cameras copy the result,
    // so one press keeps one id across all of them.
    PollMouse(Record(0, 0));
    // The count is read again at every step: removing a dead camera shrinks
    // the list and rebuilds the table.
    for (int32_t c = 1; c < CameraCount();)
    {
        OrvelEngine::Camera* camera = uiCameraList.at(static_cast<size_t>(c)).camera;
        if (!KitScriptApi::IsLive(camera))
        {
            RemoveCamera(c);
            // Removal moves the next camera into index c, so c must not advance here or that
            // camera would be skipped.
            continue;
        }
        if (KitInput::ActiveInHierarchy(camera))
        {
            POINTER_INFO& record = Record(c, 0);
            record.CopyState(Record(0, 0));
            record.lastRay = record.ray;
            record.ray = camera->ScreenPointToRay(record.pointerPos);
        }
        ++c;
    }
}

void UIManager::PollTouches()
{
    if (uiCameraList.empty() || pointerTable.empty())
        return;
    // The limit keeps i inside activePointers, which has one entry per pointer.
    activeCount = std::min(numPointers, OrvelEngine::Input::get_touchCount());
    // As for the mouse: a first camera that is gone casts no ray.
    OrvelEngine::Camera* first = uiCameraList.front().camera;
    const bool firstLive = KitScriptApi::IsLive(first);
    for (int32_t i = 0; i < activeCount; ++i)
    {
        const OrvelEngine::TouchInfo touch = OrvelEngine::Input::GetTouch(i);
        // Fingers beyond the slots share the last touch slot.
        const int32_t slot = touch.m_TouchId >= 0 && touch.m_TouchId < touchSlotCount ? touch.m_TouchId : touchSlotCount - 1;
        // Maps the order in which touches are reported to their slots, which can differ. With 5
        // touch slots, touch id 3 uses slot 3, while id 7 or a negative id uses slot 4. The loop
        // over the other cameras reads this map.
        activePointers[static_cast<size_t>(i)] = slot;
        POINTER_INFO& record = Record(0, slot);
        const Vector3 position{touch.m_ScreenPosition.x, touch.m_ScreenPosition.y, 0.0F};
        const Vector3 touchDelta{touch.m_MoveDelta.x, touch.m_MoveDelta.y, 0.0F};
        switch (touch.m_TouchPhase)
        {
        case OrvelEngine::kTouchPhaseBegan:
            record.Reset(nextPointerId++);
            record.eventKind = InputEvent::Press;
            record.isDown = true;
            record.delta = Vector3{};
            record.pressPos = position;
            record.tapCandidate = true;
            record.pressTime = OrvelEngine::Time::get_time();
            record.target = nullptr;
            break;
        case OrvelEngine::kTouchPhaseMoved:
            record.eventKind = InputEvent::Drag;
            record.delta = touchDelta;
            record.pointerPos = position;
            if (record.tapCandidate && ClearsTapArea(record, position))
                record.tapCandidate = false;
            break;
        case OrvelEngine::kTouchPhaseStationary:
            record.eventKind = InputEvent::None;
            record.delta = Vector3{};
            break;
        default: // ended or cancelled
            record.eventKind = record.tapCandidate ? InputEvent::Tap : InputEvent::Release;
            record.delta = touchDelta;
            record.isDown = false;
            record.pressTime = 0.0F;
            break;
        }
        record.pointerPos = position;
        record.lastRay = record.ray;
        if (firstLive)
            record.ray = first->ScreenPointToRay(position);
    }
    for (int32_t c = 1; c < CameraCount(); ++c)
    {
        OrvelEngine::Camera* camera = uiCameraList[static_cast<size_t>(c)].camera;
        // A dead camera is skipped and stays in the list, unlike in PollMouseMode, so the table
        // and its records are not rebuilt during the poll.
        if (!KitScriptApi::IsLive(camera))
            continue;
        for (int32_t i = 0; i < activeCount; ++i)
        {
            const int32_t slot = activePointers[static_cast<size_t>(i)];
            POINTER_INFO& record = Record(c, slot);
            record.CopyState(Record(0, slot));
            record.lastRay = record.ray;
            record.ray = camera->ScreenPointToRay(record.pointerPos);
        }
    }
}

void UIManager::PollRay()
{
    if (rayButtonName.empty())
    {
        // Without a button name, actionState plays the button: 0 is up, 1 is down for this poll
        // and then falls back to 0, so the next poll sees a release. Any other value holds the
        // button until it is set again.
        rayButtonDown = actionState != 0;
        if (actionState == 1)
            actionState = 0; // a press for exactly one poll
    }
    else
    {
        rayButtonDown = OrvelEngine::Input::GetButton(s_RayButtonName.Get(rayButtonName.c_str()));
    }
    if (rayTransform == nullptr)
        return;
    const Vector3 origin = rayTransform->get_position();
    const Vector3 forward = rayTransform->TransformDirection(Vector3{0.0F, 0.0F, 1.0F});
    const Vector3 p = origin + forward * rayLength;
    // Compared with the ray stored by the previous poll, which is why rayPointer.ray is replaced
    // only at the end of this method.
    const bool moved = Moved(forward, rayPointer.ray.m_Direction) || Moved(origin, rayPointer.ray.m_Origin);
    POINTER_INFO& record = rayPointer;

    if (rayButtonDown && record.isDown)
    {
        if (!moved)
        {
            record.eventKind = InputEvent::None;
            record.delta = Vector3{};
        }
        else
        {
            record.eventKind = InputEvent::Drag;
            record.delta = p - record.pointerPos;
            record.pointerPos = p;
            // Compares squares and so needs no root. Unlike the screen pointers this is a true
            // distance in space: with a limit of 2, an offset of (1.5, 1.5, 0) gives 4.5, more
            // than 4, and ends the tap.
            if (record.tapCandidate && Vector3::LengthSquaredOf(record.pressPos - record.pointerPos) > rayDragDistance * rayDragDistance)
                record.tapCandidate = false;
        }
    }
    else if (rayButtonDown)
    {
        record.Reset(nextPointerId++);
        record.eventKind = InputEvent::Press;
        record.isDown = true;
        record.pressPos = p;
        record.pointerPos = p;
        record.delta = Vector3{};
        record.tapCandidate = true;
        record.pressTime = OrvelEngine::Time::get_time();
        record.target = nullptr;
    }
    else if (record.isDown)
    {
        record.eventKind = record.tapCandidate ? InputEvent::Tap : InputEvent::Release;
        record.delta = p - record.pointerPos;
        record.pointerPos = p;
        record.isDown = false;
        record.pressTime = 0.0F;
    }
    else if (moved)
    {
        record.eventKind = InputEvent::Move;
        record.delta = p - record.pointerPos;
        record.pointerPos = p;
    }
    else
    {
        record.eventKind = InputEvent::None;
        record.delta = Vector3{};
    }
    record.lastRay = record.ray;
    record.ray = OrvelEngine::Ray::Make(origin, forward);
}
