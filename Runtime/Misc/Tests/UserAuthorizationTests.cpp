// Requests for the user's permission: how a reply changes the modes and
// completes the waiting operation, and the dialog game object the GUI pass
// keeps alive while a request is pending.
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/TestSupport/CommonClassesTestImage.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Misc/ApplicationInternalCalls.h"
#include "Runtime/Streaming/UserAuthorization.h"

namespace
{
// Checks a permission request from two sides. The record cases call Reply directly: an allowed
// reply adds the requested mode bits to the granted ones, and either answer clears the request,
// then completes and releases the pending operation. The dialog cases start the script runtime
// with a small image holding the dialog class and call UpdateUserAuthorizationDialog as the GUI
// pass would, which makes, keeps or destroys the dialog object according to the record's requested
// modes. Completions are counted in one static counter, so a case that reads it has to reset it
// first.
constexpr const char* kAuthorizationScriptsImage = "AuthorizationScripts.dll";

// An operation that counts its completions and reports its deletion.
class FakeAsyncOperation : public AsyncOperation
{
public:
    // The flag belongs to the test and must outlive the operation, because the destructor writes
    // to it. A new operation carries one reference, which the test hands over to the record.
    explicit FakeAsyncOperation(bool* deleted) : m_Deleted(deleted) { *m_Deleted = false; }
    // Never finished by its own account, so a completion seen by a test can only come from Reply.
    bool HasFinished() const override { return false; }
    float ProgressFraction() const override { return 0.0f; }

protected:
    // Protected, so a test cannot delete the operation directly; it goes away when its last
    // reference is dropped.
    ~FakeAsyncOperation() override { *m_Deleted = true; }

private:
    bool* m_Deleted;
};

// The callback is a plain function pointer that can capture nothing, so the count lives outside
// the tests.
int s_Completions = 0;
void CountCompletion(Object*, void*)
{
    ++s_Completions;
}

// A completion callback runs only while its target lives.
Object* LiveCompletionTarget()
{
    return &CreateGameObjectWithComponents("Target", {"Transform"});
}

void RegisterAuthorizationImage(Durnex::Image* image)
{
    using namespace Durnex;
    // The engine image has to be open before the next line can find the dialog's parent class in
    // it.
    OpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    // The class sits in the empty namespace, the same one the dialog fixture searches, and derives
    // from DurnexBehaviour so that it can be attached as a script component.
    ClassBuilder<CommonClassesTest::EngineObjectLayout>(image, "", "UserAuthorizationDialog").Parent(behaviour).Build();
}

// Modes are bits, 1 and 2, with 3 for both. The expected result is granted | requested when
// allowed, and granted unchanged when denied.
struct ReplyCase
{
    int32_t granted;
    int32_t requested;
    bool allow;
    bool withOperation;
    int32_t expectedGranted;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in ReplyCase's namespace;
// without it a failing case would be shown as raw bytes.
void PrintTo(const ReplyCase& c, std::ostream* out)
{
    *out << "granted " << c.granted << ", requested " << c.requested << (c.allow ? ", allowed" : ", denied")
         << (c.withOperation ? ", with operation" : ", without operation");
}

// The scene classes are registered: completion callbacks target a live game object.
class UserAuthorizationRecordTest : public SceneTest
{
};

// SceneTest is an ordinary fixture, so the parameter comes in through WithParamInterface instead
// of TestWithParam.
class UserAuthorizationReplyTest : public SceneTest, public ::testing::WithParamInterface<ReplyCase>
{
};

TEST_F(UserAuthorizationRecordTest, StartsWithBothModesGrantedAndNothingPending)
{
    const UserAuthorizationRecord& record = GetUserAuthorizationRecord();
    EXPECT_EQ(record.grantedModes, 3);
    EXPECT_EQ(record.requestedModes, 0);
    EXPECT_EQ(record.pendingOperation, nullptr);
    EXPECT_EQ(record.dialog, 0);
    // Every call has to give the same object, since the script calls and the GUI pass share their
    // state through it.
    EXPECT_EQ(&record, &GetUserAuthorizationRecord());
}

TEST_P(UserAuthorizationReplyTest, ReplyGrantsOnlyWhenAllowedAndAlwaysEndsTheRequest)
{
    const ReplyCase& c = GetParam();
    UserAuthorizationRecord record;
    record.grantedModes = c.granted;
    record.requestedModes = c.requested;
    bool deleted = false;
    if (c.withOperation)
    {
        auto* operation = new FakeAsyncOperation(&deleted);
        operation->SetCompletionCallback(&CountCompletion, LiveCompletionTarget(), nullptr, nullptr);
        record.pendingOperation = operation;
    }
    s_Completions = 0;

    // The second flag never changes the outcome.
    for (bool secondFlag : {true, false})
    {
        // The first round does the work. The second meets a record with no requested modes and no
        // operation, so it must change nothing, whatever the answer.
        record.Reply(c.allow, secondFlag);
        EXPECT_EQ(record.grantedModes, c.expectedGranted);
        EXPECT_EQ(record.requestedModes, 0);
        EXPECT_EQ(record.pendingOperation, nullptr);
        // Completed once and released once, even though the reply came twice.
        EXPECT_EQ(s_Completions, c.withOperation ? 1 : 0);
        // The record held the only reference, so its release deletes the operation at once.
        EXPECT_EQ(deleted, c.withOperation);
    }
}

// For example, 1 granted and 2 requested gives 1 | 2 = 3 when allowed and stays 1 when denied. {3,
// 3, denied} shows that a denial takes back nothing already granted, and {0, 0, allowed} that an
// operation completes even when no mode was asked for.
INSTANTIATE_TEST_SUITE_P(Cases, UserAuthorizationReplyTest,
                         ::testing::Values(ReplyCase{0, 1, true, true, 1}, ReplyCase{1, 2, true, true, 3},
                                           ReplyCase{1, 2, false, true, 1}, ReplyCase{3, 3, false, true, 3},
                                           ReplyCase{0, 3, false, false, 0}, ReplyCase{2, 1, true, false, 3},
                                           ReplyCase{0, 0, true, true, 0}));

TEST_F(UserAuthorizationRecordTest, TheRequesterKeepsItsOwnReferenceToTheCompletedOperation)
{
    UserAuthorizationRecord record;
    record.requestedModes = 1;
    bool deleted = false;
    auto* operation = new FakeAsyncOperation(&deleted);
    operation->AddReference(); // the requester's
    operation->SetCompletionCallback(&CountCompletion, LiveCompletionTarget(), nullptr, nullptr);
    record.pendingOperation = operation;
    s_Completions = 0;

    record.Reply(true, false);
    EXPECT_EQ(s_Completions, 1);
    EXPECT_FALSE(deleted);
    // Two references went in, the record's and the requester's; Reply dropped only its own.
    EXPECT_EQ(operation->GetReferenceCount(), 1);
    // Completing also clears the callback, so a requester that keeps the operation cannot set it
    // off again.
    EXPECT_FALSE(operation->HasCompletionCallback());
    operation->RemoveReference();
    EXPECT_TRUE(deleted);
}

// A completion callback that answers the request again must neither complete
// nor release the operation a second time.
UserAuthorizationRecord* s_ReenteredRecord = nullptr;
// Reaches the record through the static pointer, which the test must set before replying. It
// allows where the outer reply denies, so a request still open at this point would show up as a
// granted mode.
void ReplyAgain(Object*, void*)
{
    ++s_Completions;
    s_ReenteredRecord->Reply(true, false);
}

TEST_F(UserAuthorizationRecordTest, AReplyFromTheCompletionCallbackCompletesNothingTwice)
{
    UserAuthorizationRecord record;
    record.grantedModes = 0;
    record.requestedModes = 2;
    bool deleted = false;
    auto* operation = new FakeAsyncOperation(&deleted);
    operation->SetCompletionCallback(&ReplyAgain, LiveCompletionTarget(), nullptr, nullptr);
    record.pendingOperation = operation;
    s_ReenteredRecord = &record;
    s_Completions = 0;

    record.Reply(false, false);
    EXPECT_EQ(s_Completions, 1);
    EXPECT_TRUE(deleted);
    // The outer reply denied mode 2 and the nested one allowed it. The result stays 0 only because
    // the requested modes are cleared before the callback runs.
    EXPECT_EQ(record.grantedModes, 0);
    EXPECT_EQ(record.pendingOperation, nullptr);
}

TEST_F(UserAuthorizationRecordTest, TheScriptCallsAnswerAndReadTheGlobalRecord)
{
    // The calls must be registered before they can be resolved by name.
    RegisterApplicationInternalCalls();
    auto reply = ResolveTypedInternalCall<void(bool, bool)>("OrvelEngine.Application::ReplyToUserAuthorizationRequest(bool,bool)");
    auto mode = ResolveTypedInternalCall<int32_t()>("OrvelEngine.Application::GetUserAuthorizationRequestMode_Internal()");
    ASSERT_NE(reply, nullptr);
    ASSERT_NE(mode, nullptr);

    UserAuthorizationRecord& record = GetUserAuthorizationRecord();
    record.grantedModes = 0;
    record.requestedModes = 2;
    // The script side reads the requested modes, not the granted ones, so it drops to 0 after
    // either answer.
    EXPECT_EQ(mode(), 2);
    reply(true, true);
    EXPECT_EQ(record.grantedModes, 2);
    EXPECT_EQ(mode(), 0);
    record.requestedModes = 1;
    reply(false, true);
    // Denying mode 1 leaves the earlier grant of mode 2 in place.
    EXPECT_EQ(record.grantedModes, 2);
    EXPECT_EQ(mode(), 0);
}

class UserAuthorizationDialogTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        StartScripts(&CommonClassesTest::RegisterEngineImage, kAuthorizationScriptsImage, &RegisterAuthorizationImage);
        // A fatal assertion inside a helper only returns from that helper, so SetUp has to stop
        // here itself before using the runtime.
        if (HasFatalFailure())
            return;
        m_DialogClass = FindScriptClassInImage(Durnex::FindOpenImage(kAuthorizationScriptsImage), "", "UserAuthorizationDialog");
        ASSERT_NE(m_DialogClass, nullptr);
    }
    void TearDown() override
    {
        // The dialog is looked up by id, because a test may have destroyed it already or never
        // made one. Objects go before StopScripts, since the component's class belongs to the
        // script runtime.
        if (GameObject* dialog = PPtr<GameObject>(m_Record.dialog).Get())
            DestroyObjectImmediate(dialog);
        DeleteSceneObjects();
        StopScripts();
    }

