/*
 * Answers lookups for script calls: describing an object, turning a tag name into its id, and
 * finding a component by engine class or by script class. The script class search relies on the
 * checked cast at the end, which gives null for anything that is not a script component.
 */
#include "Runtime/Durnex/ScriptObjectQueries.h"
#include <string_view>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

std::string GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return "null";
    const char* name = object->GetName();
    if (name == nullptr)
        name = "";
    // An exact class match, so an object of a derived class gets the "OrvelEngine." form below.
    if (object->GetClassID() == DurnexBehaviour::kClassID)
    {
        const EngineString scriptClass = static_cast<DurnexBehaviour*>(object)->GetScriptFullClassName();
        return FormatString("%s (%s)", name, scriptClass.c_str());
    }
    return FormatString("%s (OrvelEngine.%s)", name, ClassIdToName(object->GetClassID()));
}

uint32_t TagNameToIdOrThrow(ScriptingStringPtr name)
{
    const EngineString text = ScriptStringToUtf8(name);
    // The view is built with the explicit size, since a plain C string would end at the first NUL
    // and hide it from the search.
    const std::string_view view(text.c_str(), text.size());
    // No tag name holds a NUL: a name with one is no defined tag, not the tag
    // its text before the NUL names.
    const int32_t tag = view.find('\0') == std::string_view::npos ? TagNameToId(text.c_str()) : -1;
    if (tag < 0)
        ThrowOrvelException("Tag: %s is not defined!", ScriptTextWithNulsShown(view).c_str());
    return static_cast<uint32_t>(tag);
}

Component* FindComponentByClassOrScript(GameObject& gameObject, ClassID classId, DurnexScript* script)
{
    // Script components share one class id, so for them the id cannot tell scripts apart and the
    // script class decides.
    if (classId != DurnexBehaviour::kClassID)
        return gameObject.FindComponent(classId);
    ScriptClass scriptClass = script != nullptr ? script->GetScriptClass() : nullptr;
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        DurnexBehaviour* behaviour = AsDurnexBehaviour(gameObject.GetComponentAtIndex(i));
        // A script component without a managed object has no class to compare and is passed over.
        if (behaviour == nullptr || behaviour->GetInstance() == nullptr)
            continue;
        ScriptClass instanceClass = GetScriptObjectClass(behaviour->GetInstance());
        if (instanceClass != nullptr && ScriptClassDerivesFrom(instanceClass, scriptClass))
            return behaviour;
    }
    return nullptr;
}

DurnexBehaviour* AsDurnexBehaviour(Object* object)
{
    if (object == nullptr || !IsClassDerivedFrom(object->GetClassID(), DurnexBehaviour::kClassID))
        return nullptr;
    return static_cast<DurnexBehaviour*>(object);
}
