// Shell events reach scripts only from inside the frame: each raised flag
// calls its script method once, in the fixed order, and is cleared; the
// pending request completes only when its flag is raised.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/ShellEvents.h"

namespace
{
// StartScripts registers the image under this name and SetUp finds it again by the same name.
constexpr const char* kShellEventProbeImage = "ShellEventProbe.dll";

// The probe functions take no arguments, so they report through this shared list. It is built on
// first use, and SetUp and TearDown empty it around each test.
std::vector<std::string>& ScriptCalls()
{
    static std::vector<std::string> s_Calls;
    return s_Calls;
}
void DisplaysUpdated()
{
    ScriptCalls().push_back("FireDisplaysUpdated");
}
// Raises its own flag again while it is being delivered. The flag is expected to be down after
// delivery, which holds only if it is cleared after the script call; clearing it before would
// leave a second call for the next frame.
void BannerClicked()
{
    ScriptCalls().push_back("FireBannerWasClicked");
    // A second click while the script runs is folded into this call.
    EngineAdBannerClicked(nullptr);
}
void BannerLoaded()
{
    ScriptCalls().push_back("FireBannerWasLoaded");
}
void InterstitialLoaded()
{
    ScriptCalls().push_back("FireInterstitialWasLoaded");
}

// Binds the native functions above to script method names. SetUp looks the methods up by the same
// strings, so a rename has to be made in both places.
void RegisterShellEventProbeImage(Durnex::Image* image)
{
    Durnex::ClassBuilder<CommonClassesTest::PlainScriptClass>(image, "OrvelEngine", "ShellEventProbe")
        .Method<&DisplaysUpdated>("FireDisplaysUpdated")
        .Method<&BannerClicked>("FireBannerWasClicked")
        .Method<&BannerLoaded>("FireBannerWasLoaded")
        .Method<&InterstitialLoaded>("FireInterstitialWasLoaded")
        .Build();
}

// An operation that reports itself finished from the start and counts its own destruction, which
// shows when the last reference is dropped. The protected destructor keeps tests from deleting it
// directly; they have to go through RemoveReference.
class ProbeOperation : public AsyncOperation
{
public:
    explicit ProbeOperation(int& destroyed) : m_Destroyed(destroyed) {}
    bool HasFinished() const override { return true; }
    float ProgressFraction() const override { return 1.0f; }

protected:
    ~ProbeOperation() override { ++m_Destroyed; }

private:
    // Refers to a local of the test, so the operation has to be gone before that local is.
    int& m_Destroyed;
};

// Points the four event slots of the common script classes at the probe's methods, so that a
// delivery leaves a trace in ScriptCalls.
class ShellEventsTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        // Has to come first: the class lookup below needs the probe image to be open.
        StartScripts(&CommonClassesTest::RegisterEngineImage, kShellEventProbeImage, &RegisterShellEventProbeImage);
        ScriptClass probe = FindScriptClassInImage(Durnex::FindOpenImage(kShellEventProbeImage), "OrvelEngine", "ShellEventProbe");
        // A failure here ends SetUp and GoogleTest skips the test body, but TearDown still runs.
        ASSERT_NE(probe, nullptr);
        CommonScriptClasses& common = ScriptingManagerInstance()->GetCommonClasses();
        common.fireDisplaysUpdated = FindScriptMethodInClass(probe, "FireDisplaysUpdated", 0, 0);
        common.fireBannerWasClicked = FindScriptMethodInClass(probe, "FireBannerWasClicked", 0, 0);
        common.fireBannerWasLoaded = FindScriptMethodInClass(probe, "FireBannerWasLoaded", 0, 0);
        common.fireInterstitialWasLoaded = FindScriptMethodInClass(probe, "FireInterstitialWasLoaded", 0, 0);
        ScriptCalls().clear();
    }
    void TearDown() override
    {
        // Raised flags and the request state are not held by the fixture and would carry over. One
        // test starts by expecting that no request is completed, although others end with a
        // completed one.
        ResetShellEvents();
        // Swapping with a temporary gives the list's memory back; clear() would keep its capacity.
        std::vector<std::string>().swap(ScriptCalls());
        DeleteSceneObjects();
        StopScripts();
    }
};

