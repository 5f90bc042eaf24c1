// Delayed calls at their points of the frame: whole frames run by the test
// frame driver over the behaviour managers, with a probe behaviour that
// writes each pass into the log and can queue calls from inside it.
#include <functional>
#include <utility>
#include "Runtime/BaseObject/Behaviour.h"
#include "Runtime/BaseObject/BehaviourManager.h"
#include "Runtime/BaseObject/Tests/DelayedCallTestSupport.h"
#include "Runtime/BaseObject/TestSupport/FrameDriver.h"

namespace
{
// Runs whole frames through the frame driver and checks at which point of a frame the manager lets
// a delayed call run. The probe behaviour, the driver's physics and render hooks and the calls
// themselves all write into the fixture's one log, so their order there is the order of the frame.
// RunFrame puts a "frame N" marker ahead of each frame, and WhereRan reads the log back as pairs
// of a frame and the last step before the call. The probe needs its log pointer before any pass
// reaches it.
typedef std::vector<std::string> Log;

// Joins all four managers; each pass writes its name and runs its hook.
class PassProbe : public Behaviour
{
    ORVEL_OBJECT_CLASS(PassProbe, Behaviour, 114)
public:
    PassProbe(MemoryLabel label, ObjectCreationMode mode)
        : Behaviour(label, mode), m_FixedNode(this), m_UpdateNode(this), m_LateNode(this), m_UpdateManagerNode(this)
    {
    }
    static void RegisterClass() { RegisterObjectClass<PassProbe>(&ProduceObject<PassProbe>, false); }

    void FixedUpdate() override { Pass("fixed", onFixedUpdate); }
    // The UpdateManager pass calls Update too; it is the one after LateUpdate.
    void Update() override
    {
        // Two managers call Update, told apart by the frame that LateUpdate stamped. In frame 3
        // the first Update finds an older stamp and logs "update"; LateUpdate then stamps 3, so
        // the second logs "updatemgr". That one runs no hook, or onUpdate would run twice a frame.
        if (m_LateUpdateFrame == GetActiveFrameCount())
            Pass("updatemgr", nullptr);
        else
            Pass("update", onUpdate);
    }
    void LateUpdate() override
    {
        m_LateUpdateFrame = GetActiveFrameCount();
        Pass("late", onLateUpdate);
    }

    void JoinUpdateLists() override
    {
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, 0);
        GetBehaviourManager().AddBehaviour(m_UpdateNode, 0);
        GetLateBehaviourManager().AddBehaviour(m_LateNode, 0);
        GetUpdateManager().AddBehaviour(m_UpdateManagerNode, 0);
    }
    void LeaveUpdateLists() override
    {
        GetFixedBehaviourManager().RemoveBehaviour(m_FixedNode);
        GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
        GetLateBehaviourManager().RemoveBehaviour(m_LateNode);
        GetUpdateManager().RemoveBehaviour(m_UpdateManagerNode);
    }

    std::vector<std::string>* log = nullptr;
    std::function<void()> onFixedUpdate;
    std::function<void()> onUpdate;
    std::function<void()> onLateUpdate;

private:
    // Writes through log without a check. The name goes in before the hook runs, so whatever the
    // hook logs follows its step.
    void Pass(const char* name, const std::function<void()>& hook)
    {
        log->push_back(name);
        if (hook)
            hook();
    }

    // One node for each manager, since the probe stands in four lists at the same time.
    BehaviourListNode m_FixedNode;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_LateNode;
    BehaviourListNode m_UpdateManagerNode;
    // No frame has the number -1, so the first Update counts as the one before LateUpdate.
    int32_t m_LateUpdateFrame = -1;
};

// Where a call ran: the frame and the last step of the frame before it
// ("start" for the run before the fixed steps).
struct RunPoint
{
    int frame;
    std::string after;
    bool operator==(const RunPoint& other) const { return frame == other.frame && after == other.after; }
};

// Lets a failed comparison print "frame 2 after physics" instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const RunPoint& point)
{
    return out << "frame " << point.frame << " after " << point.after;
}

