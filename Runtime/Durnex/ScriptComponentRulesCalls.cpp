#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptComponentRulesBridge.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingManager.h"

namespace
{

ScriptClass ScriptBehaviourClass()
{
    const ScriptingManager* manager = ScriptingManagerInstance();
    return manager != nullptr ? manager->GetCommonClasses().durnexBehaviour : nullptr;
}
} // namespace

GameObject& CreateGameObjectFromScript(ScriptingStringPtr name)
{
    const std::string text = name != nullptr ? std::string(ScriptStringToUtf8(name).c_str()) : std::string("New Game Object");
    return CreateGameObjectWithComponents(text.c_str(), {"Transform"});
}

ScriptingObjectPtr AddComponentFromScript(GameObject* gameObject, ScriptingObjectPtr typeObject)
{
    ScriptClass klass = GetScriptClassFromTypeObject(typeObject);
    if (klass == nullptr || gameObject == nullptr)
        return nullptr;
    const InstanceID gameObjectId = gameObject->GetInstanceID();
    std::string error;
    Component* component = nullptr;
    ScriptClass behaviourClass = ScriptBehaviourClass();
    if (behaviourClass != nullptr && ScriptClassDerivesFrom(klass, behaviourClass))
    {
        DurnexManager* manager = DurnexManagerInstance();
        if (manager != nullptr && manager->FindScriptForClass(klass) == nullptr)
            CreateDurnexScriptForClass(klass);
        component = AddComponent(*gameObject, kDurnexBehaviourClassID, klass, &error);
    }
    else
    {
        component = AddComponent(*gameObject, ClassNameToId(ScriptClassName(klass)), nullptr, &error);
    }
    if (component != nullptr)
        return GetOrCreateScriptObject(component);
    if (!error.empty())
    {
        const InstanceID context = FindLiveObject(gameObjectId) == gameObject ? gameObjectId : 0;
        LogMessage(error.c_str(), 0, "", __LINE__, kLogModeLog, context, 0);
    }
    return nullptr;
}
