/*
 * Walks the component list once to settle two things: whether a component besides `self` would
 * hear the transform write, and whether that answer can be kept until a component list changes.
 */
#include "Runtime/BaseObject/Transform/TransformWriteHearers.h"
#include <algorithm>
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/Messages/BuiltinMessages.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/BaseObject/Transform/Transform.h"

bool OnlyOwnerHearsTransformWriteAmongComponents(GameObject& gameObject, const Object* self, const Object* owner,
                                                 const std::vector<ClassID>& switchedOffClasses,
                                                 uint64_t& keptListCount)
{
    const uint64_t listChanges = GameObject::GetComponentListChangeCount();
    const MessageRegistry& registry = GetMessageRegistry();
    const int messageID = kOnTransformChanged.messageID;
    const GameObject::ComponentList& components = gameObject.GetComponentListInternal();
    bool keep = true;
    for (size_t i = 0; i < components.Size(); ++i)
    {
        const Object* component = components[i].component.AddressIfResolved();
        const ClassID classId = components[i].classId;
        if (registry.GetEnabledHandler(classId, messageID) != nullptr && (self == nullptr || component != self))
            return false;
        // A handler that is disabled now does not stop this write, but it could be enabled later
        // without any list changing, so the answer holds for this call only. The walk goes on, as
        // a later component may still return false.
        if (keep && component != owner && registry.GetMessageCallback(classId, messageID) != nullptr &&
            std::find(switchedOffClasses.begin(), switchedOffClasses.end(), classId) == switchedOffClasses.end())
            keep = false;
    }
    if (keep)
        keptListCount = listChanges;
    return true;
}
