#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include <cstring>
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace
{
constexpr int32_t kEngineObjectSize = Durnex::kEngineObjectNativePointerOffset + static_cast<int32_t>(sizeof(void*));

// A value box or an object of a class without the two words would be
// written past its end.
// The last two classes that passed, per thread and runtime start: every
// script call converts its receiver, nearly always of the class of one of the
// last two calls (a component and its game object take turns).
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
thread_local CheckedLayouts t_LastEngineObjectLayouts;

// A class met for the first time in a row: checked and remembered, or refused.
[[gnu::noinline]] bool CheckEngineObjectLayout(ScriptingObjectPtr object, const char* what)
{
    const Durnex::Class* klass = Durnex::ObjectClass(object);
    const uint32_t runtimeStart = Durnex::StartCount();
    if (klass != nullptr && !Durnex::ClassIsValueType(klass) && Durnex::ClassInstanceSize(klass) >= kEngineObjectSize)
    {
        t_LastEngineObjectLayouts.before = t_LastEngineObjectLayouts.latest;
        t_LastEngineObjectLayouts.latest = CheckedLayout{klass, runtimeStart};
        return true;
    }
    ErrorString(FormatString("A script object of class %s is not an engine object; its %s is left alone",
                             klass != nullptr ? Durnex::ClassName(klass) : "(none)", what));
    return false;
}

// Inline in every accessor: the class of one of the last two calls' objects answers
// without a further call.
inline bool HasEngineObjectLayout(ScriptingObjectPtr object, const char* what = "native link")
{
    const Durnex::Class* klass = Durnex::ObjectClass(object);
    if (klass != nullptr)
    {
        const CheckedLayouts& last = t_LastEngineObjectLayouts;
        if (klass == last.latest.klass && Durnex::StartCount() == last.latest.runtimeStart)
            return true;
        if (klass == last.before.klass && Durnex::StartCount() == last.before.runtimeStart)
            return true;
    }
    return CheckEngineObjectLayout(object, what);
}

uint8_t* Bytes(ScriptingObjectPtr object)
{
    return reinterpret_cast<uint8_t*>(object);
}
} // namespace

ScriptObjectHandle NewPinnedObjectHandle(ScriptingObjectPtr object)
{
    return Durnex::NewHandle(object);
}

void FreeObjectHandle(ScriptObjectHandle handle)
{
    if (handle != 0)
        Durnex::FreeHandle(handle);
}

void SetScriptObjectNativePtr(ScriptingObjectPtr object, void* nativeObject)
{
    if (object == nullptr || !HasEngineObjectLayout(object))
        return;
    std::memcpy(Bytes(object) + Durnex::kEngineObjectNativePointerOffset, &nativeObject, sizeof(nativeObject));
}

void* GetScriptObjectNativePtr(ScriptingObjectPtr object)
{
    if (object == nullptr || !HasEngineObjectLayout(object))
        return nullptr;
    void* nativeObject;
    std::memcpy(&nativeObject, Bytes(object) + Durnex::kEngineObjectNativePointerOffset, sizeof(nativeObject));
    return nativeObject;
}

InstanceID GetScriptObjectInstanceId(ScriptingObjectPtr object)
{
    if (object == nullptr || !HasEngineObjectLayout(object))
        return 0;
    InstanceID id;
    std::memcpy(&id, Bytes(object) + Durnex::kEngineObjectInstanceIdOffset, sizeof(id));
    return id;
}

void SetScriptObjectInstanceId(ScriptingObjectPtr object, InstanceID instanceId)
{
    if (object == nullptr || !HasEngineObjectLayout(object, "instance id"))
        return;
    std::memcpy(Bytes(object) + Durnex::kEngineObjectInstanceIdOffset, &instanceId, sizeof(instanceId));
}
