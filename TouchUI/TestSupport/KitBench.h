#pragma once
// The kit's input bench, shared by the tests (KitHarness) and the
// benchmarks: UI cameras of 1024 x 768 pixels looking down
// +z (a screen point (x, y) casts from (x, y, -100) plus the camera's
// offset), UI managers, a replaceable real-time clock, fingers put on the
// engine's touch table, a scripted mouse, a scripted on-screen keyboard,
// box colliders behind the physics script calls, controls that record what
// they receive, and Step(dt), which runs one frame.
#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "TouchUI/Input/IUIObject.h"
#include "TouchUI/Input/ScriptApiEngineAccess.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/TestSupport/FakeRayCastPhysics.h"

namespace kit_test
{
struct FakeCamera
{
    float width = 1024.0F;
    float height = 768.0F;
    OrvelEngine::Vector3 offset{};
    bool live = true;
    bool active = true;
    // The ray pointer's transform: where it stands and where it looks.
    OrvelEngine::Vector3 position{0.0F, 0.0F, -100.0F};
    OrvelEngine::Vector3 forward{0.0F, 0.0F, 1.0F};

    OrvelEngine::Camera* AsCamera() { return reinterpret_cast<OrvelEngine::Camera*>(this); }
    static FakeCamera* From(OrvelEngine::Camera* camera) { return reinterpret_cast<FakeCamera*>(camera); }
    static FakeCamera* From(OrvelEngine::Transform* transform) { return reinterpret_cast<FakeCamera*>(transform); }
};

// A control that records every record it receives and every drag event.
class RecordingControl : public IUIObject
{
public:
    explicit RecordingControl(std::string name, FakeBoxCollider* collider) : m_Name(std::move(name)), m_Collider(collider) {}

    std::vector<POINTER_INFO> received;
    std::vector<DragDropEvent> dragEvents;
    OrvelEngine::GameObject* dropTarget = nullptr;
    bool draggable = false;
    bool dragging = false;
    int32_t dropLayers = -1;
    bool usable = true;
    bool acceptsFocus = true;

    std::vector<InputEvent> Events() const
    {
        std::vector<InputEvent> events;
        for (const POINTER_INFO& p : received)
            events.push_back(p.eventKind);
        return events;
    }
    void Clear()
    {
        received.clear();
        dragEvents.clear();
    }

    bool get_IsDraggable() override { return draggable; }
    int32_t get_DropLayers() override { return dropLayers; }
    bool get_IsDragging() override { return dragging; }
    void set_DropTarget(OrvelEngine::GameObject* target) override { dropTarget = target; }
    void FollowPointer(POINTER_INFO) override {}
    void HandleDragDrop(KitoDragDropParams params) override
    {
        dragEvents.push_back(params.eventKind);
        if (params.eventKind == DragDropEvent::Begin)
            dragging = true;
        if (params.eventKind == DragDropEvent::Dropped)
            dragging = false;
    }
    bool get_isUsable() override { return usable; }
    void set_isUsable(bool value) override { usable = value; }
    bool get_releasePointerOnDisable() override { return true; }
    void set_releasePointerOnDisable(bool) override {}
    IUIObject* GetPointerTarget(POINTER_INFO&) override { return this; }
    IControlContainer* get_Container() override { return nullptr; }
    void set_Container(IControlContainer*) override {}
    OrvelEngine::GameObject* get_gameObject() override { return m_Collider->AsGameObject(); }
    OrvelEngine::Transform* get_transform() override { return m_Collider->AsTransform(); }
    std::string get_name() override { return m_Name; }
    bool AcceptContainer(IControlContainer*) override { return false; }
    bool AcceptFocus() override { return acceptsFocus; }
    void OnInput(POINTER_INFO ptr) override
    {
        ++inputCount;
        if (recording)
            received.push_back(ptr);
    }
    // Off: the control only counts what it receives (benchmarks).
    bool recording = true;
    int64_t inputCount = 0;

    FakeBoxCollider& Collider() { return *m_Collider; }

private:
    std::string m_Name;
    FakeBoxCollider* m_Collider;
};

// A text field's focus side: it records the keyboard traffic and can clear
// the focus from inside WriteTextFromKeyboard, as a single-line field does.
class FocusableControl : public RecordingControl, public IKeyFocusable
{
public:
    using RecordingControl::RecordingControl;
    std::string text;
    KeyboardSettings settings;
    bool clearsFocusOnWrite = false;
    int focusLost = 0;
    int keyboardClosed = 0;
    std::vector<std::string> written;

