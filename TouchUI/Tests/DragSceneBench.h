#pragma once
// The drag benches of the kit's drag-and-drop tests and benchmark, on the
// real engine: a loaded scene whose main camera looks down +z from 100
// units in front of the plane z = 0 with screen (x, y) at world (x, y), the
// kit's animation clock, objects with a receiver of the drag-and-drop
// message (every message heard is logged in order), and a script control
// that drags through its own handler.
#include <memory>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Input/DragDropHandler.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/KitScriptApi.h"
#include "TouchUI/TestSupport/InertControl.h"
#include "TouchUI/Tests/KitPlayerBench.h"

namespace kit_drag
{
using Durnex::Ref;
using OrvelEngine::Vector3;

// A drag-and-drop message as an object's receiver heard it.
struct SentDragMessage
{
    OrvelEngine::GameObject* receiver;
    DragDropEvent kind;
    bool operator==(const SentDragMessage& o) const { return receiver == o.receiver && kind == o.kind; }
};
// Every object's receiver writes here, in the order the messages came.
inline std::vector<SentDragMessage>& Messages()
{
    static std::vector<SentDragMessage> s_Messages;
    return s_Messages;
}

// A script component answering the drag-and-drop message.
class DragMessageReceiver : public OrvelEngine::DurnexBehaviour
{
public:
    void OnKitoDragDrop(KitoDragDropParams params) { Messages().push_back({get_ownerGameObject().Get(), params.eventKind}); }
};

// A script control that drags through its own handler, as the sprite
// controls do; the handler goes when the collector finalizes the control.
class DragCard : public OrvelEngine::DurnexBehaviour, public InertControl
{
public:
    std::unique_ptr<DragDropHandler> handler;

    void Awake() { handler = std::make_unique<DragDropHandler>(this); }
    void Finalize() override
    {
        handler.reset();
        OrvelEngine::DurnexBehaviour::Finalize();
    }
    void OnKitoDragDrop(KitoDragDropParams params) { Messages().push_back({get_ownerGameObject().Get(), params.eventKind}); }

    bool get_IsDraggable() override { return true; }
    bool get_IsDragging() override { return handler->get_IsDragging(); }
    void set_DropTarget(OrvelEngine::GameObject* target) override { handler->set_DropTarget(target); }
    void FollowPointer(POINTER_INFO ptr) override { handler->FollowPointer(ptr); }
    void HandleDragDrop(KitoDragDropParams params) override { handler->HandleDragDrop(params); }
    bool get_releasePointerOnDisable() override { return true; }
    OrvelEngine::GameObject* get_gameObject() override { return get_ownerGameObject().Get(); }
    OrvelEngine::Transform* get_transform() override { return OrvelEngine::Component::get_transform().Get(); }
    std::string get_name() override { return "card"; }
    void OnInput(POINTER_INFO ptr) override { lastInput = ptr.eventKind; }
    InputEvent lastInput = InputEvent::None;
};

inline void RegisterDragImage(Durnex::Image* image)
{
    using namespace Durnex;
    RegisterTouchUIScriptImage(image);
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<DragMessageReceiver>(image, "", "DragMessageReceiver")
        .Parent(behaviour)
        .Method<&DragMessageReceiver::OnKitoDragDrop>(KitLiterals::kDragDropMessage)
        .Build();
    ClassBuilder<DragCard>(image, "", "DragCard")
        .Parent(behaviour)
        .Implements(FindClass(image, "", KitLiterals::kControlInterfaceName))
        .Method<&DragCard::Awake>("Awake", {.flags = kMethodPrivate})
        .Method<&DragCard::OnKitoDragDrop>(KitLiterals::kDragDropMessage)
        .Build();
}

inline float& DragClock()
{
    static float s_Now = 50.0F;
    return s_Now;
}

// A game object of the test with a message receiver on it.
struct Placed
{
    OrvelEngine::GameObject* gameObject = nullptr;
    OrvelEngine::GameObject* AsGameObject() const { return gameObject; }
};

// The scenes' main camera looks down +z from 100 units in front of the
// plane z = 0, showing one world unit per screen pixel with screen (x, y)
// at world (x, y); with `withManager` the scene has the kit's UI manager.
class DragBench : public kit_player::KitPlayerBench
{
protected:
    DragBench() : KitPlayerBench("kit-drag-scenes") {}

