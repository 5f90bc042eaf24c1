#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "Runtime/BaseObject/BaseObjectTypes.h"

// The engine's one door to the script object's layout and to the handles
// that pin script objects: the handle that keeps an object's managed twin
// alive, and the two words every managed engine object carries after its
// header (instance id, then native pointer). Everything above the object
// model reaches the rest of the script runtime through the scripting
// bridge's door (Runtime/Durnex/ScriptingRuntime.h), which builds on this.
//
// Managed engine objects are trusted to have that layout; an object whose
// class is too small to hold the two words is refused with an error.

typedef System::Object* ScriptingObjectPtr;

// A pinned strong garbage-collector handle; 0 for null.
typedef uint32_t ScriptObjectHandle;

ScriptObjectHandle NewPinnedObjectHandle(ScriptingObjectPtr object);
void FreeObjectHandle(ScriptObjectHandle handle);

void SetScriptObjectNativePtr(ScriptingObjectPtr object, void* nativeObject);
// Null for null.
void* GetScriptObjectNativePtr(ScriptingObjectPtr object);
// 0 for null.
InstanceID GetScriptObjectInstanceId(ScriptingObjectPtr object);
void SetScriptObjectInstanceId(ScriptingObjectPtr object, InstanceID instanceId);
