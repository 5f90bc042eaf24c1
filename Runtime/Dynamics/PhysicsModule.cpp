/*
 * Hooks the 3D physics classes and their script calls into the engine's module registry.
 * RegisterPhysicsModule hands over two function pointers, the class list in this unit and the
 * internal script calls declared elsewhere, and calls neither itself. When the class list runs,
 * each physics class gets its turn to register its callbacks, the manager, bodies, colliders,
 * joints and cloth among them.
 */
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/Cloth/Cloth.h"
#include "Runtime/Dynamics/Cloth/ClothRenderer.h"
#include "Runtime/Dynamics/Cloth/InteractiveCloth.h"
#include "Runtime/Dynamics/Cloth/SkinnedCloth.h"
#include "Runtime/Dynamics/Colliders/BoxCollider.h"
#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"
#include "Runtime/Dynamics/Colliders/CharacterController.h"
#include "Runtime/Dynamics/Colliders/Collider.h"
#include "Runtime/Dynamics/Colliders/MeshCollider.h"
#include "Runtime/Dynamics/Colliders/RaycastCollider.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Runtime/Dynamics/Colliders/WheelCollider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/Joints/CharacterJoint.h"
#include "Runtime/Dynamics/Joints/ConfigurableJoint.h"
#include "Runtime/Dynamics/Joints/FixedJoint.h"
#include "Runtime/Dynamics/Joints/HingeJoint.h"
#include "Runtime/Dynamics/Joints/Joint.h"
#include "Runtime/Dynamics/Joints/SpringJoint.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsScriptCalls.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Colliders/TerrainCollider.h"
#include "Runtime/BaseObject/Managers.h"

namespace
{
// Has internal linkage, so the pointer given to the registry is the way in. A new physics class
// needs its line in this list, since nothing here finds classes by itself.
void RegisterPhysicsClasses()
{
    // The calls run strictly in the order written. Collider comes ahead of MeshCollider, which
    // derives from it, and a class added here should likewise follow its base.
    Rigidbody::RegisterClassCallbacks();
    PhysicsManager::RegisterClassCallbacks();
    Collider::RegisterClassCallbacks();
    Joint::RegisterClassCallbacks();
    HingeJoint::RegisterClassCallbacks();
    MeshCollider::RegisterClassCallbacks();
    BoxCollider::RegisterClassCallbacks();
    ConstantForce::RegisterClassCallbacks();
    PhysicMaterial::RegisterClassCallbacks();
    SphereCollider::RegisterClassCallbacks();
    CapsuleCollider::RegisterClassCallbacks();
    FixedJoint::RegisterClassCallbacks();
    RaycastCollider::RegisterClassCallbacks();
    CharacterController::RegisterClassCallbacks();
    CharacterJoint::RegisterClassCallbacks();
    SpringJoint::RegisterClassCallbacks();
    WheelCollider::RegisterClassCallbacks();
    ConfigurableJoint::RegisterClassCallbacks();
    Cloth::RegisterClassCallbacks();
    InteractiveCloth::RegisterClassCallbacks();
    ClothRenderer::RegisterClassCallbacks();
    SkinnedCloth::RegisterClassCallbacks();
    TerrainCollider::RegisterClassCallbacks();
}
} // namespace

void RegisterPhysicsModule()
{
    ModuleRegistry::AddModule(&RegisterPhysicsClasses, &RegisterPhysicsInternalCalls);
}
