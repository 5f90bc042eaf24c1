// Coroutines of script code through the engine's scheduler: what each yield
// object waits for in the player loop's frame, the handle a started
// coroutine gives, and waiting for another coroutine through that handle.
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/FrameDriver.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/Coroutine.h"
#include "ScriptAPI/Coroutine.h"
#include "ScriptAPI/Tests/SceneScriptFixture.h"
#include "ScriptAPI/YieldDirective.h"

namespace CoroutineYieldScriptTests
{
using namespace SceneTest;

namespace
{
// Where each step of a waiting script ran: "<name> <frame><f when in a fixed step>".
std::vector<std::string> s_Steps;
// Points at the fixture's clock from SetUp until TearDown. Note reads it without a null check, so
// a Waiter method may run only between those two.
const FakeTimeManager* s_Clock = nullptr;

// Called from inside the coroutine bodies, so the frame is the one in which the body runs:
// "seconds 4" for a step in frame 4 outside a fixed step, "fixed 2f" for one inside a fixed step
// of frame 2.
void Note(const char* name)
{
    s_Steps.push_back(std::string(name) + " " + std::to_string(s_Clock->GetFrameCount()) + (s_Clock->IsInFixedStep() ? "f" : ""));
}

// Each enumerator notes itself before and after its single yield. The first note gives the frame
// of the start, the second the frame in which the yield let it go on.
class Waiter : public E::DurnexBehaviour
{
public:
    float seconds;
    // Typed as a plain object so that the handle from StartCoroutine can be stored and yielded
    // just as it came.
    Ref<System::Object> awaited;

    Durnex::Enumerator Seconds()
    {
        Note("seconds");
        co_yield Durnex::New<E::WaitForSeconds>(seconds);
        Note("seconds");
    }
    Durnex::Enumerator Fixed()
    {
        Note("fixed");
        co_yield Durnex::New<E::WaitForFixedUpdate>();
        Note("fixed");
    }
    Durnex::Enumerator EndOfFrame()
    {
        Note("end");
        co_yield Durnex::New<E::WaitForEndOfFrame>();
        Note("end");
    }
    Durnex::Enumerator Awaiting()
    {
        Note("awaiting");
        co_yield awaited;
        Note("awaiting");
    }
};

class CoroutineYieldTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // Whole binary fractions keep the clock exact: 1/8 s frames, 1/4 s fixed steps.
        m_Clock->SetFixedDeltaTime(0.25F);
        // Must be set before a coroutine starts, since the first step runs during the start and
        // already notes the frame.
        s_Clock = &*m_Clock;
        m_Frames.emplace(*m_Clock, 0.125, 0.25);
        s_Steps.clear();
        // Start passes method names as text, so an enumerator added to Waiter has to be registered
        // here too before a test can start it by name.
        Durnex::ClassBuilder<Waiter>(Durnex::FindOpenImage(kGameImage), "", "Waiter")
            .Parent<E::DurnexBehaviour>()
            .Field("seconds", &Waiter::seconds)
            .Field("awaited", &Waiter::awaited)
            .Method<&Waiter::Seconds>("Seconds")
            .Method<&Waiter::Fixed>("Fixed")
            .Method<&Waiter::EndOfFrame>("EndOfFrame")
            .Method<&Waiter::Awaiting>("Awaiting")
            .Build();
        Script([&] { m_Waiter = Durnex::New<E::GameObject>(S("Waiting"))->AddComponent<Waiter>(); });
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use m_Waiter
        // without checking it.
        ASSERT_NE(m_Waiter.Get(), nullptr);
    }
    void TearDown() override
    {
        // The behaviour reference and the frame driver, which was built on m_Clock, are let go
        // before the base fixture is torn down.
        m_Waiter = nullptr;
        m_Frames.reset();
        s_Clock = nullptr;
        Fixture::TearDown();
    }
    // Runs frames until `frame` and gives the steps noted so far.
    std::vector<std::string> RunUntil(int32_t frame, bool rendering = true)
    {
        // The argument is an absolute frame number, not a count of frames: RunUntil(3) followed by
        // RunUntil(4) runs one more frame, and a frame already reached runs none. The result holds
        // all steps since the last clear.
        while (m_Clock->GetFrameCount() < frame)
            m_Frames->RunFrame(rendering);
        return s_Steps;
    }
    // The body runs up to its first yield within this call, which is why the tests expect a first
    // step in the frame of the start. The returned handle may be ignored.
    Ref<System::Object> Start(const char* method)
    {
        Ref<System::Object> handle;
        Script([&] { handle = m_Waiter->StartCoroutine(S(method)); });
        return handle;
    }

    Ref<Waiter> m_Waiter;
    std::optional<FrameDriver> m_Frames;
};
} // namespace

TEST_F(CoroutineYieldTest, WaitForSecondsResumesInTheFirstFrameItsTimeHasPassed)
{
    // At 0.125 s a frame, 0.5 s have passed after 4 frames. Frame 3 stands at 0.375 s and must
    // still wait.
    m_Waiter->seconds = 0.5F;
    Start("Seconds");
    EXPECT_EQ(RunUntil(3), (std::vector<std::string>{"seconds 0"}));
    EXPECT_EQ(RunUntil(4), (std::vector<std::string>{"seconds 0", "seconds 4"}));
}

