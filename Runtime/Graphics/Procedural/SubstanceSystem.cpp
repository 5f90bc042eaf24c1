#include "Runtime/Graphics/Procedural/SubstanceSystem.h"

namespace
{
SubstanceSystem* s_System = nullptr;
} // namespace

SubstanceSystem* SubstanceSystem::Get()
{
    return s_System;
}

void SubstanceSystem::Set(SubstanceSystem* system)
{
    s_System = system;
}
