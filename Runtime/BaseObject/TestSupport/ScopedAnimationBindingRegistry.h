#pragma once
// A binding registry of its own, installed for the lifetime of the object
// (the one before it comes back afterwards), for tests of classes that
// register custom animation bindings from their class initialisation.
#include "Runtime/BaseObject/AnimationBindingInterface.h"

class ScopedAnimationBindingRegistry
{
public:
    ScopedAnimationBindingRegistry() : m_Previous(GetAnimationBindingRegistry()) { SetAnimationBindingRegistry(&m_Registry); }
    ~ScopedAnimationBindingRegistry() { SetAnimationBindingRegistry(m_Previous); }
    ScopedAnimationBindingRegistry(const ScopedAnimationBindingRegistry&) = delete;
    ScopedAnimationBindingRegistry& operator=(const ScopedAnimationBindingRegistry&) = delete;

    AnimationBindingRegistry& Registry() { return m_Registry; }
    IAnimationBinding* Find(int customType) const { return m_Registry.GetCustomBinding(customType); }
    // Custom slots that hold a binding.
    int RegisteredCount() const
    {
        int count = 0;
        for (int i = 0; i < AnimationBindingRegistry::kCustomBindingSlots; ++i)
            count += m_Registry.GetCustomBinding(i) != nullptr ? 1 : 0;
        return count;
    }

private:
    AnimationBindingRegistry m_Registry;
    AnimationBindingRegistry* m_Previous;
};
