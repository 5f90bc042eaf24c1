#include "Runtime/BaseObject/ClassCallbacks.h"
#include <new>
#include "Runtime/BaseObject/ClassRegistryPrivate.h"
#include "Runtime/Core/Containers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// The duplicate-id report goes out with the same mode word as the memory
// manager's failure report: an error flagged for the console.
constexpr int kClassIdClashLogMode = 0x8011;

typedef DynamicArray<ClassCallbacks> CallbackVector;
CallbackVector* s_Callbacks = nullptr;

bool HasAnyCallback(const ClassCallbacks& entry)
{
    return entry.registration != nullptr || entry.init != nullptr || entry.postInit != nullptr || entry.cleanup != nullptr;
}

// The vector may grow and move while a step runs: index it anew each time.
void CallEach(ClassCallback ClassCallbacks::*step)
{
    for (size_t i = 0; s_Callbacks != nullptr && i < s_Callbacks->Size(); ++i)
    {
        if (ClassCallback callback = (*s_Callbacks)[i].*step)
            callback();
    }
}
} // namespace

void AddClassCallbacks(ClassID classId, ClassCallback registration, ClassCallback init, ClassCallback postInit,
                       ClassCallback cleanup)
{
    ORVEL_GUARD(!(static_cast<uint32_t>(classId) >= kClassIdCount),
                FormatString("Class id %d is outside 0-%d; its class callbacks are ignored", classId, kClassIdCount - 1));
    if (s_Callbacks == nullptr)
    {
        void* memory = ORVEL_MALLOC(kMemBaseObject, sizeof(CallbackVector));
        if (memory == nullptr)
            return;
        s_Callbacks = new (memory) CallbackVector(kMemBaseObject);
    }
    const size_t index = static_cast<size_t>(classId);
    if (s_Callbacks->Size() <= index)
    {
        s_Callbacks->ResizeInitialized(index + 1, ClassCallbacks{nullptr, nullptr, nullptr, nullptr});
        if (s_Callbacks->Size() <= index)
            return;
    }
    ClassCallbacks& entry = (*s_Callbacks)[index];
    if (HasAnyCallback(entry))
    {
        LogMessage(FormatString("ClassID: %d is already registered. ClassID's have to be unique", classId).c_str(), 0, "",
                   __LINE__, kClassIdClashLogMode, 0, 0);
    }
    entry = ClassCallbacks{registration, init, postInit, cleanup};
}

void CallAllClassRegistrations()
{
    CallEach(&ClassCallbacks::registration);
    BuildDerivedClassMatrix();
}

void CallAllClassInits()
{
    CallEach(&ClassCallbacks::init);
}

void CallAllClassPostInits()
{
    CallEach(&ClassCallbacks::postInit);
}

void CallAllClassCleanups()
{
    CallEach(&ClassCallbacks::cleanup);
    if (s_Callbacks == nullptr)
        return;
    s_Callbacks->~CallbackVector();
    ORVEL_FREE(kMemBaseObject, s_Callbacks);
    s_Callbacks = nullptr;
}
