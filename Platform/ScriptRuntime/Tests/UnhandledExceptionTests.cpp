// The domain's unhandled-exception event: which exceptions reach it (a call
// without an exception slot, the top of a thread's work), what its handlers
// are given, and what happens without handlers or when a handler raises.
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "Platform/ScriptRuntime/ScriptAppDomain.h"
#include "Platform/ScriptRuntime/Tests/RuntimeFixture.h"

using namespace Durnex;
using namespace TestScripts;

namespace
{
// One entry per call of Listen, with raw object pointers that are meant for comparison within the
// same test.
struct Heard
{
    System::Object* sender;
    System::Object* thrown;
    bool terminating;
    std::thread::id thread;
};
// Has no lock. The thread test reads it only after joining the worker that wrote it.
std::vector<Heard> s_Heard;

void Listen(Ref<System::Object> sender, Ref<System::UnhandledExceptionEventArgs> arguments)
{
    s_Heard.push_back({sender.Get(), arguments->get_ExceptionObject().Get(), arguments->get_IsTerminating(), std::this_thread::get_id()});
}

// Records nothing before it raises, so entries in s_Heard come from Listen alone.
void ListenAndRaise(Ref<System::Object>, Ref<System::UnhandledExceptionEventArgs>)
{
    ThrowInvalidOperationException("handler trouble");
}

class UnhandledExceptionTest : public RuntimeTest
{
protected:
    void SetUp() override
    {
        // The base sets the runtime up first, since New and FindMethod below need it.
        RuntimeTest::SetUp();
        s_Heard.clear();
        mover = New<Mover>().Get();
        fail = FindMethod(ClassOf<Mover>(), "Fail", 0, 0);
        ASSERT_NE(fail, nullptr);
    }
    void TearDown() override
    {
        // The runtime stays up between tests: its domain keeps its handlers.
        System::AppDomain::get_CurrentDomain()->UnhandledException.Clear();
        s_Heard.clear();
        RuntimeTest::TearDown();
    }
    // Creates a handler at each call; a test that removes one keeps the reference it added.
    static Ref<System::UnhandledExceptionEventHandler> Listener()
    {
        return System::UnhandledExceptionEventHandler::Create<&Listen>();
    }

    Mover* mover = nullptr;
    Method* fail = nullptr;
};
} // namespace

TEST_F(UnhandledExceptionTest, OneDomainObjectPerStart)
{
    Ref<System::AppDomain> domain = System::AppDomain::get_CurrentDomain();
    ASSERT_NE(domain.Get(), nullptr);
    EXPECT_EQ(System::AppDomain::get_CurrentDomain().Get(), domain.Get());
    EXPECT_STREQ(ClassName(ObjectClass(domain.Get())), "AppDomain");
}