TEST_F(ShellEventsTest, TwoBannerClicksInAFrameGiveOneScriptCall)
{
    EngineAdBannerClicked(nullptr);
    EngineAdBannerClicked(nullptr);
    EXPECT_TRUE(ScriptCalls().empty()) << "only the frame delivers";
    DeliverShellEvents();
    EXPECT_EQ(ScriptCalls(), std::vector<std::string>{"FireBannerWasClicked"});
    EXPECT_FALSE(IsShellEventRaised(kShellEventBannerClicked));
    // The click raised inside BannerClicked must not cause a call here, so the count stays at 1.
    DeliverShellEvents();
    EXPECT_EQ(ScriptCalls().size(), 1u);
}

TEST_F(ShellEventsTest, RaisedEventsAreDeliveredInTheirFixedOrder)
{
    // Raised in the exact reverse of the expected order, so delivery in order of raising would
    // fail the comparison.
    EngineInterstitialAdLoaded(nullptr);
    EngineAdBannerLoaded(nullptr);
    EngineAdBannerClicked(nullptr);
    RaiseShellEvent(kShellEventDisplayListChanged);
    DeliverShellEvents();
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"FireDisplaysUpdated", "FireBannerWasClicked",
                                                       "FireBannerWasLoaded", "FireInterstitialWasLoaded"}));
    // Covers the request flag as well; it relies on the event values running from 0 up to
    // kShellEventCount without gaps.
    for (int event = 0; event < kShellEventCount; ++event)
        EXPECT_FALSE(IsShellEventRaised(static_cast<ShellEvent>(event))) << event;
}

TEST_F(ShellEventsTest, AMissingScriptMethodIsSkippedAndItsFlagCleared)
{
    // An empty method reference stands for a script class without this method. The interstitial
    // event comes later in the order, so its call shows that delivery goes on past the gap.
    ScriptingManagerInstance()->GetCommonClasses().fireBannerWasLoaded = ScriptMethodRef();
    EngineAdBannerLoaded(nullptr);
    EngineInterstitialAdLoaded(nullptr);
    DeliverShellEvents();
    EXPECT_EQ(ScriptCalls(), std::vector<std::string>{"FireInterstitialWasLoaded"});
    EXPECT_FALSE(IsShellEventRaised(kShellEventBannerLoaded));
}

// Shared by the tests because CountCleanup is a plain function; a test that reads it sets it to 0
// first.
int s_Cleanups = 0;
void IgnoreCompletion(Object*, void*) {}
void CountCleanup(void*)
{
    ++s_Cleanups;
}

TEST_F(ShellEventsTest, ThePendingRequestCompletesOnlyWhenItsFlagIsRaised)
{
    int destroyed = 0;
    s_Cleanups = 0;
    auto* operation = new ProbeOperation(destroyed);
    operation->SetCompletionCallback(&IgnoreCompletion, nullptr, nullptr, &CountCleanup);
    SetPendingRequest(operation);
    operation->RemoveReference(); // the maker's reference: the request keeps its own
    EXPECT_EQ(destroyed, 0);

    // The operation already says it has finished, so this delivery shows that the flag starts the
    // completion, not the operation's own state.
    DeliverShellEvents();
    EXPECT_FALSE(IsPendingRequestCompleted());
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(s_Cleanups, 0);

    RaiseShellEvent(kShellEventRequestCompleted);
    DeliverShellEvents();
    EXPECT_TRUE(IsPendingRequestCompleted());
    EXPECT_EQ(destroyed, 1) << "the request's reference was released";
    EXPECT_EQ(s_Cleanups, 1);
    EXPECT_FALSE(IsShellEventRaised(kShellEventRequestCompleted));
    // Raised again with no request: nothing to complete.
    RaiseShellEvent(kShellEventRequestCompleted);
    // The request let go of its operation in the delivery before, so the count stays at 1 and
    // nothing is released twice.
    DeliverShellEvents();
    EXPECT_EQ(destroyed, 1);
}
// A completion that starts the next request hands its operation over here.
AsyncOperation* s_FollowUp = nullptr;
// Runs as the first operation's cleanup, in the middle of a delivery. The request takes its own
// reference before the maker's is dropped; in the other order the operation would be destroyed
// before it was handed over. The pointer is then cleared, since this function no longer owns
// anything.
void StartFollowUp(void*)
{
    SetPendingRequest(s_FollowUp);
    s_FollowUp->RemoveReference();
    s_FollowUp = nullptr;
}

