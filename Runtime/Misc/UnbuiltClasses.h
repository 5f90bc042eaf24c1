#pragma once
#include "Runtime/BaseObject/BaseObjectTypes.h"

// Every registered class that is still an empty shell: its id, name and base
// are right, but it has no fields or behaviour. A class leaves this list when
// its own code lands (the class-list tests check the list against the registry).
struct UnbuiltClass
{
    ClassID classId;
    const char* name;
};

inline constexpr UnbuiltClass kUnbuiltClasses[] = {
    // Runtime/Graphics
    // Runtime/Camera
    {119, "Projector"},
    {121, "Flare"},
    {122, "Halo"},
    {123, "LensFlare"},
    {124, "FlareLayer"},
    {125, "HaloLayer"},
    {127, "HaloManager"},
    // Runtime/Text
    // Runtime/Network
    {155, "MasterServerInterface"},
    // Runtime/Animation
    {95, "Animator"},
    // Runtime/Dynamics
    {75, "ConstantForce"},
    // Runtime/Dynamics/Colliders
    {140, "RaycastCollider"},
    {143, "CharacterController"},
    {146, "WheelCollider"},
    // Runtime/Dynamics/Joints
    {57, "Joint"},
    {59, "HingeJoint"},
    {138, "FixedJoint"},
    {144, "CharacterJoint"},
    {145, "SpringJoint"},
    {153, "ConfigurableJoint"},
    // Runtime/Dynamics/Cloth
    {160, "InteractiveCloth"},
    {161, "ClothRenderer"},
    {163, "SkinnedCloth"},
    {183, "Cloth"},
    // Runtime/Terrain
    // Runtime/Navigation
    {191, "OffMeshLink"},
    {195, "NavMeshAgent"},
    {208, "NavMeshObstacle"},
    // Runtime/UI
};
