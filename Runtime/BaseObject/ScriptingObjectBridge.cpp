#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include <cstring>
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
constexpr int32_t kEngineObjectSize = Durnex::kEngineObjectNativePointerOffset + static_cast<int32_t>(sizeof(void*));

// A value box or an object of a class without the two words would be
// written past its end.
bool HasEngineObjectLayout(ScriptingObjectPtr object, const char* what = "native link")
{
    const Durnex::Class* klass = Durnex::ObjectClass(object);
    if (klass != nullptr && !Durnex::ClassIsValueType(klass) && Durnex::ClassInstanceSize(klass) >= kEngineObjectSize)
        return true;
    ErrorString(FormatString("A script object of class %s is not an engine object; its %s is left alone",
                             klass != nullptr ? Durnex::ClassName(klass) : "(none)", what));
    return false;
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
