#pragma once
// The script-call steps the kit's sprite and mesh controls take through the
// script API: their object and the hierarchy above it, their collider, the
// text object they make for themselves, one-shot sounds and delayed method
// calls. The one-call steps are inline (they take the component as the
// engine's component, whichever of a control's own accessors would hide it).
#include <cstdint>
#include <string>
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/MathValues.h"
#include "TouchUI/KitScriptApi.h"

namespace OrvelEngine
{
class AudioSource;
class GameObject;
class Material;
} // namespace OrvelEngine

class BitmapText;

// The kind of a collider. `Box` is exactly a box collider; a subclass of one
// is `Other`, like every kind the controls do not know.
enum class ColliderShape : int32_t
{
    None = 0,
    Box = 1,
    Sphere = 2,
    Capsule = 3,
    Mesh = 4,
    Other = 5,
};

namespace ControlScriptCalls
{
inline bool IsPlaying() { return KitScriptApi::IsPlaying(); }
// Engine object equality with null: false for null and destroyed objects.
bool IsLive(const void* engineObject);
void LogWarning(const std::string& text);
void LogError(const std::string& text);

// A component's object and transform, and the hierarchy above it.
inline OrvelEngine::GameObject* GameObjectOf(OrvelEngine::Component& component) { return component.get_ownerGameObject().Get(); }
inline OrvelEngine::Transform* TransformOf(OrvelEngine::Component& component) { return component.get_transform().Get(); }
std::string ObjectName(OrvelEngine::Component& component);
bool ActiveInHierarchy(OrvelEngine::Component& component);
OrvelEngine::Transform* Parent(OrvelEngine::Transform* transform);
// Whether the transform's object carries a kit container (a component of
// the container interface, or one written in C++ that implements it).
bool HasContainerOn(OrvelEngine::Transform* transform);
inline OrvelEngine::Matrix4x4 LocalToWorld(OrvelEngine::Transform* transform) { return transform->get_localToWorldMatrix(); }
inline OrvelEngine::Matrix4x4 WorldToLocal(OrvelEngine::Transform* transform) { return transform->get_worldToLocalMatrix(); }

// Colliders: the first collider on the component's object (null when it
// has none), its kind, a new one of a kind, and the shapes.
OrvelEngine::Collider* FindCollider(OrvelEngine::Component& component);
ColliderShape ShapeOf(OrvelEngine::Collider* collider);
OrvelEngine::Collider* AddCollider(OrvelEngine::Component& component, ColliderShape shape);
inline OrvelEngine::Vector3 BoxSize(OrvelEngine::Collider* box) { return static_cast<OrvelEngine::BoxCollider*>(box)->get_size(); }
inline void SetBoxSize(OrvelEngine::Collider* box, OrvelEngine::Vector3 size) { static_cast<OrvelEngine::BoxCollider*>(box)->set_size(size); }
inline OrvelEngine::Vector3 BoxCenter(OrvelEngine::Collider* box) { return static_cast<OrvelEngine::BoxCollider*>(box)->get_center(); }
inline void SetBoxCenter(OrvelEngine::Collider* box, OrvelEngine::Vector3 center)
{
    static_cast<OrvelEngine::BoxCollider*>(box)->set_center(center);
}
void SetSphere(OrvelEngine::Collider* sphere, OrvelEngine::Vector3 center, float radius);
// The shape of `from` given to `to`, both of the same kind: box centre
// and size; sphere centre and radius; capsule centre, radius, height and
// direction; mesh smooth-sphere collisions, convexity and shared mesh.
void CopyShape(OrvelEngine::Collider* from, OrvelEngine::Collider* to);
inline bool IsTrigger(OrvelEngine::Collider* collider) { return collider->get_isTrigger(); }
inline void SetTrigger(OrvelEngine::Collider* collider, bool trigger) { collider->set_isTrigger(trigger); }

// A new object of that name on the control's layer, child of the control
// at local position zero and identity rotation, carrying a mesh renderer of
// the material and a text; answers the text.
BitmapText* CreateTextObject(OrvelEngine::Component& control, const char* name, OrvelEngine::Material* material);
// A clone of the text's object, made a child of the control with the
// original's local position, scale and rotation; answers the clone's text.
BitmapText* CloneTextObject(BitmapText& source, OrvelEngine::Component& control);

// A new object of that name at the position (and rotation, when given)
// carrying a new control of the kit's script class of that name; answers
// the control, null when it could not be made.
OrvelEngine::DurnexBehaviour* CreateControlObject(const std::string& name, OrvelEngine::Vector3 position,
                                                  const OrvelEngine::Quaternion* rotation, const char* className);

// The source's own clip played once beside what it plays.
void PlayOneShot(OrvelEngine::AudioSource* source);
// The named method of the component called after `delay` seconds.
void Invoke(OrvelEngine::DurnexBehaviour& target, const std::string& method, float delay);
} // namespace ControlScriptCalls
