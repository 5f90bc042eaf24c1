#pragma once
#include <initializer_list>
#include "Runtime/BaseObject/Objects.h"

// Every registered class that is still an empty shell: its id, name and base
// are right, but it has no fields or behaviour. A class leaves this list when
// its own code lands (the class-list tests check the list against the registry).
struct UnbuiltClass
{
    ClassID classId;
    const char* name;
};

// An initializer list, so that it may be empty (it is now).
inline constexpr std::initializer_list<UnbuiltClass> kUnbuiltClasses = {
    // Runtime/Graphics
    // Runtime/Camera
    // Runtime/Text
    // Runtime/Animation
    // Runtime/Dynamics
    // Runtime/Dynamics/Colliders
    // Runtime/Dynamics/Joints
    // Runtime/Dynamics/Cloth
    // Runtime/Terrain
    // Runtime/Navigation
    // Runtime/UI
};
