// The reachability walk for unused-asset collection: follows registered
// reference fields (and the references inside registered structures and
// arrays) from roots or from static fields, and reports the reachable objects
// of one class. Other script threads are stopped while it runs.
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/ScriptRuntime/PageArray.h"
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace Durnex
{
// Holds the state of one walk between BeginReachability and EndReachability. The visited set lasts
// for the whole pass, so an object reached from one root is not walked or reported again from a
// later one.
struct ReachabilityPass
{
    Class* filter = nullptr;
    ReachabilityReport report = nullptr;
    void* userData = nullptr;
    WorldCallback onRestart = nullptr;
    size_t batchCapacity = 0;
    PageArray<System::Object*> batch;
    // Objects already marked visited whose own references have not been followed yet.
    PageArray<System::Object*> pending;
    PageAddressSet visited;
};

namespace
{
// Hands the gathered matches to the callback and empties the batch for reuse, so the pointer
// passed to the callback is good only during that call. An empty batch makes no call.
void Flush(ReachabilityPass* pass)
{
    if (pass->batch.Empty())
        return;
    pass->report(pass->batch.Data(), static_cast<int32_t>(pass->batch.Size()), pass->userData);
    pass->batch.Clear();
}

// Marks an object when it is queued, not when it is popped. This keeps an object with many
// referrers from being queued twice and lets cycles end.
void Reach(ReachabilityPass* pass, System::Object* object)
{
    if (object != nullptr && pass->visited.Insert(reinterpret_cast<uintptr_t>(object)))
        pass->pending.PushBack(object);
}

// References at the given offsets inside a block of memory.
void ReachAt(ReachabilityPass* pass, const char* base, const std::vector<int32_t>& offsets)
{
    for (int32_t offset : offsets)
        Reach(pass, *reinterpret_cast<System::Object* const*>(base + offset));
}

// Queues the direct references of one object, choosing the layout by the category of its class. It
// does not recurse; Drain pops what is queued here.
void ReachChildren(ReachabilityPass* pass, System::Object* object)
{
    const Class* klass = ObjectClass(object);
    const char* base = reinterpret_cast<const char*>(object);
    switch (klass->category)
    {
        case ClassCategory::Array:
        {
            const auto* array = static_cast<const System::Array*>(object);
            const Class* element = klass->elementClass;
            const char* elements = static_cast<const char*>(array->ElementData());
            const int32_t length = array->get_Length();
            if (element->IsReferenceType())
            {
                for (int32_t i = 0; i < length; ++i)
                    Reach(pass, reinterpret_cast<System::Object* const*>(elements)[i]);
            }
            else if (!element->referenceOffsets.empty())
            {
                // Elements lie inline, so each offset counts from the start of its element. With
                // an element size of 24 and a reference at offset 8, element 2 is read at 2 * 24 +
                // 8 = 56.
                for (int32_t i = 0; i < length; ++i)
                    ReachAt(pass, elements + static_cast<size_t>(i) * static_cast<size_t>(klass->elementSize), element->referenceOffsets);
            }
            return;
        }
        case ClassCategory::ValueType:
            // The offsets of a value type count from the value itself, which starts 16 bytes into
            // the boxed object.
            ReachAt(pass, base + 16, klass->referenceOffsets); // a box
            return;
        case ClassCategory::Reference:
            ReachAt(pass, base, klass->referenceOffsets);
            return;
        default:
            return;
    }
}

// Runs the queue down to empty with an explicit stack, so a long linked chain costs queue space
// and not native stack depth. Non-matching objects are still followed, since a match may lie
// behind them.
void Drain(ReachabilityPass* pass)
{
    while (!pass->pending.Empty())
    {
        System::Object* object = pass->pending.PopBack();
        if (pass->filter != nullptr && ClassDerivesFrom(ObjectClass(object), pass->filter))
        {
            pass->batch.PushBack(object);
            // With a capacity of 2 and five matches the callback gets 2, 2 and then 1, the last
            // from the Flush after the loop.
            if (pass->batch.Size() >= pass->batchCapacity)
                Flush(pass);
        }
        ReachChildren(pass, object);
    }
    Flush(pass);
}

// Queues what the static fields of one class refer to, without draining. Literal fields and fields
// with no address are skipped, as they offer no slot to read.
void ReachStatics(ReachabilityPass* pass, const Class* klass)
{
    for (const Field* field : klass->fields)
    {
        if ((field->flags & kFieldStatic) == 0 || (field->flags & kFieldLiteral) != 0 || field->staticAddress == nullptr)
            continue;
        const Class* type = field->type->klass;
        const char* address = static_cast<const char*>(field->staticAddress);
        if (type->IsReferenceType())
            Reach(pass, *reinterpret_cast<System::Object* const*>(address));
        else
            ReachAt(pass, address, type->referenceOffsets);
    }
}
} // namespace

ReachabilityPass* BeginReachability(Class* filterClass, int32_t batchCapacity, ReachabilityReport report, void* userData,
                                    WorldCallback onStop, WorldCallback onRestart)
{
    ORVEL_GUARD(!(report == nullptr || batchCapacity <= 0 || !IsStarted()),
                "BeginReachability needs a started runtime, a report callback and a batch capacity", nullptr);
    ReachabilityPass* pass = new ReachabilityPass();
    pass->filter = filterClass;
    pass->report = report;
    pass->userData = userData;
    pass->onRestart = onRestart;
    pass->batchCapacity = static_cast<size_t>(batchCapacity);
    // Both reservations come before the world is stopped, so a failure can return null with script
    // threads still running and neither callback called.
    if (!pass->batch.Reserve(pass->batchCapacity) || !pass->pending.Reserve(4096))
    {
        ErrorString("BeginReachability could not reserve its working memory");
        delete pass;
        return nullptr;
    }
    if (onStop != nullptr)
        onStop();
    Gc::StopWorld();
    return pass;
}

void ReachabilityFromRoot(ReachabilityPass* pass, System::Object* root)
{
    if (pass == nullptr || root == nullptr)
        return;
    Reach(pass, root);
    Drain(pass);
}

// Queues the statics of every opened image first and drains once at the end. Each generic instance
// is visited besides its definition, because it has static fields of its own.
void ReachabilityFromStatics(ReachabilityPass* pass)
{
    if (pass == nullptr)
        return;
    for (Image* image : Runtime().images)
    {
        if (!image->opened)
            continue;
        for (const Class* klass : image->classes)
        {
            ReachStatics(pass, klass);
            for (const Class* instance : klass->genericInstances)
                ReachStatics(pass, instance);
        }
    }
    Drain(pass);
}

void EndReachability(ReachabilityPass* pass)
{
    if (pass == nullptr)
        return;
    // Threads restart before the pass is deleted, so the allocator is not entered while a stopped
    // thread might hold its lock. The callback is copied out first because the pass is gone by the
    // time it runs.
    Gc::StartWorld();
    WorldCallback onRestart = pass->onRestart;
    delete pass;
    if (onRestart != nullptr)
        onRestart();
}
} // namespace Durnex
