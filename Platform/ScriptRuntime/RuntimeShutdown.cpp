// Shutdown of the runtime: everything Start and the images built is taken
// down, so the engine can start the runtime again in the same process.
#include <cstdlib>
#include <thread>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/ScriptRuntime/RuntimeInternals.h"
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace Durnex
{
namespace
{
// A class owns its fields, its methods, its array classes and, for a generic
// definition, its instances.
void DestroyClass(Class* klass)
{
    for (auto& [rank, arrayClass] : klass->arrayClasses)
        DestroyClass(arrayClass);
    for (Class* instance : klass->genericInstances)
        DestroyClass(instance);
    for (Field* field : klass->fields)
        delete field;
    for (Method* method : klass->methods)
        delete method;
    delete klass;
}

// Static fields live in the program's own storage and outlast the runtime:
// the references they hold are let go, so that neither the collection below
// keeps those objects nor a later start walks pointers into this heap. The
// static constructors of the next start set them anew.
void ClearStaticReferences(Class* klass)
{
    for (const Field* field : klass->fields)
    {
        if ((field->flags & kFieldStatic) == 0 || (field->flags & kFieldLiteral) != 0 || field->staticAddress == nullptr)
            continue;
        const Class* type = field->type->klass;
        char* address = static_cast<char*>(field->staticAddress);
        if (type->IsReferenceType())
            *reinterpret_cast<System::Object**>(address) = nullptr;
        else
            for (int32_t offset : type->referenceOffsets)
                *reinterpret_cast<System::Object**>(address + offset) = nullptr;
    }
    for (Class* instance : klass->genericInstances)
        ClearStaticReferences(instance);
}

// The unreachable objects go the usual way first; then every object that
// still has a finalizer gets it run, as the collector may keep an object a
// stale word on a stack seems to point at.
void FinalizeEveryObject()
{
    Gc::Collect();
    RunPendingFinalizers();
    Gc::FinalizeAll();
}
} // namespace

namespace
{
// What is set before Start: the internal calls and the settings.
void ForgetSettings(RuntimeState& runtime)
{
    Detail::ForgetInternalCalls();
    runtime.unhandledExceptionPolicy = 0;
    runtime.arguments.clear();
    runtime.configDirectory.clear();
    runtime.dataDirectory.clear();
}
} // namespace

void Shutdown()
{
    RuntimeState& runtime = Runtime();
    if (!runtime.started)
    {
        ForgetSettings(runtime);
        return;
    }
    ORVEL_GUARD(std::this_thread::get_id() == runtime.mainThread,
                "The script runtime shuts down on its main thread only");
    // While the classes still exist: the objects the handles kept are let go,
    // and every finalizer runs now rather than after a restart.
    Detail::FreeAllHandles();
    Detail::ForgetLiterals();
    Detail::ForgetMethodInfoObjects();
    {
        std::lock_guard<std::recursive_mutex> lock(runtime.registryMutex);
        for (Image* image : runtime.images)
            for (Class* klass : image->classes)
                ClearStaticReferences(klass);
    }
    FinalizeEveryObject();

    std::lock_guard<std::recursive_mutex> lock(runtime.registryMutex);
    runtime.started = false;
    Detail::NoteMetadataChange();
    for (std::atomic<Class*>* slot : runtime.boundSlots)
        slot->store(nullptr, std::memory_order_release);
    runtime.boundSlots.clear();
    for (Image* image : runtime.images)
    {
        for (Class* klass : image->classes)
            DestroyClass(klass);
        delete image;
    }
    runtime.images.clear();
    for (void* value : runtime.keptValues)
        std::free(value);
    runtime.keptValues.clear();
    runtime.domainObject = nullptr;
    delete runtime.domain;
    runtime.domain = nullptr;
    runtime.corlib = nullptr;
    runtime.classes = CorlibClasses{};
    ForgetSettings(runtime);
    Detail::DetachMainThread();
}
} // namespace Durnex
