#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/AnchoredJoint2D.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/DistanceJoint2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/PolygonColliderBase2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/SliderJoint2D.h"
#include "Runtime/Physics2D/SpringJoint2D.h"
#include "Runtime/Physics2D/WheelJoint2D.h"
#include "Runtime/BaseObject/ModuleRegistry.h"

namespace
{
void RegisterPhysics2DClasses()
{
    Physics2DSettings::RegisterClassCallbacks();
    Rigidbody2D::RegisterClassCallbacks();
    Collider2D::RegisterClassCallbacks();
    CircleCollider2D::RegisterClassCallbacks();
    PolygonCollider2D::RegisterClassCallbacks();
    PolygonColliderBase2D::RegisterClassCallbacks();
    BoxCollider2D::RegisterClassCallbacks();
    EdgeCollider2D::RegisterClassCallbacks();
    Joint2D::RegisterClassCallbacks();
    AnchoredJoint2D::RegisterClassCallbacks();
    SpringJoint2D::RegisterClassCallbacks();
    DistanceJoint2D::RegisterClassCallbacks();
    HingeJoint2D::RegisterClassCallbacks();
    SliderJoint2D::RegisterClassCallbacks();
    WheelJoint2D::RegisterClassCallbacks();
    PhysicsMaterial2D::RegisterClassCallbacks();
}
} // namespace

void RegisterPhysics2DModule()
{
    ModuleRegistry::AddModule(&RegisterPhysics2DClasses, nullptr);
}
