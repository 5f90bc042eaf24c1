#pragma once
// The kit's input manager: once per frame it polls the pointers of its mode
// (touches, the mouse, a ray pointer), casts each pointer's ray from its UI
// cameras, keeps each pointer's target control and delivers the events to
// it; it also runs the input lock, the keyboard focus with the on-screen
// keyboard and the UI manager's half of drag and drop.
#include <cstdint>
#include <string>
#include <vector>
#include "TouchUI/Input/IUIObject.h"
#include "TouchUI/Input/KitCallbackList.h"
#include "TouchUI/Input/PointerInfo.h"
#include "TouchUI/Input/ScannedArray.h"

enum class PointerMode : int32_t
{
    Mouse = 0,
    Touch = 1,
    TouchAndMouse = 2,
    Ray = 3,
    MouseAndRay = 4,
    TouchAndRay = 5,
};

class UICameraRecord
{
public:
    OrvelEngine::Camera* camera = nullptr;
    int32_t layers = -1;
    float rayLength = 0.0F; // +infinity, set by the constructor
    UICameraRecord();
    UICameraRecord(OrvelEngine::Camera* c, int32_t l, float length) : camera(c), layers(l), rayLength(length) {}
};

struct NonUIHit
{
    int32_t slot;
    int32_t cameraIndex;
};

// Callbacks told of pointer records, each with its own copy.
typedef KitCallbackList<POINTER_INFO> PointerInfoDelegate;

class UIManager
{
public:
    UIManager();
    virtual ~UIManager();
    UIManager(const UIManager&) = delete;
    UIManager& operator=(const UIManager&) = delete;

    // The scene's manager: the registered one, else the first manager of
    // the scene, woken at once. Null (and an error in the editor) when the
    // scene has none.
    static UIManager* get_instance();
    static bool Exists();
    static void ClearInstance();
    // Every manager alive, in the order made.
    static const std::vector<UIManager*>& get_sceneManagers();

    // Engine callbacks.
    void Awake();
    void Start();
    virtual void Update();
    void OnLevelLoaded();

    // UI cameras; each change rebuilds the pointer table.
    void AddCamera(OrvelEngine::Camera* camera, int32_t layers, float rayLength, int32_t index);
    void RemoveCamera(int32_t index);
    void ReplaceCamera(int32_t index, OrvelEngine::Camera* camera);
    void PreparePointers();

    int32_t get_numPointers() const { return numPointers; }
    int32_t get_actionState() const { return actionState; }
    void set_actionState(int32_t value) { actionState = value; }
    int32_t get_activeCount() const { return activeCount; }
    int32_t get_touchSlotCount() const { return touchSlotCount; }
    int32_t CameraCount() const { return static_cast<int32_t>(uiCameraList.size()); }

    // Dispatch.
    void DispatchAll();
    void DispatchPointer(POINTER_INFO& ptr, int32_t cameraIndex);
    static void BeginDrag(POINTER_INFO ptr);
    void DragStep(POINTER_INFO& ptr);

    // Listeners.
    void AddPointerListener(PointerInfoDelegate::Entry entry) { pointerListeners.Add(entry); }
    void RemovePointerListener(PointerInfoDelegate::Entry entry) { pointerListeners.Remove(entry); }
    void AddRayPointerListener(PointerInfoDelegate::Entry entry) { rayListeners.Add(entry); }
    void RemoveRayPointerListener(PointerInfoDelegate::Entry entry) { rayListeners.Remove(entry); }
    void SetNonUIHitCallback(PointerInfoDelegate::Entry entry) { nonUIHitCallbacks.Set(entry); }
    void AddNonUIHitCallback(PointerInfoDelegate::Entry entry) { nonUIHitCallbacks.Add(entry); }
    void RemoveNonUIHitCallback(PointerInfoDelegate::Entry entry) { nonUIHitCallbacks.Remove(entry); }

    // Queries.
    bool DidPointerHitUI(int32_t slot);
    bool AnyPointerOverUI();
    bool GetPointerFor(IUIObject* control, POINTER_INFO& out);
    bool GetPointer(int32_t slot, int32_t cameraIndex, POINTER_INFO& out);

    // Re-targeting.
    void ForgetPointerTarget(IUIObject* control, IUIObject* replacement = nullptr);
    void ReleasePointer(int32_t slot);
    void ReleaseAllPointersExcept(int32_t slot);

    // Input lock.
    void LockInput();
    void UnlockInput();

    // Keyboard focus.
    IUIObject* get_KeyTarget() const { return keyTarget; }
    void set_KeyTarget(IUIObject* control);
    // A control that is being destroyed while it holds the focus: the
    // focus goes without telling it, and the keyboard closes.
    void ForgetKeyTarget(IUIObject* control);
    int32_t get_caretIndex() const { return caretIndex; }
    void set_caretIndex(int32_t value) { caretIndex = value; }

