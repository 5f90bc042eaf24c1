#pragma once
// The script-call steps a scroll list and its entries take through the
// script API: its mover object, transforms' local positions and parents,
// object activation, layers and destruction, the ray met on the mover's
// plane, the entries and copies found on objects, the camera it shows
// through and the world size of a pixel, its trigger box, the batch
// manager's copies, an entry's text and the editor outline. The one-call
// steps with a null check are inline; the search types are looked up once
// per runtime start.
#include <cstdint>
#include <string>
#include "ScriptAPI/MathValues.h"
#include "ScriptAPI/SceneClasses.h"

namespace OrvelEngine
{
class Camera;
class Collider;
class DurnexBehaviour;
} // namespace OrvelEngine
class BitmapText;
class IUIListObject;
class SpriteBatchManager;

namespace ListScriptCalls
{
// A new empty child of `parent` with that name, local position zero,
// identity rotation and unit scale; answers its transform.
OrvelEngine::Transform* CreateChild(OrvelEngine::Transform* parent, const char* name);
// Parents `child` (null detaches it); with `reset` its local position
// becomes zero, rotation identity and scale one.
void SetParent(OrvelEngine::Transform* child, OrvelEngine::Transform* parent, bool reset);
inline OrvelEngine::Vector3 LocalPosition(OrvelEngine::Transform* transform)
{
    return transform != nullptr ? transform->get_localPosition() : OrvelEngine::Vector3{0.0F, 0.0F, 0.0F};
}
inline void SetLocalPosition(OrvelEngine::Transform* transform, OrvelEngine::Vector3 position)
{
    if (transform != nullptr)
        transform->set_localPosition(position);
}
inline OrvelEngine::Matrix4x4 LocalToWorld(OrvelEngine::Transform* transform)
{
    return transform != nullptr ? transform->get_localToWorldMatrix() : OrvelEngine::Matrix4x4::get_identityMatrix();
}
// World position, world rotation and lossy scale.
void WorldPose(OrvelEngine::Transform* transform, OrvelEngine::Vector3& position, OrvelEngine::Quaternion& rotation,
               OrvelEngine::Vector3& scale);
// The point where the ray meets the plane through `mover` facing against
// its forward axis (a parallel ray gives its origin), in the local space of
// `space`.
OrvelEngine::Vector3 RayOnPlane(OrvelEngine::Ray ray, OrvelEngine::Transform* mover, OrvelEngine::Transform* space);
// One line of the editor's outline in that colour.
void DrawGizmoLine(OrvelEngine::Vector3 from, OrvelEngine::Vector3 to, OrvelEngine::Color color);

inline bool ActiveInHierarchy(OrvelEngine::GameObject* object) { return object != nullptr && object->get_activeInHierarchy(); }
inline void SetActive(OrvelEngine::GameObject* object, bool active)
{
    if (object != nullptr)
        object->SetActive(active);
}
inline int32_t Layer(OrvelEngine::GameObject* object) { return object != nullptr ? object->get_layer() : 0; }
inline void SetLayer(OrvelEngine::GameObject* object, int32_t layer)
{
    if (object != nullptr)
        object->set_layer(layer);
}
inline void Destroy(OrvelEngine::GameObject* object)
{
    if (object != nullptr)
        OrvelEngine::Object::Destroy(Durnex::Ref<OrvelEngine::Object>(object));
}
// The object's name; empty for null.
std::string NameOf(OrvelEngine::GameObject* object);

// The object's list entry component, or null when it has none.
IUIListObject* ListObjectOn(OrvelEngine::GameObject* object);
// A copy of the object made by the engine's instantiation, or null.
OrvelEngine::GameObject* InstantiateCopy(OrvelEngine::GameObject* original);

// The camera a list shows through when it names none: the UI manager's
// first camera, else the main camera (null when neither).
OrvelEngine::Camera* DefaultViewCamera();
// The world length of one screen pixel of the camera at the depth of `at`:
// the distance between the screen points (0, 1) and (0, 0) taken at the
// signed distance of `at` from the camera's plane.
float WorldUnitsPerPixel(OrvelEngine::Camera* camera, OrvelEngine::Transform* at);
// The object's box collider, or null; adding one when asked.
OrvelEngine::Collider* FindBox(OrvelEngine::GameObject* object);
OrvelEngine::Collider* AddBox(OrvelEngine::GameObject* object);
// Gives the box that size and centre and makes it a trigger.
void FitTriggerBox(OrvelEngine::Collider* box, OrvelEngine::Vector3 size, OrvelEngine::Vector3 center);
// The batch manager's copy of the prefab at the origin, unturned; its
// object, or null when the manager made none.
OrvelEngine::GameObject* CreateManagedSprite(SpriteBatchManager& manager, OrvelEngine::GameObject* prefab);
// Every kit sprite on the object and its active descendants goes into the
// manager's shared mesh.
void AddSpritesTo(SpriteBatchManager& manager, OrvelEngine::GameObject* object);

// The first kit text on the object or its descendants, or null.
BitmapText* TextInSelfOrChildren(OrvelEngine::GameObject* object);
// Puts the text's object on the layer of `object`.
void PutOnLayerOf(BitmapText& text, OrvelEngine::GameObject* object);

// The method of the script called by the engine after that delay.
void Invoke(OrvelEngine::DurnexBehaviour& target, const std::string& method, float delay);

// A caller's missing argument: the runtime's null-reference error, which
// the scripting bridge logs.
[[noreturn]] void RaiseNullReference(const char* what);
} // namespace ListScriptCalls