    // The dialog's script becomes known to the bridge by its class name.
    void DeclareDialogScript()
    {
        // Called by each test rather than by SetUp, so that one case can run with the class
        // present but no script declared for it.
        DurnexScript* script = CreateDurnexScriptForClass(m_DialogClass);
        ASSERT_NE(script, nullptr);
        m_Manager->AddScript(*script);
    }

    // Used only as a difference from a count taken earlier in the same test, so objects that
    // already exist don't matter.
    static size_t CountGameObjects() { return FindAllObjectsOfClass(GameObject::kClassID, nullptr, false); }

    // A record of the fixture's own, so these cases leave the global one untouched.
    UserAuthorizationRecord m_Record;
    ScriptClass m_DialogClass = nullptr;
};

TEST_F(UserAuthorizationDialogTest, WithNothingPendingThePassSeesNullAndNoDialogExists)
{
    DeclareDialogScript();
    const size_t before = CountGameObjects();
    EXPECT_EQ(UpdateUserAuthorizationDialog(m_Record), nullptr);
    // The second call shows that repeated idle passes make nothing either.
    EXPECT_EQ(UpdateUserAuthorizationDialog(m_Record), nullptr);
    EXPECT_EQ(m_Record.dialog, 0);
    EXPECT_EQ(CountGameObjects(), before);
}

