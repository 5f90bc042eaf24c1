#pragma once
#include <array>
#include "Runtime/BaseObject/BaseObjectTypes.h"

// Every registered class that is still an empty shell: its id, name and base
// are right, but it has no fields or behaviour. A class leaves this list when
// its own code lands (the class-list tests check the list against the registry).
struct UnbuiltClass
{
    ClassID classId;
    const char* name;
};

// Empty: every registered class has its code. A new shell class goes here,
// with the array's size, until its code lands.
inline constexpr std::array<UnbuiltClass, 0> kUnbuiltClasses{};
