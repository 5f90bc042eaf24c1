/*
 * Answers the object model's questions about script components through a table of plain functions,
 * installed once as kBridgeRules. Some answers come from the component itself, after a cast to
 * DurnexBehaviour; others come from the script asset that DurnexManager holds for a class, or from
 * attribute rules that script code evaluates through AskAttributeHelper. A component of another
 * type, a missing manager or an unknown class gives an empty answer (null, false or an empty
 * string) instead of an error.
 */
#include "Runtime/Durnex/ScriptComponentRulesBridge.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/ScriptingInvocation.h"
#include "Runtime/Durnex/ScriptingManager.h"

namespace
{
const DurnexBehaviour* AsDurnexBehaviourOrNull(const Component& component)
{
    return dynamic_cast<const DurnexBehaviour*>(&component);
}

ScriptClass ScriptClassOf(const Component& component)
{
    const DurnexBehaviour* behaviour = AsDurnexBehaviourOrNull(component);
    return behaviour != nullptr ? behaviour->GetScriptClass() : nullptr;
}

std::string ScriptClassNameOf(const Component& component)
{
    const DurnexBehaviour* behaviour = AsDurnexBehaviourOrNull(component);
    return behaviour != nullptr ? std::string(behaviour->ScriptClassNameOrEmpty().c_str()) : std::string();
}

// A component that is not a DurnexBehaviour answers false, even while it is being destroyed.
bool IsBeingDestroyed(const Component& component)
{
    const DurnexBehaviour* behaviour = AsDurnexBehaviourOrNull(component);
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
    // The first failing test decides the code, so the order matters when several apply. The class
    // must be there before the tests below can ask about it.
    ScriptClass klass = script.GetScriptClass();
    if (klass == nullptr)
        return Rules::kScriptNotCompiled;
    const char* assetName = script.GetName();
    // An asset without a name skips this test. With a name the match is exact and case-sensitive:
    // an asset "Door" whose class is "door" is a mismatch.
    if (assetName != nullptr && assetName[0] != '\0' && std::strcmp(script.GetClassName().c_str(), assetName) != 0)
        return Rules::kScriptFileNameMismatch;
    // Interfaces are marked abstract in .NET metadata too, so this test comes before the abstract
    // one to give the narrower answer.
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
    // On false, out is left as the caller passed it.
    if (script == nullptr)
        return false;
    out.validityCode = ValidityCode(*script);
    out.isEditorScript = script->IsEditorScript();
    // A script asset made at run time has no name of its own.
    const char* name = script->GetName();
    out.name = name != nullptr && name[0] != '\0' ? name : script->GetClassName().c_str();
    return true;
}

// The engine asks script code about a class's attribute rules: the static
// methods of OrvelEngine.AttributeHelperEngine, found once at start-up. A
// missing method, one of another shape, or a raised exception (logged)
// answers "no rule".
ScriptingObjectPtr AskAttributeHelper(ScriptMethodRef CommonScriptClasses::*slot, ScriptClass klass)
{
    const ScriptingManager* manager = ScriptingManagerInstance();
    if (manager == nullptr || klass == nullptr)
        return nullptr;
    // The slot is a pointer to a member of CommonScriptClasses, which lets one function serve each
    // helper method.
    ScriptMethodRef method = manager->GetCommonClasses().*slot;
    if (method.IsNull())
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.arguments.PushObject(ScriptClassTypeObject(klass));
    return invocation.CallIfArgumentsMatch();
}

ScriptClass SingleComponentClass(ScriptClass klass)
{
    // The helper's null for "no rule" goes straight into the conversion, which therefore has to
    // accept null.
    return GetScriptClassFromTypeObject(AskAttributeHelper(&CommonScriptClasses::getParentTypeDisallowingMultipleInclusion, klass));
}

// The class's own declarations first, then its bases'; each type once. The
// helper's short answer keeps empty slots as nulls: they are skipped.
void RequiredComponentTypes(ScriptClass klass, std::vector<ScriptClass>& out)
{
    ScriptingArrayPtr types =
        reinterpret_cast<ScriptingArrayPtr>(AskAttributeHelper(&CommonScriptClasses::getRequiredComponents, klass));
    // No rule leaves out unchanged.
    if (types == nullptr)
        return;
    const int32_t count = ScriptArrayLength(types);
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptClass required = GetScriptClassFromTypeObject(GetScriptArrayRef(types, i));
        // The search covers all of out, including what the caller had put there before. With out
        // empty, the answer A, null, B, A yields A, B: the first place of a type is the one that
        // counts.
        if (required != nullptr && std::find(out.begin(), out.end(), required) == out.end())
            out.push_back(required);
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
    // A component of another type is left alone without a report.
    if (DurnexBehaviour* behaviour = dynamic_cast<DurnexBehaviour*>(&component))
        behaviour->SetScriptClass(klass);
}

// The entries are positional and must follow the field order of ScriptComponentRules. ClassName
// and ClassNamespace have the same signature, so swapping them would still compile and give wrong
// answers. The table has static storage, so the pointer handed over at installation stays valid.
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
