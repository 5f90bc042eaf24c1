#include <benchmark/benchmark.h>
#include <sched.h>
#include <time.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include "Runtime/Animation/TestSupport/PalvicEvaluationRig.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"

namespace
{
constexpr uint32_t kCharacters = 100;
constexpr int kFramesPerIteration = 10;
constexpr float kFrameTime = 1.0F / 60;
constexpr uint32_t kBlendX = 7;
constexpr uint32_t kBlendY = 8;

// A walk of one second: the motion frame forward, the root bobbing, both
// feet stepping and 40 muscles swinging, `phase` apart between clips.
palvictest::RigClip HumanWalk(float phase)
{
    using palvictest::Line;
    palvictest::RigClip clip;
    clip.loopTime = true;
    clip.slots = palvictest::XformLines(palvic::kMotionSlot, {0, 0, 0, 0}, {0, 0, 1 + phase, 0}, 0, phase);
    for (const palvictest::SlotCurve& slot :
         palvictest::XformLines(palvic::kRootSlot, {0, 1, 0, 0}, {0, 1.05F, 1 + phase, 0}, 0, phase))
        clip.slots.push_back(slot);
    for (int goal = 0; goal < 4; ++goal)
    {
        const float side = goal % 2 == 0 ? -0.1F : 0.1F;
        for (const palvictest::SlotCurve& slot : palvictest::XformLines(
                 palvic::kFirstGoalSlot + 7 * goal, {side, goal < 2 ? 0.05F : 1.0F, 0, 0},
                 {side, goal < 2 ? 0.05F : 1.0F, goal < 2 ? 1.0F : 0.2F, 0}, 0, 0.1F * static_cast<float>(goal)))
            clip.slots.push_back(slot);
    }
    for (int m = 0; m < 40; ++m)
        clip.slots.push_back({palvic::kFirstMuscleSlot + m, Line(-0.2F + phase * 0.1F, 0.3F - 0.01F * static_cast<float>(m))});
    return clip;
}

// Layer 0 a 2D blend tree over four walks; layer 1 an upper-body override
// playing a fifth clip.
palvictest::ControllerSpec CharacterController()
{
    palvictest::ControllerSpec spec;
    spec.machines.resize(2);
    spec.machines[0].states.push_back(
        palvictest::StatePlayingSpec(1, {palvictest::BlendOverClipsSpec(3, {800, 801, 802, 803}, kBlendX)}));
    palvictest::StateSpec arms = palvictest::StatePlayingSpec(2, {{palvictest::ClipLeafSpec(804)}});
    arms.leafInfos[0].indexOffset = 4;
    spec.machines[1].states.push_back(arms);
    spec.layers.resize(2);
    spec.layers[0].bodyMask[0] = 0xFFFFFFFFu;
    spec.layers[0].bodyMask[1] = palvic::HumanPoseMask::kFullWord1;
    spec.layers[1].stateMachineIndex = 1;
    spec.layers[1].bodyMask[1] = palvic::HumanPoseMask::kFullWord1 & ~0x7u;
    spec.layers[1].defaultWeight = 0.6F;
    spec.parameters = {{kBlendX, palvic::kFloatType, false, 0, 1.3F}, {kBlendY, palvic::kFloatType, false, 0, -1.4F}};
    return spec;
}

struct CharacterJob
{
    palvictest::EvaluationRig* rig;
    uint32_t index;
};

void* EvaluateCharacter(void* userData)
{
    const CharacterJob& job = *static_cast<CharacterJob*>(userData);
    job.rig->EvaluateAnimator(job.index, kFrameTime, true);
    return nullptr;
}

// `frames` frames: one job per entry of `jobs`, each frame's group completed
// before the next is queued.
template <class Job>
void RunJobFrames(JobScheduler& scheduler, std::vector<Job>& jobs, JobFunction run, int frames = kFramesPerIteration)
{
    for (int frame = 0; frame < frames; ++frame)
    {
        const int group = scheduler.ReserveGroup(static_cast<int>(jobs.size()));
        for (Job& job : jobs)
            scheduler.QueueJob(group, run, &job, nullptr);
        scheduler.CompleteGroup(group);
    }
}

// The processor seconds of every thread of the process. Each thread's own
// clock is read: the process clock adds a running thread's time only at its
// next tick or switch, so it misses up to a tick of every worker still
// polling when it is read.
double ProcessSeconds()
{
    double total = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error))
    {
        const pid_t thread = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
        // A thread's processor clock id, as the kernel builds it.
        const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(thread) << 3) | 6u);
        timespec now;
        if (thread > 0 && clock_gettime(clock, &now) == 0)
            total += static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }
    return total;
}

// Seconds the process's threads have spent ready to run but waiting for a
// processor (the scheduler's run-queue wait, summed over the threads).
double WaitingForProcessorSeconds()
{
    double total = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error))
    {
        std::ifstream stat(entry.path() / "schedstat");
        unsigned long long running = 0;
        unsigned long long waiting = 0;
        if (stat >> running >> waiting)
            total += static_cast<double>(waiting) * 1e-9;
    }
    return total;
}

int ProcessorsAllowed()
{
    cpu_set_t set;
    return sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : 1;
}