// Decides which entries move the "after" mark in WhereRan. A call under test must not bear one of
// these names, or its own entry would be read as a step.
bool IsStep(const std::string& entry)
{
    static const char* const steps[] = {"fixed", "physics", "update", "late", "updatemgr", "render"};
    for (const char* step : steps)
        if (entry == step)
            return true;
    return false;
}

// The entries "frame 1", "fixed", "physics", "call" give {1, "physics"} for "call". Names are
// compared whole, so "call cleanup" is not taken for a run.
std::vector<RunPoint> WhereRan(const Log& log, const std::string& name)
{
    std::vector<RunPoint> points;
    int frame = 0;
    std::string after;
    for (const std::string& entry : log)
    {
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. The six characters of "frame " are then cut off and the rest must be a number.
        if (entry.rfind("frame ", 0) == 0)
        {
            frame = std::stoi(entry.substr(6));
            after = "start";
        }
        else if (IsStep(entry))
            after = entry;
        else if (entry == name)
            points.push_back({frame, after});
    }
    return points;
}
} // namespace

class DelayedCallFrameFixture : public DelayedCallFixture
{
protected:
    // SetUp creates the probe by its class ID right after the base fixture's SetUp, so the class
    // has to be known by then.
    void InstallMoreClassCallbacks() override
    {
        Behaviour::RegisterClassCallbacks();
        AddClassCallbacks(PassProbe::kClassID, &PassProbe::RegisterClass, nullptr, nullptr, nullptr);
    }

