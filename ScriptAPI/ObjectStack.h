#pragma once
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptObject.h"

namespace Durnex
{
struct Image;
}

namespace OrvelEngine
{
using Durnex::Ref;

// OrvelEngine.ObjectStack: a last-in, first-out stack of objects, as the
// immediate-mode GUI's layout keeps its groups. It starts empty with room
// for 16 and doubles when full.
class ObjectStack : public System::Object
{
public:
    static constexpr int32_t kInitialCapacity = 16;

    Ref<Durnex::Array<Ref<System::Object>>> _array;
    int32_t _size;

    void ctor();
    int32_t get_Count() { return _size; }
    void Push(Ref<System::Object> item);
    // Both raise InvalidOperationException on an empty stack.
    Ref<System::Object> Pop();
    Ref<System::Object> Peek();
    void Clear();
};

void RegisterObjectStackClass(Durnex::Image* image);
} // namespace OrvelEngine
