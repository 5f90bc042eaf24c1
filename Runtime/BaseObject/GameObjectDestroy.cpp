#include <algorithm>
#include "Runtime/BaseObject/HierarchyConstants.h"
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>
#include "Runtime/BaseObject/ClassRegistry.h"
#include "Runtime/BaseObject/Component.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/GameObjectUtility.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/ObjectLifeCheck.h"
#include "Runtime/BaseObject/PersistentObjectLoader.h"
#include "Runtime/BaseObject/ScriptComponentRules.h"
#include "Runtime/BaseObject/Transform/Transform.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
constexpr ClassID kAssetBundleClassID = 142;

const char kDestroyedTwice[] =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
const char kGameObjectDuringActivation[] = "Cannot destroy GameObject while it is being activated or deactivated.";
// clang-format off
const char kComponentInCallbacks[] = "Destroying components immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead.";
const char kGameObjectInCallbacks[] = "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation event callbacks or OnValidate. You must use Destroy instead.";
const char kDestroyRectTransform[] = "Can't destroy RectTransform component of '%s'. If you want to destroy the game object, please call 'Destroy' on the game object instead. Destroying the RectTransform component is not allowed.";
const char kAssetBundle[] = "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an asset bundle.";
// clang-format on

// The one %s of a refusal filled with a game object's name.
std::string FormatWithName(const char* format, const char* name)
{
    const int length = std::snprintf(nullptr, 0, format, name);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, name);
    text.resize(static_cast<size_t>(length));
    return text;
}

// Script code runs inside destruction and may delete what we hold.
bool StillAlive(const Object* object, InstanceID id)
{
    return id != 0 && FindLiveObject(id) == object;
}

void DetachFromFileBeforeDelete(Object& object)
{
    if (!object.IsPersistent())
        return;
    if (PersistentObjectLoader* loader = GetPersistentObjectLoader())
        loader->DetachObjectFromFile(object.GetInstanceID(), PersistentObjectLoader::kDetachMarkingDestroyed);
    else
        object.SetPersistent(false);
}

// Deletes the list in order under one hold of the table lock.
void DestroyObjectList(const std::vector<Object*>& objects)
{
    // A handler told that a transform left its father may destroy that father.
    for (Object* object : objects)
    {
        if (object != nullptr && IsClassDerivedFrom(object->GetClassID(), Transform::kClassID))
            Transform::RelinkTransformsLeaving(*static_cast<Transform*>(object), nullptr);
    }
    InstanceIdTableLock lock;
    for (Object* object : objects)
    {
        if (object != nullptr)
            DeleteObjectUnlocked(object);
    }
}

// Whether the link names `transform`, by address or by id.
bool NamesTransform(const LazyRef<Transform>& link, const Transform& transform)
{
    return link.IsLazy() ? link.GetInstanceID() == transform.GetInstanceID()
                         : link.AddressIfResolved() == &transform;
}

// The transform a link names when that one is loaded; nothing is loaded for it.
Transform* LoadedTransformOf(const LazyRef<Transform>& link)
{
    if (!link.IsLazy())
        return link.AddressIfResolved();
    Object* object = FindLiveObject(link.GetInstanceID());
    return object != nullptr && IsClassDerivedFrom(object->GetClassID(), Transform::kClassID)
               ? static_cast<Transform*>(object)
               : nullptr;
}

// Only damaged data leaves a transform without a game object in a hierarchy,
// where the load keeps it. It goes alone: its father stops listing it and its
// children are left roots, so no link names the freed transform.
void UnlinkLooseTransform(Transform& transform)
{
    if (Transform* father = LoadedTransformOf(transform.GetParentLinkInternal()))
    {
        Transform::TransformList& siblings = father->GetChildrenInternal();
        siblings.Erase(std::remove_if(siblings.begin(), siblings.end(),
                                      [&transform](const LazyRef<Transform>& entry) {
                                          return NamesTransform(entry, transform);
                                      }),
                       siblings.end());
    }
    transform.GetParentLinkInternal() = static_cast<Transform*>(nullptr);
    const Transform::TransformList& children = transform.GetChildrenInternal();
    for (size_t i = 0; i < children.Size(); ++i)
    {
        Transform* child = LoadedTransformOf(children[i]);
        if (child == nullptr || child == &transform || !NamesTransform(child->GetParentLinkInternal(), transform))
            continue;
        child->GetParentLinkInternal() = static_cast<Transform*>(nullptr);
        child->InvalidateCachedMatrices();
    }
}

