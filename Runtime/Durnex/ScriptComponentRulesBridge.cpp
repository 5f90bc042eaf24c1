#include "Runtime/Durnex/ScriptComponentRulesBridge.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseObject/ScriptComponentRules.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/ScriptingManager.h"

namespace
{
// The engine attributes script classes state their rules with.
constexpr const char kRequireComponentAttribute[] = "RequireComponent";
constexpr const char kDisallowMultipleAttribute[] = "DisallowMultipleComponent";
// The type fields of a RequireComponent attribute, in declaration order.
constexpr const char* kRequiredTypeFields[] = {"m_Type0", "m_Type1", "m_Type2"};

const DurnexBehaviour* AsBehaviour(const Component& component)
{
    return dynamic_cast<const DurnexBehaviour*>(&component);
}

ScriptClass ScriptClassOf(const Component& component)
{
    const DurnexBehaviour* behaviour = AsBehaviour(component);
    return behaviour != nullptr ? behaviour->GetScriptClass() : nullptr;
}

std::string ScriptClassNameOf(const Component& component)
{
    const DurnexBehaviour* behaviour = AsBehaviour(component);
    return behaviour != nullptr ? std::string(behaviour->ScriptClassNameOrEmpty().c_str()) : std::string();
}

bool IsBeingDestroyed(const Component& component)
{
    const DurnexBehaviour* behaviour = AsBehaviour(component);
    return behaviour != nullptr && behaviour->IsWillDestroyCalled();
}

DurnexScript* ScriptAssetOf(ScriptClass klass)
{
    DurnexManager* manager = DurnexManagerInstance();
    return manager != nullptr && klass != nullptr ? manager->FindScriptForClass(klass) : nullptr;
}

// Whether the script may go on a game object, or why not.
ScriptComponentRules::Validity ValidityCode(const DurnexScript& script)
{
    using Rules = ScriptComponentRules;
    ScriptClass klass = script.GetScriptClass();
    if (klass == nullptr)
        return Rules::kScriptNotCompiled;
    const char* assetName = script.GetName();
    if (assetName != nullptr && assetName[0] != '\0' && std::strcmp(script.GetClassName().c_str(), assetName) != 0)
        return Rules::kScriptFileNameMismatch;
    if (ScriptClassIsInterface(klass))
        return Rules::kScriptInterface;
    if (ScriptClassIsAbstract(klass))
        return Rules::kScriptAbstract;
    if (ScriptClassIsGenericDefinition(klass))
        return Rules::kScriptGeneric;
    return script.GetScriptType() == kScriptTypeBehaviour ? Rules::kScriptValid : Rules::kScriptNotABehaviour;
}

bool ScriptAsset(ScriptClass klass, ScriptComponentRules::ScriptAssetCheck& out)
{
    DurnexScript* script = ScriptAssetOf(klass);
    if (script == nullptr)
        return false;
    out.validityCode = ValidityCode(*script);
    out.isEditorScript = script->IsEditorScript();
    // A script asset made at run time has no name of its own.
    const char* name = script->GetName();
    out.name = name != nullptr && name[0] != '\0' ? name : script->GetClassName().c_str();
    return true;
}

ScriptClass EngineAttribute(const char* name)
{
    return GetEngineClass(name, "OrvelEngine", true);
}

ScriptClass SingleComponentClass(ScriptClass klass)
{
    ScriptClass attribute = EngineAttribute(kDisallowMultipleAttribute);
    if (attribute == nullptr)
        return nullptr;
    for (ScriptClass walk = klass; walk != nullptr; walk = ScriptClassParent(walk))
    {
        if (ScriptClassHasAttribute(walk, attribute))
            return walk;
    }
    return nullptr;
}

// The class's own declarations first, then its bases'; each type once.
void RequiredComponentTypes(ScriptClass klass, std::vector<ScriptClass>& out)
{
    ScriptClass attribute = EngineAttribute(kRequireComponentAttribute);
    if (attribute == nullptr)
        return;
    for (ScriptClass walk = klass; walk != nullptr; walk = ScriptClassParent(walk))
    {
        const int32_t count = ScriptClassAttributeCount(walk);
        for (int32_t i = 0; i < count; ++i)
        {
            ScriptingObjectPtr instance = ScriptClassAttributeAt(walk, i);
            if (instance == nullptr || !ScriptClassDerivesFrom(ScriptObjectClass(instance), attribute))
                continue;
            for (const char* fieldName : kRequiredTypeFields)
            {
                ScriptField field = FindScriptField(attribute, fieldName);
                const int32_t offset = ScriptFieldOffset(field);
                if (offset < 0)
                    continue;
                ScriptingObjectPtr typeObject = *reinterpret_cast<ScriptingObjectPtr*>(reinterpret_cast<char*>(instance) + offset);
                ScriptClass required = GetScriptClassFromTypeObject(typeObject);
                if (required != nullptr && std::find(out.begin(), out.end(), required) == out.end())
                    out.push_back(required);
            }
        }
    }
}

ScriptClass ScriptClassForClassId(ClassID classId)
{
    const ScriptingManager* manager = ScriptingManagerInstance();
    return manager != nullptr ? manager->GetClassForClassId(classId) : nullptr;
}

const char* ClassName(ScriptClass klass)
{
    const char* name = ScriptClassName(klass);
    return name != nullptr ? name : "";
}

const char* ClassNamespace(ScriptClass klass)
{
    const char* name = ScriptClassNamespace(klass);
    return name != nullptr ? name : "";
}

ScriptClass FindScriptClassByName(const char* name)
{
    DurnexManager* manager = DurnexManagerInstance();
    DurnexScript* script = manager != nullptr ? manager->FindScriptByClassName(name) : nullptr;
    return script != nullptr ? script->GetScriptClass() : nullptr;
}

void BindScript(Component& component, ScriptClass klass)
{
    if (DurnexBehaviour* behaviour = dynamic_cast<DurnexBehaviour*>(&component))
        behaviour->SetScriptClass(klass);
}

const ScriptComponentRules kBridgeRules = {
    &ScriptClassOf, &ScriptClassNameOf, &IsBeingDestroyed,      &ScriptAsset,      &SingleComponentClass,
    &RequiredComponentTypes, &ScriptClassForClassId, &ScriptClassDerivesFrom, &ClassName, &ClassNamespace,
    &FindScriptClassByName, &BindScript,
};
} // namespace

void InstallScriptComponentRules()
{
    SetScriptComponentRules(&kBridgeRules);
}
