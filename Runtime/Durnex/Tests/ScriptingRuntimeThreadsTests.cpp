// Thread attachment: the interface's own calls and Core's attachment table,
// which gets the runtime's calls when the interface starts the runtime.
#include <gtest/gtest.h>
#include <thread>
#include "Runtime/Core/Containers.h"
#include "Runtime/Durnex/Tests/ScriptingRuntimeTestImage.h"

namespace ScriptingRuntimeTest
{
// The worker only stores results, and the main thread checks them after the join, so no variable
// is read while the worker may still write it.
TEST_F(RuntimeInterfaceTest, StartingTheRuntimeLetsOtherThreadsAttachThroughTheTable)
{
    ScriptDomain domain = ScriptRuntimeDomain();
    ASSERT_NE(domain, nullptr);
    ThreadId attached = 0;
    bool hadRecord = false;
    bool nestedKeptRecord = false;
    bool firstDetach = false;
    bool secondDetach = false;
    // These two start as the opposite of what is expected, so they pass only if the worker really
    // stored a result.
    bool recordAfterDetach = true;
    bool thirdDetach = true;
    std::thread worker([&] {
        attached = AttachScriptingThread(domain);
        ScriptThread record = CurrentScriptThread();
        hadRecord = record != nullptr;
        // Nested attach calls are counted, not repeated.
        AttachScriptingThread(domain);
        nestedKeptRecord = CurrentScriptThread() == record;
        // Two attaches need two detaches: the count goes from 2 to 1 to 0, the record is then
        // gone, and the third call has nothing to undo and returns false.
        firstDetach = DetachScriptingThread();
        secondDetach = DetachScriptingThread();
        recordAfterDetach = CurrentScriptThread() != nullptr;
        thirdDetach = DetachScriptingThread();
    });
    worker.join();
    EXPECT_NE(attached, 0u);
    EXPECT_TRUE(hadRecord);
    EXPECT_TRUE(nestedKeptRecord);
    EXPECT_TRUE(firstDetach);
    EXPECT_TRUE(secondDetach);
    EXPECT_FALSE(recordAfterDetach);
    EXPECT_FALSE(thirdDetach);
    EXPECT_EQ(CountLogged(kLogKindError, ""), 0);
}

// Unlike the table's calls, direct attaches are not counted: after two of them, a single detach
// leaves the thread without a record.
TEST_F(RuntimeInterfaceTest, DirectAttachGivesTheSameRecordTwiceAndRefusesANullDomain)
{
    ScriptThread first = nullptr;
    ScriptThread second = nullptr;
    // A non-null placeholder, never dereferenced, so a null seen later must have come from the
    // call.
    ScriptThread withoutDomain = reinterpret_cast<ScriptThread>(1);
    ScriptThread afterDetach = reinterpret_cast<ScriptThread>(1);
    std::thread worker([&] {
        withoutDomain = AttachThreadToScriptRuntime(nullptr);
        first = AttachThreadToScriptRuntime(ScriptRuntimeDomain());
        second = AttachThreadToScriptRuntime(ScriptRuntimeDomain());
        DetachThreadFromScriptRuntime(first);
        afterDetach = CurrentScriptThread();
        // A null record is ignored.
        DetachThreadFromScriptRuntime(nullptr);
    });
    worker.join();
    EXPECT_EQ(withoutDomain, nullptr);
    EXPECT_EQ(CountLogged(kLogKindError, "without its domain"), 1);
    // Without this check two failed attaches would compare equal as nulls and pass.
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(afterDetach, nullptr);
    // The main thread started the runtime and is attached.
    EXPECT_NE(CurrentScriptThread(), nullptr);
}

// Uses no fixture, so this test does not start the runtime. After a fixture test in the same
// process it relies on TearDown having shut the engine down.
TEST(RuntimeInterfaceStartTest, BeforeTheRuntimeStartsOtherThreadsCannotAttach)
{
    // Starts at 1 because 0 is the result for a refused attach.
    ThreadId attached = 1;
    std::thread worker([&] { attached = AttachScriptingThread(nullptr); });
    worker.join();
    EXPECT_EQ(attached, 0u);
    EXPECT_FALSE(IsScriptingRuntimeStarted());
    EXPECT_EQ(OpenScriptImage("GameScripts.dll"), nullptr);
}
} // namespace ScriptingRuntimeTest
