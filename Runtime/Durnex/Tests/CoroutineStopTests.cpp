// Stopping coroutines: by name, enumerator or record, all of them when the
// game object is deactivated or the behaviour destroyed; and the starts that
// are refused.
#include <gtest/gtest.h>
#include <algorithm>
#include "Runtime/Durnex/Tests/CoroutineTestImage.h"

namespace
{
using namespace CoroutineTest;

// Starts coroutines, ends them in one of several ways and runs further frames to show which steps
// still come. A start runs the first step at once, so the notes contain A0, B0 or S0 even when the
// coroutine is stopped straight afterwards. Most tests also count the live records at the end: a
// record goes away once both the script's handle and the engine have let go of it. Handles are
// therefore dropped at the start through StartDropped, or kept for inspection and released by
// hand.
class CoroutineStopTest : public Fixture
{
protected:
    static int Count(const std::string& name)
    {
        const std::vector<std::string> names = StepNames();
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }
};

// Two coroutines share a name to show that the stop does not end at the first match. The name must
// match in full: YieldNullToo begins with YieldNull and runs on.
TEST_F(CoroutineStopTest, StopByNameStopsEveryQueuedCoroutineOfThatNameAndNoOther)
{
    DurnexBehaviour* behaviour = MakeScripted();
    StartDropped(*behaviour, "YieldNull");
    StartDropped(*behaviour, "YieldNull");
    StartDropped(*behaviour, "YieldNullToo");
    ASSERT_EQ(behaviour->GetCoroutines().Count(), 3u);
    behaviour->StopCoroutineByName("YieldNull");
    EXPECT_EQ(behaviour->GetCoroutines().Count(), 1u);
    RunFrames(3);
    EXPECT_EQ(StepNames(), std::vector<std::string>({"A0", "A0", "B0", "B1", "B2"}));
    EXPECT_TRUE(m_Log->Errors().empty());
    // Stopping gives back the references of the cancelled steps, and the handles were dropped at
    // the start, so nothing keeps a record alive.
    EXPECT_EQ(CountLiveCoroutineRecords(), 0);
}

TEST_F(CoroutineStopTest, StopByEnumeratorOrRecordStopsThatCoroutineOnly)
{
    enum class Way
    {
        Enumerator,
        Record,
        RecordTwice,
    };
    for (Way way : {Way::Enumerator, Way::Record, Way::RecordTwice})
    {
        SCOPED_TRACE(static_cast<int>(way));
        Steps().clear();
        DurnexBehaviour* behaviour = MakeScripted();
        // Both coroutines come from the same method but from separate enumerators, so a stop that
        // went by method would end both and A2 would be missing.
        ScriptingObjectPtr first = EnumeratorOf(*behaviour, "YieldNull");
        ScriptingObjectPtr handle = behaviour->StartCoroutineAuto(first);
        ASSERT_NE(handle, nullptr);
        ScriptingObjectPtr second = behaviour->StartCoroutineAuto(EnumeratorOf(*behaviour, "YieldNull"));
        ASSERT_NE(second, nullptr);
        RunFrames(1);
        if (way == Way::Enumerator)
            behaviour->StopCoroutineByEnumerator(first);
        else
            behaviour->StopCoroutineByRecord(CoroutineFromHandle(handle));
        // The handle still holds the record, so the pointer is valid for a second stop, which must
        // change nothing.
        if (way == Way::RecordTwice)
            behaviour->StopCoroutineByRecord(CoroutineFromHandle(handle));
        RunFrames(2);
        // Both reach A1 in the first frame. After the stop only the second one goes on to A2.
        EXPECT_EQ(StepNames(), std::vector<std::string>({"A0", "A0", "A1", "A1", "A2"}));
        // Done is set on either way out: the first was stopped, the second ran to its end.
        EXPECT_EQ(CoroutineFromHandle(handle)->done, 1);
        EXPECT_EQ(CoroutineFromHandle(second)->done, 1);
        // A coroutine started from an enumerator has no method recorded to name it by.
        EXPECT_EQ(CoroutineFromHandle(second)->nameSource, ScriptMethodRef());
        EXPECT_TRUE(behaviour->GetCoroutines().IsEmpty());
        // The handles are given up only now, because the checks above read the records through
        // them.
        ReleaseCoroutineHandle(handle);
        ReleaseCoroutineHandle(second);
    }
    // Stopping nothing is harmless.
    DurnexBehaviour* behaviour = MakeScripted();
    behaviour->StopCoroutineByEnumerator(nullptr);
    behaviour->StopCoroutineByRecord(nullptr);
    behaviour->StopCoroutineByName(nullptr);
    behaviour->StopAllCoroutines();
    EXPECT_TRUE(m_Log->Errors().empty());
    EXPECT_EQ(CountLiveCoroutineRecords(), 0);
}

// Coroutines depend on the game object being active, not on the behaviour being enabled: a
// disabled behaviour still gets its queued steps.
TEST_F(CoroutineStopTest, DeactivatingOrDestroyingStopsTheCoroutinesDisablingDoesNot)
{
    enum class Action
    {
        DisableBehaviour,
        DeactivateGameObject,
        Destroy,
    };
    struct Case
    {
        Action action;
        bool keepsRunning;
    };
    const Case cases[] = {{Action::DisableBehaviour, true}, {Action::DeactivateGameObject, false}, {Action::Destroy, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.action));
        Steps().clear();
        m_Log->Clear();
        DurnexBehaviour* behaviour = MakeScripted();
        GameObject& gameObject = *behaviour->GetGameObjectPtr();
        StartDropped(*behaviour, "YieldNull");
        // Short enough to come due within the three frames below, so a missing S1 means the
        // coroutine was stopped and not that it was still waiting.
        SecondsToWait() = 0.01f;
        StartDropped(*behaviour, "WaitSeconds");
        switch (c.action)
        {
            case Action::DisableBehaviour:
                behaviour->SetEnabled(false);
                break;
            case Action::DeactivateGameObject:
                gameObject.Deactivate(kDeactivateWithGameObject);
                // Checked before any frame runs: the deactivation itself empties the list, not the
                // next pass over the queued steps.
                EXPECT_TRUE(behaviour->GetCoroutines().IsEmpty());
                break;
            case Action::Destroy:
                ForgetGameObject(gameObject);
                // Here the coroutines get their stop before the deletion. After the deletion
                // neither the behaviour nor the game object may be used, and the code below
                // touches the game object in the deactivation case only.
                gameObject.Deactivate(kDeactivateBeforeDestroyingGameObject);
                ScriptComponentTest::DeleteWithComponents(gameObject);
                break;
        }
        RunFrames(3);
        // Activating the object again must not bring the stopped coroutines back, hence three more
        // frames.
        if (c.action == Action::DeactivateGameObject)
        {
            gameObject.Activate();
            RunFrames(3);
        }
        // A2 and S1 are the final steps of the two coroutines, so one of each means both ran to
        // their end.
        EXPECT_EQ(Count("A2"), c.keepsRunning ? 1 : 0);
        EXPECT_EQ(Count("S1"), c.keepsRunning ? 1 : 0);
        // The queued steps were cancelled, not left to fail.
        EXPECT_EQ(m_Log->CountMessage("Coroutine continue failure"), 0u);
        EXPECT_EQ(CountLiveCoroutineRecords(), 0);
    }
}

