// Invoked methods that reach back into their own schedule or behaviour:
// cancelling the repetition that is running, destroying their game object,
// invoking themselves again. The running call's name copy is shared with its
// queued repetition, so a slip here shows as a use after free.
#include <cmath>
#include "Runtime/Durnex/ScriptInvoke.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"

namespace InvokeReentryScriptTests
{
using namespace SceneTest;

namespace
{
enum Reentry : int32_t
{
    kCancelOwnRepetition = 0,
    kDestroyOwnGameObject = 1,
    kInvokeItselfAgain = 2,
    kCancelThenInvokeAgain = 3,
};

class ReentrantInvoker : public E::DurnexBehaviour
{
public:
    int32_t reentry;
    int32_t runs;
    void Again()
    {
        ++runs;
        if (reentry == kCancelOwnRepetition)
            CancelInvoke(S("Again"));
        else if (reentry == kDestroyOwnGameObject)
            E::Object::DestroyImmediate(get_ownerGameObject());
        else if (reentry == kInvokeItselfAgain)
            Invoke(S("Again"), 0.0F);
        else
        {
            CancelInvoke(S("Again"));
            Invoke(S("Again"), 0.0F);
        }
    }
};

class InvokeReentryTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        Durnex::ClassBuilder<ReentrantInvoker>(Durnex::FindOpenImage(kGameImage), "", "ReentrantInvoker")
            .Parent<E::DurnexBehaviour>()
            .Field("reentry", &ReentrantInvoker::reentry)
            .Field("runs", &ReentrantInvoker::runs)
            .Method<&ReentrantInvoker::Again>("Again")
            .Build();
    }
    static size_t QueuedInvokes()
    {
        size_t count = 0;
        for (const DelayedCall& call : GetDelayedCallManager()->GetQueue())
            count += call.callback == &InvokeDelayedCallback ? 1 : 0;
        return count;
    }
};

TEST_F(InvokeReentryTest, AnInvokedMethodMayCancelDestroyOrReinvokeItself)
{
    struct Case
    {
        const char* what;
        Reentry reentry;
        bool repeating;
        // Runs after each of three passes, one second apart.
        int32_t runs[3];
        size_t queuedAtEnd;
        bool gameObjectLives;
    };
    const Case cases[] = {
        {"cancels its running repetition", kCancelOwnRepetition, true, {1, 1, 1}, 0, true},
        {"destroys its game object", kDestroyOwnGameObject, true, {1, 1, 1}, 0, false},
        // Never again in the pass that queued it: one run per pass.
        {"invokes itself again", kInvokeItselfAgain, false, {1, 2, 3}, 1, true},
        {"cancels its repetition and invokes itself", kCancelThenInvokeAgain, true, {1, 2, 3}, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Log->Clear();
        m_Clock->SetTime(0.0);
        Ref<ReentrantInvoker> invoker;
        Script([&] { invoker = Durnex::New<E::GameObject>(S("Reentrant"))->AddComponent<ReentrantInvoker>(); });
        ASSERT_NE(invoker.Get(), nullptr);
        const InstanceID gameObjectId = Native<::Component>(invoker)->GetGameObjectInstanceID();
        invoker->reentry = c.reentry;
        Script([&] {
            if (c.repeating)
                invoker->InvokeRepeating(S("Again"), 0.0F, 1.0F);
            else
                invoker->Invoke(S("Again"), 0.0F);
        });
        for (int pass = 0; pass < 3; ++pass)
        {
            m_Clock->SetTime(static_cast<double>(pass));
            RunDelayedCalls();
            EXPECT_EQ(invoker->runs, c.runs[pass]) << "pass " << pass;
        }
        EXPECT_EQ(QueuedInvokes(), c.queuedAtEnd);
        EXPECT_EQ(FindLiveObject(gameObjectId) != nullptr, c.gameObjectLives);
        EXPECT_TRUE(m_Log->Errors().empty()) << m_Log->Errors().front();
        if (c.gameObjectLives)
            Script([&] { E::Object::DestroyImmediate(invoker->get_ownerGameObject()); });
        // The queued name goes with its call once the behaviour is gone.
        RunDelayedCalls();
        EXPECT_EQ(QueuedInvokes(), 0u);
    }
}
} // namespace
} // namespace InvokeReentryScriptTests
