#pragma once
// Private: what the runtime's parts share: the allocation path every script
// object goes through, and invocation details.
#include <cstddef>
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptTypes.h"

namespace Durnex::Detail
{
// Allocates (scanned or not), constructs the C++ object, sets the class and
// registers the finalizer. Null when the heap is exhausted or the calling
// thread is not attached (logged). Memory that is not scanned may be zeroed
// up to `clearedBytes` only, when the caller writes the rest at once.
System::Object* AllocateObject(Class* klass, size_t size, bool scanned, void (*construct)(void*),
                               size_t clearedBytes = SIZE_MAX);
void ConstructBox(void* memory);
void ConstructPlainObject(void* memory);
void ConstructRuntimeArray(void* memory);
// The vtable word an array constructor writes at byte 0.
const void* ArrayVtableOf(void (*construct)(void*));
// The calling thread's record while it is attached, else null. Trivial and
// initialized constantly, so the allocation paths read it in place.
extern constinit thread_local ThreadRecord* t_AttachedThread;
inline bool CurrentThreadAttached()
{
    return t_AttachedThread != nullptr;
}
void AttachMainThread();
void DetachMainThread();
// What Shutdown empties: every handle, the interned literals, the
// reflection objects of methods and the internal-call table.
void FreeAllHandles();
void ForgetLiterals();
void ForgetMethodInfoObjects();
void ForgetInternalCalls();
// The collector's finalizer for objects of finalizable classes.
void FinalizeScriptObject(void* object);

// Adds a line for a script method an exception passed through on its way
// out (innermost first) to the exception's stack trace text.
void NoteStackFrame(System::Object* exception, const Method* method);

// InvokeConverting that also tells whether the arguments were refused (as
// opposed to the method raising).
System::Object* InvokeConvertingChecked(const Method* method, void* target, System::Object** args, int32_t count,
                                        System::Object** exception, bool& rejected);
// MoveNext of an iterator method's enumerator without boxing its answer:
// true when `moveNext` is Durnex.Iterator's and `target` one of its
// enumerators; the call then ran, `more` holds its answer and the slot what
// it raised (as Invoke would have set them).
bool MoveNextUnboxed(const Method* moveNext, System::Object* target, bool* more, System::Object** exception);
} // namespace Durnex::Detail