void DestroyComponentImmediate(Component& component, int skipDependencies)
{
    const InstanceID id = component.GetInstanceID();
    ORVEL_GUARD(!(IsClassDerivedFrom(component.GetClassID(), kDurnexBehaviourClassID) &&
                  GetScriptComponentRules().isBeingDestroyed(component)),
                kDestroyedTwice);
    GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
    {
        component.WillDestroy();
        if (!StillAlive(&component, id))
            return;
        if (IsClassDerivedFrom(component.GetClassID(), Transform::kClassID))
            UnlinkLooseTransform(static_cast<Transform&>(component));
        DeleteObject(&component);
        return;
    }
    ORVEL_GUARD_OBJECT(!IsDestroyImmediateForbidden(), kComponentInCallbacks, id);
    ORVEL_GUARD(!gameObject->IsDestroying(), kDestroyedTwice);
    ORVEL_GUARD_OBJECT(!gameObject->IsActivating(),
                       "Cannot destroy Component while GameObject is being activated or deactivated.",
                       gameObject->GetInstanceID());
    // Skipping the dependency checks is for clean-up that removes a
    // component others need; a Transform still leaves only with its game
    // object, as its father, children and world placement hang on it.
    if (skipDependencies == 0 || component.GetClassID() == Transform::kClassID)
    {
        std::string refusal;
        if (!CanRemoveComponent(component, &refusal))
        {
            // Without a text the component is missing from its game object's list.
            if (refusal.empty())
                ErrorString("Component Removing internal failure");
            else
                ErrorStringObject(refusal, id);
            return;
        }
    }
    ORVEL_GUARD_OBJECT(component.GetClassID() != kRectTransformClassID,
                       FormatWithName(kDestroyRectTransform, gameObject->GetName()), id);
    const InstanceID gameObjectId = gameObject->GetInstanceID();
    if (gameObject->IsActiveInHierarchy())
    {
        component.Deactivate(kDeactivateBeforeDestroyingComponent);
        if (!StillAlive(&component, id))
            return;
    }
    component.WillDestroy();
    if (!StillAlive(&component, id))
        return;
    if (!StillAlive(gameObject, gameObjectId))
        gameObject = nullptr;
    const int index = gameObject != nullptr ? gameObject->IndexOfComponent(&component) : -1;
    if (index < 0)
        ErrorString("Component Removing internal failure");
    else
        gameObject->RemoveComponentAtIndex(index);
    DeleteObject(&component);
}

void DestroyGameObjectImmediate(GameObject& gameObject)
{
    ORVEL_GUARD_OBJECT(!IsDestroyImmediateForbidden(), kGameObjectInCallbacks, gameObject.GetInstanceID());
    ORVEL_GUARD(!gameObject.IsDestroying(), kDestroyedTwice);
    bool activating = gameObject.IsActivating();
    if (Transform* transform = gameObject.GetTransform())
    {
        Transform* father = transform->GetParent();
        GameObject* fatherObject = father != nullptr ? father->GetGameObjectPtr() : nullptr;
        activating = activating || (fatherObject != nullptr && fatherObject->IsActivating());
    }
    ORVEL_GUARD_OBJECT(!activating, kGameObjectDuringActivation, gameObject.GetInstanceID());
    DestroyGameObjectHierarchyImmediate(gameObject);
}

GameObject* ChildGameObject(Transform& transform, int index)
{
    Transform* child = transform.GetChild(index);
    return child != nullptr ? child->GetGameObjectPtr() : nullptr;
}

// Every transform among the game object's components. An asset's game object
// may keep two (its repair leaves persistent ones as they are), and the
// children below the second must go, or be detached, like the first one's.
std::vector<Transform*> TransformsOf(GameObject& gameObject)
{
    std::vector<Transform*> transforms;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentAtIndex(i);
        if (component != nullptr && IsClassDerivedFrom(component->GetClassID(), Transform::kClassID))
            transforms.push_back(static_cast<Transform*>(component));
    }
    return transforms;
}

