/*
 * Keeps the process's single registry pointer: setting replaces it, and nothing here deletes the
 * old one.
 */
#include "Runtime/Graphics/AnimationBindingInterface.h"

namespace
{
AnimationBindingRegistry* s_Registry = nullptr;
} // namespace

void SetAnimationBindingRegistry(AnimationBindingRegistry* registry)
{
    s_Registry = registry;
}

AnimationBindingRegistry* GetAnimationBindingRegistry()
{
    return s_Registry;
}
