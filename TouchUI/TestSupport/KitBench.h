#pragma once
// The kit's input bench, shared by the tests (KitHarness) and the
// benchmarks: an engine run with the kit's script image, the time, input and
// physics managers in their slots, and the real-time clock the time manager
// reads moved by the bench. UI cameras of 1024 x 768 pixels look down +z
// (orthographic, one world unit per pixel: a screen point (x, y) casts from
// (x, y, -100) plus the camera's offset); UI managers; fingers put on the
// engine's touch table; the mouse and keys set on the input manager; the
// shell's on-screen keyboard scripted; box colliders in the 3D physics scene;
// controls that record what they receive, found on their collider's object
// through a script component that implements the control interface and hands
// the pointer on to them; the engine's log captured; and Step(dt), which
// runs one frame.
//
// Two answers the engine here cannot give are stated by the bench: the
// authoring tools' run mode (the kit's stated run mode) and the device model
// and typed text of the editor keyboard (switched bodies of those two script
// calls, SwitchedInternalCall.h).
#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/TestSupport/MadeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/MonotonicClockSource.h"
#include "Runtime/Misc/TestSupport/FakeKeyboardShell.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "TouchUI/Input/IUIObject.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/TouchUIScriptImage.h"

namespace kit_test
{
// A script component of the bench's image implementing the control
// interface: the UI manager finds it on a hit collider's object, and it
// hands the pointer on to the control it stands for, which then is the
// pointer's target. Its storage is one pointer: the collector frees script
// objects without running their destructors.
class KitBenchControlLink : public OrvelEngine::DurnexBehaviour, public IUIObject
{
public:
    IUIObject* control = nullptr;

    bool get_IsDraggable() override { return control->get_IsDraggable(); }
    int32_t get_DropLayers() override { return control->get_DropLayers(); }
    bool get_IsDragging() override { return control->get_IsDragging(); }
    void set_DropTarget(OrvelEngine::GameObject* target) override { control->set_DropTarget(target); }
    void FollowPointer(POINTER_INFO ptr) override { control->FollowPointer(ptr); }
    void HandleDragDrop(KitoDragDropParams params) override { control->HandleDragDrop(params); }
    bool get_isUsable() override { return control->get_isUsable(); }
    void set_isUsable(bool value) override { control->set_isUsable(value); }
    bool get_releasePointerOnDisable() override { return control->get_releasePointerOnDisable(); }
    void set_releasePointerOnDisable(bool value) override { control->set_releasePointerOnDisable(value); }
    IUIObject* GetPointerTarget(POINTER_INFO& ptr) override { return control->GetPointerTarget(ptr); }
    IControlContainer* get_Container() override { return control->get_Container(); }
    void set_Container(IControlContainer* container) override { control->set_Container(container); }
    OrvelEngine::GameObject* get_gameObject() override { return control->get_gameObject(); }
    OrvelEngine::Transform* get_transform() override { return control->get_transform(); }
    std::string get_name() override { return control->get_name(); }
    bool AcceptContainer(IControlContainer* container) override { return control->AcceptContainer(container); }
    bool AcceptFocus() override { return control->AcceptFocus(); }
    void OnInput(POINTER_INFO ptr) override { control->OnInput(ptr); }
};

inline constexpr const char kKitBenchControlLinkClass[] = "KitBenchControlLink";

// The kit's image with the link class after the kit's own classes.
inline void RegisterKitBenchImage(Durnex::Image* image)
{
    RegisterTouchUIScriptImage(image);
    Durnex::Class* behaviour = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    Durnex::ClassBuilder<KitBenchControlLink>(image, "", kKitBenchControlLinkClass)
        .Parent(behaviour)
        .Implements(Durnex::FindClass(image, "", KitLiterals::kControlInterfaceName))
        .Build();
}

// A box collider on an object of its own in the physics scene.
struct BenchBox
{
    ::GameObject* object = nullptr;
    ::BoxCollider* box = nullptr;

    OrvelEngine::Collider* AsCollider() { return reinterpret_cast<OrvelEngine::Collider*>(GetOrCreateScriptObject(box)); }
    OrvelEngine::GameObject* AsGameObject() { return reinterpret_cast<OrvelEngine::GameObject*>(GetOrCreateScriptObject(object)); }
    OrvelEngine::Transform* AsTransform()
    {
        return reinterpret_cast<OrvelEngine::Transform*>(GetOrCreateScriptObject(object->GetTransform()));
    }
    void SetTrigger(bool trigger) { box->SetIsTrigger(trigger); }
    void SetEnabled(bool enabled) { box->SetEnabled(enabled); }
};

// A UI camera: orthographic, 1024 x 768 pixels at one world unit each, its
// eye where a screen point (x, y) casts from (x, y, -100) plus its offset.
struct BenchCamera
{
    ::GameObject* object = nullptr;
    ::Camera* camera = nullptr;