// A game object waiting for its preparation, the game object it was found
// below, and where in which transform's children.
struct PendingPreparation
{
    InstanceID id;
    InstanceID fatherObjectId;
    Transform* father;
    InstanceID fatherId;
    int index;
};

// Still below the game object it was found below: an earlier end script may
// have moved it out of the hierarchy, and then it must not be touched. The
// father's transform may have been replaced meanwhile (a canvas transform
// takes over its children).
bool StillBelow(const GameObject& gameObject, const PendingPreparation& entry)
{
    if (entry.fatherObjectId == 0)
        return true;
    // Nothing moved: still at the place it was found at.
    if (FindLiveObject(entry.fatherId) == entry.father && entry.index < entry.father->GetChildrenCount() &&
        ChildGameObject(*entry.father, entry.index) == &gameObject)
        return true;
    Object* fatherObject = FindLiveObject(entry.fatherObjectId);
    if (fatherObject == nullptr || fatherObject->GetClassID() != GameObject::kClassID)
        return false;
    for (Transform* father : TransformsOf(*static_cast<GameObject*>(fatherObject)))
    {
        // Siblings that went before it moved it toward the front: look there first.
        const int count = father->GetChildrenCount();
        const int from = std::min(entry.index, count - 1);
        for (int i = from; i >= 0; --i)
        {
            if (ChildGameObject(*father, i) == &gameObject)
                return true;
        }
        for (int i = from + 1; i < count; ++i)
        {
            if (ChildGameObject(*father, i) == &gameObject)
                return true;
        }
    }
    return false;
}

// Parent before children, in child order. Game objects being activated
// are reported and left out with their subtrees. One an outer destruction
// already prepared (an end script destroys its father) is left to it: its
// components were told once.
size_t PrepareHierarchy(GameObject& root, std::set<InstanceID>& prepared)
{
    size_t count = 0;
    std::vector<PendingPreparation> pending{{root.GetInstanceID(), 0, nullptr, 0, 0}};
    while (!pending.empty())
    {
        const PendingPreparation entry = pending.back();
        pending.pop_back();
        const InstanceID id = entry.id;
        Object* object = FindLiveObject(id);
        if (object == nullptr || object->GetClassID() != GameObject::kClassID || prepared.count(id) != 0)
            continue;
        GameObject& gameObject = *static_cast<GameObject*>(object);
        if (!StillBelow(gameObject, entry) || gameObject.IsDestroying())
            continue;
        if (gameObject.IsActivating())
        {
            ErrorStringObject(kGameObjectDuringActivation, id);
            continue;
        }
        prepared.insert(id);
        gameObject.PrepareForDestroy();
        if (!StillAlive(&gameObject, id))
            continue;
        count += static_cast<size_t>(gameObject.GetComponentCount()) + 1;
        const std::vector<Transform*> transforms = TransformsOf(gameObject);
        for (auto transform = transforms.rbegin(); transform != transforms.rend(); ++transform)
        {
            for (int i = (*transform)->GetChildrenCount() - 1; i >= 0; --i)
            {
                if (GameObject* child = ChildGameObject(**transform, i))
                    pending.push_back({child->GetInstanceID(), id, *transform, (*transform)->GetInstanceID(), i});
            }
        }
    }
    return count;
}

// Cuts the links of the game object's transforms to the transforms of `father`.
void UnlinkQuietly(GameObject& gameObject, GameObject& father)
{
    for (Transform* transform : TransformsOf(gameObject))
    {
        Transform* link = transform->GetParentLinkInternal().AddressIfResolved();
        if (link == nullptr || link->GetGameObjectPtr() != &father)
            continue;
        link->RemoveEveryEntryOf(transform);
        transform->GetParentLinkInternal() = static_cast<Transform*>(nullptr);
        transform->InvalidateCachedMatrices();
    }
}

bool SnapshotHolds(const ObjectSnapshot<GameObject>& snapshot, const GameObject* gameObject)
{
    for (size_t i = 0; i < snapshot.Size(); ++i)
    {
        if (snapshot.LiveAt(i) == gameObject)
            return true;
    }
    return false;
}