    void OnFocusLost() override { ++focusLost; }
    std::string WriteTextFromKeyboard(const std::string& value, int32_t& caret) override
    {
        written.push_back(value);
        text = value;
        if (clearsFocusOnWrite && UIManager::get_instance() != nullptr)
            UIManager::get_instance()->set_KeyTarget(nullptr);
        return text;
    }
    std::string ReadTextForKeyboard(KeyboardSettings& out) override
    {
        out = settings;
        return text;
    }
    void OnKeyboardClosed() override { ++keyboardClosed; }
    std::string get_Text() override { return text; }
    bool get_clearPlaceholder() override { return false; }
};

// The on-screen keyboard as tests script it.
struct ScriptedKeyboard
{
    std::string text;
    std::string openedWith;
    bool secure = false;
    bool active = true;
    bool done = false;
    bool cancelled = false;
    bool hideInput = false;
};

class KitBench : public ScriptApiEngineAccess
{
public:
    void Begin()
    {
        UIManager::ClearInstance();
        UIManager::blockInput = false;
        UIManager::blockInputCount = 0;
        m_Touches.Start(1024, 768);
        RegisterTouchScriptCalls();
        m_Physics = std::make_unique<FakeRayCastPhysics>();
        m_MainCamera = AddCamera();
    }
    void End()
    {
        m_Managers.clear();
        m_Controls.clear();
        m_Physics.reset();
        m_Touches.Stop();
        UIManager::ClearInstance();
        UIManager::blockInput = false;
        UIManager::blockInputCount = 0;
    }

    // Managers, controls and colliders gone; cameras and input stay.
    void ClearScene()
    {
        m_Managers.clear();
        m_ControlOf.clear();
        m_Controls.clear();
        m_Physics = std::make_unique<FakeRayCastPhysics>();
    }

    FakeCamera* AddCamera(OrvelEngine::Vector3 offset = {})
    {
        m_Cameras.push_back(std::make_unique<FakeCamera>());
        m_Cameras.back()->offset = offset;
        return m_Cameras.back().get();
    }

    // A manager made by the scene: woken at once, started by its first frame.
    UIManager& AddManager(PointerMode mode, std::vector<FakeCamera*> cameras = {})
    {
        m_Managers.push_back(std::make_unique<UIManager>(*this));
        UIManager& manager = *m_Managers.back();
        manager.pointerMode = mode;
        for (FakeCamera* camera : cameras)
            manager.uiCameraList.emplace_back(camera->AsCamera(), -1, std::numeric_limits<float>::infinity());
        manager.Awake();
        return manager;
    }

    // A control with a box collider centred on a screen point of the main
    // camera (depth 0, 1 unit thick).
    template<class Control = RecordingControl>
    Control& AddControl(const std::string& name, float x, float y, float width = 100.0F, float height = 50.0F, int32_t layer = 0)
    {
        FakeBoxCollider& box = m_Physics->AddBox(name, {x, y, 0.0F}, {width, height, 1.0F}, layer);
        box.isTrigger = true;
        auto control = std::make_unique<Control>(name, &box);
        Control& result = *control;
        m_ControlOf[box.AsCollider()] = control.get();
        m_Controls.push_back(std::move(control));
        return result;
    }
    FakeBoxCollider& AddPlainCollider(const std::string& name, float x, float y, float width, float height, float z = 0.0F)
    {
        return m_Physics->AddBox(name, {x, y, z}, {width, height, 1.0F});
    }

    // One frame: the input frame closes, the clocks move, every manager updates.
    void Step(float dt = 1.0F / 60.0F)
    {
        m_Touches.EndFrame();
        m_RealTime += dt;
        m_GameTime += dt;
        ++m_Frame;
        for (auto& manager : m_Managers)
            manager->Update();
        m_InputString.clear();
        m_DeleteDown = false;
    }

