#include <string>
#include "Runtime/BaseObject/HierarchyConstants.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/GameObjectUtility.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/ObjectLifeCheck.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{

bool IsTransformEntry(const GameObject::ComponentEntry& entry)
{
    return entry.classId == Transform::kClassID || entry.classId == kRectTransformClassID;
}

// The entry's transform; null when it does not resolve or, in damaged data,
// the object behind it is no transform at all.
Transform* ResolveTransform(const GameObject::ComponentEntry& entry)
{
    Component* component = entry.component.Resolve();
    if (component == nullptr || !IsClassDerivedFrom(component->GetClassID(), Transform::kClassID))
        return nullptr;
    return static_cast<Transform*>(component);
}

int FindFirstTransformIndex(const GameObject::ComponentList& components)
{
    for (size_t i = 0; i < components.Size(); ++i)
    {
        if (IsTransformEntry(components[i]) && ResolveTransform(components[i]) != nullptr)
            return static_cast<int>(i);
    }
    return -1;
}

// Through the add-component rules, as any other addition.
bool AddMissingTransform(GameObject& gameObject)
{
    std::string error;
    if (AddComponent(gameObject, Transform::kClassID, nullptr, &error) != nullptr)
        return true;
    ErrorStringObject("A Transform could not be added to game object '" + std::string(gameObject.GetName()) + "': " + error,
                      gameObject.GetInstanceID());
    return false;
}
} // namespace

void GameObject::EnsureTransformFirst(bool preferPlainTransform, bool force)
{
    int keeperIndex = -1;
    bool mixedPairMet = false;
    bool removedAny = false;
    size_t index = 0;
    while (index < m_Component.Size())
    {
        if (!IsTransformEntry(m_Component[index]) || ResolveTransform(m_Component[index]) == nullptr)
        {
            ++index;
            continue;
        }
        if (keeperIndex < 0)
        {
            keeperIndex = static_cast<int>(index);
            ++index;
            continue;
        }
        // Asset data is not ours to rewrite on load.
        if (!force && IsPersistent())
            return;

        Transform* keeper = ResolveTransform(m_Component[keeperIndex]);
        Transform* found = ResolveTransform(m_Component[index]);
        if (found == keeper)
        {
            // The one transform listed twice: the second entry goes, the
            // transform stays.
            m_Component.Erase(m_Component.begin() + index);
            NoteComponentListChange();
            removedAny = true;
            continue;
        }
        bool foundSurvives = false;
        bool withValues = false;
        if (!mixedPairMet && keeper->GetClassID() != found->GetClassID())
        {
            mixedPairMet = true;
            withValues = true;
            foundSurvives = !(keeper->GetClassID() == kRectTransformClassID && !preferPlainTransform);
        }
        Transform* survivor = foundSurvives ? found : keeper;
        Transform* leaving = foundSurvives ? keeper : found;
        const size_t leavingIndex = foundSurvives ? static_cast<size_t>(keeperIndex) : index;

        survivor->TakeOverFrom(*leaving, withValues);
        // Read data has not been checked yet: a transform below may name the
        // leaving one without being listed by it.
        if (!force)
            survivor->TakeOverUnlistedChildrenOf(*leaving);
        m_Component.Erase(m_Component.begin() + leavingIndex);
        NoteComponentListChange();
        leaving->SetGameObjectInternal(nullptr);
        Transform::RelinkTransformsLeaving(*leaving, survivor);
        DeleteObject(leaving);
        removedAny = true;
        // The walk goes on at the same index; an erased keeper shifts the survivor down.
        if (foundSurvives)
            keeperIndex = static_cast<int>(index) - 1;
    }

    if (keeperIndex < 0)
    {
        // A script log handler hears the error at once and may destroy this game object.
        const ObjectLifeCheck selfLife(*this);
        ErrorStringObject("Transform component could not be found on game object. Adding one!", GetInstanceID());
        if (!selfLife.IsAlive() || !AddMissingTransform(*this))
            return;
        keeperIndex = FindFirstTransformIndex(m_Component);
    }
    if (keeperIndex > 0)
    {
        std::swap(m_Component[0], m_Component[keeperIndex]);
        NoteComponentListChange();
    }
    if (removedAny)
        UpdateMessageInterest();
}
