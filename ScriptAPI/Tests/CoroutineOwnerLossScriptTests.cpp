// Coroutines of script code whose step takes their own behaviour away: it
// destroys or deactivates the game object, or disables the behaviour, in the
// first step (inside StartCoroutine) or in a later one, possibly raising
// afterwards or having been resumed by a finished web request.
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/FrameDriver.h"
#include "Runtime/Durnex/Coroutine.h"
#include "Runtime/Misc/WWW.h"
#include "Runtime/Misc/WWWShell.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"
#include "ScriptAPI/WWW.h"
#include "ScriptAPI/YieldDirective.h"

namespace CoroutineOwnerLossScriptTests
{
using namespace SceneTest;

namespace
{
std::vector<std::string> s_Steps;

enum Loss : int32_t
{
    kDestroyGameObject = 0,
    kDeactivateGameObject = 1,
    kDisableBehaviour = 2,
};

enum Stop : int32_t
{
    kStopAll = 0,
    kStopSelf = 1,
    kStopPartner = 2,
};

class Loser : public E::DurnexBehaviour
{
public:
    // How the owner goes (a Loss), and whether that is in the first step.
    int32_t loss;
    bool inFirstStep;
    Ref<System::Object> yielded;

    void LoseOwner()
    {
        if (loss == kDestroyGameObject)
            E::Object::DestroyImmediate(get_ownerGameObject());
        else if (loss == kDeactivateGameObject)
            get_ownerGameObject()->SetActive(false);
        else
            set_enabled(false);
    }
    Durnex::Enumerator LoseThenRaise()
    {
        if (!inFirstStep)
            co_yield nullptr;
        s_Steps.push_back("lose");
        LoseOwner();
        Durnex::ThrowInvalidOperationException("the owner is gone");
    }
    Durnex::Enumerator LoseThenYield()
    {
        if (!inFirstStep)
            co_yield nullptr;
        s_Steps.push_back("lose");
        LoseOwner();
        co_yield yielded;
        s_Steps.push_back("after");
    }
    // What Stopper's second step stops (a Stop) before it starts another
    // Waits; the handles the test gave it.
    int32_t stop;
    Ref<System::Object> partner;
    Ref<System::Object> ownHandle;
    Ref<System::Object> awaited;
    Ref<System::Object> started;

    Durnex::Enumerator Stopper()
    {
        co_yield yielded;
        s_Steps.push_back("stopper");
        if (stop == kStopAll)
            StopAllCoroutines();
        else if (stop == kStopSelf)
            StopCoroutine(Ref<E::Coroutine>(static_cast<E::Coroutine*>(ownHandle.Get())));
        else
            StopCoroutine(Ref<E::Coroutine>(static_cast<E::Coroutine*>(partner.Get())));
        started = StartCoroutine(S("Waits"));
        co_yield yielded;
        s_Steps.push_back("stopper after");
    }
    Durnex::Enumerator Waits()
    {
        co_yield yielded;
        s_Steps.push_back("waits after");
    }
    Durnex::Enumerator Awaits()
    {
        co_yield awaited;
        s_Steps.push_back("awaits after");
    }
    // Waits for the request in `yielded`, then loses its owner.
    Durnex::Enumerator AwaitThenLose()
    {
        s_Steps.push_back("await");
        co_yield yielded;
        s_Steps.push_back("resumed");
        LoseOwner();
        co_yield nullptr;
        s_Steps.push_back("after");
    }
};

// The shell's edge of requests that never leave the process.
class SilentShell : public WWWShellBackend
{
public:
    SilentShell() { SetWWWShellBackend(this); }
    ~SilentShell() { SetWWWShellBackend(nullptr); }
    WWWConnectionHandle StartGet(iPhoneWWW*, const WWWHeaderDictionary&, const char*) override { return this; }
    WWWConnectionHandle StartPost(iPhoneWWW*, const WWWHeaderDictionary&, const char*, const uint8_t*, int32_t) override
    {
        return this;
    }
    void Release(WWWConnectionHandle) override {}
    const uint8_t* DataBytes(WWWConnectionHandle) override { return nullptr; }
    int32_t DataLength(WWWConnectionHandle) override { return 0; }
    const char* URL(WWWConnectionHandle) override { return ""; }
    void Abort(WWWConnectionHandle) override {}
};

class CoroutineOwnerLossTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        m_Frames.emplace(*m_Clock, 0.125, 0.25);
        s_Steps.clear();
        Durnex::ClassBuilder<Loser>(Durnex::FindOpenImage(kGameImage), "", "Loser")
            .Parent<E::DurnexBehaviour>()
            .Field("loss", &Loser::loss)
            .Field("inFirstStep", &Loser::inFirstStep)
            .Field("yielded", &Loser::yielded)
            .Method<&Loser::LoseThenRaise>("LoseThenRaise")
            .Method<&Loser::LoseThenYield>("LoseThenYield")
            .Field("stop", &Loser::stop)
            .Field("partner", &Loser::partner)
            .Field("ownHandle", &Loser::ownHandle)
            .Field("awaited", &Loser::awaited)
            .Field("started", &Loser::started)
            .Method<&Loser::AwaitThenLose>("AwaitThenLose")
            .Method<&Loser::Stopper>("Stopper")
            .Method<&Loser::Waits>("Waits")
            .Method<&Loser::Awaits>("Awaits")
            .Build();
    }
    void TearDown() override
    {
        m_Frames.reset();
        Fixture::TearDown();
    }
    Ref<Loser> MakeLoser(int32_t loss, bool inFirstStep)
    {
        Ref<Loser> loser;
        Script([&] { loser = Durnex::New<E::GameObject>(S("Losing"))->AddComponent<Loser>(); });
        EXPECT_NE(loser.Get(), nullptr);
        if (loser != nullptr)
        {
            loser->loss = loss;
            loser->inFirstStep = inFirstStep;
        }
        return loser;
    }
    // Starts the coroutine and drops its handle at once, as the collector
    // would finalize a handle the script ignored.
    static void StartDropped(Ref<Loser>& loser, const char* method)
    {
        Ref<System::Object> handle;
        Script([&] { handle = loser->StartCoroutine(S(method)); });
        if (handle != nullptr)
            Script([&] { static_cast<E::Coroutine*>(handle.Get())->Finalize(); });
    }
    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            m_Frames->RunFrame(true);
    }

    std::optional<FrameDriver> m_Frames;
    SilentShell m_Shell;
};
} // namespace

