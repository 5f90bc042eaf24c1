#pragma once
#include <coroutine>
#include <cstddef>
#include "Platform/ScriptRuntime/ScriptObject.h"

// Iterator methods for script code, written as C++20 coroutines:
//
//   Durnex::Enumerator Blink() {
//       co_yield nullptr;                      // next frame
//       co_yield Durnex::New<WaitForSeconds>(0.5f);
//   }
//
// Calling one makes a script enumerator (System.Collections.IEnumerator)
// without running any of the body; each MoveNext runs it to the next
// co_yield, whose value becomes Current. The coroutine frame lives on the
// collected heap, so the locals it holds keep their objects alive; it goes
// when the enumerator is collected (its finalizer destroys the locals) or
// disposed. Exceptions raised in the body come out of MoveNext.
//
// A body that runs the same loop again and again (an animation's frame loop
// started anew for every play) can end each run with
//
//       co_yield Durnex::EndOfRun{};
//
// MoveNext then answers false as for an ended body, but the frame stays
// suspended there: Restart makes the same enumerator run on from that point
// (the start of the next run) at its next MoveNext, with nothing allocated.

namespace Durnex
{
class Iterator;

// Yielded by an iterator method to end one run and keep its frame (above).
struct EndOfRun
{
};

class Enumerator
{
public:
    struct promise_type
    {
        Iterator* iterator = nullptr;

        static void* operator new(size_t size) noexcept;
        static void operator delete(void* frame) noexcept;
        static Enumerator get_return_object_on_allocation_failure() noexcept { return Enumerator(nullptr); }
        Enumerator get_return_object() noexcept;
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(System::Object* value) noexcept;
        template<class T>
        std::suspend_always yield_value(const Ref<T>& value) noexcept
        {
            return yield_value(static_cast<System::Object*>(value.Get()));
        }
        std::suspend_always yield_value(std::nullptr_t) noexcept { return yield_value(static_cast<System::Object*>(nullptr)); }
        std::suspend_always yield_value(EndOfRun) noexcept;
        void return_void() noexcept {}
        // The exception leaves through MoveNext; the body is then finished.
        void unhandled_exception() { throw; }
    };

    explicit Enumerator(Iterator* iterator) : m_Iterator(iterator) {}
    // The script enumerator object (null when it could not be made).
    System::Object* Object() const;
    Ref<Iterator> Get() const { return Ref<Iterator>(m_Iterator); }

private:
    Iterator* m_Iterator;
};

// The script object behind every iterator method (class Durnex.Iterator,
// which implements System.Collections.IEnumerator and System.IDisposable).
class Iterator final : public System::Object
{
public:
    Ref<System::Object> m_Current;
    void* m_Frame; // the coroutine frame
    int32_t m_State;
    // Set while the body waits at an EndOfRun (the state is then finished).
    bool m_RunEnded;

    // Runs the body to its next co_yield; false once it has ended.
    bool MoveNext();
    Ref<System::Object> get_Current() { return m_Current; }
    // Iterator methods cannot restart: raises NotSupportedException.
    void Reset();
    // Ends the iterator at once; the locals of the body are destroyed.
    void Dispose();
    // After a run that ended at an EndOfRun: the iterator is not started
    // again, and its next MoveNext resumes the body after that yield. False
    // (and nothing changes) for an iterator in any other state.
    bool Restart();
    void Finalize() override;

    enum State : int32_t
    {
        kNotStarted = 0,
        kSuspended = 1,
        kRunning = 2,
        kFinished = 3,
    };
};

namespace Detail
{
template<>
struct CppType<Enumerator>
{
    static constexpr bool kReference = true;
    static Class* GetClass();
    static System::Object* ToObject(const Enumerator& value) { return value.Object(); }
};
} // namespace Detail
} // namespace Durnex
