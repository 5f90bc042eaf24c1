// Iterator methods: C++ coroutines whose frames live on the collected heap,
// stepped through a script enumerator object.
#include <cxxabi.h>
#include <exception>
#include "Platform/ScriptRuntime/GcHeap.h"
#include "Platform/ScriptRuntime/RuntimeInternals.h"
#include "Platform/ScriptRuntime/RuntimeState.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"

namespace Durnex
{
namespace
{
using Handle = std::coroutine_handle<Enumerator::promise_type>;

// The MoveNext of Durnex.Iterator, as registered with the running corlib.
const Method* s_IteratorMoveNext = nullptr;

// Falls back to the ready-made out-of-memory instance when the exception object itself can't be
// created, so the exception slot gets a value without a second allocation.
void NoteNativeFailure(System::Object** exception, const std::string& message)
{
    System::Exception* failure = NewExceptionOfClass(Defaults().executionEngine, message.c_str());
    *exception = failure != nullptr ? failure : Defaults().outOfMemoryInstance;
}

void DestroyFrame(Iterator* iterator)
{
    // MoveNext, Dispose and Finalize can each reach this for one iterator. The null check, with
    // the reset below, keeps the locals from being destroyed twice.
    if (iterator->m_Frame == nullptr)
        return;
    // A coroutine may only be destroyed while suspended, so Dispose and Finalize check for
    // kRunning before coming here.
    Handle::from_address(iterator->m_Frame).destroy(); // runs the destructors of live locals
    iterator->m_Frame = nullptr;
}
} // namespace

void* Enumerator::promise_type::operator new(size_t size) noexcept
{
    // A null result from this operator new makes the coroutine return
    // get_return_object_on_allocation_failure(), an Enumerator without an iterator.
    ORVEL_GUARD(Detail::CurrentThreadAttached(),
                "An iterator method was called on a thread that is not attached to the script runtime", nullptr);
    // Scanned: the frame holds the body's references.
    return Gc::AllocateScanned(size);
}

void Enumerator::promise_type::operator delete(void*) noexcept
{
    // The collector reclaims the frame once nothing points at it.
}

Enumerator Enumerator::promise_type::get_return_object() noexcept
{
    auto* made = static_cast<Iterator*>(NewObject(ClassOf<Iterator>()));
    // The body never runs in this case: it is still to stop at initial_suspend and nobody holds
    // its handle, so yield_value can't meet a null iterator.
    if (made == nullptr)
        return Enumerator(nullptr);
    // Links both ways: MoveNext finds the frame through m_Frame, and yield_value finds the object
    // to write to through the promise.
    made->m_Frame = Handle::from_promise(*this).address();
    iterator = made;
    return Enumerator(made);
}

std::suspend_always Enumerator::promise_type::yield_value(System::Object* value) noexcept
{
    iterator->m_Current = value;
    return {};
}

std::suspend_always Enumerator::promise_type::yield_value(EndOfRun) noexcept
{
    iterator->m_Current = nullptr;
    // The coroutine isn't done() at this yield, so the flag is what lets MoveNext tell it from an
    // ordinary one.
    iterator->m_RunEnded = true;
    return {};
}

System::Object* Enumerator::Object() const
{
    return m_Iterator;
}

bool Iterator::MoveNext()
{
    // Reached when the body calls MoveNext on its own enumerator; resuming a coroutine that isn't
    // suspended is undefined behaviour.
    if (m_State == kRunning)
        ThrowInvalidOperationException("The iterator is already running.");
    // kFinished also covers a wait at EndOfRun, so further calls keep answering false until
    // Restart changes the state.
    if (m_State == kFinished || m_Frame == nullptr)
        return false;
    Handle handle = Handle::from_address(m_Frame);
    // Must be set before resume(), since nested MoveNext and Dispose calls are refused by this
    // state.
    m_State = kRunning;
    try
    {
        handle.resume();
    }
    catch (...)
    {
        m_State = kFinished;
        m_Current = nullptr;
        // Destroying is allowed here: an exception that leaves unhandled_exception puts the
        // coroutine at its final suspend point.
        DestroyFrame(this);
        throw;
    }
    // The handle is still valid after the body ends because final_suspend suspends; otherwise the
    // frame would have destroyed itself.
    if (handle.done())
    {
        m_State = kFinished;
        m_Current = nullptr;
        DestroyFrame(this);
        return false;
    }
    if (m_RunEnded)
    {
        // The run is over; the frame waits for a restart (or the collector).
        m_State = kFinished;
        return false;
    }
    m_State = kSuspended;
    return true;
}

// For a body yielding a, EndOfRun, b, MoveNext answers true, then false; after Restart it answers
// true with b as Current. A second Restart before that MoveNext returns false, because m_RunEnded
// is already cleared.
bool Iterator::Restart()
{
    if (m_State != kFinished || !m_RunEnded || m_Frame == nullptr)
        return false;
    m_RunEnded = false;
    m_State = kNotStarted;
    return true;
}

// The return value says whether the call was handled here. On false, neither output has been
// written and the body hasn't moved; on true, the step's result is in *more and anything raised is
// in *exception.
bool Detail::MoveNextUnboxed(const Method* moveNext, System::Object* target, bool* more, System::Object** exception)
{
    // The exact class match is what makes the static_cast below valid.
    if (moveNext == nullptr || moveNext != s_IteratorMoveNext || target == nullptr || ObjectClass(target) != moveNext->klass)
        return false;
    // What the invoke path does with a raising call, without its box.
    *more = false;
    *exception = nullptr;
    try
    {
        *more = static_cast<Iterator*>(target)->MoveNext();
    }
    catch (const DurnexExceptionWrapper& wrapper)
    {
        *exception = wrapper.Exception();
        NoteStackFrame(*exception, moveNext);
    }
    catch (abi::__forced_unwind&)
    {
        // This handler has to stand before catch (...), which would otherwise swallow the unwind.
        throw; // thread cancellation must keep unwinding
    }
    catch (const std::exception& native)
    {
        NoteNativeFailure(exception,
                          FormatString("A native exception escaped the script method Durnex.Iterator::MoveNext: %s", native.what()));
    }
    catch (...)
    {
        NoteNativeFailure(exception, "An unknown native exception escaped the script method Durnex.Iterator::MoveNext");
    }
    return true;
}

void Iterator::Reset()
{
    ThrowNotSupportedException("Iterator methods cannot be reset.");
}

void Iterator::Dispose()
{
    if (m_State == kRunning)
        ThrowInvalidOperationException("The iterator is running.");
    m_State = kFinished;
    // With the flag cleared and the frame gone, Restart refuses a disposed iterator.
    m_RunEnded = false;
    m_Current = nullptr;
    DestroyFrame(this);
}

void Iterator::Finalize()
{
    if (m_State != kRunning)
        DestroyFrame(this);
}

Class* Detail::CppType<Enumerator>::GetClass()
{
    return Defaults().iEnumerator;
}

void RegisterCorlibIterators(Image* corlib)
{
    Class* iterator = ClassBuilder<Iterator>(corlib, "Durnex", "Iterator")
        .Sealed()
        .Implements(Defaults().iEnumerator)
        .Implements(Defaults().iDisposable)
        .Field("m_Current", &Iterator::m_Current, {.flags = kFieldPrivate})
        .Field("m_Frame", &Iterator::m_Frame, {.flags = kFieldPrivate})
        .Field("m_State", &Iterator::m_State, {.flags = kFieldPrivate})
        .Method<&Iterator::MoveNext>("MoveNext", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&Iterator::get_Current>("get_Current", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&Iterator::Reset>("Reset", {.flags = kMethodPublic | kMethodVirtual})
        .Method<&Iterator::Dispose>("Dispose", {.flags = kMethodPublic | kMethodVirtual})
        .Build();
    // If the class wasn't built this stays null, and MoveNextUnboxed then declines every call.
    s_IteratorMoveNext = iterator != nullptr ? FindMethod(iterator, "MoveNext", 0, 0) : nullptr;
}
} // namespace Durnex