    OrvelEngine::Camera* AsCamera() { return reinterpret_cast<OrvelEngine::Camera*>(GetOrCreateScriptObject(camera)); }
    // The eye moved (the ray pointer's origin when it is the ray camera).
    void MoveTo(OrvelEngine::Vector3 position) { object->GetTransform()->SetPosition(Vector3f(position.x, position.y, position.z)); }
    // Destroyed: the manager's next look finds it gone.
    void Destroy()
    {
        DestroyObjectImmediate(object);
        object = nullptr;
        camera = nullptr;
    }
};

// A control that records every record it receives and every drag event.
class RecordingControl : public IUIObject
{
public:
    RecordingControl(std::string name, BenchBox box) : m_Name(std::move(name)), m_Box(box) {}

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
    OrvelEngine::GameObject* get_gameObject() override { return m_Box.AsGameObject(); }
    OrvelEngine::Transform* get_transform() override { return m_Box.AsTransform(); }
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

    BenchBox& Collider() { return m_Box; }

private:
    std::string m_Name;
    BenchBox m_Box;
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

// The shell's on-screen keyboard as tests script it: what the last opening
// asked for, and the shell's state, which the engine's keyboard reads.
struct ScriptedKeyboard
{
    explicit ScriptedKeyboard(FakeKeyboardShell& shell)
        : text(shell.text), active(shell.shown), done(shell.finished), cancelled(shell.cancelled),
          openedWith(shell.opens.back().text), secure(shell.opens.back().secure),
          hideInput(!shell.hideInputRequests.empty() && shell.hideInputRequests.back())
    {
    }
    std::string& text;
    bool& active;
    bool& done;
    bool& cancelled;
    std::string openedWith;
    bool secure;
    bool hideInput;
};

// The real-time clock the time manager reads, moved by the bench.
struct BenchClock final : MonotonicClockSource
{
    double NowSeconds() override { return now; }
    double now = 10.0;
};

class KitBench
{
public:
    // The engine starts with the bench, before a harness's other parts.
    KitBench()
    {
        EngineScriptStartup::StartEngine(kTouchUIImageName, &RegisterKitBenchImage);
        m_Scripts = EngineScriptStartup::InstallScriptManager(kTouchUIImageName);
        RegisterDefaultTagsAndLayers();
        SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
        ScriptComponentTest::LoggedExceptions().clear();
    }
    virtual ~KitBench()
    {
        SetScriptExceptionEntryWriter(nullptr);
        EngineScriptStartup::StopEngine(m_Scripts);
    }
    KitBench(const KitBench&) = delete;
    KitBench& operator=(const KitBench&) = delete;

    void Begin()
    {
        UIManager::ClearInstance();
        UIManager::blockInput = false;
        UIManager::blockInputCount = 0;
        SetMonotonicClockSource(&m_Clock);
        m_Time.emplace(kTimeManagerSlot);
        m_Input.emplace(kInputManagerSlot);
        m_Physics.emplace(kPhysicsManagerSlot);
        m_Touches.Start(1024, 768);
        m_Keyboard.emplace();
        s_Bench = this;
        KitScriptApi::StatedRunMode() = &m_RunMode;
        m_Log.emplace();
        m_MainCamera = AddCamera();
        m_MainCamera->object->SetTag(kMainCameraTag);
        // The time manager's first frame does not move its clock.
        m_Time->Get()->AdvanceFrameTime();
    }
    void End()
    {
        KitScriptApi::StatedRunMode() = nullptr;
        s_Bench = nullptr;
        m_Log.reset();
        // The storage goes too, while the engine run that made it stands.
        std::vector<std::unique_ptr<UIManager>>().swap(m_Managers);
        std::vector<std::unique_ptr<RecordingControl>>().swap(m_Controls);
        std::vector<std::unique_ptr<ScriptedKeyboard>>().swap(m_Keyboards);
        std::vector<std::unique_ptr<BenchCamera>>().swap(m_Cameras);
        std::vector<::GameObject*>().swap(m_Boxes);
        std::map<std::string, bool>().swap(m_ButtonsDown);
        m_MainCamera = nullptr;
        EngineScriptStartup::DestroyScene();
        m_Keyboard.reset();
        m_Touches.Stop();
        m_Physics.reset();
        m_Input.reset();
        m_Time.reset();
        SetMonotonicClockSource(nullptr);
        UIManager::ClearInstance();
        UIManager::blockInput = false;
        UIManager::blockInputCount = 0;
    }