    void LogNonUIHit(OrvelEngine::GameObject* gameObject);
    static int32_t FirstDifference(const std::string* oldText, const std::string* newText);

    // Settings (serialized fields, in their order).
    PointerMode pointerMode = PointerMode::TouchAndMouse;
    float dragThreshold = 8.0F;
    float rayDragDistance = 2.0F;
    float rayLength;
    int32_t rayLayers = -1;
    bool rayTakesFocus = false;
    std::string rayButtonName;
    bool logNonUIHits = true;
    OrvelEngine::Transform* rayTransform = nullptr;
    std::vector<UICameraRecord> uiCameraList;
    OrvelEngine::Camera* rayCamera = nullptr;
    static bool blockInput;
    float defaultDragLift = 1.0F;
    int32_t defaultReturnEasing = 22;
    float defaultReturnDuration = 1.0F;
    static int32_t blockInputCount;

    POINTER_INFO rayPointer{};

private:
    friend class UIManagerTestAccess;

    POINTER_INFO& Record(int32_t cameraIndex, int32_t slot)
    {
        return pointerTable[static_cast<size_t>(cameraIndex) * static_cast<size_t>(numPointers) + static_cast<size_t>(slot)];
    }
    bool CameraUsable(int32_t cameraIndex);
    // A started manager whose camera list no longer has the length its
    // table was built for (a script resized the public list itself) builds
    // the table again, with one error; before anything indexes the table by
    // the list's length.
    void FitTableToCameraList();
    void RunPollRoutine();
    void PollMouse(POINTER_INFO& record);
    void PollMouseMode();
    void PollTouches();
    void PollRay();
    void PollKeyboard();
    void PollEditorKeyboard();
    bool ClearsTapArea(const POINTER_INFO& record, OrvelEngine::Vector3 position) const;
    bool RayTest(POINTER_INFO& ptr, int32_t cameraIndex, bool logMiss);
    void RecordNonUIHit(int32_t slot, int32_t cameraIndex);
    void NotifyNonUIHits();
    void DeliverLost(POINTER_INFO& ptr, InputEvent kind, bool clearTapCandidate);
    void FocusForEmptyPress(const POINTER_INFO& ptr);
    void SetOverUI(int32_t slot);
    void DispatchHover(POINTER_INFO& ptr, int32_t cameraIndex, bool& endDispatch);
    void DispatchPress(POINTER_INFO& ptr, int32_t cameraIndex);
    void DispatchRelease(POINTER_INFO& ptr, int32_t cameraIndex, bool& endDispatch);
    void DispatchDrag(POINTER_INFO& ptr, int32_t cameraIndex, bool& endDispatch);
    void Register();
    // The registered manager, else the scene's first one woken; no log.
    static UIManager* FindInstance();

    // Held while a call works on a record of the pointer table and may run
    // a control's or a listener's callback: a camera change made by that
    // callback builds a new table, but the record in hand lives on, in the
    // old table, until the outermost hold ends. The rest of that call then
    // finishes on the record it started with (the control keeps the focus
    // its press gave it, the slot stays marked over the UI), and the new
    // table's records start over, as every camera change makes them.
    class TableHold
    {
    public:
        explicit TableHold(UIManager& manager) : m_Manager(manager) { ++m_Manager.tableHolds; }
        ~TableHold();
        TableHold(const TableHold&) = delete;
        TableHold& operator=(const TableHold&) = delete;

    private:
        UIManager& m_Manager;
    };

    int32_t actionState = 0;
    bool rayButtonDown = false;
    ScannedArray<POINTER_INFO> pointerTable; // [camera index * numPointers + slot]
    int32_t tableHolds = 0;
    int32_t tableCameras = 0; // the camera count the table was built for
    std::vector<ScannedArray<POINTER_INFO>> retiredTables;
    std::vector<NonUIHit> nonUIHits;
    std::vector<uint8_t> pointerOverUI;
    std::vector<uint8_t> nonUIRecorded;
    bool rayNonUIHit = false;
    int32_t nonUICount = 0;
    int32_t numPointers = 0;
    int32_t touchSlotCount = 0;
    std::vector<int32_t> activePointers;
    int32_t activeCount = 0;
    bool pollInstalled = false;
    PointerInfoDelegate nonUIHitCallbacks;
    PointerInfoDelegate pointerListeners;
    PointerInfoDelegate rayListeners;
    IUIObject* keyTarget = nullptr;
    std::string focusText;
    int32_t caretIndex = 0;
    KeyboardSettings keyboardSettings;
    std::string textBuffer;
    OrvelEngine::TouchScreenKeyboard* keyboard = nullptr;
    bool started = false;
    bool awakened = false;
    float now = 0.0F;
    float lastTime = 0.0F;
    float realDeltaTime = 0.0F;
    int32_t lastPolledFrame = 0;
    int32_t nextPointerId = 0;
    bool mouseDown = false;
    IUIObject* hitObject = nullptr;
    std::vector<OrvelEngine::RaycastHit> dragHits;
};