TEST_F(UserAuthorizationDialogTest, APendingRequestGetsOneHiddenDialogWithExactlyOneScriptComponent)
{
    DeclareDialogScript();
    const size_t before = CountGameObjects();
    m_Record.requestedModes = 2;

    Component* component = UpdateUserAuthorizationDialog(m_Record);
    ASSERT_NE(component, nullptr);
    GameObject* dialog = PPtr<GameObject>(m_Record.dialog).Get();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(CountGameObjects(), before + 1);
    EXPECT_STREQ(dialog->GetName(), "");
    EXPECT_EQ(dialog->GetHideFlags(), 1);
    ASSERT_EQ(dialog->GetComponentCount(), 2);
    // The transform is at index 0 and the script component at index 1; the pass returns the
    // latter, not the game object.
    EXPECT_EQ(dialog->GetComponentClassIDAtIndex(0), 4);
    EXPECT_EQ(dialog->GetComponentClassIDAtIndex(1), 114);
    EXPECT_EQ(component, dialog->GetComponentAtIndex(1));
    EXPECT_EQ(component->GetHideFlags(), 1);
    auto* behaviour = dynamic_cast<DurnexBehaviour*>(component);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetScriptClass(), m_DialogClass);

    // Later passes hand out the same component and make nothing new.
    EXPECT_EQ(UpdateUserAuthorizationDialog(m_Record), component);
    EXPECT_EQ(CountGameObjects(), before + 1);
    EXPECT_TRUE(m_Log->Entries().empty());
}

