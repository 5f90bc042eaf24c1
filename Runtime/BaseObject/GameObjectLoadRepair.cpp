#include <string>
#include "Runtime/BaseObject/AwakeAfterLoadQueue.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/ObjectLifeCheck.h"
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
    const std::string message =
        FormatString("The data file '%s' lists a %s on game object '%s' that names game object '%s', "
                     "which does not list it; the link is dropped on both sides",
                     FileOfObject(lister.GetInstanceID()).c_str(), ComponentClassName(component).c_str(),
                     lister.GetName(), named.GetName());
    component.SetGameObjectInternal(nullptr);
    ErrorStringObject(message, lister.GetInstanceID());
}
} // namespace

void GameObject::CheckConsistency()
{
    // Each repair is made before it is logged, and nothing is touched once
    // the log went out to a script handler that destroyed this game object;
    // the list is read by index, as such a handler may also change it.
    const ObjectLifeCheck selfLife(*this);
    Super::CheckConsistency();
    if (!selfLife.IsAlive())
        return;
    const InstanceID selfId = GetInstanceID();

    // A layer is a bit of the cameras' and lights' masks: one past the last
    // would be a shift past the mask's width.
    if (m_Layer >= kLayerCount)
    {
        const uint32_t layer = m_Layer;
        m_Layer = 0;
        ErrorStringObject(FormatString("Game object '%s' is in layer %u, which does not exist; it is put in layer 0", GetName(),
                                       layer),
                          selfId);
        if (!selfLife.IsAlive())
            return;
    }

    // Entries whose objects are neither alive nor loadable go first.
    for (size_t i = 0; i < m_Component.Size();)
    {
        if (IsObjectAvailable(m_Component[i].component.GetInstanceID()))
        {
            ++i;
            continue;
        }
        const ClassID classId = m_Component[i].classId;
        m_Component.Erase(m_Component.begin() + i);
        NoteComponentListChange();
        ErrorStringObject(FormatString("Component %s could not be loaded when loading game object. Cleaning up!",
                                       ClassIdToName(classId)),
                          selfId);
        if (!selfLife.IsAlive())
            return;
    }

    // From here on each entry carries the class of the object it resolved to,
    // never the one the data claims.
    for (size_t i = 0; i < m_Component.Size(); ++i)
    {
        ComponentEntry& entry = m_Component[i];
        Component* component = entry.component.Resolve();
        if (component == nullptr || component->GetClassID() == entry.classId)
            continue;
        const ClassID claimed = entry.classId;
        entry.classId = component->GetClassID();
        NoteComponentListChange();
        ErrorStringObject(FormatString("Component entry names class %s (%d) but the component is a %s. Using %s.",
                                       ClassIdToName(claimed), claimed, ClassIdToName(component->GetClassID()),
                                       ClassIdToName(component->GetClassID())),
                          selfId);
        if (!selfLife.IsAlive())
            return;
    }

    for (size_t i = 0; i < m_Component.Size();)
    {
        Component* component = m_Component[i].component.Resolve();
        std::string message;
        if (component != nullptr && IndexOfComponent(component) != static_cast<int>(i))
        {
            // Listed twice: one entry keeps it (removing or replacing the
            // component through either would leave the other pointing at
            // nothing).
            message = FormatString("Game object '%s' lists its %s twice; the second entry is dropped", GetName(),
                                   ComponentClassName(*component).c_str());
            m_Component.Erase(m_Component.begin() + i);
        }
        else if (component == nullptr)
        {
            message =
                std::string("Failed to load component (") + ClassIdToName(m_Component[i].classId) + ")! Removing it!";
            m_Component.Erase(m_Component.begin() + i);
        }
        else if (GameObject* owner = component->GetGameObjectPtr(); owner == this)
        {
            ++i;
            continue;
        }
        else if (owner == nullptr)
        {
            // Looked at again, now kept.
            component->SetGameObjectInternal(this);
            message = "Component (" + ComponentClassName(*component) + ") has a broken GameObject reference. Fixing!";
        }
        else
        {
            // It belongs to another game object, which keeps it when it lists it.
            message = "Failed to load component (" + ComponentClassName(*component) + ")! Removing it!";
            component->SetHideFlags(kDroppedComponentHideFlags);
            m_Component.Erase(m_Component.begin() + i);
            NoteComponentListChange();
            if (owner->IndexOfComponent(component) == -1)
            {
                // Logged in this order: the drop's error comes after the removal's.
                const ObjectLifeCheck ownerLife(*owner);
                const ObjectLifeCheck componentLife(*component);
                ErrorStringObject(message, selfId);
                if (!selfLife.IsAlive())
                    return;
                if (ownerLife.IsAlive() && componentLife.IsAlive())
                    DropOneWayLink(*this, *component, *owner);
                if (!selfLife.IsAlive())
                    return;
                continue;
            }
        }
        // Counted before a log handler can read the list.
        NoteComponentListChange();
        ErrorStringObject(message, selfId);
        if (!selfLife.IsAlive())
            return;
    }
    NoteComponentListChange();

    EnsureTransformFirst(false, false);
}
