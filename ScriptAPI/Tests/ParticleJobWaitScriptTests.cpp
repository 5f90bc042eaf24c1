// The particle-system script calls and the frame's particle jobs on the job
// scheduler's worker thread: a count asked while the frame's job is still
// queued behind a busy worker comes back only once that job has run, and
// includes the particles it made. These tests start worker threads.
#include <atomic>
#include <chrono>
#include <thread>
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "ScriptAPI/Tests/ParticleScriptFixture.h"

namespace ParticleJobWaitScriptTests
{
using namespace ParticleScriptTest;

namespace
{
// Holds the one worker until released.
struct WorkerGate
{
    // Set by the worker once it is inside Hold, so the test thread knows that the worker is taken.
    std::atomic<bool> entered{false};
    // Set by the test thread to let Hold return. Both flags are atomic because two threads use
    // them.
    std::atomic<bool> released{false};

    // Runs as a job and keeps its thread until released. The gate sits on the test's stack, so the
    // job must be released and its group completed before the gate goes out of scope.
    static void* Hold(void* userData)
    {
        auto* gate = static_cast<WorkerGate*>(userData);
        gate->entered.store(true);
        while (!gate->released.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return nullptr;
    }
};

class ParticleJobWaitScriptTest : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // A failed ASSERT in the base set-up only returns from that function, so the failure has
        // to be checked here before going on.
        if (HasFatalFailure())
            return;
        StopJobScheduler();
        // Exactly one worker is needed: with a second one, the particle job could run while the
        // gate holds the first.
        StartJobSchedulerWithWorkers(1);
        ASSERT_NE(AccessJobScheduler(), nullptr);
    }
    // Pending particle jobs are finished before their scheduler stops. The default scheduler is
    // started again before the base class tears down the scene.
    void TearDown() override
    {
        ::ParticleSystem::WaitForFrameJobs();
        StopJobScheduler();
        StartJobScheduler();
        Fixture::TearDown();
    }
};

TEST_F(ParticleJobWaitScriptTest, ACountAskedWhileTheFramesJobIsPendingWaitsForItAndCountsItsParticles)
{
    Ref<E::ParticleSystem> system = AddSystem("Sparks", Ref<E::GameObject>(), 50.0F);
    Script([&] { system->Play(false); });
    ParticleFrame();
    const size_t before = NativeSystem(system).GetParticleCount();
    ASSERT_EQ(before, 5u) << "50 a second over one frame of 0.1 s";

    // The only worker is busy: the frame's particle job stays queued.
    JobScheduler& scheduler = *AccessJobScheduler();
    WorkerGate gate;
    const int gateGroup = scheduler.ReserveGroup(1);
    ASSERT_GE(gateGroup, 0);
    ASSERT_TRUE(scheduler.QueueJob(gateGroup, &WorkerGate::Hold, &gate, nullptr));
    // Until the worker has entered the gate it could still pick up the particle job, and the
    // unchanged count checked below would no longer be certain.
    while (!gate.entered.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    ::ParticleSystem::StartFrameUpdates();
    // The native count does not wait for the job, unlike the script call that follows.
    EXPECT_EQ(NativeSystem(system).GetParticleCount(), before) << "the frame's job has not run yet";
    int32_t counted = 0;
    // The gate is still closed here, so the held worker cannot run the job; the waiting call has
    // to get it run on its own thread. A plain wait would never return.
    Script([&] { counted = system->get_particleCount(); });
    EXPECT_EQ(counted, 10) << "the call waited for the job and counts its particles";
    EXPECT_EQ(NativeSystem(system).GetParticleCount(), 10u);

    gate.released.store(true);
    scheduler.CompleteGroup(gateGroup);
    ::ParticleSystem::FinishFrameUpdates();
    Script([&] { EXPECT_EQ(system->get_particleCount(), 10) << "the frame's finish adds nothing more"; });
}

// Each call is made with a frame's job still queued, and that frame's five particles must be there
// when it returns. Even Stop does not cancel them.
TEST_F(ParticleJobWaitScriptTest, PlayStopAndEmissionCallsAlsoFinishThePendingJobFirst)
{
    Ref<E::ParticleSystem> system = AddSystem("Sparks", Ref<E::GameObject>(), 50.0F);
    Script([&] { system->Play(false); });
    JobScheduler& scheduler = *AccessJobScheduler();
    struct Case
    {
        const char* call;
        // The lambdas in the table capture nothing, so they convert to plain function pointers.
        void (*run)(const Ref<E::ParticleSystem>& system);
    };
    const Case cases[] = {
        {"Stop", [](const Ref<E::ParticleSystem>& s) { s->Stop(false); }},
        {"Play", [](const Ref<E::ParticleSystem>& s) { s->Play(false); }},
        {"enableEmission", [](const Ref<E::ParticleSystem>& s) { s->set_enableEmission(true); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        // The count is taken anew each round because particles pile up: they live five seconds,
        // far longer than the few frames of 0.1 s run here.
        const size_t before = NativeSystem(system).GetParticleCount();
        WorkerGate gate;
        const int gateGroup = scheduler.ReserveGroup(1);
        ASSERT_GE(gateGroup, 0);
        ASSERT_TRUE(scheduler.QueueJob(gateGroup, &WorkerGate::Hold, &gate, nullptr));
        while (!gate.entered.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::ParticleSystem::StartFrameUpdates();
        // Confirms that the job is still queued, so the increase after the call can be credited to
        // the call.
        ASSERT_EQ(NativeSystem(system).GetParticleCount(), before);
        Script([&] { c.run(system); });
        EXPECT_EQ(NativeSystem(system).GetParticleCount(), before + 5) << "the job ran before the call went on";
        gate.released.store(true);
        scheduler.CompleteGroup(gateGroup);
        ::ParticleSystem::FinishFrameUpdates();
        // Back to emitting for the next case.
        Script([&] { system->Play(false); });
    }
}
} // namespace
} // namespace ParticleJobWaitScriptTests
