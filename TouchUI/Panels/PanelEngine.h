#pragma once
// The engine services a panel calls: its object and the hierarchy below
// it, the components it collects there, layers and activity, its collider
// and the runtime's errors. The script API's implementation
// (ScriptApiPanelEngine) answers with engine calls; tests install a
// stand-in.
#include <cstdint>
#include <string>
#include <vector>
#include "ScriptAPI/Ray.h"
#include "TouchUI/Input/EngineObjects.h"

class IUIObject;
class PanelManager;
class UIPanelBase;

class PanelEngine
{
public:
    virtual ~PanelEngine() = default;

    virtual OrvelEngine::GameObject* OwnerObject(UIPanelBase& panel) = 0;
    virtual OrvelEngine::Transform* TransformOf(OrvelEngine::GameObject* gameObject) = 0;
    virtual OrvelEngine::Transform* Parent(OrvelEngine::Transform* transform) = 0;
    virtual void SetParent(OrvelEngine::Transform* child, OrvelEngine::Transform* parent) = 0;
    virtual OrvelEngine::GameObject* ObjectOf(OrvelEngine::Transform* transform) = 0;
    virtual OrvelEngine::Vector3 Position(OrvelEngine::Transform* transform) = 0;
    virtual void SetPosition(OrvelEngine::Transform* transform, OrvelEngine::Vector3 value) = 0;
    virtual OrvelEngine::Vector3 ForwardAxis(OrvelEngine::Transform* transform) = 0;
    virtual int32_t InstanceId(OrvelEngine::GameObject* gameObject) = 0;
    // A transform's instance id (0 for none): the group number of the radio
    // buttons grouped by that parent.
    virtual int32_t TransformInstanceId(OrvelEngine::Transform* transform) = 0;
    virtual int32_t Layer(OrvelEngine::GameObject* gameObject) = 0;
    // The object and everything below it.
    virtual void SetLayerRecursively(OrvelEngine::GameObject* gameObject, int32_t layer) = 0;
    virtual void SetActive(OrvelEngine::GameObject* gameObject, bool active) = 0;
    virtual bool IsPlaying() = 0;
    // Engine object equality with null.
    virtual bool IsLive(const void* engineObject) = 0;

    // Components on the object and below it, inactive ones included, in
    // the engine's order: the controls (found by the control interface),
    // the panels, and the objects carrying kit sprites, then kit texts,
    // then the further engine component panels animate.
    virtual std::vector<IUIObject*> ControlsBelow(OrvelEngine::GameObject* gameObject) = 0;
    virtual std::vector<UIPanelBase*> PanelsBelow(OrvelEngine::GameObject* gameObject) = 0;
    virtual std::vector<OrvelEngine::GameObject*> AnimatedObjectsBelow(OrvelEngine::GameObject* gameObject) = 0;
    // On one object: its control, its panel, whether it holds a container.
    virtual IUIObject* ControlOn(OrvelEngine::GameObject* gameObject) = 0;
    virtual UIPanelBase* PanelOn(OrvelEngine::GameObject* gameObject) = 0;
    virtual bool HasContainerOn(OrvelEngine::GameObject* gameObject) = 0;
    virtual OrvelEngine::Collider* ColliderOn(OrvelEngine::GameObject* gameObject) = 0;
    virtual bool ColliderRaycast(OrvelEngine::Collider* collider, const OrvelEngine::Ray& ray, float maxDistance) = 0;
    // The object of the scene's UI manager; null when it has none.
    virtual OrvelEngine::GameObject* UIManagerObject() = 0;

    // The panel manager's side: its object, an object's name and activity,
    // the warning it logs, its start-up routine started by name (it runs to
    // its first wait before the call returns), and a new manager on a new
    // object at a position.
    virtual OrvelEngine::GameObject* ManagerObject(PanelManager& manager) = 0;
    virtual std::string ObjectName(OrvelEngine::GameObject* gameObject) = 0;
    virtual bool ActiveInHierarchy(OrvelEngine::GameObject* gameObject) = 0;
    virtual void LogWarning(const std::string& text) = 0;
    virtual void StartPanelManagerRoutine(PanelManager& manager) = 0;
    virtual PanelManager* CreatePanelManager(const std::string& name, OrvelEngine::Vector3 position) = 0;

    // The runtime's errors, which the scripting bridge logs.
    [[noreturn]] virtual void RaiseNullReference(const char* what) = 0;
    [[noreturn]] virtual void RaiseIndexOutOfRange(int32_t index) = 0;
    [[noreturn]] virtual void RaiseInvalidCast(const char* what) = 0;
};

PanelEngine& GetPanelEngine();
// Installs an engine (null puts the script API's back); answers the previous one.
PanelEngine* SetPanelEngine(PanelEngine* engine);
