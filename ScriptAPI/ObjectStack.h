#pragma once
#include "Platform/ScriptRuntime/ScriptStack.h"

namespace Durnex
{
struct Image;
}

namespace OrvelEngine
{
using Durnex::Ref;

// OrvelEngine.ObjectStack: the class library's stack of objects, as the
// immediate-mode GUI's layout keeps its groups, starting with room for 16.
class ObjectStack : public System::Collections::Stack
{
public:
    static constexpr int32_t kInitialCapacity = 16;

    void ctor() { System::Collections::Stack::ctor(kInitialCapacity); }
};

void RegisterObjectStackClass(Durnex::Image* image);
} // namespace OrvelEngine
