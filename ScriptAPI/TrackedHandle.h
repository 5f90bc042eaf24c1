#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptObject.h"

namespace OrvelEngine
{
using Durnex::Ref;

// OrvelEngine.TrackedHandle: a script object that stands for a native
// object by its address rather than an instance id. Equality and the hash
// go by the handle alone; a zero handle counts as null.
class TrackedHandle : public System::Object
{
public:
    void* m_Ptr;

    static bool op_Equality(Ref<TrackedHandle> x, Ref<TrackedHandle> y);
    static bool op_Inequality(Ref<TrackedHandle> x, Ref<TrackedHandle> y) { return !op_Equality(x, y); }
    // Objects of another class compare as null.
    bool Equals(System::Object* other) override;
    // The same, for scripts, which pass the other object as a reference.
    bool SameHandleAs(Ref<System::Object> other) { return Equals(other.Get()); }
    // The handle's low 32 bits.
    int32_t GetHashCode() override;
};

void RegisterTrackedHandleClass(Durnex::Image* image);
} // namespace OrvelEngine
