#pragma once
#include <string_view>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ScriptingRuntime.h"

class Object;

// How engine objects get their script objects. An engine object has at most
// one; it is made on demand the first time the object is handed to script
// code and stays bound until the engine object is destroyed (the script
// object then keeps its instance id and a null native pointer).

// The object's script object, made and bound when it has none; null for
// null, for a script component whose script made no object, and for a
// class without a mapped script class.
// Inline for the object that has one, which script calls returning engine
// objects nearly always meet.
inline ScriptingObjectPtr GetOrCreateScriptObject(Object* object);
// The same for an object that has none yet (or null).
[[gnu::noinline]] ScriptingObjectPtr CreateScriptObjectFor(Object* object);
// Links a fresh script object to the engine object under the instance-id
// table lock; when the object got one meanwhile, that one is returned and
// the fresh one is left to the collector.
ScriptingObjectPtr BindScriptObject(ScriptingObjectPtr scriptObject, Object* object);
// Null for 0; otherwise the object of the id (loaded when needed) and its
// script object.
ScriptingObjectPtr ScriptObjectFromInstanceId(InstanceID instanceId);

// Native records that are not engine objects but have a script twin: the
// record begins with an int32 handle (0 = none) and the script object holds
// the record's address at kScriptNativeRecordPtrOffset.
struct ScriptBoundRecord
{
    ScriptObjectHandle scriptHandle;
};
ScriptingObjectPtr GetOrCreateRecordScriptObject(ScriptBoundRecord* record, ScriptClass klass);
// Frees the record's handle (records call it when destroyed).
void ReleaseRecordScriptObject(ScriptBoundRecord* record);

// Script-made assets (classes derived from ScriptableObject). The first two
// give the new object's script object, or null (the second logs why).
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr typeObject);
ScriptingObjectPtr CreateScriptableObjectByName(const char* className);
// A class name as the script gave it, NULs included: no class name holds a
// NUL, so one that does names no script (logged as any unknown name, each
// NUL written as "\0") instead of the class its text before the NUL names.
ScriptingObjectPtr CreateScriptableObjectByName(std::string_view className);
// Run by the ScriptableObject script constructor: binds a script object
// made with `new` (warning once per call) unless it is bound already.
void CreateScriptableObjectForScriptObject(ScriptingObjectPtr scriptObject);

inline ScriptingObjectPtr GetOrCreateScriptObject(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr existing = object->GetScriptingObject())
        return existing;
    return CreateScriptObjectFor(object);
}
