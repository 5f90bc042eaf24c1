#pragma once
// The kit's player bench for tests of sprite controls: the texts' bench (the
// grid font, a real font material and a real main camera of one hundredth
// of a unit per pixel) with a scene UI manager whose fallbacks are that font
// and material, controls on real objects of their own, containers as
// scenes have them (a script component on an object of the hierarchy), and
// what the controls ask of the engine beyond their objects counted on its
// way to the engine's own calls: one-shot sounds of real sources, and the
// delayed method calls asked for, which the engine then makes on a script
// of the bench's image.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Runtime/Durnex/ScriptObjectToNative.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "ScriptAPI/AudioClasses.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "TouchUI/Animation/AnimationKinds.h"
#include "TouchUI/Animation/AnimationParams.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Controls/SpriteControlBase.h"
#include "TouchUI/Input/IControlContainer.h"
#include "TouchUI/Panels/PanelManager.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/Scripting/UIManagerComponent.h"
#include "TouchUI/TestSupport/InertControl.h"
#include "TouchUI/TestSupport/KitTestControls.h"
#include "TouchUI/Tests/AnimationPlayerBench.h"
#include "TouchUI/Tests/TextPlayerBench.h"

namespace kit_player
{
using BenchControl = kit_test::PlainControl;
using kit_test::NotingPanel;

// What a container was told, kept by the test: the collector frees script
// objects without running their destructors.
struct ContainerRecord
{
    std::vector<OrvelEngine::GameObject*> added, removed;
    std::vector<OrvelEngine::GameObject*> affected, unaffected;
    std::vector<POINTER_INFO> received;
};

// A container as scenes have them: a script component on an object of the
// hierarchy, recording what it is told and the input passed up to it.
class BenchContainer : public OrvelEngine::DurnexBehaviour, public InertControl, public IControlContainer
{
public:
    ContainerRecord* record = nullptr;
    void AddChild(OrvelEngine::GameObject* g) override { record->added.push_back(g); }
    void RemoveChild(OrvelEngine::GameObject* g) override { record->removed.push_back(g); }
    void AddAffectedObject(OrvelEngine::GameObject* g) override { record->affected.push_back(g); }
    void RemoveAffectedObject(OrvelEngine::GameObject* g) override { record->unaffected.push_back(g); }
    OrvelEngine::Transform* get_transform() override { return DurnexBehaviour::get_transform().Get(); }
    void OnInput(POINTER_INFO ptr) override { record->received.push_back(ptr); }
};

// A script whose methods controls call after a delay; it counts the calls
// the engine made.
class BenchInvokeTarget : public OrvelEngine::DurnexBehaviour
{
public:
    int32_t plays;
    int32_t toggles;
    int32_t picks;
    int32_t slides;
    int32_t chosen;
    int32_t entered;
    void OnPlay() { ++plays; }
    void OnToggle() { ++toggles; }
    void OnPicked() { ++picks; }
    void OnSlide() { ++slides; }
    void OnChosen() { ++chosen; }
    void OnNameEntered() { ++entered; }
};

inline constexpr char kBenchControlClass[] = "ControlBenchControl";
inline constexpr char kBenchNotingPanelClass[] = "ControlBenchNotingPanel";
inline constexpr char kBenchContainerClass[] = "ControlBenchContainer";
inline constexpr char kBenchInvokeTargetClass[] = "ControlBenchInvokeTarget";

// The kit's image with the bench's control, container and target classes,
// and the script counting the animations' change messages.
inline void RegisterControlBenchImage(Durnex::Image* image)
{
    RegisterAnimationTestImage(image);
    Durnex::ClassBuilder<BenchControl>(image, "", kBenchControlClass).Parent<SpriteControlBase>().Build();
    Durnex::ClassBuilder<NotingPanel>(image, "", kBenchNotingPanelClass).Parent<Panel>().Build();
    Durnex::Class* behaviour = Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    Durnex::ClassBuilder<BenchContainer>(image, "", kBenchContainerClass).Parent(behaviour).Build();
    Durnex::ClassBuilder<BenchInvokeTarget>(image, "", kBenchInvokeTargetClass)
        .Parent(behaviour)
        .Method<&BenchInvokeTarget::OnPlay>("OnPlay", {.flags = Durnex::kMethodPrivate})
        .Method<&BenchInvokeTarget::OnToggle>("OnToggle", {.flags = Durnex::kMethodPrivate})
        .Method<&BenchInvokeTarget::OnPicked>("OnPicked", {.flags = Durnex::kMethodPrivate})
        .Method<&BenchInvokeTarget::OnSlide>("OnSlide", {.flags = Durnex::kMethodPrivate})
        .Method<&BenchInvokeTarget::OnChosen>("OnChosen", {.flags = Durnex::kMethodPrivate})
        .Method<&BenchInvokeTarget::OnNameEntered>("OnNameEntered", {.flags = Durnex::kMethodPrivate})
        .Build();
}

// Every one-shot sound a control plays, counted per source on its way to
// the engine's own call while a bench counts.
struct OneShotPlays
{
    static inline bool counting = false;
    static inline std::vector<ScriptingObjectPtr> sources;
    static bool Counting() { return counting; }
    static void Count(ScriptingObjectPtr source, ScriptingObjectPtr clip, float volumeScale)
    {
        sources.push_back(source);
        SwitchedInternalCall<&Count>::CallReplaced(source, clip, volumeScale);
    }
    static void InstallSwitch() { SwitchedInternalCall<&Count>::Install("OrvelEngine.AudioSource::PlayOneShot", &Counting); }
    static inline const bool s_SwitchAdded = InternalCallSwitches::Add(&InstallSwitch);
};

// Every delayed method call a control asks for, kept on its way to the
// engine's own call (which makes it) while a bench counts.
struct InvokeRequests
{
    struct Request
    {
        ScriptingObjectPtr target;
        std::string method;
        float delay;
    };
    static inline bool counting = false;
    static inline std::vector<Request> requests;
    static bool Counting() { return counting; }
    static void Count(ScriptingObjectPtr target, ScriptingStringPtr method, float delay)
    {
        requests.push_back(Request{target, Durnex::StringToUtf8(reinterpret_cast<System::String*>(method)), delay});
        SwitchedInternalCall<&Count>::CallReplaced(target, method, delay);
    }
    static void InstallSwitch() { SwitchedInternalCall<&Count>::Install("OrvelEngine.DurnexBehaviour::Invoke", &Counting); }
    static inline const bool s_SwitchAdded = InternalCallSwitches::Add(&InstallSwitch);
};

// The engine's box behind a control's collider.
inline ::BoxCollider& EngineBox(OrvelEngine::Collider* collider)
{
    ::BoxCollider* box = ScriptObjectToNative<::BoxCollider>(reinterpret_cast<ScriptingObjectPtr>(collider));
    EXPECT_NE(box, nullptr);
    return *box;
}

class ControlPlayerBench : public TextPlayerBench
{
protected:
    using TextPlayerBench::TextPlayerBench;

