#pragma once
// The engine services the kit's sprite controls call beyond those of the
// sprite layer (SpriteEngine) and of texts (TextScriptCalls): their object and
// the hierarchy above it, their collider, the text object they make for
// themselves, one-shot sounds and delayed method calls. The script API's
// implementation (ScriptApiControlEngine) answers with engine calls; tests
// install a stand-in.
#include <cstdint>
#include <string>
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
class AudioSource;
class Collider;
class DurnexBehaviour;
class GameObject;
class Material;
class Transform;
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

class ControlEngine
{
public:
    virtual ~ControlEngine() = default;

    virtual bool IsPlaying() = 0;
    // Engine object equality with null: false for null and destroyed objects.
    virtual bool IsLive(const void* engineObject) = 0;
    virtual void LogWarning(const std::string& text) = 0;
    virtual void LogError(const std::string& text) = 0;

    // A component's object and transform, and the hierarchy above it.
    virtual OrvelEngine::GameObject* GameObjectOf(OrvelEngine::DurnexBehaviour& component) = 0;
    virtual OrvelEngine::Transform* TransformOf(OrvelEngine::DurnexBehaviour& component) = 0;
    virtual std::string ObjectName(OrvelEngine::DurnexBehaviour& component) = 0;
    virtual bool ActiveInHierarchy(OrvelEngine::DurnexBehaviour& component) = 0;
    virtual OrvelEngine::Transform* Parent(OrvelEngine::Transform* transform) = 0;
    // Whether the transform's object carries a component of the container
    // type (looked up by its type name).
    virtual bool HasContainerOn(OrvelEngine::Transform* transform) = 0;
    virtual OrvelEngine::Matrix4x4 LocalToWorld(OrvelEngine::Transform* transform) = 0;
    virtual OrvelEngine::Matrix4x4 WorldToLocal(OrvelEngine::Transform* transform) = 0;

    // Colliders: the first collider on the component's object (null when it
    // has none), its kind, a new one of a kind, and the shapes.
    virtual OrvelEngine::Collider* FindCollider(OrvelEngine::DurnexBehaviour& component) = 0;
    virtual ColliderShape ShapeOf(OrvelEngine::Collider* collider) = 0;
    virtual OrvelEngine::Collider* AddCollider(OrvelEngine::DurnexBehaviour& component, ColliderShape shape) = 0;
    virtual OrvelEngine::Vector3 BoxSize(OrvelEngine::Collider* box) = 0;
    virtual void SetBoxSize(OrvelEngine::Collider* box, OrvelEngine::Vector3 size) = 0;
    virtual OrvelEngine::Vector3 BoxCenter(OrvelEngine::Collider* box) = 0;
    virtual void SetBoxCenter(OrvelEngine::Collider* box, OrvelEngine::Vector3 center) = 0;
    virtual void SetSphere(OrvelEngine::Collider* sphere, OrvelEngine::Vector3 center, float radius) = 0;
    // The shape of `from` given to `to`, both of the same kind: box centre
    // and size; sphere centre and radius; capsule centre, radius, height and
    // direction; mesh smooth-sphere collisions, convexity and shared mesh.
    virtual void CopyShape(OrvelEngine::Collider* from, OrvelEngine::Collider* to) = 0;
    virtual bool IsTrigger(OrvelEngine::Collider* collider) = 0;
    virtual void SetTrigger(OrvelEngine::Collider* collider, bool trigger) = 0;

    // A new object of that name on the control's layer, child of the
    // control at local position zero and identity rotation, carrying a mesh
    // renderer of the material and a text; answers the text.
    virtual BitmapText* CreateTextObject(OrvelEngine::DurnexBehaviour& control, const char* name, OrvelEngine::Material* material) = 0;
    // A clone of the text's object, made a child of the control with the
    // original's local position, scale and rotation; answers the clone's text.
    virtual BitmapText* CloneTextObject(BitmapText& source, OrvelEngine::DurnexBehaviour& control) = 0;

    // A new object of that name at the position (and rotation, when given)
    // carrying a new control of the kit's script class of that name;
    // answers the control, null when it could not be made.
    virtual OrvelEngine::DurnexBehaviour* CreateControlObject(const std::string& name, OrvelEngine::Vector3 position,
                                                              const OrvelEngine::Quaternion* rotation, const char* className) = 0;

    // The source's own clip played once beside what it plays.
    virtual void PlayOneShot(OrvelEngine::AudioSource* source) = 0;
    // The named method of the component called after `delay` seconds.
    virtual void Invoke(OrvelEngine::DurnexBehaviour& target, const std::string& method, float delay) = 0;
};

ControlEngine& GetControlEngine();
// Installs an engine (null puts the script API's back); answers the previous one.
ControlEngine* SetControlEngine(ControlEngine* engine);
