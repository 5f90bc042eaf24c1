#include <string>
#include "Runtime/BaseObject/AwakeAfterLoadQueue.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/BaseObject/PersistentObjectLoader.h"
#include "Runtime/BaseObject/TagManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// Hidden and not saved: what a component dropped from a foreign list becomes.
constexpr int kDroppedComponentHideFlags = 13;

std::string ComponentClassName(const Component& component)
{
    return ClassIdToName(component.GetClassID());
}

std::string FileOfObject(InstanceID id)
{
    PersistentObjectLoader* loader = GetPersistentObjectLoader();
    std::string path = loader != nullptr ? loader->PathOfObject(id) : std::string();
    if (path.empty())
        path = FileOfBatchBeingChecked();
    return path.empty() ? "(none)" : path;
}

// Neither side of a link the data gives one way only is kept: the component
// no longer names a game object that does not list it.
void DropOneWayLink(const GameObject& lister, Component& component, const GameObject& named)
{
    ErrorStringObject(FormatString("The data file '%s' lists a %s on game object '%s' that names game object '%s', "
                                   "which does not list it; the link is dropped on both sides",
                                   FileOfObject(lister.GetInstanceID()).c_str(), ComponentClassName(component).c_str(),
                                   lister.GetName(), named.GetName()),
                      lister.GetInstanceID());
    component.SetGameObjectInternal(nullptr);
}
} // namespace

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    const InstanceID selfId = GetInstanceID();

    // A layer is a bit of the cameras' and lights' masks: one past the last
    // would be a shift past the mask's width.
    if (m_Layer >= kLayerCount)
    {
        ErrorStringObject(FormatString("Game object '%s' is in layer %u, which does not exist; it is put in layer 0", GetName(),
                                       m_Layer),
                          selfId);
        m_Layer = 0;
    }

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
        if (component != nullptr && IndexOfComponent(component) != static_cast<int>(i))
        {
            // Listed twice: one entry keeps it (removing or replacing the
            // component through either would leave the other pointing at
            // nothing).
            ErrorStringObject(FormatString("Game object '%s' lists its %s twice; the second entry is dropped", GetName(),
                                           ComponentClassName(*component).c_str()),
                              selfId);
            m_Component.Erase(m_Component.begin() + i);
            continue;
        }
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
        // It belongs to another game object, which keeps it when it lists it.
        ErrorStringObject("Failed to load component (" + ComponentClassName(*component) + ")! Removing it!", selfId);
        component->SetHideFlags(kDroppedComponentHideFlags);
        m_Component.Erase(m_Component.begin() + i);
        if (owner->IndexOfComponent(component) == -1)
            DropOneWayLink(*this, *component, *owner);
    }
    // Every change above is counted at once: nothing between reads the count.
    NoteComponentListChange();

    EnsureTransformFirst(false, false);
}
