/*
 * Compares and hashes script objects by the native address they hold. op_Equality has the rules,
 * and Equals turns its argument into a handle or null before deferring to it.
 */
#include "ScriptAPI/TrackedHandle.h"
#include <cstddef>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "ScriptAPI/ScriptFieldOffset.h"

namespace OrvelEngine
{
static_assert(ORVEL_SCRIPT_FIELD_OFFSET(TrackedHandle, m_Ptr) == 16, "the handle follows the object header");

bool TrackedHandle::op_Equality(Ref<TrackedHandle> x, Ref<TrackedHandle> y)
{
    if (x.Get() == nullptr && y.Get() == nullptr)
        return true;
    // One null reference equals an object whose pointer is zero; testing both for null first keeps
    // y from being read through null here.
    if (x.Get() == nullptr)
        return y->m_Ptr == nullptr;
    if (y.Get() == nullptr)
        return x->m_Ptr == nullptr;
    return x->m_Ptr == y->m_Ptr;
}

bool TrackedHandle::Equals(System::Object* other)
{
    Ref<TrackedHandle> handle;
    // An object of another class leaves handle null, so a non-zero handle answers false.
    if (other != nullptr && Durnex::ClassDerivesFrom(Durnex::ObjectClass(other), Durnex::ClassOf<TrackedHandle>()))
        handle = Ref<TrackedHandle>(static_cast<TrackedHandle*>(other));
    return op_Equality(Ref<TrackedHandle>(this), handle);
}

int32_t TrackedHandle::GetHashCode()
{
    // Equal handles hash alike, but not the reverse: 0x100000010 and 0x10 both give 16.
    return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_Ptr)));
}

void RegisterTrackedHandleClass(Durnex::Image* image)
{
    using namespace Durnex;
    // SameHandleAs is published as Equals.
    ClassBuilder<TrackedHandle>(image, "OrvelEngine", "TrackedHandle")
        .Field("m_Ptr", &TrackedHandle::m_Ptr, {.flags = kFieldPrivate})
        .Method<&TrackedHandle::op_Equality>("op_Equality")
        .Method<&TrackedHandle::op_Inequality>("op_Inequality")
        .Method<&TrackedHandle::SameHandleAs>("Equals", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&TrackedHandle::GetHashCode>("GetHashCode", {.flags = kMethodPublic | kMethodVirtual})
        .Build();
}
} // namespace OrvelEngine
