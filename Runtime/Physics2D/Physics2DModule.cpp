/*
 * Builds, replaces and tears down the one Box2D world, its ground body and the manager that steps
 * it, all held in file-level pointers. Initialize makes the manager, then the world, then hooks
 * two forwarding functions into the player loop; Cleanup undoes this. In between,
 * ResetWorldIfEmpty may swap an empty world for a new one, which raises the serial. The listener,
 * filter, trackers and tuning are made on first use and outlive every world, so what the listener
 * and trackers hold is cleared whenever a world goes.
 */
#include "Runtime/Physics2D/Physics2DModule.h"
#include <box2d/box2d.h>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Physics2D/AnchoredJoint2D.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/ContactFilter2D.h"
#include "Runtime/Physics2D/DistanceJoint2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/HingeJoint2D.h"
#include "Runtime/Physics2D/KinematicPairTracker2D.h"
#include "Runtime/Physics2D/LayerSleep2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModulePrivate.h"
#include "Runtime/Physics2D/Physics2DScriptCalls.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/PolygonColliderBase2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/SliderJoint2D.h"
#include "Runtime/Physics2D/SpringJoint2D.h"
#include "Runtime/Physics2D/WheelJoint2D.h"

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

constexpr float kDefaultGravityY = -9.81f;

// Main thread only, between Initialize and Cleanup.
Physics2DManager* s_Manager = nullptr;
b2World* s_World = nullptr;
b2Body* s_GroundBody = nullptr;
uint32_t s_WorldSerial = 0;

// Overwrites both pointers without freeing them, so no world may exist at the call: Initialize
// returns early when a manager is there, and ResetWorldIfEmpty destroys the old world first.
void CreateWorldAndGround(const b2Vec2& gravity)
{
    s_World = new b2World(gravity);
    // The first world gets serial 1, so 0 means that none was made yet.
    ++s_WorldSerial;
    // Box2D keeps only the pointers to the listener and the filter and never deletes them, so both
    // must outlive the world.
    s_World->SetContactListener(&physics2d_module::GetCollisionListener());
    s_World->SetContactFilter(&physics2d_module::GetContactFilter());
    b2BodyDef ground;
    ground.type = b2_staticBody;
    ground.allowSleep = true;
    ground.awake = true;
    ground.enabled = true;
    ground.gravityScale = 1.0f;
    s_GroundBody = s_World->CreateBody(&ground);
}

void DestroyWorldAndGround()
{
    // The world takes its contacts with it.
    physics2d_module::GetKinematicTracker().Clear();
    physics2d_module::GetCollisionListener().Clear();
    physics2d_module::GetLayerSleep().Clear();
    if (s_World != nullptr && s_GroundBody != nullptr)
        s_World->DestroyBody(s_GroundBody);
    s_GroundBody = nullptr;
    // Frees whatever bodies and joints the world still holds. Deleting null does nothing, so a
    // call without a world is harmless.
    delete s_World;
    s_World = nullptr;
}

// The player loop's 2D slots: the world steps in every fixed step, and the
// smoothed bodies move between steps once per frame.
void Physics2DFixedStep()
{
    if (s_Manager != nullptr)
        s_Manager->FixedUpdate();
}

void Physics2DInterpolate()
{
    if (s_Manager != nullptr)
        s_Manager->Interpolate();
}
} // namespace

void RegisterPhysics2DModule()
{
    ModuleRegistry::AddModule(&RegisterPhysics2DClasses, &RegisterPhysics2DInternalCalls);
}

namespace physics2d_module
{
CollisionListener2D& GetCollisionListener()
{
    // Held by a pointer that is never deleted, so no destructor runs at program exit while
    // something may still use the listener. The next three getters do the same.
    static CollisionListener2D* const listener = new CollisionListener2D();
    return *listener;
}

ContactFilter2D& GetContactFilter()
{
    static ContactFilter2D* const filter = new ContactFilter2D();
    return *filter;
}

KinematicPairTracker2D& GetKinematicTracker()
{
    static KinematicPairTracker2D* const tracker = new KinematicPairTracker2D();
    return *tracker;
}

LayerSleep2D& GetLayerSleep()
{
    static LayerSleep2D* const sleep = new LayerSleep2D();
    return *sleep;
}

Physics2DTuning& GetTuning()
{
    static Physics2DTuning tuning;
    return tuning;
}
} // namespace physics2d_module

namespace Physics2DModule
{
void Initialize()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = new Physics2DManager();
    IPhysics2D::Set(s_Manager);
    CreateWorldAndGround(b2Vec2(0.0f, kDefaultGravityY));
    // Scripts get the collision of a 2D message as a Collision2D; the 3D
    // physics keeps its own maker.
    DurnexBehaviour::SetScriptCollisionMakers(DurnexBehaviour::GetScriptCollisionMaker3D(), &MakeScriptCollision2D);
    // Hooked up last, once the manager and the world both exist.
    ModuleLoopHooks& hooks = GetModuleLoopHooks();
    hooks.physics2DFixedStep = &Physics2DFixedStep;
    hooks.physics2DInterpolate = &Physics2DInterpolate;
}

void Cleanup()
{
    ModuleLoopHooks& hooks = GetModuleLoopHooks();
    // Cleared only while it still holds this module's function, so a hook installed by someone
    // else survives.
    if (hooks.physics2DFixedStep == &Physics2DFixedStep)
        hooks.physics2DFixedStep = nullptr;
    if (hooks.physics2DInterpolate == &Physics2DInterpolate)
        hooks.physics2DInterpolate = nullptr;
    // Must come before the world is deleted, or rigid bodies would be left with pointers to freed
    // bodies.
    if (s_Manager != nullptr)
        s_Manager->ForgetEveryBody();
    DestroyWorldAndGround();
    delete s_Manager;
    s_Manager = nullptr;
    IPhysics2D::Set(nullptr);
    if (DurnexBehaviour::GetScriptCollisionMaker2D() == &MakeScriptCollision2D)
        DurnexBehaviour::SetScriptCollisionMakers(DurnexBehaviour::GetScriptCollisionMaker3D(), nullptr);
}

void ResetWorldIfEmpty()
{
    // A locked world is in the middle of a step or callback and must not be deleted under it.
    if (s_World == nullptr || s_World->IsLocked())
        return;
    // The ground body counts too: 1 means nothing else is left, while a single rigid body makes it
    // 2 and keeps the world.
    if (s_World->GetBodyCount() > 1 || s_World->GetJointCount() != 0)
        return;
    if (s_GroundBody == nullptr || s_GroundBody->GetFixtureList() != nullptr || s_GroundBody->GetJointList() != nullptr)
        return;
    b2Vec2 gravity(0.0f, kDefaultGravityY);
    if (const Physics2DSettings* settings = Physics2DSettings::Get())
        gravity = b2Vec2(settings->GetGravity().x, settings->GetGravity().y);
    // Pointers taken earlier from GetWorld or GetGroundBody dangle from here on.
    DestroyWorldAndGround();
    CreateWorldAndGround(gravity);
}

b2World* GetWorld()
{
    return s_World;
}

b2Body* GetGroundBody()
{
    return s_GroundBody;
}

uint32_t GetWorldSerial()
{
    // Compare serials rather than world pointers to detect a new world, since a new one may be
    // allocated at the old address.
    return s_WorldSerial;
}

Physics2DManager* GetManager()
{
    return s_Manager;
}
} // namespace Physics2DModule