// The exception goes to the log against the behaviour the step ran for,
// though the step took that behaviour away before raising.
TEST_F(CoroutineOwnerLossTest, AStepThatRaisesAfterLosingItsOwnerIsLoggedAgainstTheOwner)
{
    for (int32_t loss : {kDestroyGameObject, kDeactivateGameObject, kDisableBehaviour})
        for (bool inFirstStep : {true, false})
        {
            SCOPED_TRACE(std::to_string(loss) + (inFirstStep ? " in the first step" : " in a later step"));
            m_Log->Clear();
            s_Steps.clear();
            const int32_t before = CountLiveCoroutineRecords();
            Ref<Loser> loser = MakeLoser(loss, inFirstStep);
            ASSERT_NE(loser.Get(), nullptr);
            const int32_t ownerId = loser->get_instanceIdValue();
            ASSERT_NE(ownerId, 0);
            StartDropped(loser, "LoseThenRaise");
            RunFrames(2);
            EXPECT_EQ(s_Steps, std::vector<std::string>({"lose"}));
            size_t logged = 0;
            for (const auto& entry : m_Log->Entries())
            {
                if (entry.message.find("the owner is gone") == std::string::npos)
                    continue;
                ++logged;
                EXPECT_EQ(entry.instanceId, ownerId) << entry.message;
            }
            EXPECT_EQ(logged, 1u);
            EXPECT_EQ(CountLiveCoroutineRecords(), before);
        }
}

