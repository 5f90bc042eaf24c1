#pragma once
#include "Platform/ScriptRuntime/ScriptObject.h"

namespace Durnex
{
struct Image;
}

namespace OrvelEngine
{
using Durnex::Ref;

// OrvelEngine.YieldDirective: base of the objects a coroutine yields to the
// engine's scheduler; the engine tells them apart by their classes.
class YieldDirective : public System::Object
{
public:
    // Base object construction only; the yield classes' constructors start here.
    void ctor() {}
};

// OrvelEngine.Coroutine: the script's handle on a running coroutine. Only
// the engine makes these, with the coroutine record in the native pointer.
class Coroutine : public YieldDirective
{
public:
    void* m_Ptr;

    // Hands the record back to the engine (its release call), then runs the
    // root finalizer; an exception of the call is raised again after it.
    void Finalize() override;
};

void RegisterYieldDirectiveClasses(Durnex::Image* image);
} // namespace OrvelEngine