// Times `jobs` run frame by frame by N threads (N - 1 workers and the
// completing thread) against one thread, after one warm-up iteration on the
// N threads. Each side's timed frames follow an untimed frame of its own:
// the first frame after the other side's would pay for switching from it,
// the jobs' data being in the other side's caches and the N threads'
// workers, asleep through the one thread's frames, having to be woken.
// Reports the speed-up, the processor time the N threads took over the one
// thread's (workers polling between jobs included), and the shares of the N
// threads' wall time they ran (polling included) and were ready but waited
// for a processor other programs held.
template <class Job>
void MeasureOneThreadVsN(benchmark::State& state, int threads, std::vector<Job>& jobs, JobFunction run)
{
    JobScheduler one(0, JobScheduler::kDefaultGroupCount, -1);
    JobScheduler many(threads - 1, JobScheduler::kDefaultGroupCount, -1);
    RunJobFrames(many, jobs, run);
    double manyCpu = 0;
    double oneCpu = 0;
    double manyWaiting = 0;
    // Only the frames are timed: the processor and run-queue readings around
    // them list and read the threads' files, which the one thread's side
    // does not do.
    TestSupport::BaselineTimes times;
    for (auto _ : state)
    {
        RunJobFrames(many, jobs, run, 1);
        const double waitingBefore = WaitingForProcessorSeconds();
        const double cpuBefore = ProcessSeconds();
        const double wallBefore = TestSupport::WallSeconds();
        RunJobFrames(many, jobs, run);
        const double wallAfter = TestSupport::WallSeconds();
        manyCpu += ProcessSeconds() - cpuBefore;
        manyWaiting += WaitingForProcessorSeconds() - waitingBefore;
        RunJobFrames(one, jobs, run, 1);
        const double oneCpuBefore = ProcessSeconds();
        const double oneBefore = TestSupport::WallSeconds();
        RunJobFrames(one, jobs, run);
        const double oneAfter = TestSupport::WallSeconds();
        oneCpu += ProcessSeconds() - oneCpuBefore;
        state.SetIterationTime(wallAfter - wallBefore);
        times.measured += wallAfter - wallBefore;
        times.baseline += oneAfter - oneBefore;
    }
    const double manyWall = times.measured;
    TestSupport::ReportAgainstBaseline(state, times, kFramesPerIteration * static_cast<double>(jobs.size()), 1e9,
                                       "n_threads_ns", "one_thread_ns");
    state.counters["speedup"] = times.measured > 0 ? times.baseline / times.measured : 0;
    state.counters["cpu_ratio"] = oneCpu > 0 ? manyCpu / oneCpu : 0;
    const double threadSeconds = manyWall * threads;
    state.counters["busy"] = threadSeconds > 0 ? manyCpu / threadSeconds : 0;
    state.counters["waiting_for_processor"] = threadSeconds > 0 ? manyWaiting / threadSeconds : 0;
}

// 100 humanoid characters (two layers, a 2D blend tree, feet IK) evaluated
// with the human passes, one job each, by N threads (N - 1 workers and the
// completing thread) against one thread (no workers: every job on the
// completing thread). Reports the speed-up and its target of 0.7 N, the
// processors the process may run on, the processor time the N threads took
// over the one thread's, and the shares of the N threads' wall time they ran
// and waited, ready, for a processor.
void BM_PalvicHumanoidCharactersOneThreadVsN(benchmark::State& state)
{
    TestSupport::SetUpMemoryManager();
    const int threads = static_cast<int>(state.range(0));
    if (threads > ProcessorsAllowed())
    {
        state.SkipWithError("fewer processors than threads");
        return;
    }
    std::vector<palvictest::RigClip> clips;
    for (int c = 0; c < 5; ++c)
        clips.push_back(HumanWalk(0.1F * static_cast<float>(c)));
    palvictest::EvaluationRig rig(palvictest::RigKind::kHumanoid, CharacterController(), clips);
    if (!rig.Bind() || !rig.AddAnimators(kCharacters))
    {
        state.SkipWithError("no memory for the characters");
        return;
    }
    std::vector<CharacterJob> jobs;
    for (uint32_t i = 0; i < kCharacters; ++i)
    {
        rig.AnimatorRuntime(i).m_Input->m_StabilizeFeet = true;
        jobs.push_back({&rig, i});
    }
    MeasureOneThreadVsN(state, threads, jobs, &EvaluateCharacter);
    state.counters["target"] = 0.7 * threads;
    state.counters["processors"] = ProcessorsAllowed();
}
BENCHMARK(BM_PalvicHumanoidCharactersOneThreadVsN)->Arg(2)->Arg(4)->Arg(8)->Arg(12)->UseManualTime()->Iterations(20);
} // namespace
namespace
{
// The same split with jobs of plain arithmetic that share nothing and touch
// no memory, about as long as one character: what the job scheduler and the
// processors free on the machine give, to read the characters' speed-up by.
struct ArithmeticJob
{
    float value;
};

void* RunArithmetic(void* userData)
{
    ArithmeticJob& job = *static_cast<ArithmeticJob*>(userData);
    float v = job.value;
    for (int i = 0; i < 12000; ++i)
        v = v * 0.9999F + 0.0001F;
    job.value = v;
    return nullptr;
}

void BM_PalvicArithmeticJobsOneThreadVsN(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    if (threads > ProcessorsAllowed())
    {
        state.SkipWithError("fewer processors than threads");
        return;
    }
    std::vector<ArithmeticJob> jobs(kCharacters, ArithmeticJob{1});
    MeasureOneThreadVsN(state, threads, jobs, &RunArithmetic);
}
BENCHMARK(BM_PalvicArithmeticJobsOneThreadVsN)->Arg(2)->Arg(4)->Arg(8)->Arg(12)->UseManualTime()->Iterations(20);
} // namespace
