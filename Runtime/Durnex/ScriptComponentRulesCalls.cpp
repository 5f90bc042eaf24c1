/*
 * Carries out two requests from script code: making a game object and adding a component to one.
 * Creation always yields an object, falling back to the default name when the given one cannot be
 * used. Adding splits on whether the class derives from the script behaviour class, and both
 * branches meet again where the script object is returned or the error is logged.
 */
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptComponentRulesBridge.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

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
    static const char* const kDefaultName = "New Game Object";
    if (name == nullptr)
        return CreateGameObjectWithComponents(kDefaultName, {"Transform"});
    const EngineString converted = ScriptStringToUtf8(name);
    // The explicit size keeps a NUL inside the name. Built from c_str() alone, "a", NUL, "b" would
    // become "a" and the search below would find nothing to refuse.
    std::string text(converted.c_str(), converted.size());
    ReplaceLoneSurrogateHalves(text);
    // Engine names never hold a NUL. The constructor cannot refuse to make
    // the object, so a name holding one is refused as a name set later is
    // (with the same error) and the object has the name it has when none
    // is given, rather than the text before the NUL.
    if (text.find('\0') == std::string::npos)
        return CreateGameObjectWithComponents(text.c_str(), {"Transform"});
    GameObject& made = CreateGameObjectWithComponents(kDefaultName, {"Transform"});
    ErrorStringObject("An object's name cannot hold a NUL character: the name \"" + ScriptTextWithNulsShown(text) +
                          "\" is refused and the object keeps its name \"" + kDefaultName + "\"",
                      made.GetInstanceID());
    return made;
}

ScriptingObjectPtr AddComponentFromScript(GameObject* gameObject, ScriptingObjectPtr typeObject)
{
    ScriptClass klass = GetScriptClassFromTypeObject(typeObject);
    if (klass == nullptr || gameObject == nullptr)
        return nullptr;
    // Taken before the component is added, because the error path needs the id at a point where
    // the object may be gone.
    const InstanceID gameObjectId = gameObject->GetInstanceID();
    std::string error;
    Component* component = nullptr;
    ScriptClass behaviourClass = ScriptBehaviourClass();
    // Without a loaded behaviour class, klass is treated as a native class and looked up by name.
    if (behaviourClass != nullptr && ScriptClassDerivesFrom(klass, behaviourClass))
    {
        DurnexManager* manager = DurnexManagerInstance();
        // The script asset is made before AddComponent runs, since the component rules find a
        // class's state through its asset.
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
        // The pointer is compared, not dereferenced, so this works even if the object was
        // destroyed meanwhile. In that case the entry is logged with context 0.
        const InstanceID context = FindLiveObject(gameObjectId) == gameObject ? gameObjectId : 0;
        LogMessage(error.c_str(), 0, "", __LINE__, kLogModeLog, context, 0);
    }
    return nullptr;
}
