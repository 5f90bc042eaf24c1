// Asynchronous operations: references, and the completion callback that
// resolves its target (loading it when needed), skips a target that is gone,
// runs its cleanup once and never runs twice.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/AsyncOperation.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
#include "Runtime/BaseObject/PPtr.h"
#include "Runtime/BaseObject/PersistentObjectLoader.h"
#include "Runtime/BaseObject/Tests/TestClasses.h"

namespace
{
// Reports its own deletion through a flag the caller owns, which must outlive the operation. The
// constructor resets the flag and the destructor sets it.
class TestOperation : public AsyncOperation
{
public:
    explicit TestOperation(bool* deleted) : m_Deleted(deleted) { *m_Deleted = false; }
    bool HasFinished() const override { return true; }
    float ProgressFraction() const override { return 1.0f; }

protected:
    // Protected, so test code cannot delete the operation directly and has to drop its references
    // instead.
    ~TestOperation() override { *m_Deleted = true; }

private:
    bool* m_Deleted;
};

// Loads the one object that "lives in a file" when asked for it.
class OneObjectLoader : public PersistentObjectLoader
{
public:
    // Installs itself as the global loader, and the destructor sets that back to null rather than
    // to an earlier loader, so two of these must not overlap.
    explicit OneObjectLoader(InstanceID id) : m_Id(id) { SetPersistentObjectLoader(this); }
    ~OneObjectLoader() override { SetPersistentObjectLoader(nullptr); }
    Object* LoadObject(InstanceID id) override
    {
        // Counts every request, including those for ids it does not hold.
        ++loads;
        return id == m_Id ? CreateObjectOfClass(4, id, kMemBaseObject, kCreateObjectDefault) : nullptr;
    }
    Object* LoadObjectOnLoadingThread(InstanceID) override { return nullptr; }
    bool IsObjectLoadable(InstanceID) override { return false; }
    void DetachObjectFromFile(InstanceID, DetachMode) override {}

    int loads = 0;

private:
    InstanceID m_Id;
};

// Passed as the callbacks' user data. The order and number of entries in events show which
// callbacks ran and how often.
struct Calls
{
    std::vector<std::string> events;
    Object* target = nullptr;
};

void Complete(Object* target, void* userData)
{
    auto* calls = static_cast<Calls*>(userData);
    calls->target = target;
    calls->events.push_back("complete");
}

void Cleanup(void* userData)
{
    static_cast<Calls*>(userData)->events.push_back("cleanup");
}

class AsyncOperationTest : public EngineFixture
{
protected:
    void TearDown() override
    {
        // The flag is checked first because m_Operation dangles once a test has dropped the last
        // reference. Otherwise the fixture's own reference is released here, before the engine is
        // torn down.
        if (!m_Deleted)
            m_Operation->RemoveReference();
        EngineFixture::TearDown();
    }

    // Declared ahead of m_Operation because members are initialised in declaration order and the
    // operation's constructor writes through this address.
    bool m_Deleted = false;
    TestOperation* m_Operation = new TestOperation(&m_Deleted);
    Calls m_Calls;
};
} // namespace

// The count goes from 1 to 2 and back to 1 with the operation still alive; the next removal takes
// it to 0 and deletes it.
TEST_F(AsyncOperationTest, TheLastReferenceDeletesTheOperation)
{
    EXPECT_EQ(m_Operation->GetReferenceCount(), 1);
    m_Operation->AddReference();
    m_Operation->RemoveReference();
    EXPECT_FALSE(m_Deleted);
    m_Operation->RemoveReference();
    EXPECT_TRUE(m_Deleted);
}

// The base class accepts both setters but ignores them: a priority of 4 reads back as 0, and
// activation stays allowed after being refused.
TEST_F(AsyncOperationTest, TheBaseKeepsNoPriorityAndAlwaysAllowsActivation)
{
    m_Operation->SetLoadPriority(4);
    m_Operation->SetActivationAllowed(false);
    EXPECT_EQ(m_Operation->LoadPriority(), 0);
    EXPECT_TRUE(m_Operation->ActivationAllowed());
}

TEST_F(AsyncOperationTest, TheCallbackRunsOnceWithItsLiveTargetThenTheCleanup)
{
    Object* target = test::Create<test::Transform>();
    m_Operation->SetCompletionCallback(&Complete, target, &m_Calls, &Cleanup);
    // The target is kept as an instance ID, which is what lets the later tests delete the object
    // before the callback runs.
    EXPECT_EQ(m_Operation->GetCompletionTarget(), target->GetInstanceID());

    m_Operation->InvokeCompletionCallback();
    // The second call must add nothing, as the exact event list below checks.
    m_Operation->InvokeCompletionCallback();
    EXPECT_EQ(m_Calls.events, (std::vector<std::string>{"complete", "cleanup"}));
    EXPECT_EQ(m_Calls.target, target);
    EXPECT_FALSE(m_Operation->HasCompletionCallback());
    DeleteObject(target);
}

TEST_F(AsyncOperationTest, ATargetThatIsGoneSkipsTheCallbackButNotTheCleanup)
{
    Object* target = test::Create<test::Transform>();
    m_Operation->SetCompletionCallback(&Complete, target, &m_Calls, &Cleanup);
    DeleteObject(target);

    m_Operation->InvokeCompletionCallback();
    m_Operation->InvokeCompletionCallback();
    // The cleanup still runs, so user data can be released even when the completion never
    // happened.
    EXPECT_EQ(m_Calls.events, std::vector<std::string>{"cleanup"});
}

TEST_F(AsyncOperationTest, ATargetNoLongerLoadedIsLoadedAgainForTheCallback)
{
    OneObjectLoader loader(60);
    // The first load, which brings loads to 1; resolving the target in InvokeCompletionCallback
    // makes it 2.
    Object* first = PPtr<Object>(60).Get();
    ASSERT_NE(first, nullptr);
    m_Operation->SetCompletionCallback(&Complete, first, &m_Calls, &Cleanup);
    DeleteObject(first); // unloaded; it still lives in its file
    // The lookup finds only live objects and does not go to the loader, or the count below would
    // be higher.
    ASSERT_EQ(FindLiveObject(60), nullptr);

    m_Operation->InvokeCompletionCallback();
    EXPECT_EQ(loader.loads, 2);
    ASSERT_NE(m_Calls.target, nullptr);
    // The target is compared by ID because it is a new object; first points to the deleted one.
    EXPECT_EQ(m_Calls.target->GetInstanceID(), 60);
    EXPECT_EQ(m_Calls.events, (std::vector<std::string>{"complete", "cleanup"}));
    DeleteObject(m_Calls.target);
}

TEST_F(AsyncOperationTest, DroppingTheCallbackRunsOnlyTheCleanup)
{
    Object* target = test::Create<test::Transform>();
    m_Operation->SetCompletionCallback(&Complete, target, &m_Calls, &Cleanup);
    // Dropping the callback runs the cleanup at once or leaves it to the later call; the test only
    // requires that it runs once in total. The target is still alive, so the absence of "complete"
    // comes from the drop and not from a missing target.
    m_Operation->RemoveReferenceCompletionCallback();
    m_Operation->RemoveReferenceCompletionCallback();
    m_Operation->InvokeCompletionCallback();
    EXPECT_EQ(m_Calls.events, std::vector<std::string>{"cleanup"});
    DeleteObject(target);
}