    OrvelEngine::Camera* camera = nullptr;
    UIManagerComponent* uiManager = nullptr;
    std::vector<std::unique_ptr<ContainerRecord>> records;

    // The bench with the frame pump's state cleared at both ends, the UI
    // manager made and the engine calls counted. A test stating no image
    // gets the bench's.
    void StartControlBench(BenchParts parts)
    {
        if (parts.registerImage == &RegisterTouchUIScriptImage)
            parts.registerImage = &RegisterControlBenchImage;
        parts.clearFramePump = true;
        ASSERT_NO_FATAL_FAILURE(StartTextBench(parts));
        camera = ScriptMainCamera();
        uiManager = AddUIManager(true);
        OneShotPlays::sources.clear();
        InvokeRequests::requests.clear();
        OneShotPlays::counting = true;
        InvokeRequests::counting = true;
    }
    // The same with the kit's animator on the kit's animation clock, which
    // FrameAfter moves.
    void StartAnimatedControlBench(BenchParts parts)
    {
        KitAnimationNow() = 0.0F;
        parts.animationClock = [] { return KitAnimationNow(); };
        ASSERT_NO_FATAL_FAILURE(StartControlBench(parts));
    }
    void StopControlBench()
    {
        StopPanelNotes();
        std::vector<NotingPanel*>().swap(m_Panels);
        OneShotPlays::counting = false;
        InvokeRequests::counting = false;
        std::vector<ScriptingObjectPtr>().swap(OneShotPlays::sources);
        std::vector<InvokeRequests::Request>().swap(InvokeRequests::requests);
        StopTextBench();
    }
    void ReleaseTestStorage() override { records.clear(); }

