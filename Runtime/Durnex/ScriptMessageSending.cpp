#include "Runtime/Durnex/ScriptMessageSending.h"
#include "Runtime/BaseObject/GameObject.h"
#include "Runtime/BaseObject/ObjectLookup.h"
#include "Runtime/Durnex/DurnexBehaviour.h"

bool SendScriptMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (!gameObject.IsActiveInHierarchy() || methodName == nullptr)
        return false;
    const InstanceID gameObjectId = gameObject.GetInstanceID();
    bool received = false;
    // The count is read again after every call: a script may add or remove
    // components.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != DurnexBehaviour::kClassID)
            continue;
        DurnexBehaviour* behaviour = static_cast<DurnexBehaviour*>(gameObject.GetComponentAtIndex(i));
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        ScriptMethodRef method = behaviour->FindScriptMethod(methodName);
        if (method.IsNull())
            continue;
        received = true;
        behaviour->CallMethodMaybeCoroutine(method, argument);
        if (ObjectFromInstanceId(gameObjectId) == nullptr)
            break;
    }
    return received;
}
