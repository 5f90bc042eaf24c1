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
inline void* GetScriptObjectNativePtr(ScriptingObjectPtr object);
// 0 for null.
InstanceID GetScriptObjectInstanceId(ScriptingObjectPtr object);
void SetScriptObjectInstanceId(ScriptingObjectPtr object, InstanceID instanceId);

// ---- Inline reads ------------------------------------------------------------
// Every script call converts its receiver, so the read of the native pointer
// is inline: the class of the object is looked up in a memo of the last two
// classes whose layout passed the check on this thread (a component's calls
// and its game object's take turns), with the runtime start each passed in.
// Anything else goes through the full check, which fills the memo.
namespace ScriptObjectLayoutMemo
{
struct CheckedLayout
{
    const Durnex::Class* klass = nullptr;
    uint32_t runtimeStart = 0;
};
struct CheckedLayouts
{
    CheckedLayout latest;
    CheckedLayout before;
};
extern thread_local constinit CheckedLayouts t_LastEngineObjectLayouts;

// The native pointer of an object the memo does not know: checked (an object
// without the engine words is logged and gives null), then read.
[[gnu::noinline]] void* CheckAndReadNativePtr(ScriptingObjectPtr object);

inline bool Remembers(const Durnex::Class* klass)
{
    const CheckedLayouts& last = t_LastEngineObjectLayouts;
    if (klass == last.latest.klass)
        return Durnex::StartCount() == last.latest.runtimeStart;
    return klass == last.before.klass && Durnex::StartCount() == last.before.runtimeStart;
}
} // namespace ScriptObjectLayoutMemo

inline void* GetScriptObjectNativePtr(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return nullptr;
    const auto* bytes = reinterpret_cast<const unsigned char*>(object);
    const Durnex::Class* klass;
    __builtin_memcpy(&klass, bytes + Durnex::kObjectClassOffset, sizeof(klass));
    if (klass == nullptr || !ScriptObjectLayoutMemo::Remembers(klass)) [[unlikely]]
        return ScriptObjectLayoutMemo::CheckAndReadNativePtr(object);
    void* nativeObject;
    __builtin_memcpy(&nativeObject, bytes + Durnex::kEngineObjectNativePointerOffset, sizeof(nativeObject));
    return nativeObject;
}
