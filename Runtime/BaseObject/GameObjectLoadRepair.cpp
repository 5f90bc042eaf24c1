#include <string>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
// Hidden and not saved: what a component dropped from a foreign list becomes.
constexpr int kDroppedComponentHideFlags = 13;

std::string ComponentClassName(const Component& component)
{
    return ClassIdToName(component.GetClassID());
}
} // namespace

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    const InstanceID selfId = GetInstanceID();

    // Entries whose objects are neither alive nor loadable go first.
    for (size_t i = 0; i < m_Component.Size();)
    {
        if (IsObjectAvailable(m_Component[i].component.GetInstanceID()))
        {
            ++i;
            continue;
        }
        ErrorStringObject(FormatString("Component %s could not be loaded when loading game object. Cleaning up!",
                                       ClassIdToName(m_Component[i].classId)),
                          selfId);
        m_Component.Erase(m_Component.begin() + i);
    }

    // From here on each entry carries the class of the object it resolved to,
    // never the one the data claims.
    for (ComponentEntry& entry : m_Component)
    {
        Component* component = entry.component.Resolve();
        if (component == nullptr || component->GetClassID() == entry.classId)
            continue;
        ErrorStringObject(FormatString("Component entry names class %s (%d) but the component is a %s. Using %s.",
                                       ClassIdToName(entry.classId), entry.classId,
                                       ClassIdToName(component->GetClassID()), ClassIdToName(component->GetClassID())),
                          selfId);
        entry.classId = component->GetClassID();
    }

    for (size_t i = 0; i < m_Component.Size();)
    {
        Component* component = m_Component[i].component.Resolve();
        if (component == nullptr)
        {
            ErrorStringObject(std::string("Failed to load component (") + ClassIdToName(m_Component[i].classId) +
                                  ")! Removing it!",
                              selfId);
            m_Component.Erase(m_Component.begin() + i);
            continue;
        }
        GameObject* owner = component->GetGameObjectPtr();
        if (owner == this)
        {
            ++i;
            continue;
        }
        if (owner == nullptr)
        {
            component->SetGameObjectInternal(this);
            ErrorStringObject("Component (" + ComponentClassName(*component) +
                                  ") has a broken GameObject reference. Fixing!",
                              selfId);
            continue; // looked at again, now kept
        }
        // It belongs to another game object, which keeps it.
        ErrorStringObject("Failed to load component (" + ComponentClassName(*component) + ")! Removing it!", selfId);
        component->SetHideFlags(kDroppedComponentHideFlags);
        m_Component.Erase(m_Component.begin() + i);
    }

    EnsureTransformFirst(false, false);
}