    // A panel manager on an object of its own, awake.
    static PanelManager& MakeManager(const std::string& name = "panels")
    {
        PanelManager* manager = NewObject(name.c_str())->AddComponent<PanelManager>().Get();
        EXPECT_NE(manager, nullptr);
        return *manager;
    }
    // A noting panel with that index on an object of its own, below the
    // manager's object when given, awake.
    NotingPanel& MakePanel(const std::string& name, PanelManager* manager = nullptr, int32_t index = 0)
    {
        Durnex::Ref<OrvelEngine::GameObject> object = NewInactiveObject(name.c_str());
        if (manager != nullptr)
            object->get_transform()->set_parentTransform(manager->get_transform());
        NotingPanel* panel = object->AddComponent<NotingPanel>().Get();
        EXPECT_NE(panel, nullptr);
        panel->panelIndex = index;
        object->SetActive(true);
        m_Panels.push_back(panel);
        return *panel;
    }
    // The panels' notes let go while the engine runs.
    void StopPanelNotes()
    {
        for (NotingPanel* panel : m_Panels)
            panel->ReleaseNotes();
        m_Panels.clear();
    }

    // The scene's UI manager: the grid font (when asked) and the font
    // material are its fallbacks for the texts controls make.
    UIManagerComponent* AddUIManager(bool withFont, PointerMode mode = PointerMode::TouchAndMouse)
    {
        Durnex::Ref<OrvelEngine::GameObject> holder = NewInactiveObject("UI");
        UIManagerComponent* manager = holder->AddComponent<UIManagerComponent>().Get();
        EXPECT_NE(manager, nullptr);
        if (manager == nullptr)
            return nullptr;
        manager->pointerMode = static_cast<int32_t>(mode);
        if (withFont)
            manager->fallbackFont = Durnex::Ref<OrvelEngine::TextAsset>(fontAsset);
        manager->fallbackFontMaterial = Durnex::Ref<OrvelEngine::Material>(material);
        holder->SetActive(true);
        return manager;
    }
    static void RemoveUIManager(UIManagerComponent*& manager)
    {
        OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(manager->get_ownerGameObject().Get()));
        manager = nullptr;
    }

    // A control of the size on an inactive object of its own, drawn for the
    // main camera; not yet awake.
    template<class T = BenchControl>
    T* NewControl(const std::string& name, float w = 2.0F, float h = 1.0F)
    {
        T* control = NewInactiveObject(name.c_str())->AddComponent<T>().Get();
        EXPECT_NE(control, nullptr);
        if (control == nullptr)
            return nullptr;
        control->width = w;
        control->height = h;
        control->viewCamera = camera;
        return control;
    }
    static void Wake(SpriteControlBase& control) { control.get_ownerGameObject()->SetActive(true); }
    // A control of the size, woken by its object's activation (and started
    // unless asked not to).
    template<class T = BenchControl>
    T& Make(const std::string& name, float w = 2.0F, float h = 1.0F, bool start = true)
    {
        T* control = NewControl<T>(name, w, h);
        Wake(*control);
        if (start)
            control->Start();
        return *control;
    }