TEST_F(UnhandledExceptionTest, ACallWithoutSlotHandsItsExceptionToTheHandlersWithTheDomainAsSender)
{
    System::AppDomain::get_CurrentDomain()->add_UnhandledException(Listener());
    // The null slot is what makes the exception unhandled; the call itself then returns null.
    EXPECT_EQ(Invoke(fail, mover, nullptr, nullptr), nullptr);
    ASSERT_EQ(s_Heard.size(), 1u);
    EXPECT_EQ(s_Heard[0].sender, System::AppDomain::get_CurrentDomain().Get());
    ASSERT_NE(s_Heard[0].thrown, nullptr);
    EXPECT_EQ(ObjectClass(s_Heard[0].thrown), ClassOf<System::ArgumentException>());
    EXPECT_EQ(StringToUtf8(static_cast<System::Exception*>(s_Heard[0].thrown)->get_Message()), "bad speed 42");
    EXPECT_FALSE(s_Heard[0].terminating);

    // The converting form too; a caller that takes the exception handles it.
    EXPECT_EQ(InvokeConverting(fail, mover, nullptr, 0, nullptr), nullptr);
    // One more than before, from the converting call. The two calls below pass a slot and leave
    // the count at 2.
    EXPECT_EQ(s_Heard.size(), 2u);
    System::Object* taken = nullptr;
    Invoke(fail, mover, nullptr, &taken);
    InvokeConverting(fail, mover, nullptr, 0, &taken);
    EXPECT_NE(taken, nullptr);
    EXPECT_EQ(s_Heard.size(), 2u);
    // An exception that a handler heard is not logged as an error as well.
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(UnhandledExceptionTest, WithoutHandlersTheExceptionIsLoggedOnce)
{
    Invoke(fail, mover, nullptr, nullptr);
    EXPECT_EQ(CountLogged(kLogKindError, "Unhandled script exception: System.ArgumentException: bad speed 42"), 1);
    EXPECT_EQ(ErrorCount(), 1);
}

TEST_F(UnhandledExceptionTest, AHandlerThatRaisesIsLoggedAndTheOthersBeforeItRan)
{
    Ref<System::AppDomain> domain = System::AppDomain::get_CurrentDomain();
    domain->add_UnhandledException(Listener());
    // Added second on purpose: Listen has already recorded its entry when this one raises.
    domain->add_UnhandledException(System::UnhandledExceptionEventHandler::Create<&ListenAndRaise>());
    EXPECT_EQ(Invoke(fail, mover, nullptr, nullptr), nullptr);
    EXPECT_EQ(s_Heard.size(), 1u);
    // The log names the handler's own exception, not the "bad speed 42" that set the event off.
    EXPECT_EQ(CountLogged(kLogKindError, "An unhandled-exception handler raised System.InvalidOperationException: handler trouble"), 1);
}

// The same handler is added twice and removed once, which leaves one registration and so one
// entry. After the second removal nothing hears the next exception: the count stays at 1 and the
// error log gets its single line.
TEST_F(UnhandledExceptionTest, ARemovedHandlerHearsNothingMore)
{
    Ref<System::AppDomain> domain = System::AppDomain::get_CurrentDomain();
    Ref<System::UnhandledExceptionEventHandler> listener = Listener();
    domain->add_UnhandledException(listener);
    domain->add_UnhandledException(listener);
    domain->remove_UnhandledException(listener);
    Invoke(fail, mover, nullptr, nullptr);
    EXPECT_EQ(s_Heard.size(), 1u);
    domain->remove_UnhandledException(listener);
    Invoke(fail, mover, nullptr, nullptr);
    EXPECT_EQ(s_Heard.size(), 1u);
    EXPECT_EQ(ErrorCount(), 1); // logged, as without handlers
}

TEST_F(UnhandledExceptionTest, TheTopOfAThreadsWorkReportsOnThatThread)
{
    System::AppDomain::get_CurrentDomain()->add_UnhandledException(Listener());
    // Both flags start with the value opposite to the expected one, so the checks pass only if the
    // worker assigned them.
    bool normal = false;
    bool failed = true;
    std::thread::id workerId;
    std::thread worker([&] {
        // The worker attaches to the domain before it creates objects or raises, and detaches the
        // same record when done.
        ThreadRecord* record = AttachThread(GetDomain());
        workerId = std::this_thread::get_id();
        normal = RunWithUnhandledExceptionCatcher([](void*) { New<Mover>(); }, nullptr);
        failed = RunWithUnhandledExceptionCatcher([](void*) { ThrowNotSupportedException("not on this thread"); }, nullptr);
        DetachThread(record);
    });
    // The join makes the captured locals and s_Heard readable here without a lock.
    worker.join();
    EXPECT_TRUE(normal);
    EXPECT_FALSE(failed);
    // A single entry shows that the run which ended normally reported nothing.
    ASSERT_EQ(s_Heard.size(), 1u);
    EXPECT_EQ(s_Heard[0].thread, workerId);
    EXPECT_EQ(ObjectClass(s_Heard[0].thrown), ClassOf<System::NotSupportedException>());
    // Without a function there is nothing to run, and the result is false, as for a failed run.
    EXPECT_FALSE(RunWithUnhandledExceptionCatcher(nullptr, nullptr));
}
