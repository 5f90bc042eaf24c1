#pragma once
// The steps of script calls the panels, the panel manager and the controls
// that join panels take through the script API: their object and the
// hierarchy below it, the components collected there, layers and activity,
// a collider and the runtime's errors.
#include <cstdint>
#include <string>
#include <vector>
#include "ScriptAPI/MathValues.h"
#include "TouchUI/Input/EngineObjects.h"

class IUIObject;
class PanelManager;
class UIPanelBase;

namespace PanelScriptCalls
{
OrvelEngine::Transform* TransformOf(OrvelEngine::GameObject* gameObject);
OrvelEngine::Transform* Parent(OrvelEngine::Transform* transform);
void SetParent(OrvelEngine::Transform* child, OrvelEngine::Transform* parent);
OrvelEngine::GameObject* ObjectOf(OrvelEngine::Transform* transform);
int32_t InstanceId(OrvelEngine::GameObject* gameObject);
// A transform's instance id (0 for none): the group number of the radio
// buttons grouped by that parent.
int32_t TransformInstanceId(OrvelEngine::Transform* transform);
// The object and everything below it.
void SetLayerRecursively(OrvelEngine::GameObject* gameObject, int32_t layer);
// Engine object equality with null.
bool IsLive(const void* engineObject);

// Components on the object and below it, inactive ones included, in
// the engine's order: the controls (found by the control interface),
// the panels, and the objects carrying kit sprites, then kit texts,
// then the further engine component panels animate.
std::vector<IUIObject*> ControlsBelow(OrvelEngine::GameObject* gameObject);
std::vector<UIPanelBase*> PanelsBelow(OrvelEngine::GameObject* gameObject);
std::vector<OrvelEngine::GameObject*> AnimatedObjectsBelow(OrvelEngine::GameObject* gameObject);
// On one object: its control, its panel, whether it holds a container.
IUIObject* ControlOn(OrvelEngine::GameObject* gameObject);
UIPanelBase* PanelOn(OrvelEngine::GameObject* gameObject);
bool HasContainerOn(OrvelEngine::GameObject* gameObject);
OrvelEngine::Collider* ColliderOn(OrvelEngine::GameObject* gameObject);
bool ColliderRaycast(OrvelEngine::Collider* collider, const OrvelEngine::Ray& ray, float maxDistance);
// The object of the scene's UI manager; null when it has none.
OrvelEngine::GameObject* UIManagerObject();

// The panel manager's side: an object's name and activity, the
// warning it logs, its start-up routine started by name (it runs to its
// first wait before the call returns), and a new manager on a new object
// at a position.
std::string ObjectName(OrvelEngine::GameObject* gameObject);
bool ActiveInHierarchy(OrvelEngine::GameObject* gameObject);
void LogWarning(const std::string& text);
void StartPanelManagerRoutine(PanelManager& manager);
PanelManager* CreatePanelManager(const std::string& name, OrvelEngine::Vector3 position);

// The runtime's errors, which the scripting bridge logs.
[[noreturn]] void RaiseNullReference(const char* what);
[[noreturn]] void RaiseIndexOutOfRange(int32_t index);
[[noreturn]] void RaiseInvalidCast(const char* what);
} // namespace PanelScriptCalls
