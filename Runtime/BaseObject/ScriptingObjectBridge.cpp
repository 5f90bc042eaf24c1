/*
 * Reads and writes the two engine words of a managed object, its instance id and native pointer,
 * by byte offset, and passes pinned handles to and from the script runtime. The setters and the id
 * getter first ask HasEngineObjectLayout, which answers from a per-thread memo of two classes or
 * falls back to CheckEngineObjectLayout, the step that fills it. The header's inline pointer read
 * shares that memo and enters here only on a miss.
 */
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include <cstring>
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

thread_local constinit ScriptObjectLayoutMemo::CheckedLayouts ScriptObjectLayoutMemo::t_LastEngineObjectLayouts;

namespace
{
// The id lies before the pointer, so an instance that reaches the pointer's end holds both words.
constexpr int32_t kEngineObjectSize = Durnex::kEngineObjectNativePointerOffset + static_cast<int32_t>(sizeof(void*));

using ScriptObjectLayoutMemo::CheckedLayout;
using ScriptObjectLayoutMemo::t_LastEngineObjectLayouts;

// A value box or an object of a class without the two words would be
// written past its end. A class met for the first time in a row: checked and
// remembered, or refused.
[[gnu::noinline]] bool CheckEngineObjectLayout(ScriptingObjectPtr object, const char* what)
{
    const Durnex::Class* klass = Durnex::ObjectClass(object);
    // Stored beside the class because Remembers accepts an entry only under the same start count;
    // entries from an earlier runtime start lapse without being cleared.
    const uint32_t runtimeStart = Durnex::StartCount();
    if (klass != nullptr && !Durnex::ClassIsValueType(klass) && Durnex::ClassInstanceSize(klass) >= kEngineObjectSize)
    {
        // The older entry drops out, so calls alternating between classes A and B keep hitting,
        // while a third class C evicts whichever was checked first.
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
    // Null is ruled out first because an unfilled memo entry also holds a null class and could
    // match it.
    if (klass != nullptr && ScriptObjectLayoutMemo::Remembers(klass))
        return true;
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

// Goes straight to the full check, since its inline caller has already missed the memo.
void* ScriptObjectLayoutMemo::CheckAndReadNativePtr(ScriptingObjectPtr object)
{
    if (object == nullptr || !CheckEngineObjectLayout(object, "native link"))
        return nullptr;
    void* nativeObject;
    std::memcpy(&nativeObject, Bytes(object) + Durnex::kEngineObjectNativePointerOffset, sizeof(nativeObject));
    return nativeObject;
}

InstanceID GetScriptObjectInstanceId(ScriptingObjectPtr object)
{
    // A refused object answers 0 just as null does, so callers cannot tell the two apart from the
    // result.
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
