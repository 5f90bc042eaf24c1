#include "Runtime/BaseObject/ScriptComponentRules.h"

namespace
{
typedef ScriptComponentRules::ScriptClass ScriptClass;

ScriptClass NoScriptClassOf(const Component&)
{
    return nullptr;
}
std::string NoScriptClassName(const Component&)
{
    return std::string();
}
bool NotBeingDestroyed(const Component&)
{
    return false;
}
bool NoScriptAsset(ScriptClass, ScriptComponentRules::ScriptAssetCheck&)
{
    return false;
}
ScriptClass NoSingleComponentClass(ScriptClass)
{
    return nullptr;
}
void NoRequiredTypes(ScriptClass, std::vector<ScriptClass>&)
{
}
ScriptClass NoClassForClassId(ClassID)
{
    return nullptr;
}
bool SameClassOnly(ScriptClass klass, ScriptClass base)
{
    return klass != nullptr && klass == base;
}
const char* EmptyName(ScriptClass)
{
    return "";
}
ScriptClass NoClassByName(const char*)
{
    return nullptr;
}
void NoBinding(Component&, ScriptClass)
{
}

const ScriptComponentRules kNoScripts = {
    &NoScriptClassOf, &NoScriptClassName,  &NotBeingDestroyed, &NoScriptAsset, &NoSingleComponentClass,
    &NoRequiredTypes, &NoClassForClassId, &SameClassOnly,     &EmptyName,     &EmptyName,
    &NoClassByName,   &NoBinding,
};

ScriptComponentRules s_Installed = kNoScripts;

template<class Function>
void TakeOrKeepDefault(Function& slot, Function given, Function fallback)
{
    slot = given != nullptr ? given : fallback;
}
} // namespace

void SetScriptComponentRules(const ScriptComponentRules* rules)
{
    if (rules == nullptr)
    {
        s_Installed = kNoScripts;
        return;
    }
    TakeOrKeepDefault(s_Installed.scriptClassOf, rules->scriptClassOf, kNoScripts.scriptClassOf);
    TakeOrKeepDefault(s_Installed.scriptClassNameOf, rules->scriptClassNameOf, kNoScripts.scriptClassNameOf);
    TakeOrKeepDefault(s_Installed.isBeingDestroyed, rules->isBeingDestroyed, kNoScripts.isBeingDestroyed);
    TakeOrKeepDefault(s_Installed.scriptAsset, rules->scriptAsset, kNoScripts.scriptAsset);
    TakeOrKeepDefault(s_Installed.singleComponentClass, rules->singleComponentClass, kNoScripts.singleComponentClass);
    TakeOrKeepDefault(s_Installed.requiredComponentTypes, rules->requiredComponentTypes,
                      kNoScripts.requiredComponentTypes);
    TakeOrKeepDefault(s_Installed.scriptClassForClassId, rules->scriptClassForClassId, kNoScripts.scriptClassForClassId);
    TakeOrKeepDefault(s_Installed.derivesFrom, rules->derivesFrom, kNoScripts.derivesFrom);
    TakeOrKeepDefault(s_Installed.className, rules->className, kNoScripts.className);
    TakeOrKeepDefault(s_Installed.classNamespace, rules->classNamespace, kNoScripts.classNamespace);
    TakeOrKeepDefault(s_Installed.findScriptClassByName, rules->findScriptClassByName, kNoScripts.findScriptClassByName);
    TakeOrKeepDefault(s_Installed.bindScript, rules->bindScript, kNoScripts.bindScript);
}

const ScriptComponentRules& GetScriptComponentRules()
{
    return s_Installed;
}
