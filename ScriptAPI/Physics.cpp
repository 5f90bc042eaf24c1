/*
 * Gives script code ray casts and sphere overlap tests by passing them to the engine, and
 * registers the 3D physics classes. The Ray overloads split the ray into origin and direction and
 * go through the vector overloads, so each kind of query reaches the engine in one place. A single
 * cast writes into the caller's hit record, while the other queries return an array made by the
 * engine, whose C++ view must be bound before the call. Registration builds Collider before the
 * classes that derive from it.
 */
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/Collision.h"
#include "ScriptAPI/ControllerColliderHit.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace PhysicsCalls
{
// The template's parameters follow the signature text one for one: a type marked & there is a
// pointer here, System.Single is float and System.Int32 is int32_t. A change to one side needs the
// same change to the other.
SCRIPT_CALL_SLOT ScriptCall<bool(Vector3*, Vector3*, RaycastHit*, float, int32_t)> s_InternalRaycast(
    "OrvelEngine.Physics::INTERNAL_CALL_Internal_Raycast(OrvelEngine.Vector3&,OrvelEngine.Vector3&,OrvelEngine.RaycastHit&,"
    "System.Single,System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<System::Array*(Vector3*, Vector3*, float, int32_t)> s_RaycastAll(
    "OrvelEngine.Physics::INTERNAL_CALL_RaycastAll(OrvelEngine.Vector3&,OrvelEngine.Vector3&,System.Single,System.Int32)");
SCRIPT_CALL_SLOT ScriptCall<System::Array*(Vector3*, float, int32_t)> s_OverlapSphere(
    "OrvelEngine.Physics::INTERNAL_CALL_OverlapSphere(OrvelEngine.Vector3&,System.Single,System.Int32)");
} // namespace PhysicsCalls

// In two's complement, -5 is ~4: every bit is set except bit 2, whose value is 4. Testing the mask
// with 1 << 2 gives 0, and with 1 << 3 gives 8.
const int32_t Physics::DefaultRaycastLayers = -5;

bool Physics::Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float distance, int32_t layerMask)
{
    // The origin and direction are by-value parameters, so the engine gets the addresses of local
    // copies and the caller's vectors stay as they were. The hit is a reference, so the engine
    // writes straight into the caller's record.
    return PhysicsCalls::s_InternalRaycast(&origin, &direction, &hit, distance, layerMask);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float distance, int32_t layerMask)
{
    return Internal_Raycast(origin, direction, hit, distance, layerMask);
}

bool Physics::Raycast(Ray ray, RaycastHit& hit, float distance, int32_t layerMask)
{
    return Raycast(ray.get_rayOrigin(), ray.get_rayDirection(), hit, distance, layerMask);
}

Ref<Durnex::Array<RaycastHit>> Physics::RaycastAll(Vector3 origin, Vector3 direction, float distance, int32_t layerMask)
{
    // The engine's array takes this view's type once the view is bound.
    Durnex::ClassOf<Durnex::Array<RaycastHit>>();
    System::Array* hits = PhysicsCalls::s_RaycastAll(&origin, &direction, distance, layerMask);
    return Durnex::Cast<Durnex::Array<RaycastHit>>(static_cast<System::Object*>(hits));
}

Ref<Durnex::Array<RaycastHit>> Physics::RaycastAll(Ray ray, float distance, int32_t layerMask)
{
    return RaycastAll(ray.get_rayOrigin(), ray.get_rayDirection(), distance, layerMask);
}

Ref<Durnex::Array<Ref<Collider>>> Physics::OverlapSphere(Vector3 position, float radius, int32_t layerMask)
{
    // The same order applies as in RaycastAll: bind the view, then let the engine make the array.
    // The elements here are references to colliders rather than hit records held by value, which
    // is why the helpers that wrap the element in Ref fit.
    PrepareArrayOf<Collider>();
    return ArrayOf<Collider>(PhysicsCalls::s_OverlapSphere(&position, radius, layerMask));
}

void RegisterPhysicsScriptClasses(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<Rigidbody>(image, "OrvelEngine", "Rigidbody").Parent<Component>().Build();
    ClassBuilder<PhysicMaterial>(image, "OrvelEngine", "PhysicMaterial").Parent<Object>().Build();
    ClassBuilder<TerrainData>(image, "OrvelEngine", "TerrainData").Parent<Object>().Method<&TerrainData::HasUser>("HasUser").Build();
    // Collider's ray cast fills a hit record, and the record names the
    // collider: both classes are begun before either is described.
    ClassBuilder<Collider> collider(image, "OrvelEngine", "Collider");
    ClassBuilder<RaycastHit> raycastHit(image, "OrvelEngine", "RaycastHit");
    collider.Parent<Component>();
    DescribeColliderClass(collider);
    DescribeRaycastHitClass(raycastHit);
    // Both descriptions are finished by now, so the two classes can be built. Collider has to be
    // built ahead of the box, sphere, capsule, mesh and terrain colliders below, which name it as
    // their parent.
    collider.Build();
    raycastHit.Build();
    ClassBuilder<BoxCollider> box(image, "OrvelEngine", "BoxCollider");
    box.Parent<Collider>();
    DescribeBoxColliderClass(box);
    box.Build();
    ClassBuilder<SphereCollider> sphere(image, "OrvelEngine", "SphereCollider");
    sphere.Parent<Collider>();
    DescribeSphereColliderClass(sphere);
    sphere.Build();
    ClassBuilder<CapsuleCollider> capsule(image, "OrvelEngine", "CapsuleCollider");
    capsule.Parent<Collider>();
    DescribeCapsuleColliderClass(capsule);
    capsule.Build();
    ClassBuilder<MeshCollider> mesh(image, "OrvelEngine", "MeshCollider");
    mesh.Parent<Collider>();
    DescribeMeshColliderClass(mesh);
    mesh.Build();
    ClassBuilder<TerrainCollider> terrain(image, "OrvelEngine", "TerrainCollider");
    terrain.Parent<Collider>();
    DescribeTerrainColliderClass(terrain);
    terrain.Build();
    RegisterContactPointClass(image);
    RegisterCollisionClass(image);
    RegisterControllerColliderHitClasses(image);

    using PointRaycast = bool (*)(Vector3, Vector3, RaycastHit&, float, int32_t);
    using RayRaycast = bool (*)(Ray, RaycastHit&, float, int32_t);
    using PointRaycastAll = Ref<Array<RaycastHit>> (*)(Vector3, Vector3, float, int32_t);
    using RayRaycastAll = Ref<Array<RaycastHit>> (*)(Ray, float, int32_t);
    // The members of Physics are all static, so the builder works on StaticClass instead of a C++
    // object type. Raycast and RaycastAll each register two overloads under one script name, and
    // the pointer types above select which one is bound.
    ClassBuilder<StaticClass>(image, "OrvelEngine", "Physics")
        .StaticField("DefaultRaycastLayers", &Physics::DefaultRaycastLayers)
        .Method<&Physics::Internal_Raycast>("Internal_Raycast")
        .Method<static_cast<PointRaycast>(&Physics::Raycast)>("Raycast")
        .Method<static_cast<RayRaycast>(&Physics::Raycast)>("Raycast")
        .Method<static_cast<PointRaycastAll>(&Physics::RaycastAll)>("RaycastAll")
        .Method<static_cast<RayRaycastAll>(&Physics::RaycastAll)>("RaycastAll")
        .Method<&Physics::OverlapSphere>("OverlapSphere")
        .Build();
}
} // namespace OrvelEngine
