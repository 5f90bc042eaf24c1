#include "ScriptAPI/YieldDirective.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
ScriptCall<void(System::Object*)> s_ReleaseCoroutine("OrvelEngine.Coroutine::ReleaseCoroutine()");
} // namespace

void Coroutine::Finalize()
{
    try
    {
        s_ReleaseCoroutine(this);
    }
    catch (const DurnexExceptionWrapper&)
    {
        System::Object::Finalize();
        throw;
    }
    System::Object::Finalize();
}

void RegisterYieldDirectiveClasses(Durnex::Image* image)
{
    using Durnex::ClassBuilder;
    ClassBuilder<YieldDirective>(image, "OrvelEngine", "YieldDirective").Constructor<&YieldDirective::ctor>().Build();
    ClassBuilder<Coroutine>(image, "OrvelEngine", "Coroutine")
        .Parent<YieldDirective>()
        .Sealed()
        .Field("m_Ptr", &Coroutine::m_Ptr, {.flags = Durnex::kFieldPrivate})
        .Build();
}
} // namespace OrvelEngine
