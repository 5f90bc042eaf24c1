#pragma once
// A surface in the world that shows kit controls rendered by a second
// camera into a texture, and makes them usable through it: the UI
// manager's ray hits the surface's mesh collider, the surface turns the
// hit's texture coordinate into a point of its screen camera and answers
// the control behind that point as the pointer's target. The records the
// control then receives are rewritten into the screen camera's terms
// (position, movement, rays, hit). The screen camera can be switched off
// while nobody points at the surface.
#include <cstdint>
#include <limits>
#include <vector>
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Input/IUIObject.h"

class VirtualScreen : public OrvelEngine::DurnexBehaviour, public IUIObject
{
public:
    // Fields (see ctor for the defaults): the plain settings come before
    // the two references, as the scene reader needs them.
    int32_t layers;
    float rayLength;
    bool autoRegister;
    bool sleepWhenIdle;
    float sleepDelay;
    Durnex::Ref<OrvelEngine::Camera> screenCamera;
    Durnex::Ref<OrvelEngine::GameObject> controlRoot;
    std::vector<IUIObject*> controls;
    bool sleepPending;
    OrvelEngine::Collider* surfaceCollider;
    IControlContainer* container;

    void ctor();
    void Finalize() override;

    void Awake();
    Durnex::Enumerator Start();
    // The controls it showed live on: they stop calling the gone screen.
    void OnDestroy();
    // Switches the sleeping camera on for at least one frame.
    Durnex::Enumerator Wake();
    Durnex::Enumerator ScheduleSleep();

    void RegisterControls();
    void AddControl(IUIObject* control);
    void RemoveControl(IUIObject* control);
    void set_screenCamera(OrvelEngine::Camera* camera) { screenCamera = Durnex::Ref<OrvelEngine::Camera>(camera); }
    void set_controlRoot(OrvelEngine::GameObject* root);
    void DisableSleep();

    // The screen camera's pixel point of a hit on the surface.
    OrvelEngine::Vector3 ScreenPointOf(const OrvelEngine::RaycastHit& hit);
    // Rewrites a control's record into the screen camera's terms.
    void OnControlInput(POINTER_INFO& ptr);

    // IUIObject: the surface itself is never a control.
    bool get_isUsable() override { return false; }
    void set_isUsable(bool) override {}
    bool get_releasePointerOnDisable() override { return false; }
    void set_releasePointerOnDisable(bool) override {}
    IUIObject* GetPointerTarget(POINTER_INFO& ptr) override;
    IControlContainer* get_Container() override { return container; }
    void set_Container(IControlContainer* value) override { container = value; }
    OrvelEngine::GameObject* get_gameObject() override;
    OrvelEngine::Transform* get_transform() override;
    std::string get_name() override;
    bool AcceptContainer(IControlContainer* candidate) override;
    bool AcceptFocus() override { return false; }
    void OnInput(POINTER_INFO) override {}

    // IDragDropObject: the surface is never dragged and takes every drop.
    bool get_IsDraggable() override { return false; }
    int32_t get_DropLayers() override { return -1; }
    bool get_IsDragging() override { return false; }
    void set_DropTarget(OrvelEngine::GameObject*) override {}
    void FollowPointer(POINTER_INFO) override {}
    void HandleDragDrop(KitoDragDropParams) override {}

private:
    bool CameraLive();
    OrvelEngine::GameObject* CameraObject();
    void CancelSleep();
    void StartSleep();
    void Listen(IUIObject* control, bool listen);
    static void HearInput(void* self, POINTER_INFO& ptr);
};
