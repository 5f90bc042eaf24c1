#pragma once
#include <cstdint>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

class Component;
class GameObject;
struct ScriptMethodNameKey;

// Looking components up by engine class or script class on one game object,
// down its children or up its parents, and sending messages by method name
// to the scripts of a game object or a whole branch. Main thread only.

typedef std::vector<Component*> ComponentSearchResults;

enum ComponentSearchKind : int32_t
{
    kSearchEngineClass = 0,
    kSearchScriptClass = 1,
};

// What a search looks for: an engine class id, or a script class.
struct ComponentSearchType
{
    ComponentSearchKind kind = kSearchScriptClass;
    ClassID classId = -1;
    ScriptClass scriptClass = nullptr;
};

// Once per search: the engine class id when the class stands for an engine
// class, else the script class itself (game scripts, interfaces).
ComponentSearchType ResolveComponentSearchType(ScriptClass klass);

// The matches on one game object, in component order; true when any
// matched. An inactive game object matches nothing unless includeInactive.
bool CollectEngineComponents(GameObject& gameObject, bool includeInactive, ClassID classId, ComponentSearchResults& results);
bool CollectScriptComponents(GameObject& gameObject, bool includeInactive, ScriptClass klass, ComponentSearchResults& results);
// The first match on one game object, or null.
Component* FindFirstEngineComponent(GameObject& gameObject, bool includeInactive, ClassID classId);
Component* FindFirstScriptComponent(GameObject& gameObject, bool includeInactive, ScriptClass klass);

// Runs the search (the object alone; its branch pre-order; or the object and
// its parents up to the root with `reverse`) and answers the class an array
// of the results is to have. Null type object: nothing is searched.
ScriptClass GetComponentsImplementation(GameObject& gameObject, ScriptingObjectPtr typeObject, bool useSearchTypeAsArrayType,
                                        bool recursive, bool includeInactive, bool reverse, ComponentSearchResults& results);
// A new script array holding the matches' script objects.
ScriptingArrayPtr GetComponentsAsArray(GameObject& gameObject, ScriptingObjectPtr typeObject, bool useSearchTypeAsArrayType,
                                       bool recursive, bool includeInactive, bool reverse);
// Fills a script list with the matches. For script calls only: a null list
// raises the argument exception.
void GetComponentsIntoList(GameObject& gameObject, ScriptingObjectPtr typeObject, ScriptingObjectPtr listElementType,
                           bool recursive, bool includeInactive, bool reverse, ScriptingObjectPtr list);
// The first match's script object, inactive game objects included, or null.
// For script calls only: a null type object raises the argument exception.
ScriptingObjectPtr GetComponentByType(GameObject& gameObject, ScriptingObjectPtr typeObject);
ScriptingObjectPtr GetComponentByClass(GameObject& gameObject, ScriptClass klass);
// The script object of the first component named by an engine class name
// (or derived from it) or by a script class name; null when none.
ScriptingObjectPtr GetComponentByName(GameObject& gameObject, const char* name);

// Calls the method of the name on every script of the game object (disabled
// ones too), with the argument (may be null); true when any had it.
bool SendScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
// The same on the game object and its whole branch, depth first.
bool BroadcastScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
// Both with a name hashed once (a script string's is not converted).
bool SendScriptMessage(GameObject& gameObject, const ScriptMethodNameKey& methodName, ScriptingObjectPtr argument);
bool BroadcastScriptMessage(GameObject& gameObject, const ScriptMethodNameKey& methodName, ScriptingObjectPtr argument);