    // Engine services the harness stands in for.
    bool GetMouseButton(int32_t button) override { return button == 0 && m_MouseDown; }
    OrvelEngine::Vector3 MousePosition() override { return m_MousePosition; }
    float GetAxis(const char*) override { return m_ScrollAxis; }
    bool GetButton(const char* name) override { return m_ButtonsDown.count(name) != 0; }
    bool GetKeyDown(int32_t keyCode) override { return keyCode == 127 && m_DeleteDown; }
    std::string InputString() override { return m_InputString; }
    float RealtimeSinceStartup() override { return m_RealTime; }
    float GameTime() override { return m_GameTime; }
    int32_t FrameCount() override { return m_Frame; }
    bool IsEditor() override { return m_IsEditor; }
    std::string DeviceModel() override { return m_DeviceModel; }
    OrvelEngine::Camera* MainCamera() override { return m_MainCamera != nullptr ? m_MainCamera->AsCamera() : nullptr; }
    bool IsLive(OrvelEngine::Camera* camera) override { return camera != nullptr && FakeCamera::From(camera)->live; }
    bool IsActiveInHierarchy(OrvelEngine::Camera* camera) override { return FakeCamera::From(camera)->active; }
    OrvelEngine::Transform* CameraTransform(OrvelEngine::Camera* camera) override
    {
        return reinterpret_cast<OrvelEngine::Transform*>(FakeCamera::From(camera));
    }
    OrvelEngine::Ray ScreenPointToRay(OrvelEngine::Camera* camera, OrvelEngine::Vector3 point) override
    {
        const FakeCamera* c = FakeCamera::From(camera);
        return OrvelEngine::Ray::Make({point.x + c->offset.x, point.y + c->offset.y, -100.0F + c->offset.z}, {0.0F, 0.0F, 1.0F});
    }
    OrvelEngine::Vector3 Position(OrvelEngine::Transform* transform) override { return FakeCamera::From(transform)->position; }
    OrvelEngine::Vector3 ForwardAxis(OrvelEngine::Transform* transform) override { return FakeCamera::From(transform)->forward; }
    int32_t RaycastAll(const OrvelEngine::Ray& ray, float maxDistance, int32_t layerMask, OrvelEngine::RaycastHit* hits,
                       int32_t capacity) override
    {
        return m_Physics->RaycastAll(ray, maxDistance, layerMask, hits, capacity);
    }
    OrvelEngine::Transform* HitTransform(const OrvelEngine::RaycastHit& hit) override
    {
        return hit.m_Collider.Get() != nullptr ? FakeBoxCollider::From(hit.m_Collider.Get())->AsTransform() : nullptr;
    }
    OrvelEngine::GameObject* HitGameObject(const OrvelEngine::RaycastHit& hit) override
    {
        return hit.m_Collider.Get() != nullptr ? FakeBoxCollider::From(hit.m_Collider.Get())->AsGameObject() : nullptr;
    }
    IUIObject* ControlOnCollider(OrvelEngine::Collider* collider) override
    {
        auto it = m_ControlOf.find(collider);
        return it != m_ControlOf.end() ? it->second : nullptr;
    }
    std::string NameOf(OrvelEngine::GameObject* gameObject) override
    {
        FakeBoxCollider* box = gameObject != nullptr ? m_Physics->FindByGameObject(gameObject) : nullptr;
        return box != nullptr ? box->name : std::string();
    }
    void SetKeyboardHideInput(bool hide) override { m_NextHideInput = hide; }
    OrvelEngine::TouchScreenKeyboard* OpenKeyboard(const KeyboardOpenRequest& request) override
    {
        m_Keyboards.push_back(std::make_unique<ScriptedKeyboard>());
        ScriptedKeyboard& keyboard = *m_Keyboards.back();
        keyboard.openedWith = *request.text;
        keyboard.secure = request.secure;
        keyboard.hideInput = m_NextHideInput;
        return reinterpret_cast<OrvelEngine::TouchScreenKeyboard*>(&keyboard);
    }
    static ScriptedKeyboard& Of(OrvelEngine::TouchScreenKeyboard* k) { return *reinterpret_cast<ScriptedKeyboard*>(k); }
    std::string KeyboardText(OrvelEngine::TouchScreenKeyboard* k) override { return Of(k).text; }
    void SetKeyboardText(OrvelEngine::TouchScreenKeyboard* k, const std::string& text) override { Of(k).text = text; }
    bool KeyboardActive(OrvelEngine::TouchScreenKeyboard* k) override { return Of(k).active; }
    void SetKeyboardActive(OrvelEngine::TouchScreenKeyboard* k, bool active) override { Of(k).active = active; }
    bool KeyboardDone(OrvelEngine::TouchScreenKeyboard* k) override { return Of(k).done; }
    bool KeyboardWasCanceled(OrvelEngine::TouchScreenKeyboard* k) override { return Of(k).cancelled; }
    void LogError(const std::string& text) override { m_Errors.push_back(text); }
    void LogWarning(const std::string& text) override { m_Warnings.push_back(text); }

    ScriptedKeyboard* LastKeyboard() { return m_Keyboards.empty() ? nullptr : m_Keyboards.back().get(); }

    TouchInjector m_Touches;
    std::unique_ptr<FakeRayCastPhysics> m_Physics;
    std::vector<std::unique_ptr<FakeCamera>> m_Cameras;
    FakeCamera* m_MainCamera = nullptr;
    std::vector<std::unique_ptr<UIManager>> m_Managers;
    std::vector<std::unique_ptr<RecordingControl>> m_Controls;
    std::map<OrvelEngine::Collider*, IUIObject*> m_ControlOf;
    std::vector<std::unique_ptr<ScriptedKeyboard>> m_Keyboards;
    std::vector<std::string> m_Errors, m_Warnings;
    bool m_MouseDown = false;
    OrvelEngine::Vector3 m_MousePosition{};
    float m_ScrollAxis = 0.0F;
    std::map<std::string, bool> m_ButtonsDown;
    std::string m_InputString;
    bool m_DeleteDown = false;
    bool m_NextHideInput = false;
    float m_RealTime = 10.0F;
    float m_GameTime = 0.0F;
    int32_t m_Frame = 1;
    bool m_IsEditor = false;
    std::string m_DeviceModel = "iPhone6,1";
};
} // namespace kit_test
