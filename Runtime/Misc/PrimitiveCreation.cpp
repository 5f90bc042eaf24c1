#include "Runtime/Misc/PrimitiveCreation.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Streaming/BuiltinResources.h"

namespace
{
enum class ColliderSetUp
{
    kAsCreated,
    kCapsuleHeight,
    kFitToMesh
};

struct PrimitiveShape
{
    const char* name;
    const char* colliderClass;
    ColliderSetUp colliderSetUp;
    const char* meshFile;
};

// The cylinder gets a capsule collider: no mesh collider is cooked for it.
const PrimitiveShape kShapes[kPrimitiveTypeCount] = {
    {"Sphere", "SphereCollider", ColliderSetUp::kAsCreated, "New-Sphere.fbx"},
    {"Capsule", "CapsuleCollider", ColliderSetUp::kCapsuleHeight, "New-Capsule.fbx"},
    {"Cylinder", "CapsuleCollider", ColliderSetUp::kCapsuleHeight, "New-Cylinder.fbx"},
    {"Cube", "BoxCollider", ColliderSetUp::kFitToMesh, "Cube.fbx"},
    {"Plane", "MeshCollider", ColliderSetUp::kFitToMesh, "New-Plane.fbx"},
    {"Quad", "MeshCollider", ColliderSetUp::kFitToMesh, "Quad.fbx"},
};

const float kPrimitiveCapsuleHeight = 2.0F;

void SetBuiltinMesh(GameObject& gameObject, const char* meshFile)
{
    auto* filter = static_cast<MeshFilter*>(gameObject.FindComponent(MeshFilter::kClassID));
    if (filter == nullptr)
        return;
    Object* mesh = FindBuiltinResource(Mesh::kClassID, meshFile);
    filter->SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
}

void SetUpCollider(GameObject& gameObject, ColliderSetUp setUp)
{
    switch (setUp)
    {
    case ColliderSetUp::kAsCreated:
        break;
    case ColliderSetUp::kCapsuleHeight:
        // Through the physics module, which also refreshes the shape and the
        // body's mass; without the module there is nothing to set up.
        if (auto* capsule = static_cast<CapsuleCollider*>(gameObject.FindComponent(CapsuleCollider::kClassID)))
        {
            if (IPhysics* physics = IPhysics::Get())
                physics->ApplyCapsuleHeight(*capsule, kPrimitiveCapsuleHeight);
        }
        break;
    case ColliderSetUp::kFitToMesh:
        // Reset now that the mesh is set, so the collider sizes itself from it.
        if (Component* collider = gameObject.FindComponent(Collider::kClassID))
            ResetAndAwakeObject(*collider);
        break;
    }
}

void SetDefaultMaterial(GameObject& gameObject)
{
    auto* renderer = static_cast<Renderer*>(gameObject.FindComponent(Renderer::kClassID));
    if (renderer == nullptr)
        return;
    Material* material = Material::GetDefault();
    renderer->SetMaterial(material != nullptr ? material->GetInstanceID() : 0, 0);
}
} // namespace

GameObject* CreatePrimitive(int type)
{
    const unsigned index = static_cast<unsigned>(type);
    if (index >= static_cast<unsigned>(kPrimitiveTypeCount))
        return nullptr;
    const PrimitiveShape& shape = kShapes[index];

    // The MeshFilter comes first and brings in the Transform it requires.
    GameObject& gameObject = CreateGameObjectWithComponents(shape.name, {"MeshFilter", shape.colliderClass, "MeshRenderer"});
    SetBuiltinMesh(gameObject, shape.meshFile);
    SetUpCollider(gameObject, shape.colliderSetUp);
    SetDefaultMaterial(gameObject);
    return &gameObject;
}