TEST_F(CoroutineYieldTest, ZeroOrNegativeSecondsResumeInTheNextFrame)
{
    for (float seconds : {0.0F, -3.0F})
    {
        // Both rounds share one fixture and the clock runs on, so the old steps go and the frames
        // are counted from `now`: the first round expects frames 0 and 1, the second 1 and 2.
        s_Steps.clear();
        m_Waiter->seconds = seconds;
        Ref<E::WaitForSeconds> made;
        Script([&] { made = Durnex::New<E::WaitForSeconds>(seconds); });
        // The constructor keeps the value as given, so -3 stays -3. That it waits no longer than
        // zero does is decided when the wait is scheduled.
        EXPECT_EQ(made->m_Seconds, seconds);
        const int32_t now = m_Clock->GetFrameCount();
        Start("Seconds");
        EXPECT_EQ(RunUntil(now + 1), (std::vector<std::string>{"seconds " + std::to_string(now), "seconds " + std::to_string(now + 1)}))
            << seconds;
    }
}

TEST_F(CoroutineYieldTest, WaitForFixedUpdateResumesAfterTheNextFixedStep)
{
    Start("Fixed");
    // Frame 1 (0.125 s) has no fixed step; frame 2 (0.25 s) has one.
    EXPECT_EQ(RunUntil(1), (std::vector<std::string>{"fixed 0"}));
    // The "f" shows that the coroutine resumed inside the fixed step, not merely in the same
    // frame.
    EXPECT_EQ(RunUntil(2), (std::vector<std::string>{"fixed 0", "fixed 2f"}));
}

TEST_F(CoroutineYieldTest, WaitForEndOfFrameResumesOnlyInARenderedFrame)
{
    Start("EndOfFrame");
    // Frame 1 runs without rendering and so has no end of frame to wait for. The wait carries over
    // to frame 2, which is rendered.
    EXPECT_EQ(RunUntil(1, false), (std::vector<std::string>{"end 0"}));
    EXPECT_EQ(RunUntil(2), (std::vector<std::string>{"end 0", "end 2"}));
}

TEST_F(CoroutineYieldTest, AStartedCoroutineGivesItsHandleAndYieldingItWaitsForItsEnd)
{
    m_Waiter->seconds = 0.5F;
    Ref<System::Object> handle = Start("Seconds");
    ASSERT_NE(handle.Get(), nullptr);
    EXPECT_EQ(Durnex::ObjectClass(handle.Get()), Durnex::ClassOf<E::Coroutine>());
    // The handle is tied to an engine record while the coroutine waits. The finalizer test below
    // follows the same pointer until it is null.
    ASSERT_NE(static_cast<E::Coroutine*>(handle.Get())->m_Ptr, nullptr);
    m_Waiter->awaited = handle;
    Start("Awaiting");
    EXPECT_EQ(RunUntil(3), (std::vector<std::string>{"seconds 0", "awaiting 0"}));
    // The awaiting coroutine goes on in the very frame in which the awaited one ends, and after
    // it, so the order of the last two steps matters.
    EXPECT_EQ(RunUntil(4), (std::vector<std::string>{"seconds 0", "awaiting 0", "seconds 4", "awaiting 4"}));
}

// The finalizer's release: a held handle keeps the ended coroutine's record;
// finalizing the handle (as the collector does) frees it, and a second
// finalization finds nothing more to free.
TEST_F(CoroutineYieldTest, FinalizingTheHandleReleasesTheEndedRecord)
{
    // Records are compared with this starting count, so those that already exist do not disturb
    // the test.
    const int32_t before = CountLiveCoroutineRecords();
    Ref<System::Object> handle = Start("EndOfFrame");
    RunUntil(1);
    // Two steps, the start and the resume in frame 1, mean that the body has ended. The record
    // counted next is therefore held by the handle alone.
    EXPECT_EQ(s_Steps.size(), 2u);
    EXPECT_EQ(CountLiveCoroutineRecords(), before + 1);
    // Called directly so that the release happens at a known moment instead of whenever the
    // collector runs.
    Script([&] { static_cast<E::Coroutine*>(handle.Get())->Finalize(); });
    EXPECT_EQ(CountLiveCoroutineRecords(), before);
    EXPECT_EQ(static_cast<E::Coroutine*>(handle.Get())->m_Ptr, nullptr);
    Script([&] { static_cast<E::Coroutine*>(handle.Get())->Finalize(); });
    EXPECT_EQ(CountLiveCoroutineRecords(), before);
}

TEST_F(CoroutineYieldTest, StartUpFindsTheYieldClassesOfTheImage)
{
    const CommonScriptClasses& common = m_Manager->GetCommonClasses();
    EXPECT_EQ(common.waitForSeconds, Durnex::ClassOf<E::WaitForSeconds>());
    EXPECT_EQ(common.waitForFixedUpdate, Durnex::ClassOf<E::WaitForFixedUpdate>());
    EXPECT_EQ(common.waitForEndOfFrame, Durnex::ClassOf<E::WaitForEndOfFrame>());
    EXPECT_EQ(common.coroutine, Durnex::ClassOf<E::Coroutine>());
    for (const std::string& message : m_StartupMessages)
        for (const char* name : {"WaitForSeconds", "WaitForFixedUpdate", "WaitForEndOfFrame", "Coroutine"})
        {
            const std::string missing = std::string("Unable to find type [OrvelEngine.dll]OrvelEngine.") + name;
            // The prefix must be followed by the end, a line break or a space, so a longer class
            // name that merely begins with "Coroutine" does not count. The character is read only
            // when the message is longer than the prefix, which keeps the index in range.
            const bool namesIt = message.compare(0, missing.size(), missing) == 0 &&
                                 (message.size() == missing.size() || message[missing.size()] == '\n' || message[missing.size()] == ' ');
            EXPECT_FALSE(namesIt) << message;
        }
}
} // namespace CoroutineYieldScriptTests