// Destroying or deactivating stops the coroutine at its yield, disabling
// lets it go on; whatever it yielded, nothing waits on for a stopped one.
TEST_F(CoroutineOwnerLossTest, AStepThatLosesItsOwnerThenYieldsStopsOnlyWhenTheOwnerIsGoneOrInactive)
{
    enum Yield
    {
        kNull,
        kEndOfFrame,
        kFixedStep,
        kSeconds,
    };
    for (int32_t loss : {kDestroyGameObject, kDeactivateGameObject, kDisableBehaviour})
        for (bool inFirstStep : {true, false})
            for (Yield yield : {kNull, kEndOfFrame, kFixedStep, kSeconds})
            {
                SCOPED_TRACE(std::to_string(loss) + (inFirstStep ? " first" : " later") + " yield " +
                             std::to_string(yield));
                m_Log->Clear();
                s_Steps.clear();
                const int32_t before = CountLiveCoroutineRecords();
                Ref<Loser> loser = MakeLoser(loss, inFirstStep);
                ASSERT_NE(loser.Get(), nullptr);
                Script([&] {
                    if (yield == kEndOfFrame)
                        loser->yielded = Durnex::New<E::WaitForEndOfFrame>();
                    else if (yield == kFixedStep)
                        loser->yielded = Durnex::New<E::WaitForFixedUpdate>();
                    else if (yield == kSeconds)
                        loser->yielded = Durnex::New<E::WaitForSeconds>(0.125F);
                    else
                        loser->yielded = nullptr;
                });
                Ref<System::Object> handle;
                Script([&] { handle = loser->StartCoroutine(S("LoseThenYield")); });
                // A coroutine stopped in its first step gives no handle.
                EXPECT_EQ(handle.Get() == nullptr, inFirstStep && loss != kDisableBehaviour);
                RunFrames(6);
                const bool goesOn = loss == kDisableBehaviour;
                const std::vector<std::string> expected =
                    goesOn ? std::vector<std::string>({"lose", "after"}) : std::vector<std::string>({"lose"});
                EXPECT_EQ(s_Steps, expected);
                EXPECT_EQ(m_Log->CountMessage("Coroutine continue failure"), 0u);
                if (handle != nullptr)
                    Script([&] { static_cast<E::Coroutine*>(handle.Get())->Finalize(); });
                EXPECT_EQ(CountLiveCoroutineRecords(), before);
                if (loss == kDeactivateGameObject || loss == kDisableBehaviour)
                    Script([&] { E::Object::DestroyImmediate(loser->get_ownerGameObject()); });
            }
}

// A coroutine resumed by its finished web request destroys or deactivates
// its game object: the wait for the request, cancelled by that, is gone
// before the request's poll returns.
TEST_F(CoroutineOwnerLossTest, AStepResumedByAWebRequestCanTakeItsOwnerAway)
{
    for (int32_t loss : {kDestroyGameObject, kDeactivateGameObject, kDisableBehaviour})
    {
        SCOPED_TRACE(loss);
        m_Log->Clear();
        s_Steps.clear();
        const int32_t before = CountLiveCoroutineRecords();
        Ref<Loser> loser = MakeLoser(loss, false);
        ASSERT_NE(loser.Get(), nullptr);
        Ref<E::WWW> request;
        Script([&] { request = Durnex::New<E::WWW>(S("http://127.0.0.1:9/")); });
        ASSERT_NE(request->m_Ptr, nullptr);
        loser->yielded = request;
        StartDropped(loser, "AwaitThenLose");
        RunFrames(1);
        EngineWWWOnFinished(static_cast<iPhoneWWW*>(request->m_Ptr));
        RunFrames(3);
        const bool goesOn = loss == kDisableBehaviour;
        EXPECT_EQ(s_Steps, goesOn ? std::vector<std::string>({"await", "resumed", "after"})
                                  : std::vector<std::string>({"await", "resumed"}));
        EXPECT_EQ(m_Log->CountMessage("Coroutine continue failure"), 0u);
        EXPECT_EQ(CountLiveCoroutineRecords(), before);
        // Only the script object holds the request again.
        EXPECT_EQ(static_cast<WWW*>(request->m_Ptr)->ReferenceCount(), 1);
        if (loss != kDestroyGameObject)
            Script([&] { E::Object::DestroyImmediate(loser->get_ownerGameObject()); });
        Script([&] { request->Dispose(); });
    }
}

// A step resumed from a waiting list stops coroutines of that list (itself,
// the one queued right behind it, or all of its behaviour's) and starts a
// new one waiting for the same thing: the stopped ones never step again,
// the new one steps in the next such pass, and nothing is left over.
TEST_F(CoroutineOwnerLossTest, StoppingAndStartingInsideAStepKeepsTheWaitingListWhole)
{
    enum Yield
    {
        kNull,
        kEndOfFrame,
        kFixedStep,
    };
    struct Case
    {
        int32_t stop;
        int stopperAfter;
        int waitsAfter;
    };
    const Case cases[] = {{kStopAll, 0, 1}, {kStopSelf, 0, 2}, {kStopPartner, 1, 1}};
    for (const Case& c : cases)
        for (Yield yield : {kNull, kEndOfFrame, kFixedStep})
        {
            SCOPED_TRACE(std::to_string(c.stop) + " yield " + std::to_string(yield));
            m_Log->Clear();
            s_Steps.clear();
            const int32_t before = CountLiveCoroutineRecords();
            Ref<Loser> loser = MakeLoser(kDisableBehaviour, false);
            ASSERT_NE(loser.Get(), nullptr);
            loser->stop = c.stop;
            Script([&] {
                if (yield == kEndOfFrame)
                    loser->yielded = Durnex::New<E::WaitForEndOfFrame>();
                else if (yield == kFixedStep)
                    loser->yielded = Durnex::New<E::WaitForFixedUpdate>();
                else
                    loser->yielded = nullptr;
                // Queued in this order: the partner waits right behind the stopper.
                loser->ownHandle = loser->StartCoroutine(S("Stopper"));
                loser->partner = loser->StartCoroutine(S("Waits"));
            });
            ASSERT_NE(loser->ownHandle.Get(), nullptr);
            ASSERT_NE(loser->partner.Get(), nullptr);
            RunFrames(8);
            const auto count = [](const char* step) { return std::count(s_Steps.begin(), s_Steps.end(), step); };
            EXPECT_EQ(count("stopper"), 1);
            EXPECT_EQ(count("stopper after"), c.stopperAfter);
            EXPECT_EQ(count("waits after"), c.waitsAfter);
            EXPECT_TRUE(m_Log->Entries().empty()) << m_Log->Entries().front().message;
            Script([&] {
                static_cast<E::Coroutine*>(loser->ownHandle.Get())->Finalize();
                static_cast<E::Coroutine*>(loser->partner.Get())->Finalize();
                static_cast<E::Coroutine*>(loser->started.Get())->Finalize();
                E::Object::DestroyImmediate(loser->get_ownerGameObject());
            });
            EXPECT_EQ(CountLiveCoroutineRecords(), before);
        }
}