    // A plain state sprite with named states of `frames` frames each.
    StateSprite& Layer(const std::string& name, std::vector<std::string> stateNames, int frameCount = 1)
    {
        StateSprite* layer = NewInactiveObject(name.c_str())->AddComponent<StateSprite>().Get();
        EXPECT_NE(layer, nullptr);
        for (const std::string& stateName : stateNames)
        {
            layer->states.push_back(std::make_unique<StateAnimation>(stateName));
            AddFrames(*layer->states.back(), frameCount);
        }
        layer->width = layer->height = 1.0F;
        layer->viewCamera = camera;
        layer->get_ownerGameObject()->SetActive(true);
        layer->Start();
        return *layer;
    }
    // Frames side by side along a row of the atlas.
    static void AddFrames(StateAnimation& state, int count) { kit_test::AddAtlasRowFrames(state, count); }

    // A new active object, a child of `parent` when given.
    static Durnex::Ref<OrvelEngine::GameObject> NewObject(const char* name, OrvelEngine::GameObject* parent = nullptr)
    {
        Durnex::Ref<OrvelEngine::GameObject> object = Durnex::New<OrvelEngine::GameObject>(Durnex::NewString(name));
        if (parent != nullptr)
            object->get_transform()->set_parentTransform(parent->get_transform());
        return object;
    }
    // A container component on the object, its record kept by the test.
    BenchContainer& AddContainer(OrvelEngine::GameObject& object)
    {
        BenchContainer* container = object.AddComponent<BenchContainer>().Get();
        EXPECT_NE(container, nullptr);
        records.push_back(std::make_unique<ContainerRecord>());
        container->record = records.back().get();
        return *container;
    }
    // A real sound source on an object of its own.
    static OrvelEngine::AudioSource* NewSound(const char* name)
    {
        OrvelEngine::AudioSource* source = NewObject(name)->AddComponent<OrvelEngine::AudioSource>().Get();
        EXPECT_NE(source, nullptr);
        return source;
    }
    // A new script for controls to call.
    static BenchInvokeTarget* NewTarget()
    {
        BenchInvokeTarget* target = NewObject("Target")->AddComponent<BenchInvokeTarget>().Get();
        EXPECT_NE(target, nullptr);
        return target;
    }
    // How often the source was played as a one-shot.
    static int Plays(OrvelEngine::AudioSource* source)
    {
        int n = 0;
        for (ScriptingObjectPtr played : OneShotPlays::sources)
            n += played == reinterpret_cast<ScriptingObjectPtr>(source) ? 1 : 0;
        return n;
    }
    static const std::vector<InvokeRequests::Request>& Invokes() { return InvokeRequests::requests; }

    // The kit's clock moved on, then one player frame.
    void FrameAfter(float seconds)
    {
        KitAnimationNow() += seconds;
        ASSERT_NO_FATAL_FAILURE(Frame());
    }
    // A slide of the subject's object by `by` over `duration` seconds on a
    // transition, or on a panel's transition of that index.
    static void Slide(KitoTransition& transition, float duration, OrvelEngine::Vector3 by = {0.0F, 1.0F, 0.0F})
    {
        AnimationParams* p = transition.AddElement(AnimationKind::Slide);
        p->mode = AnimationMode::By;
        p->easing = EasingKind::Linear;
        p->duration = duration;
        p->delay = 0.0F;
        p->vector1 = by;
    }
    static void Slide(UIPanelBase& panel, int32_t index, float duration, OrvelEngine::Vector3 by = {0.0F, 100.0F, 0.0F})
    {
        Slide(*panel.GetTransition(index), duration, by);
    }

    static POINTER_INFO Pointer(InputEvent kind, int32_t type, OrvelEngine::Collider* hit = nullptr)
    {
        POINTER_INFO ptr{};
        ptr.eventKind = kind;
        ptr.pointerType = type;
        ptr.hit.m_Collider = Durnex::Ref<OrvelEngine::Collider>(hit);
        return ptr;
    }

private:
    std::vector<NotingPanel*> m_Panels;
};
} // namespace kit_player
