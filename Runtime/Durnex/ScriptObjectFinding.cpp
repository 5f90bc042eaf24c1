/*
 * Searches loaded objects by script type and destroys objects on behalf of scripts. A search maps
 * the script type to an engine class id, gathers the ids of that class, then filters the objects
 * by hide flag, scene membership and script class before it fills a script array. Destruction at
 * once disables behaviours first. That can run script code which destroys objects, so instance ids
 * are carried across those calls and looked up again afterwards.
 */
#include "Runtime/Durnex/ScriptObjectFinding.h"
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingManager.h"

namespace
{
// Hide-flag value of objects that are kept out of scene searches.
constexpr int kHideFlagDontSave = 4;

// Game objects answer for themselves and components through their owner. A component without an
// owner does not take part.
bool TakesPartInScene(Object& object)
{
    if (object.IsPersistent())
        return false;
    const ClassID classId = object.GetClassID();
    if (IsClassDerivedFrom(classId, GameObject::kClassID))
        return static_cast<GameObject&>(object).IsActiveInHierarchy();
    if (!IsClassDerivedFrom(classId, Component::kClassID))
        return true; // assets
    // This has to come before the owner test: such an object passes as a component by class, and
    // without a game object it would be dropped below.
    if (IsClassDerivedFrom(classId, DurnexBehaviour::kClassID) &&
        static_cast<DurnexBehaviour&>(object).GetScriptType() == kScriptTypeScriptableObject)
        return true;
    GameObject* owner = static_cast<Component&>(object).GetGameObjectPtr();
    return owner != nullptr && owner->IsActiveInHierarchy();
}
} // namespace

ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr typeObject, FindObjectsMode mode)
{
    ScriptClass searchClass = GetScriptClassFromTypeObject(typeObject);
    if (searchClass == nullptr)
    {
        LogMessage("FindAllObjectsOfType: Invalid Type", 0, "", __LINE__, kLogModeError, 0, 0);
        return nullptr;
    }
    // Both a negative id and an id without a class record count as a type that cannot be searched
    // for.
    const int32_t classId = GetNativeClassIdForScriptClass(searchClass);
    if (classId < 0 || FindClassRecord(classId) == nullptr)
    {
        const std::string message = std::string("FindAllObjectsOfType: The type has to be derived from OrvelEngine.Object. Type is ") +
                                    ScriptClassName(searchClass) + ".";
        LogMessage(message.c_str(), 0, "", __LINE__, kLogModeError, 0, 0);
        return nullptr;
    }

    std::vector<InstanceID> ids;
    FindAllObjectIdsOfClass(classId, &ids, true);

    // Most searches find a few objects: keep them on the stack until they
    // no longer fit.
    constexpr size_t kStackCapacity = 2000 / sizeof(ScriptingObjectPtr);
    // With 8-byte pointers this is 2000 / 8 = 250 entries.
    ScriptingObjectPtr onStack[kStackCapacity];
    std::vector<ScriptingObjectPtr> onHeap;
    size_t count = 0;
    for (InstanceID id : ids)
    {
        Object* object = ObjectFromInstanceId(id);
        if (object == nullptr)
            continue;
        // A bit test, so other flags do not matter: flags 5 (5 & 4 = 4) drop the object from a
        // scene search, flags 3 (3 & 4 = 0) do not.
        if ((object->GetHideFlags() & kHideFlagDontSave) != 0 && mode != kFindAllLoadedObjects)
            continue;
        if (mode == kFindSceneObjects && !TakesPartInScene(*object))
            continue;
        // The search has a side effect: an object that passed the filters and has no script object
        // yet gets one here. The ids were gathered by engine class alone, so the script class is
        // compared as well.
        ScriptingObjectPtr scriptObject = GetOrCreateScriptObject(object);
        if (scriptObject == nullptr || !ScriptClassDerivesFrom(ScriptObjectClass(scriptObject), searchClass))
            continue;
        if (count < kStackCapacity)
            onStack[count] = scriptObject;
        else
        {
            // Runs once, for the first match past the stack's capacity: with 250 entries, match
            // 251 copies the first 250 over and is then appended. As count never falls, later
            // matches go to the heap too and the order is kept.
            if (onHeap.empty())
                onHeap.assign(onStack, onStack + kStackCapacity);
            onHeap.push_back(scriptObject);
        }
        ++count;
    }

    // The heap list is filled only on overflow, so an empty one means the stack holds everything.
    const ScriptingObjectPtr* found = onHeap.empty() ? onStack : onHeap.data();
    ScriptingArrayPtr array = NewScriptArray(searchClass, static_cast<int32_t>(count));
    for (size_t i = 0; i < count; ++i)
        SetScriptArrayRef(array, static_cast<int32_t>(i), found[i]);
    return array;
}

namespace
{
// False once script code run by the disabling destroyed the game object.
bool DisableBehavioursWhileAlive(GameObject& gameObject)
{
    // Taken up front because the reference may no longer be valid once a behaviour has been
    // disabled.
    const InstanceID id = gameObject.GetInstanceID();
    // The list is read afresh each step: disabling may run script code.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!IsClassDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), Behaviour::kClassID))
            continue;
        if (Component* component = gameObject.GetComponentAtIndex(i))
            static_cast<Behaviour*>(component)->SetEnabled(false);
        // Compares addresses only and reads nothing through gameObject, which may be gone. It must
        // stay ahead of the next GetComponentCount call in the loop condition.
        if (FindLiveObject(id) != &gameObject)
            return false;
    }
    return true;
}
} // namespace

void DisableBehaviours(GameObject& gameObject)
{
    DisableBehavioursWhileAlive(gameObject);
}

void DestroyObjectForScript(InstanceID instanceId, float delay)
{
    Object* object = PPtr<Object>::Dereference(instanceId);
    if (object == nullptr)
        return;
    // Zero and negative delays disable now. With a delay of 0.5 the object stays enabled until it
    // is destroyed.
    if (delay <= 0.0F)
    {
        const ClassID classId = object->GetClassID();
        if (IsClassDerivedFrom(classId, Behaviour::kClassID))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (IsClassDerivedFrom(classId, GameObject::kClassID))
        {
            GameObject& gameObject = static_cast<GameObject&>(*object);
            // Null when the game object did not survive its own disabling. The loop below then
            // collects no children.
            Transform* transform = DisableBehavioursWhileAlive(gameObject) ? gameObject.GetTransform() : nullptr;
            // Ids, not pointers: OnDisable may destroy or move any of them.
            std::vector<InstanceID> children;
            for (int i = 0; transform != nullptr && i < transform->GetChildrenCount(); ++i)
            {
                Transform* child = transform->GetChild(i);
                if (GameObject* childObject = child != nullptr ? child->GetGameObjectPtr() : nullptr)
                    children.push_back(childObject->GetInstanceID());
            }
            for (InstanceID childId : children)
            {
                Object* child = FindLiveObject(childId);
                // The class is checked again before the cast. Only direct children are reached;
                // grandchildren keep their enabled state.
                if (child != nullptr && child->GetClassID() == GameObject::kClassID)
                    DisableBehaviours(*static_cast<GameObject*>(child));
            }
        }
        // Script code run by the disabling may have destroyed it already.
        object = PPtr<Object>::Dereference(instanceId);
        if (object == nullptr)
            return;
    }
    DestroyObjectDelayed(object, delay);
}

void DestroyObjectImmediateForScript(Object* object)
{
    DestroyObjectImmediate(object, 0);
}
