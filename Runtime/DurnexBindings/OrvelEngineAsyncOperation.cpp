// Native body of OrvelEngine.AsyncOperation: the script object's finalizer
// drops the reference it holds on the engine's operation.
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

namespace
{
constexpr int kHandleOffset = 16;

// The handle stays as it is: the finalizer is the only caller, once.
void AsyncOperation_InternalDestroy(ScriptingObjectPtr self)
{
    AsyncOperation* operation =
        self != nullptr ? *reinterpret_cast<AsyncOperation**>(reinterpret_cast<char*>(self) + kHandleOffset) : nullptr;
    if (operation == nullptr)
        ThrowNullReferenceException("GetRef");
    operation->RemoveReference();
}
} // namespace

void RegisterOrvelEngineAsyncOperationBindings()
{
    RegisterInternalCall("OrvelEngine.AsyncOperation::InternalDestroy", &AsyncOperation_InternalDestroy);
}
