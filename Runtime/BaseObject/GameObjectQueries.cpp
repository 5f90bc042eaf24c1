#include "Runtime/BaseObject/GameObjectQueries.h"
#include <algorithm>
#include <vector>
#include "Runtime/BaseObject/Behaviour.h"
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/Messages/MessageRegistry.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/BaseObject/TagManager.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/BaseObject/Transform/TransformWalkStack.h"

namespace
{
// The camera module's class; it is a Behaviour, whose switch says whether it renders.
constexpr ClassID kCameraClassID = 20;

template<class Visit>
void ForEachActiveTagged(uint32_t tag, Visit visit)
{
    GameObjectList& list = GetActiveTaggedGameObjects();
    for (ListNode<GameObject>* node = list.First(); node != nullptr; node = list.Next(node))
    {
        GameObject* gameObject = node->GetOwner();
        if (gameObject != nullptr && gameObject->GetTag() == tag && !visit(*gameObject))
            return;
    }
}

void CollectExactClass(GameObject& gameObject, ClassID classId, std::vector<Component*>& out)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentAtIndex(i);
        if (component != nullptr && component->GetClassID() == classId)
            out.push_back(component);
    }
}

// Calls `visit` with the game object, then each child's branch in child
// order, depth first. A loop over an explicit stack, not a call per level:
// scripts can hang objects deeper than the thread's stack allows. As the
// transform walks, it enters only a child whose father link names the
// transform it is listed under and never comes back to the top: damaged data
// that closes the children into a loop (a wake-up during the load's checks
// can search before the transforms' own check breaks it) still ends.
template<class Visit>
void ForEachGameObjectInBranch(GameObject& top, Visit visit)
{
    const Transform* topTransform = top.GetTransform();
    struct Frame
    {
        GameObject* gameObject;
        int nextChild;
    };
    TransformWalkStack<Frame> stack;
    visit(top);
    stack.Push(Frame{&top, 0});
    while (!stack.Empty())
    {
        Frame& frame = stack.Top();
        Transform* transform = frame.gameObject->GetTransform();
        if (transform == nullptr || frame.nextChild >= transform->GetChildrenCount())
        {
            stack.Pop();
            continue;
        }
        Transform* child = transform->GetChild(frame.nextChild++);
        if (child == nullptr || child == topTransform || child->GetParent() != transform)
            continue;
        GameObject* childObject = child->GetGameObjectPtr();
        if (childObject == nullptr)
            continue;
        visit(*childObject);
        stack.Push(Frame{childObject, 0});
    }
}
} // namespace

void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, const MessageData& data)
{
    std::vector<Object*> gameObjects;
    FindAllObjectsOfClass(GameObject::kClassID, &gameObjects, false);
    // Told in id order. A sorted list rather than a set: one block for all
    // the ids instead of a node each, which right after a level load (the
    // old level's objects freed on this thread, the new ones made on the
    // loading thread) each took the allocator's slow path.
    std::vector<InstanceID> activeIds;
    activeIds.reserve(gameObjects.size());
    for (Object* object : gameObjects)
    {
        if (static_cast<GameObject*>(object)->IsActiveInHierarchy())
            activeIds.push_back(object->GetInstanceID());
    }
    // The table names each object once: the sorted ids are distinct.
    std::sort(activeIds.begin(), activeIds.end());
    // Looked up again by id: an earlier handler may have destroyed or
    // deactivated any of them.
    for (InstanceID id : activeIds)
    {
        Object* object = FindLiveObject(id);
        if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), GameObject::kClassID))
            continue;
        GameObject* gameObject = static_cast<GameObject*>(object);
        if (gameObject->IsActiveInHierarchy())
            gameObject->SendMessageToComponents(message, data);
    }
}

GameObject* FindGameObjectWithTag(uint32_t tag)
{
    GameObject* found = nullptr;
    ForEachActiveTagged(tag, [&](GameObject& gameObject) {
        found = &gameObject;
        return false;
    });
    return found;
}

void FindGameObjectsWithTag(uint32_t tag, std::vector<GameObject*>& out)
{
    ForEachActiveTagged(tag, [&](GameObject& gameObject) {
        out.push_back(&gameObject);
        return true;
    });
}

Behaviour* FindMainCamera()
{
    if (!IsClassDerivedFrom(kCameraClassID, Behaviour::kClassID))
        return nullptr;
    Behaviour* camera = nullptr;
    ForEachActiveTagged(kMainCameraTag, [&](GameObject& gameObject) {
        Component* component = gameObject.FindComponentExactClass(kCameraClassID);
        if (component == nullptr || !static_cast<Behaviour*>(component)->GetEnabled())
            return true;
        camera = static_cast<Behaviour*>(component);
        return false;
    });
    return camera;
}

Component* FindComponentInParents(GameObject& gameObject, ClassID classId)
{
    if (Component* own = gameObject.FindComponentExactClass(classId))
        return own;
    Transform* transform = gameObject.GetTransform();
    // A second walker at half the pace meets the first when damaged data
    // closed the father chain into a loop (a wake-up during the load's checks
    // can search before the transforms' own check breaks it).
    Transform* halfPace = transform;
    bool stepHalfPace = false;
    for (Transform* father = transform != nullptr ? transform->GetParent() : nullptr; father != nullptr && father != halfPace;
         father = father->GetParent())
    {
        GameObject* fatherObject = father->GetGameObjectPtr();
        if (fatherObject != nullptr)
        {
            if (Component* found = fatherObject->FindComponentExactClass(classId))
                return found;
        }
        if (stepHalfPace)
            halfPace = halfPace->GetParent();
        stepHalfPace = !stepHalfPace;
    }
    return nullptr;
}

void CollectComponentsInChildren(GameObject& gameObject, bool includeInactive, ClassID classId,
                                 std::vector<Component*>& out)
{
    ForEachGameObjectInBranch(gameObject, [&](GameObject& visited) {
        if (!includeInactive && !visited.IsActiveInHierarchy())
            return;
        for (int i = 0; i < visited.GetComponentCount(); ++i)
        {
            Component* component = visited.GetComponentAtIndex(i);
            if (component != nullptr && IsClassDerivedFrom(component->GetClassID(), classId))
                out.push_back(component);
        }
    });
}

void CollectComponentsOfClassInHierarchy(GameObject& gameObject, ClassID classId, std::vector<Component*>& out)
{
    ForEachGameObjectInBranch(gameObject, [&](GameObject& visited) { CollectExactClass(visited, classId, out); });
}
