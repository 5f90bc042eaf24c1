#include "ScriptAPI/AsyncOperation.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
void RegisterAsyncOperationClass(Durnex::Image* image)
{
    Durnex::ClassBuilder<AsyncOperation>(image, "OrvelEngine", "AsyncOperation")
        .Parent<YieldDirective>()
        .Field("m_Ptr", &AsyncOperation::m_Ptr, {.flags = Durnex::kFieldPrivate})
        .Constructor<&AsyncOperation::ctor>()
        .Build();
}
} // namespace OrvelEngine