    // Managers, controls and colliders gone; cameras and input stay.
    void ClearScene()
    {
        m_Managers.clear();
        m_Controls.clear();
        for (::GameObject* object : m_Boxes)
            DestroyObjectImmediate(object);
        m_Boxes.clear();
    }

    BenchCamera* AddCamera(OrvelEngine::Vector3 offset = {})
    {
        ::GameObject& eye = NewObject("UI Camera", {512.0F + offset.x, 384.0F + offset.y, -100.0F - kNear + offset.z});
        std::string error;
        auto* camera = static_cast<::Camera*>(AddComponent(eye, ::Camera::kClassID, nullptr, &error));
        EXPECT_NE(camera, nullptr) << error;
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(384.0F);
        camera->SetNear(kNear);
        camera->SetFar(1000.0F);
        eye.Activate();
        m_Cameras.push_back(std::make_unique<BenchCamera>(BenchCamera{&eye, camera}));
        return m_Cameras.back().get();
    }

    // A manager made by the scene: woken at once, started by its first frame.
    UIManager& AddManager(PointerMode mode, std::vector<BenchCamera*> cameras = {})
    {
        m_Managers.push_back(std::make_unique<UIManager>());
        UIManager& manager = *m_Managers.back();
        manager.pointerMode = mode;
        for (BenchCamera* camera : cameras)
            manager.uiCameraList.emplace_back(camera->AsCamera(), -1, std::numeric_limits<float>::infinity());
        manager.Awake();
        return manager;
    }

    // A box collider of `size` at a world point, on its own active object.
    BenchBox AddBox(const std::string& name, OrvelEngine::Vector3 position, OrvelEngine::Vector3 size, int32_t layer = 0)
    {
        ::GameObject& object = NewObject(name.c_str(), position);
        object.SetLayer(layer);
        std::string error;
        auto* box = static_cast<::BoxCollider*>(AddComponent(object, ::BoxCollider::kClassID, nullptr, &error));
        EXPECT_NE(box, nullptr) << error;
        box->SetSize(Vector3f(size.x, size.y, size.z));
        object.Activate();
        m_Boxes.push_back(&object);
        return BenchBox{&object, box};
    }
    // The control is what the manager finds on the box's object.
    void Link(BenchBox& box, IUIObject& control)
    {
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kTouchUIImageName), "", kKitBenchControlLinkClass);
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        auto* behaviour = ScriptComponentTest::Make<::DurnexBehaviour>();
        behaviour->SetScript(script->GetInstanceID());
        behaviour->SetEnabled(true);
        box.object->AddComponentInternal(behaviour);
        auto* link = static_cast<KitBenchControlLink*>(behaviour->GetInstance());
        ASSERT_NE(link, nullptr);
        link->control = &control;
    }

    // A control with a trigger box centred on a screen point of the main
    // camera (depth 0, 1 unit thick).
    template<class Control = RecordingControl>
    Control& AddControl(const std::string& name, float x, float y, float width = 100.0F, float height = 50.0F, int32_t layer = 0)
    {
        BenchBox box = AddBox(name, {x, y, 0.0F}, {width, height, 1.0F}, layer);
        box.SetTrigger(true);
        auto control = std::make_unique<Control>(name, box);
        Control& result = *control;
        Link(box, result);
        m_Controls.push_back(std::move(control));
        return result;
    }
    BenchBox AddPlainCollider(const std::string& name, float x, float y, float width, float height, float z = 0.0F)
    {
        return AddBox(name, {x, y, z}, {width, height, 1.0F});
    }

    // One frame: the input frame closes, the scripted input reaches the
    // input manager, the clocks move, every manager updates.
    void Step(float dt = 1.0F / 60.0F)
    {
        m_Touches.EndFrame();
        InputManager& input = *m_Input->Get();
        input.EndFrame();
        input.SetKeyState(kFirstMouseButtonKey, m_MouseDown);
        input.MousePosition() = Vector2f(m_MousePosition.x, m_MousePosition.y);
        input.SetKeyState(kLeftControlKey, m_ButtonsDown.count(KitLiterals::kDefaultRayButtonName) != 0);
        for (const auto& button : m_ButtonsDown)
            EXPECT_EQ(button.first, KitLiterals::kDefaultRayButtonName) << "the bench holds only the ray button";
        if (m_DeleteDown)
            input.SetKeyState(kDeleteKey, true);
        m_Clock.now += dt;
        AdvanceFrame();
        for (auto& manager : m_Managers)
            manager->Update();
        if (m_DeleteDown)
            input.SetKeyState(kDeleteKey, false);
        m_InputString.clear();
        m_DeleteDown = false;
    }
    // A new frame of the time manager, with no time passing.
    void AdvanceFrame() { m_Time->Get()->AdvanceFrameTime(); }
    int32_t FrameCount() { return m_Time->Get()->GetFrameCount(); }
    // Real time passes with no frame.
    void Wait(float seconds) { m_Clock.now += seconds; }