// A coroutine waiting for another: stopped by the step of the one it waits
// for, or left when that one's game object is destroyed, it is released
// without being resumed; losing its own game object leaves the other going.
TEST_F(CoroutineOwnerLossTest, AWaiterIsReleasedWhenItsAwaitedCoroutineOrItselfIsTakenAway)
{
    enum Way
    {
        kAwaitedStopsIt,
        kAwaitedOwnerDestroyed,
        kWaiterOwnerDestroyed,
    };
    for (Way way : {kAwaitedStopsIt, kAwaitedOwnerDestroyed, kWaiterOwnerDestroyed})
    {
        SCOPED_TRACE(way);
        m_Log->Clear();
        s_Steps.clear();
        const int32_t before = CountLiveCoroutineRecords();
        Ref<Loser> awaited = MakeLoser(kDisableBehaviour, false);
        Ref<Loser> waiter = MakeLoser(kDisableBehaviour, false);
        ASSERT_NE(awaited.Get(), nullptr);
        ASSERT_NE(waiter.Get(), nullptr);
        awaited->stop = kStopPartner;
        Ref<System::Object> waiterHandle;
        Script([&] {
            awaited->yielded = nullptr;
            waiter->yielded = nullptr;
            waiter->awaited = awaited->StartCoroutine(S("Stopper"));
            waiterHandle = waiter->StartCoroutine(S("Awaits"));
            // Only in the first way does the awaited coroutine's step stop the
            // waiter; else it stops a bystander.
            awaited->partner = way == kAwaitedStopsIt ? waiterHandle : awaited->StartCoroutine(S("Waits"));
        });
        ASSERT_NE(waiterHandle.Get(), nullptr);
        if (way == kAwaitedOwnerDestroyed)
            Script([&] { E::Object::DestroyImmediate(awaited->get_ownerGameObject()); });
        if (way == kWaiterOwnerDestroyed)
            Script([&] { E::Object::DestroyImmediate(waiter->get_ownerGameObject()); });
        RunFrames(4);
        const auto count = [](const char* step) { return std::count(s_Steps.begin(), s_Steps.end(), step); };
        EXPECT_EQ(count("awaits after"), 0);
        EXPECT_EQ(count("stopper after"), way == kAwaitedOwnerDestroyed ? 0 : 1);
        EXPECT_EQ(m_Log->CountMessage("Coroutine continue failure"), 0u);
        const auto* record = static_cast<const Coroutine*>(static_cast<E::Coroutine*>(waiterHandle.Get())->m_Ptr);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->done, 1);
        Script([&] {
            static_cast<E::Coroutine*>(waiterHandle.Get())->Finalize();
            static_cast<E::Coroutine*>(waiter->awaited.Get())->Finalize();
            static_cast<E::Coroutine*>(awaited->partner.Get())->Finalize();
            if (awaited->started != nullptr)
                static_cast<E::Coroutine*>(awaited->started.Get())->Finalize();
            if (way != kAwaitedOwnerDestroyed)
                E::Object::DestroyImmediate(awaited->get_ownerGameObject());
            if (way != kWaiterOwnerDestroyed)
                E::Object::DestroyImmediate(waiter->get_ownerGameObject());
        });
        EXPECT_EQ(CountLiveCoroutineRecords(), before);
    }
}
} // namespace CoroutineOwnerLossScriptTests