TEST_F(CoroutineStopTest, TheDestructorStopsCoroutinesLeftRunning)
{
    DurnexBehaviour* behaviour = MakeScripted();
    GameObject& gameObject = *behaviour->GetGameObjectPtr();
    // This handle is kept on purpose: it holds the record, which can then be examined after its
    // behaviour is gone.
    ScriptingObjectPtr handle = behaviour->StartCoroutineByName("YieldNull", nullptr);
    ASSERT_NE(handle, nullptr);
    // Deleted without deactivation: only the destructor can stop it.
    ForgetGameObject(gameObject);
    ScriptComponentTest::DeleteWithComponents(gameObject);
    Coroutine* record = CoroutineFromHandle(handle);
    // The record outlives its owner here, so the destructor has to clear the pointer and unlink
    // the record from a list that is being destroyed with it.
    EXPECT_EQ(record->owner, nullptr);
    EXPECT_FALSE(record->IsInList());
    // Its queued step belongs to an object that is gone: dropped, and its
    // reference with it.
    RunFrames(2);
    EXPECT_EQ(record->done, 1);
    // A1 was queued for frame 1 but did not run.
    EXPECT_EQ(StepNames(), std::vector<std::string>({"A0"}));
    EXPECT_EQ(m_Log->CountMessage("Coroutine continue failure"), 0u);
    // The dropped step has already given back its reference, so the handle's is the last one and
    // the count falls to 0.
    ReleaseCoroutineHandle(handle);
    EXPECT_EQ(CountLiveCoroutineRecords(), 0);
}

