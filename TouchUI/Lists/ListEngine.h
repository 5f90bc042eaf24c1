#pragma once
// The engine services a scroll list calls: its mover object, the local
// positions and parents of transforms, object activation and destruction,
// the real-time clock, named delayed calls and the pointer rays met on the mover's plane. The
// script API's implementation answers with engine calls; tests install a
// stand-in.
#include <string>
#include "ScriptAPI/Color.h"
#include "ScriptAPI/Matrix4x4.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Ray.h"
#include "ScriptAPI/Vector3.h"

namespace OrvelEngine
{
class Camera;
class Collider;
class DurnexBehaviour;
class GameObject;
class Transform;
} // namespace OrvelEngine
class BitmapText;
class IUIListObject;
class SpriteBatchManager;

class ListEngine
{
public:
    virtual ~ListEngine() = default;

    // A new empty child of `parent` with that name, local position zero,
    // identity rotation and unit scale; answers its transform.
    virtual OrvelEngine::Transform* CreateChild(OrvelEngine::Transform* parent, const char* name) = 0;
    virtual OrvelEngine::Vector3 LocalPosition(OrvelEngine::Transform* transform) = 0;
    virtual void SetLocalPosition(OrvelEngine::Transform* transform, OrvelEngine::Vector3 position) = 0;
    // Parents `child` (null detaches it); with `reset` its local position
    // becomes zero, rotation identity and scale one.
    virtual void SetParent(OrvelEngine::Transform* child, OrvelEngine::Transform* parent, bool reset) = 0;
    virtual OrvelEngine::Matrix4x4 LocalToWorld(OrvelEngine::Transform* transform) = 0;
    // World position, world rotation and lossy scale.
    virtual void WorldPose(OrvelEngine::Transform* transform, OrvelEngine::Vector3& position, OrvelEngine::Quaternion& rotation,
                           OrvelEngine::Vector3& scale) = 0;
    // The point where the ray meets the plane through `mover` facing
    // against its forward axis (a parallel ray gives its origin), in the
    // local space of `space`.
    virtual OrvelEngine::Vector3 RayOnPlane(OrvelEngine::Ray ray, OrvelEngine::Transform* mover,
                                            OrvelEngine::Transform* space) = 0;

    // The transform's parent, or null at the root; whether the transform's
    // object carries a kit container.
    virtual OrvelEngine::Transform* Parent(OrvelEngine::Transform* transform) = 0;
    virtual bool HasContainerOn(OrvelEngine::Transform* transform) = 0;
    // One line of the editor's gizmo drawing.
    virtual void DrawGizmoLine(OrvelEngine::Vector3 from, OrvelEngine::Vector3 to, OrvelEngine::Color color) = 0;

    // Engine object equality with null: false for null and destroyed objects.
    virtual bool IsLive(OrvelEngine::GameObject* object) = 0;
    virtual bool ActiveInHierarchy(OrvelEngine::GameObject* object) = 0;
    virtual void SetActive(OrvelEngine::GameObject* object, bool active) = 0;
    virtual int32_t Layer(OrvelEngine::GameObject* object) = 0;
    virtual void SetLayer(OrvelEngine::GameObject* object, int32_t layer) = 0;
    virtual void Destroy(OrvelEngine::GameObject* object) = 0;

    // The object's list entry component, or null when it has none.
    virtual IUIListObject* ListObjectOn(OrvelEngine::GameObject* object) = 0;
    // A copy of the object made by the engine's instantiation, or null.
    virtual OrvelEngine::GameObject* InstantiateCopy(OrvelEngine::GameObject* original) = 0;
    virtual std::string NameOf(OrvelEngine::GameObject* object) = 0;

    // The camera a list shows through when it names none: the UI
    // manager's first camera, else the main camera (null when neither).
    virtual OrvelEngine::Camera* DefaultViewCamera() = 0;
    // The world length of one screen pixel of the camera at the depth of
    // `at`: the distance between the screen points (0, 1) and (0, 0) taken
    // at the signed distance of `at` from the camera's plane.
    virtual float WorldUnitsPerPixel(OrvelEngine::Camera* camera, OrvelEngine::Transform* at) = 0;
    // The object's box collider, or null; adding one when asked.
    virtual OrvelEngine::Collider* FindBox(OrvelEngine::GameObject* object) = 0;
    virtual OrvelEngine::Collider* AddBox(OrvelEngine::GameObject* object) = 0;
    // Gives the box that size and centre and makes it a trigger.
    virtual void FitTriggerBox(OrvelEngine::Collider* box, OrvelEngine::Vector3 size, OrvelEngine::Vector3 center) = 0;
    // The batch manager's copy of the prefab at the origin, unturned; its
    // object, or null when the manager made none.
    virtual OrvelEngine::GameObject* CreateManagedSprite(SpriteBatchManager& manager, OrvelEngine::GameObject* prefab) = 0;
    // Every kit sprite on the object and its active descendants goes into
    // the manager's shared mesh.
    virtual void AddSpritesTo(SpriteBatchManager& manager, OrvelEngine::GameObject* object) = 0;

    // The first kit text on the object or its descendants, or null.
    virtual BitmapText* TextInSelfOrChildren(OrvelEngine::GameObject* object) = 0;
    // Puts the text's object on the layer of `object`.
    virtual void PutOnLayerOf(BitmapText& text, OrvelEngine::GameObject* object) = 0;

    // Whether the application plays (not the editor at rest).
    virtual bool IsPlaying() = 0;
    // Seconds since start-up, unaffected by the time scale.
    virtual float RealTime() = 0;
    virtual void LogWarning(const std::string& text) = 0;
    virtual void Invoke(OrvelEngine::DurnexBehaviour& target, const std::string& method, float delay) = 0;
};

ListEngine& GetListEngine();
// Installs an engine (null puts the script API's back); answers the previous one.
ListEngine* SetListEngine(ListEngine* engine);