    ScriptedKeyboard* LastKeyboard()
    {
        if (!m_Keyboard || m_Keyboard->opens.empty())
            return nullptr;
        m_Keyboards.push_back(std::make_unique<ScriptedKeyboard>(*m_Keyboard));
        return m_Keyboards.back().get();
    }
    FakeKeyboardShell& KeyboardShell() { return *m_Keyboard; }

    // What the engine's log heard as errors and as warnings.
    std::vector<std::string> Errors() const { return Logged(kLogKindError); }
    std::vector<std::string> Warnings() const { return Logged(kLogKindWarning); }

    TouchInjector m_Touches;
    std::vector<std::unique_ptr<BenchCamera>> m_Cameras;
    BenchCamera* m_MainCamera = nullptr;
    std::vector<std::unique_ptr<UIManager>> m_Managers;
    std::vector<std::unique_ptr<RecordingControl>> m_Controls;
    bool m_MouseDown = false;
    OrvelEngine::Vector3 m_MousePosition{};
    std::map<std::string, bool> m_ButtonsDown;
    // Typed into the editor keyboard this frame.
    std::string m_InputString;
    bool m_DeleteDown = false;
    // The run mode the kit reads: playing, inside the authoring tools or not.
    KitScriptApi::RunMode m_RunMode{true, false};
    bool& m_IsEditor = m_RunMode.editor;
    std::string m_DeviceModel = "iPhone6,1";

private:
    static constexpr float kNear = 0.5F;
    static constexpr int32_t kFirstMouseButtonKey = 323;
    static constexpr int32_t kLeftControlKey = 306;
    static constexpr int32_t kDeleteKey = 127;

    ::GameObject& NewObject(const char* name, OrvelEngine::Vector3 position)
    {
        auto* object = ScriptComponentTest::Make<::GameObject>();
        object->SetName(name);
        object->SetActiveFlagInternal(false);
        object->AddComponentInternal(ScriptComponentTest::Make<::Transform>());
        object->GetTransform()->SetPosition(Vector3f(position.x, position.y, position.z));
        return *object;
    }
    std::vector<std::string> Logged(LogKind kind) const
    {
        std::vector<std::string> texts;
        if (m_Log)
            for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
                if (entry.kind == kind)
                    texts.push_back(entry.message);
        return texts;
    }

    // The bench's answers for the device model and the editor keyboard's
    // text, and its editor flag as the kit's stated run mode.
    static bool Stating() { return s_Bench != nullptr; }
    static System::String* DeviceModel() { return Durnex::NewString(s_Bench->m_DeviceModel.c_str()).Get(); }
    static System::String* TypedText() { return Durnex::NewString(s_Bench->m_InputString.c_str()).Get(); }
    static void InstallStatedAnswers()
    {
        SwitchedInternalCall<&KitBench::DeviceModel>::Install("OrvelEngine.SystemInfo::get_deviceModel", &Stating);
        SwitchedInternalCall<&KitBench::TypedText>::Install("OrvelEngine.Input::get_inputString", &Stating);
    }
    static inline KitBench* s_Bench = nullptr;
    // Under the calls' names at every engine start, before any first use.
    static inline const bool s_SwitchesAdded = InternalCallSwitches::Add(&InstallStatedAnswers);
    DurnexManager* m_Scripts = nullptr;
    BenchClock m_Clock;
    std::optional<MadeManager<TimeManager>> m_Time;
    std::optional<MadeManager<InputManager>> m_Input;
    std::optional<MadeManager<PhysicsManager>> m_Physics;
    std::optional<FakeKeyboardShell> m_Keyboard;
    std::optional<TestSupport::LogCapture> m_Log;
    std::vector<::GameObject*> m_Boxes;
    std::vector<std::unique_ptr<ScriptedKeyboard>> m_Keyboards;
};
} // namespace kit_test
