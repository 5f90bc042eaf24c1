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
    // Runtime/Text
    // Runtime/Animation
    {95, "Animator"},
    // Runtime/Dynamics
    // Runtime/Dynamics/Colliders
    // Runtime/Dynamics/Joints
    // Runtime/Dynamics/Cloth
    // Runtime/Terrain
    // Runtime/Navigation
    // Runtime/UI
};