    void StartWith(bool withManager)
    {
        Messages().clear();
        kit_player::BenchParts parts;
        parts.registerImage = &RegisterDragImage;
        parts.clock = &m_Clock;
        parts.animationClock = [] { return DragClock(); };
        StartBench(parts);
        if (HasFatalFailure())
            return;
        SceneFileBuilder scene;
        std::vector<GameObject*> written{
            &kit_player::WriteMainCamera(scene, Vector3f(kit_player::kScreenWidth / 2, kit_player::kScreenHeight / 2, -100)).eye};
        if (withManager)
        {
            GameObject& ui = scene.MakeGameObject("UI", Vector3f(0, 0, 0), false);
            ASSERT_NE(SceneLoadSupport::AddWrittenScriptComponent(scene, ui, kTouchUIImageName, "UIManager"), nullptr);
            written.push_back(&ui);
        }
        for (GameObject* gameObject : written)
            gameObject->SetActiveFlagInternal(true);
        ASSERT_TRUE(scene.Write(m_Folder.File("drag.scene")));
        SceneLoadSupport::LoadScene("drag.scene", "Drag");
        m_Camera = OrvelEngine::Camera::get_main().Get();
        ASSERT_NE(m_Camera, nullptr);
    }
    // The log's storage goes back before the engine's allocators do.
    void StopDragBench()
    {
        std::vector<SentDragMessage>().swap(Messages());
        StopBench();
    }

    Placed NewObject(const char* name, Vector3 position = {})
    {
        Ref<OrvelEngine::GameObject> gameObject = Durnex::New<OrvelEngine::GameObject>(Durnex::NewString(name));
        gameObject->AddComponent(KitScriptApi::KitType("DragMessageReceiver"));
        gameObject->get_transform()->set_localPosition(position);
        return Placed{gameObject.Get()};
    }
    // A box collider of the size on the object.
    static void AddBox(OrvelEngine::GameObject* gameObject, Vector3 size, bool trigger)
    {
        Ref<OrvelEngine::BoxCollider> box = gameObject->AddComponent<OrvelEngine::BoxCollider>();
        box->set_size(size);
        box->set_isTrigger(trigger);
    }
    // A dragged script control on a trigger box of 40 x 40 at the position.
    static DragCard* NewCard(Vector3 position)
    {
        Ref<OrvelEngine::GameObject> holder = Durnex::New<OrvelEngine::GameObject>(Durnex::NewString("card"));
        holder->get_transform()->set_position(position);
        AddBox(holder.Get(), {40, 40, 1}, true);
        return static_cast<DragCard*>(holder->AddComponent(KitScriptApi::KitType("DragCard")).Get());
    }
    static Vector3 LocalOf(const Placed& placed) { return placed.gameObject->get_transform()->get_localPosition(); }
    static void SetLocal(const Placed& placed, Vector3 position) { placed.gameObject->get_transform()->set_localPosition(position); }
    static void SetParent(const Placed& child, const Placed& parent)
    {
        child.gameObject->get_transform()->set_parentTransform(parent.gameObject->get_transform());
    }

    // A pointer of the main camera at screen point (x, y).
    POINTER_INFO PointerAt(float x, float y)
    {
        POINTER_INFO ptr{};
        ptr.camera = m_Camera;
        ptr.pointerType = kPointerTouch;
        ptr.eventKind = InputEvent::Drag;
        ptr.ray = m_Camera->ScreenPointToRay({x, y, 0.0F});
        ptr.rayLength = 1000.0F;
        return ptr;
    }
    // The kit's animation clock moves on by `seconds`; one player frame runs.
    void Advance(float seconds)
    {
        DragClock() += seconds;
        Frame();
    }

    kit_player::FrameClock m_Clock;
    OrvelEngine::Camera* m_Camera = nullptr;
};

} // namespace kit_drag
