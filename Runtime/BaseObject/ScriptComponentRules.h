#pragma once
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "Runtime/BaseObject/BaseObjectTypes.h"

class Component;

// What adding and removing components asks of the scripting bridge about
// script components (class id 114) and their script classes. The bridge
// installs the calls at start-up; without them a script component has no
// script class, declares no rules and cannot be added.
struct ScriptComponentRules
{
    typedef Durnex::Class* ScriptClass;

    // The script class of a script component; null without one.
    ScriptClass (*scriptClassOf)(const Component& behaviour);
    // Its class name as messages name it; "" without a script.
    std::string (*scriptClassNameOf)(const Component& behaviour);
    // Set once the behaviour's destruction has begun.
    bool (*isBeingDestroyed)(const Component& behaviour);

    // What the script asset of a class says about being put on a game
    // object: kScriptValid, or why not.
    enum Validity : int32_t
    {
        kScriptValid = 0,
        kScriptNotCompiled = -1,
        kScriptNotABehaviour = -2,
        kScriptFileNameMismatch = -3,
        kScriptAbstract = -4,
        kScriptInterface = -5,
        kScriptGeneric = -6,
    };
    struct ScriptAssetCheck
    {
        Validity validityCode;
        bool isEditorScript;
        // The asset's name as the refusals show it.
        std::string name;
    };
    // False when the class has no script asset.
    bool (*scriptAsset)(ScriptClass klass, ScriptAssetCheck& out);
    // The class in the ancestry of `klass` of which a game object may hold
    // one component only; null when there is none.
    ScriptClass (*singleComponentClass)(ScriptClass klass);
    // The component types `klass` declares as required, in declaration order.
    void (*requiredComponentTypes)(ScriptClass klass, std::vector<ScriptClass>& out);
    // The script class mapped to a native class id; null when none.
    ScriptClass (*scriptClassForClassId)(ClassID classId);
    bool (*derivesFrom)(ScriptClass klass, ScriptClass base);
    const char* (*className)(ScriptClass klass);
    const char* (*classNamespace)(ScriptClass klass);
    // The script class of the script asset whose class has this name; null
    // when there is none.
    ScriptClass (*findScriptClassByName)(const char* name);

    // Gives a new script component its script. May run script code.
    void (*bindScript)(Component& behaviour, ScriptClass klass);
};

// Null members are treated as absent. Null resets to none.
void SetScriptComponentRules(const ScriptComponentRules* rules);
// Never null: the installed calls, or ones that answer "no script".
const ScriptComponentRules& GetScriptComponentRules();