    void SetUp() override
    {
        DelayedCallFixture::SetUp();
        probe = static_cast<PassProbe*>(CreateObjectOfClass(PassProbe::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(probe, nullptr);
        // Set before the probe joins the lists, because its passes write through this pointer.
        probe->log = &log;
        probe->UpdateBehaviourManagerMembership(true);
        ASSERT_TRUE(probe->IsInUpdateLists());
        // Calls queued with Schedule belong to the probe from here on, so they are dropped should
        // it be destroyed.
        owner = probe->GetInstanceID();
        driver.physicsStep = [this] { log.push_back("physics"); };
        driver.render = [this] { log.push_back("render"); };
    }

    void TearDown() override
    {
        // The reverse of SetUp: the probe goes first, while the base fixture still stands.
        DeleteObject(probe);
        DelayedCallFixture::TearDown();
    }

    // Marks the frame's start in the log, then runs it.
    void RunFrame(bool rendering = true)
    {
        // The driver raises the frame count inside RunFrame, so the frame about to run has the
        // current count plus one.
        log.push_back("frame " + std::to_string(clock.GetFrameCount() + 1));
        driver.RunFrame(rendering);
    }
    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            RunFrame();
    }

    PassProbe* probe = nullptr;
    FrameDriver driver{clock, 0.02, 0.02};
};

TEST_F(DelayedCallFrameFixture, TheDriverRunsTheStepsAndTheRunsInTheFramesOrder)
{
    // One call per run point that runs at every run of its mask: a repeat
    // rate of -1 keeps it due and puts it before the walk.
    for (int32_t mask : {RunBeforeFixedSteps, RunAfterFixedStep, RunAfterUpdate, RunEndOfFrame})
        Schedule("run" + std::to_string(mask), mask, 0.0f, -1.0f);
    // Steps of binary fractions, so that the clocks add up exactly.
    driver.SetFixedDeltaTime(0.25);
    int32_t frameSeenAtStart = -1;
    // Due at the same time as "run4" but queued after it, so it runs second. It does not repeat,
    // which is why it alone leaves a cleanup entry.
    Schedule("start check", RunBeforeFixedSteps, 0.0f, 0.0f, [&](Object*) { frameSeenAtStart = clock.GetFrameCount(); });

    struct Case
    {
        const char* what;
        double deltaTime;
        bool rendering;
        Log expected;
    };
    // The cases are consecutive frames on one clock and cannot be reordered. The frame times add
    // up to 0.25, 0.75, 0.875 and 1.0, so the third frame reaches no new fixed step of 0.25 and
    // the fourth reaches the one at 1.0. "run2" shows twice a frame, after Update and after
    // LateUpdate.
    const Case cases[] = {
        {"one fixed step", 0.25, true,
         {"frame 1", "run4", "start check", "start check cleanup", "fixed", "physics", "run1", "update", "run2", "late",
          "run2", "updatemgr", "render", "run32"}},
        {"two fixed steps", 0.5, true,
         {"frame 2", "run4", "fixed", "physics", "run1", "fixed", "physics", "run1", "update", "run2", "late", "run2",
          "updatemgr", "render", "run32"}},
        {"no fixed step", 0.125, true,
         {"frame 3", "run4", "update", "run2", "late", "run2", "updatemgr", "render", "run32"}},
        {"not rendered", 0.125, false, {"frame 4", "run4", "fixed", "physics", "run1", "update", "run2", "late", "run2", "updatemgr"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        driver.SetDeltaTime(c.deltaTime);
        RunFrame(c.rendering);
        EXPECT_EQ(TakeLog(), c.expected);
    }
    EXPECT_EQ(frameSeenAtStart, 1) << "the frame count moves on before the first run of the frame";
}

TEST_F(DelayedCallFrameFixture, ACallRunsAtTheNextRunItsModeAllowsAfterItWasQueued)
{
    // The points of a frame at which the case queues its call. The three behaviour passes do it
    // through the probe's hooks, the manager's runs through a trigger call that runs there.
    enum QueuedAt
    {
        kBeforeTheFrame,
        kInRunBeforeFixedSteps,
        kInFixedUpdate,
        kInRunAfterFixedStep,
        kInUpdate,
        kInRunAfterUpdate,
        kInLateUpdate,
        kInRunAtEndOfFrame,
    };
    struct Case
    {
        const char* what;
        QueuedAt queuedAt;
        // A sum of bits: 1 after a fixed step, 2 after Update, 4 before the fixed steps, 32 at the
        // end of the frame; 8 holds the call back until the next frame.
        int32_t mode;
        float delay;
        double firstDeltaTime; // 0.01: the first frame has no fixed step
        RunPoint expected;
    };
    // For the delay of 0.05, Update of frame 1 sees 0.02, so the call is due at 0.07. Frames 2 and
    // 3 reach 0.04 and 0.06, and frame 4 at 0.08 runs it.
    const Case cases[] = {
        {"Invoke 0 from the run before the fixed steps", kInRunBeforeFixedSteps, 3, 0.0f, 0.02, {1, "physics"}},
        {"... in a frame without fixed step", kInRunBeforeFixedSteps, 3, 0.0f, 0.01, {1, "update"}},
        {"Invoke 0 from FixedUpdate", kInFixedUpdate, 3, 0.0f, 0.02, {1, "physics"}},
        {"Invoke 0 from the run after a fixed step", kInRunAfterFixedStep, 3, 0.0f, 0.02, {1, "update"}},
        {"Invoke 0 from Update", kInUpdate, 3, 0.0f, 0.02, {1, "update"}},
        {"Invoke 0 from the run after Update", kInRunAfterUpdate, 3, 0.0f, 0.02, {1, "late"}},
        {"Invoke 0 from LateUpdate", kInLateUpdate, 3, 0.0f, 0.02, {1, "late"}},
        {"Invoke 0 from the end of the frame", kInRunAtEndOfFrame, 3, 0.0f, 0.02, {2, "physics"}},
        {"next frame from Update", kInUpdate, 10, 0.0f, 0.02, {2, "update"}},
        {"next frame from LateUpdate", kInLateUpdate, 10, 0.0f, 0.02, {2, "update"}},
        {"next frame from FixedUpdate", kInFixedUpdate, 10, 0.0f, 0.02, {2, "update"}},
        {"fixed step from Update", kInUpdate, 1, 0.0f, 0.02, {2, "physics"}},
        {"end of frame from Update", kInUpdate, 32, -1.0f, 0.02, {1, "render"}},
        {"0.05 seconds from Update at 0.02", kInUpdate, 10, 0.05f, 0.02, {4, "update"}},
        {"deferred start queued at load", kBeforeTheFrame, 7, -10.0f, 0.02, {1, "start"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh frame clock and queue for each case.
        manager->ClearAll();
        clock.SetTime(0);
        clock.SetFixedTime(0);
        clock.SetFrameCount(0);
        // WhereRan reads the whole log, so the last case's entries and the cleanups from ClearAll
        // must go.
        TakeLog();

        bool queued = false;
        const std::function<void()> queue = [&] {
            // Queues at the first visit only, and only in frame 1, so each case has a single call
            // to find.
            if (!queued && clock.GetFrameCount() == 1)
                Schedule("call", c.mode, c.delay);
            queued = true;
        };
        const std::function<void()> none;
        // All three hooks are set anew for each case, so that none is left referring to the locals
        // of the case before.
        probe->onFixedUpdate = c.queuedAt == kInFixedUpdate ? queue : none;
        probe->onUpdate = c.queuedAt == kInUpdate ? queue : none;
        probe->onLateUpdate = c.queuedAt == kInLateUpdate ? queue : none;
        const std::pair<QueuedAt, int32_t> triggers[] = {
            {kInRunBeforeFixedSteps, RunBeforeFixedSteps},
            {kInRunAfterFixedStep, RunAfterFixedStep},
            {kInRunAfterUpdate, RunAfterUpdate},
            {kInRunAtEndOfFrame, RunEndOfFrame},
        };
        // A call that runs inside the wanted run and queues the call under test from there. It is
        // overdue, so it runs at the first run with its bit.
        for (const auto& trigger : triggers)
            if (c.queuedAt == trigger.first)
                Schedule("trigger", trigger.second, -0.5f, 0.0f, [&](Object*) { queue(); });
        if (c.queuedAt == kBeforeTheFrame)
            Schedule("call", c.mode, c.delay);

        driver.SetDeltaTime(c.firstDeltaTime);
        RunFrame();
        driver.SetDeltaTime(0.02);
        // Five frames in all, one more than the latest expected run, so a call that ran twice
        // would show.
        RunFrames(4);
        EXPECT_EQ(WhereRan(log, "call"), std::vector<RunPoint>({c.expected}));
    }
    // The hooks refer to locals of the loop, so they must not outlive it on the probe.
    probe->onFixedUpdate = probe->onUpdate = probe->onLateUpdate = nullptr;
}

TEST_F(DelayedCallFrameFixture, TheEndOfFrameRunSkipsFramesWithoutRendering)
{
    // Without rendering the call stays queued through frames 1 and 2. It runs after the render of
    // frame 3 and is gone in frame 4.
    probe->onUpdate = [&] {
        if (clock.GetFrameCount() == 1)
            Schedule("call", RunEndOfFrame, -1.0f);
    };
    RunFrame(false);
    RunFrame(false);
    RunFrame(true);
    RunFrame(true);
    EXPECT_EQ(WhereRan(log, "call"), std::vector<RunPoint>({{3, "render"}}));
}

TEST_F(DelayedCallFrameFixture, WebRequestPollingRunsOncePerFrameAfterUpdate)
{
    int polls = 0;
    TestCall* poll = nullptr;
    probe->onUpdate = [&] {
        // The rate of -1 keeps the call due, so only the next-frame bit stops it from running
        // again after LateUpdate. That bit also makes sure poll is assigned before the callback
        // first reads it.
        if (clock.GetFrameCount() == 1)
            poll = Schedule("poll", NotBeforeNextFrame | RunAfterUpdate, 0.0f, -1.0f, [&](Object*) {
                if (++polls == 3)
                    Cancel(poll);
            });
    };
    // Polls come in frames 2, 3 and 4; the last two frames show that none follows the cancel.
    RunFrames(6);
    EXPECT_EQ(WhereRan(log, "poll"), std::vector<RunPoint>({{2, "update"}, {3, "update"}, {4, "update"}}));
    EXPECT_TRUE(manager->GetQueue().empty());
}
