// The unboxed step of an iterator method's enumerator, for coroutines that
// step every frame.
#include "Platform/ScriptRuntime/RuntimeInternals.h"
#include "Runtime/Durnex/ScriptingRuntimeCoroutines.h"

bool MoveNextWithoutBoxing(ScriptMethodRef moveNext, ScriptingObjectPtr enumerator, bool* more, ScriptingExceptionPtr* exception)
{
    return Durnex::Detail::MoveNextUnboxed(moveNext.method, static_cast<System::Object*>(enumerator), more, exception);
}