// Children's subtrees in child order, then the components in order, then
// the game object. Only prepared game objects are taken; the others are
// detached from the father that is going away and left.
void CollectHierarchy(GameObject& root, const std::set<InstanceID>& prepared, std::vector<Object*>& reversed)
{
    std::vector<GameObject*> pending{&root};
    // A game object below two transforms of the same hierarchy is taken once.
    std::set<const GameObject*> collected;
    std::set<const Component*> taken;
    while (!pending.empty())
    {
        GameObject& gameObject = *pending.back();
        pending.pop_back();
        if (!collected.insert(&gameObject).second)
            continue;
        reversed.push_back(&gameObject);
        for (int i = gameObject.GetComponentCount() - 1; i >= 0; --i)
        {
            // Loaded data may list one component twice, or on two game
            // objects of the hierarchy: it is deleted once.
            Component* component = gameObject.GetComponentAtIndex(i);
            if (component != nullptr && taken.insert(component).second)
                reversed.push_back(component);
        }
        // Detaching changes the child lists, so they are read first. Detaching
        // runs scripts, which may destroy a child left or replace its transform.
        ObjectSnapshot<GameObject> children;
        for (Transform* transform : TransformsOf(gameObject))
        {
            for (int i = 0; i < transform->GetChildrenCount(); ++i)
            {
                Transform* childTransform = transform->GetChild(i);
                GameObject* child = childTransform != nullptr ? childTransform->GetGameObjectPtr() : nullptr;
                if (child == nullptr && childTransform != nullptr && childTransform->GetParent() == transform)
                {
                    // Only damaged data puts a transform without a game object
                    // below another: nothing takes it with the hierarchy, so it
                    // stays as a root, with no link to the father that goes.
                    childTransform->GetParentLinkInternal() = static_cast<Transform*>(nullptr);
                    childTransform->InvalidateCachedMatrices();
                }
                else if (child != nullptr && !SnapshotHolds(children, child))
                {
                    children.Add(*child);
                }
            }
        }
        for (size_t c = 0; c < children.Size(); ++c)
        {
            GameObject* child = children.LiveAt(c);
            if (child == nullptr || collected.count(child) != 0)
                continue;
            const bool wasPrepared = prepared.count(child->GetInstanceID()) != 0;
            if (wasPrepared && !child->IsActivating())
            {
                pending.push_back(child);
                continue;
            }
            if (!wasPrepared && child->IsDestroying())
            {
                // Its own destruction runs further out (its end script
                // destroyed this hierarchy) and deletes it: it only loses its
                // link to the father that goes, and hears nothing more.
                UnlinkQuietly(*child, gameObject);
                continue;
            }
            const bool activating = child->IsActivating();
            const InstanceID childId = child->GetInstanceID();
            if (Transform* childTransform = child->GetTransform())
            {
                const ObjectLifeCheck childLife(*child);
                childTransform->RemoveFromParent(true);
                if (!childLife.IsAlive())
                    continue;
                // It stays alive as a root: no link to the father that is
                // deleted. Its transform may have been replaced meanwhile, or
                // moved below another father by its handlers: that link stays.
                UnlinkQuietly(*child, gameObject);
            }
            if (activating)
                ErrorStringObject(kGameObjectDuringActivation, childId);
            else
                child->RefreshActiveState();
        }
    }
}

// A game object of the hierarchy can keep a second transform (an asset's
// repair leaves it) below a father outside the hierarchy: that father stops
// listing it before it is deleted. A father not loaded yet lists it by id,
// which then resolves to nothing.
void UnlinkFromFathersThatStay(const std::vector<Object*>& going)
{
    std::vector<Transform*> transforms;
    for (Object* object : going)
    {
        if (object != nullptr && IsClassDerivedFrom(object->GetClassID(), Transform::kClassID))
            transforms.push_back(static_cast<Transform*>(object));
    }
    const std::unordered_set<const Transform*> goingTransforms(transforms.begin(), transforms.end());
    for (Transform* transform : transforms)
    {
        Transform* father = transform->GetParentLinkInternal().AddressIfResolved();
        if (father != nullptr && goingTransforms.count(father) == 0)
            father->RemoveChild(transform);
    }
}

