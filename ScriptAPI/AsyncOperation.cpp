#include "ScriptAPI/AsyncOperation.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_InternalDestroy("OrvelEngine.AsyncOperation::InternalDestroy()");
} // namespace

void AsyncOperation::Finalize()
{
    // An operation object that the engine never filled holds nothing to drop.
    if (m_Ptr != nullptr)
        s_InternalDestroy(this);
}

void RegisterAsyncOperationClass(Durnex::Image* image)
{
    Durnex::ClassBuilder<AsyncOperation>(image, "OrvelEngine", "AsyncOperation")
        .Parent<YieldDirective>()
        .Field("m_Ptr", &AsyncOperation::m_Ptr, {.flags = Durnex::kFieldPrivate})
        .Constructor<&AsyncOperation::ctor>()
        .Build();
}
} // namespace OrvelEngine