TEST_F(CoroutineStopTest, RefusedStartsLogTheirTextAndRunNothing)
{
    struct Case
    {
        const char* what;
        bool active;
        bool byName;
        const char* method;
        // Empty when the start logs nothing. Plain is such a case: it is found and called, but its
        // int result gives no coroutine.
        std::string text;
        int mode;
    };
    // The texts contain 'Runner' because MakeScripted names the game object after the script
    // class.
    const Case cases[] = {
        {"enumerator, inactive", false, false, "YieldNull",
         "Coroutine couldn't be started because the the game object 'Runner' is inactive!", kLogModeError},
        {"name, inactive", false, true, "YieldNull",
         "Coroutine 'YieldNull' couldn't be started because the the game object 'Runner' is inactive!", kLogModeError},
        {"name, no such method", true, true, "Missing", "Coroutine 'Missing' couldn't be started!", kLogModeError},
        {"not an enumerator", true, false, nullptr, "Coroutine couldn't be started!", kLogModeLog},
        {"name, method returns no enumerator", true, true, "Plain", "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Steps().clear();
        m_Log->Clear();
        DurnexBehaviour* behaviour = MakeScripted();
        // Made while the object is still active, so that the start is the only thing refused.
        // Cases by name do not use it.
        ScriptingObjectPtr enumerator =
            c.method != nullptr && !c.byName ? EnumeratorOf(*behaviour, c.method) : NewScriptString("not an enumerator");
        if (!c.active)
            behaviour->GetGameObjectPtr()->Deactivate(kDeactivateWithGameObject);
        ScriptingObjectPtr handle =
            c.byName ? behaviour->StartCoroutineByName(c.method, nullptr) : behaviour->StartCoroutineAuto(enumerator);
        EXPECT_EQ(handle, nullptr);
        if (c.text.empty())
        {
            EXPECT_EQ(m_Log->Count(), 0u);
            EXPECT_EQ(StepNames(), std::vector<std::string>({"Plain"}));
        }
        else
        {
            // Asserted, not just expected, because the lines below index the first entry.
            ASSERT_EQ(m_Log->Count(), 1u);
            EXPECT_EQ(m_Log->Entries()[0].message, c.text);
            EXPECT_EQ(m_Log->Entries()[0].mode, c.mode);
            EXPECT_EQ(m_Log->Entries()[0].instanceId, behaviour->GetInstanceID());
            // The refusal comes before the first step, so not even A0 is noted.
            EXPECT_TRUE(Steps().empty());
        }
        EXPECT_TRUE(behaviour->GetCoroutines().IsEmpty());
    }
    EXPECT_EQ(CountLiveCoroutineRecords(), 0);
}
} // namespace