// A transform of a game object being destroyed that left its father.
struct LeftFather
{
    Transform* transform;
    ObjectLifeCheck transformLife;
    Transform* father;
    ObjectLifeCheck fatherLife;
};

void ForgetDestroyedFathers(const std::vector<LeftFather>& left)
{
    for (const LeftFather& entry : left)
    {
        if (entry.fatherLife.IsAlive() || !entry.transformLife.IsAlive())
            continue;
        LazyRef<Transform>& link = entry.transform->GetParentLinkInternal();
        if (link.GetRawWord() == reinterpret_cast<uintptr_t>(entry.father))
            link = static_cast<Transform*>(nullptr);
    }
}
} // namespace

void DestroyObjectImmediate(Object* object, int skipDependencies)
{
    if (object == nullptr)
        return;
    const ClassID classId = object->GetClassID();
    if (IsClassDerivedFrom(classId, kComponentClassID))
        DestroyComponentImmediate(*static_cast<Component*>(object), skipDependencies);
    else if (classId == GameObject::kClassID)
        DestroyGameObjectImmediate(*static_cast<GameObject*>(object));
    else if (IsClassDerivedFrom(classId, kAssetBundleClassID))
        ErrorStringObject(kAssetBundle, object->GetInstanceID());
    else
        DeleteObject(object);
}

void DestroyGameObjectHierarchyImmediate(GameObject& gameObject)
{
    const InstanceID id = gameObject.GetInstanceID();
    gameObject.Deactivate(kDeactivateBeforeDestroyingGameObject);
    if (!StillAlive(&gameObject, id))
        return;
    std::set<InstanceID> prepared;
    const size_t count = PrepareHierarchy(gameObject, prepared);
    if (!StillAlive(&gameObject, id) || prepared.count(id) == 0)
        return;
    // Leaving keeps the link to the father left. Scripts told of it, or of
    // the detaching of a child in activation later, may destroy that father:
    // the link must not name freed memory then.
    std::vector<LeftFather> leftFathers;
    {
        // Leaving runs scripts: they may free a second transform (a canvas
        // transform added takes over from both) or take the game object
        // along with a father they destroy.
        ObjectSnapshot<Transform> transforms;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component* component = gameObject.GetComponentAtIndex(i);
            if (component != nullptr && IsClassDerivedFrom(component->GetClassID(), Transform::kClassID))
                transforms.Add(*static_cast<Transform*>(component));
        }
        for (size_t i = 0; i < transforms.Size(); ++i)
        {
            Transform* transform = transforms.LiveAt(i);
            Transform* father = transform != nullptr ? transform->GetParent() : nullptr;
            if (father == nullptr)
                continue;
            leftFathers.push_back({transform, ObjectLifeCheck(*transform), father, ObjectLifeCheck(*father)});
            transform->RemoveFromParent(true);
            if (!StillAlive(&gameObject, id))
                return;
            ForgetDestroyedFathers(leftFathers);
        }
    }

    std::vector<Object*> objects;
    objects.reserve(count);
    CollectHierarchy(gameObject, prepared, objects);
    ForgetDestroyedFathers(leftFathers);
    UnlinkFromFathersThatStay(objects);
    std::reverse(objects.begin(), objects.end());
    for (Object* object : objects)
        DetachFromFileBeforeDelete(*object);
    DestroyObjectList(objects);
}

void DestroyObjectsByInstanceId(const InstanceID* ids, int count)
{
    if (ids == nullptr || count <= 0)
        return;
    std::vector<Object*> objects;
    objects.reserve(static_cast<size_t>(count));
    std::set<Object*> seen;
    for (int i = 0; i < count; ++i)
    {
        Object* object = FindLiveObject(ids[i]);
        // An id given twice must not free its object twice.
        if (object != nullptr && seen.insert(object).second)
            objects.push_back(object);
    }
    // Unloading, not destroying: an object from a file keeps its entry there
    // and its id mapping, so a later reference loads it again under its id.
    DestroyObjectList(objects);
}
