/*
 * Ties the life of the engine's coroutine record to the script handle: finalizing the handle
 * releases the record through a script call, then runs the base finalizer.
 */
#include "ScriptAPI/Coroutine.h"
#include <cstddef>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/ScriptFieldOffset.h"

namespace OrvelEngine
{
namespace
{
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_ReleaseCoroutine("OrvelEngine.Coroutine::ReleaseCoroutine()");
} // namespace

// The engine finds its record right after the object header.
static_assert(ORVEL_SCRIPT_FIELD_OFFSET(Coroutine, m_Ptr) == 16);

void Coroutine::ReleaseCoroutine()
{
    s_ReleaseCoroutine(this);
}

void Coroutine::Finalize()
{
    // Holds a release exception until the base finalizer has run; null means the release
    // succeeded.
    System::Exception* raised = nullptr;
    try
    {
        ReleaseCoroutine();
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        // Only noted here, since raising at this point would skip YieldDirective::Finalize.
        raised = wrapper.Exception();
    }
    YieldDirective::Finalize();
    if (raised != nullptr)
        Durnex::Raise(raised);
}

void RegisterCoroutineClass(Durnex::Image* image)
{
    using namespace Durnex;
    // The field and the release method are private, so script code has no public way to release
    // the record early.
    ClassBuilder<Coroutine>(image, "OrvelEngine", "Coroutine")
        .Parent<YieldDirective>()
        .Sealed()
        .Field("m_Ptr", &Coroutine::m_Ptr, {.flags = kFieldPrivate})
        .Method<&Coroutine::ReleaseCoroutine>("ReleaseCoroutine", {.flags = kMethodPrivate})
        .Build();
}
} // namespace OrvelEngine