// The first delivery has to release the old operation without touching the one set during its
// cleanup. The counts go from 1 and 0 after the first delivery to 1 and 1 after the second.
TEST_F(ShellEventsTest, ARequestStartedByTheCompletionStaysPendingForTheNextDelivery)
{
    int destroyedFirst = 0;
    int destroyedNext = 0;
    s_Cleanups = 0;
    auto* first = new ProbeOperation(destroyedFirst);
    s_FollowUp = new ProbeOperation(destroyedNext);
    s_FollowUp->SetCompletionCallback(&IgnoreCompletion, nullptr, nullptr, &CountCleanup);
    first->SetCompletionCallback(&IgnoreCompletion, nullptr, nullptr, &StartFollowUp);
    SetPendingRequest(first);
    first->RemoveReference();

    RaiseShellEvent(kShellEventRequestCompleted);
    DeliverShellEvents();
    EXPECT_EQ(destroyedFirst, 1);
    EXPECT_EQ(destroyedNext, 0) << "the new request keeps its operation";
    EXPECT_EQ(s_Cleanups, 0);
    // Setting the follow-up takes the state back to pending, and finishing the first request must
    // not overwrite that.
    EXPECT_FALSE(IsPendingRequestCompleted()) << "the new request is not completed yet";

    RaiseShellEvent(kShellEventRequestCompleted);
    DeliverShellEvents();
    EXPECT_EQ(s_Cleanups, 1);
    EXPECT_EQ(destroyedNext, 1);
    EXPECT_TRUE(IsPendingRequestCompleted());
}

// The completed state follows the flag even when no operation was set, and this event has no
// script method to call.
TEST_F(ShellEventsTest, ARaisedCompletionWithoutAnOperationStillMarksTheRequestCompleted)
{
    EXPECT_FALSE(IsPendingRequestCompleted());
    RaiseShellEvent(kShellEventRequestCompleted);
    DeliverShellEvents();
    EXPECT_TRUE(IsPendingRequestCompleted());
    EXPECT_FALSE(IsShellEventRaised(kShellEventRequestCompleted));
    EXPECT_TRUE(ScriptCalls().empty());
}

// The cleanup writes to the same list as the script methods, so one comparison checks both the
// order of the four calls and that the completion comes after them.
TEST_F(ShellEventsTest, AllFiveFlagsCallTheScriptsBeforeTheRequestCompletes)
{
    int destroyed = 0;
    auto* operation = new ProbeOperation(destroyed);
    // The cleanup runs at completion whether or not the callback has a target.
    operation->SetCompletionCallback(&IgnoreCompletion, nullptr, nullptr,
                                     [](void*) { ScriptCalls().push_back("completion"); });
    SetPendingRequest(operation);
    operation->RemoveReference();
    RaiseShellEvent(kShellEventRequestCompleted);
    EngineInterstitialAdLoaded(nullptr);
    EngineAdBannerLoaded(nullptr);
    EngineAdBannerClicked(nullptr);
    RaiseShellEvent(kShellEventDisplayListChanged);
    DeliverShellEvents();
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"FireDisplaysUpdated", "FireBannerWasClicked",
                                                       "FireBannerWasLoaded", "FireInterstitialWasLoaded",
                                                       "completion"}));
    EXPECT_EQ(destroyed, 1);
}
} // namespace
