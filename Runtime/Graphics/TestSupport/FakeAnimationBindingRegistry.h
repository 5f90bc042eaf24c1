/*
 * Keeps registrations in a plain vector in call order, so a test can look up a binding or count
 * removals. The constructor saves whichever registry was installed and the destructor puts it
 * back, so nested instances must be destroyed in reverse order of creation.
 */
#pragma once
// A recording stand-in for the animation system's binding registry,
// installed for the lifetime of the object.
#include <vector>
#include "Runtime/Graphics/AnimationBindingInterface.h"

class FakeAnimationBindingRegistry : public AnimationBindingRegistry
{
public:
    struct Entry
    {
        ClassID classID;
        int bindingType;
        IAnimationBinding* binding;
    };

    FakeAnimationBindingRegistry() : m_Previous(GetAnimationBindingRegistry()) { SetAnimationBindingRegistry(this); }
    ~FakeAnimationBindingRegistry() override { SetAnimationBindingRegistry(m_Previous); }
    FakeAnimationBindingRegistry(const FakeAnimationBindingRegistry&) = delete;
    FakeAnimationBindingRegistry& operator=(const FakeAnimationBindingRegistry&) = delete;

    void RegisterBinding(ClassID classID, int bindingType, IAnimationBinding* binding) override
    {
        entries.push_back({classID, bindingType, binding});
    }
    // Drops only the first entry holding this pointer, so a binding registered twice needs two
    // calls. An unknown pointer changes neither the list nor the count.
    void UnregisterBinding(IAnimationBinding* binding) override
    {
        for (size_t i = 0; i < entries.size(); ++i)
        {
            if (entries[i].binding == binding)
            {
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
                ++unregistered;
                return;
            }
        }
    }
    // With duplicate registrations of a pair, the oldest one wins.
    IAnimationBinding* Find(ClassID classID, int bindingType) const
    {
        for (const Entry& entry : entries)
        {
            if (entry.classID == classID && entry.bindingType == bindingType)
                return entry.binding;
        }
        return nullptr;
    }

    std::vector<Entry> entries;
    int unregistered = 0;

private:
    AnimationBindingRegistry* m_Previous;
};
