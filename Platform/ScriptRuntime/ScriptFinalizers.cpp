// Collections and finalizers. The collector only queues finalizers; they run
// when the main thread drains them between script calls, so a finalizer never
// races script code (or the engine records script code shares with it).
#include <cxxabi.h>
#include <exception>
#include <string>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/ScriptRuntime/RuntimeInternals.h"
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings.h"
#include "Runtime/Core/Utilities.h"

namespace Durnex
{
namespace
{
bool s_Draining = false;

} // namespace

void Detail::FinalizeScriptObject(void* object)
{
    System::Object* target = static_cast<System::Object*>(object);
    try
    {
        target->Finalize();
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        System::Exception* exception = wrapper.Exception();
        ErrorString(FormatString("The finalizer of %s raised %s: ", ObjectClass(target)->fullName.c_str(),
                                 exception != nullptr ? ObjectClass(exception)->fullName.c_str() : "null") +
                    (exception != nullptr ? LogLineText(StringToUtf8(exception->_message)) : std::string()));
    }
    catch (abi::__forced_unwind&)
    {
        throw;
    }
    catch (...)
    {
        ErrorString(FormatString("The finalizer of %s raised a native exception", ObjectClass(target)->fullName.c_str()));
    }
}

void CollectGarbage()
{
    ORVEL_GUARD(Detail::CurrentThreadAttached(), "CollectGarbage needs a thread attached to the script runtime");
    Gc::Collect();
}

bool ExcludeStaticDataFromCollection(const void* begin, const void* end)
{
    return Gc::ExcludeStaticRange(begin, end);
}

int32_t RunPendingFinalizers()
{
    ORVEL_GUARD(IsMainScriptThread(), "Script finalizers run on the script runtime's main thread only", 0);
    if (s_Draining)
        return 0; // a finalizer asked to drain again
    s_Draining = true;
    const int32_t count = Gc::InvokeQueuedFinalizers();
    s_Draining = false;
    return count;
}

void RegisterFinalizer(System::Object* object)
{
    ORVEL_GUARD(object != nullptr, "A null object has no finalizer to register");
    ORVEL_GUARD(Detail::CurrentThreadAttached(), "A finalizer is registered on a thread attached to the script runtime");
    // The collector finalizes whole objects of its own: an array cut from a
    // thread's chunk is not one, and its chunk's mark would decide for it.
    ORVEL_GUARD(Gc::BlockStart(object) == object, "A finalizer is registered on an object the collector made on its own");
    Gc::RegisterFinalizer(object, Detail::FinalizeScriptObject);
}

int64_t FinalizableObjectCount()
{
    return Gc::HeldFinalizerCount();
}

int64_t HeapSize()
{
    return static_cast<int64_t>(Gc::HeapSize());
}

int64_t AllocationCount()
{
    return Gc::AllocationCount();
}

int64_t CollectionCount()
{
    return Gc::CollectionCount();
}
} // namespace Durnex
