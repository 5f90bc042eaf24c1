#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptTypes.h"
#include "Runtime/BaseObject/BaseObjectTypes.h"

// What the object model needs of the scripting bridge: the handle that keeps
// an object's managed twin alive, and the two words every managed engine
// object carries after its header (instance id, then native pointer).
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