TEST_F(UserAuthorizationDialogTest, TheAnsweredRequestsDialogIsDestroyedAtTheNextPass)
{
    DeclareDialogScript();
    const size_t before = CountGameObjects();
    m_Record.requestedModes = 1;
    Component* component = UpdateUserAuthorizationDialog(m_Record);
    ASSERT_NE(component, nullptr);
    // Ids are kept rather than pointers, because both objects are gone after the next pass and
    // only an id can still be looked up.
    const InstanceID dialogId = m_Record.dialog;
    const InstanceID componentId = component->GetInstanceID();

    // Reply only clears the request and leaves the dialog standing; the pass after it does the
    // destroying and resets the id to 0.
    m_Record.Reply(false, false);
    EXPECT_EQ(UpdateUserAuthorizationDialog(m_Record), nullptr);
    EXPECT_EQ(ObjectFromInstanceId(dialogId), nullptr);
    EXPECT_EQ(ObjectFromInstanceId(componentId), nullptr);
    EXPECT_EQ(m_Record.dialog, 0);
    EXPECT_EQ(CountGameObjects(), before);

    // A new request gets a new dialog.
    m_Record.requestedModes = 1;
    ASSERT_NE(UpdateUserAuthorizationDialog(m_Record), nullptr);
    EXPECT_NE(m_Record.dialog, dialogId);
}

TEST_F(UserAuthorizationDialogTest, ADialogDestroyedElsewhereIsMadeAgain)
{
    DeclareDialogScript();
    m_Record.requestedModes = 3;
    ASSERT_NE(UpdateUserAuthorizationDialog(m_Record), nullptr);
    const InstanceID first = m_Record.dialog;
    // The record isn't told: it keeps the old id, which now leads to no object. The next pass has
    // to notice that and make a new dialog while the request is still open.
    DestroyObjectImmediate(PPtr<GameObject>(first).Get());

    Component* again = UpdateUserAuthorizationDialog(m_Record);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(m_Record.dialog, first);
    EXPECT_EQ(again->GetGameObjectInstanceID(), m_Record.dialog);
}

TEST_F(UserAuthorizationDialogTest, WithoutTheDialogScriptThePassLogsOnceAndSeesNull)
{
    const size_t before = CountGameObjects();
    m_Record.requestedModes = 1;
    EXPECT_EQ(UpdateUserAuthorizationDialog(m_Record), nullptr);
    // The first pass made the object and failed to add the component. This one finds the object by
    // its id and doesn't try again, so there is neither a second object nor a second log entry.
    EXPECT_EQ(UpdateUserAuthorizationDialog(m_Record), nullptr);
    // The dialog object stands with its transform only, made once.
    EXPECT_EQ(CountGameObjects(), before + 1);
    GameObject* dialog = PPtr<GameObject>(m_Record.dialog).Get();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetComponentCount(), 1);
    const auto entries = m_Log->Entries();
    // Two passes ran, but only the one that made the dialog logged.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Can't add component because class 'UserAuthorizationDialog' doesn't exist!");
}
} // namespace
