// The module interface slots: empty at start, set and cleared by modules,
// the core's calls skipped while a module is absent, and the raycast
// segment helpers.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/TestSupport/NullTerrainManager.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Misc/NativeMessageQueue.h"
#include "Runtime/Misc/Tests/PlayerManagerTestSupport.h"

namespace
{
// Records the core's calls into the audio module.
class RecordingAudio : public IAudio
{
public:
    // The flag becomes part of the recorded text, so pausing and resuming can be told apart in the
    // list.
    void PauseAll(bool pause) override { calls.push_back(pause ? "PauseAll(true)" : "PauseAll(false)"); }
    void StepFixed() override { calls.push_back("StepFixed"); }
    void StepFrame() override { calls.push_back("StepFrame"); }
    void StopEveryVideoTexture() override { calls.push_back("StopEveryVideoTexture"); }
    void RefreshVideoTextures() override { calls.push_back("RefreshVideoTextures"); }
    void PauseEveryVideoTexture() override { calls.push_back("PauseEveryVideoTexture"); }
    // From here to EnableScriptFilterDSP the overrides do nothing and leave no record, so a test
    // that reads the list cannot tell whether they were called.
    AudioClip* MakeClipFromDownload(AudioDownload*, bool, bool, bool, int) override { return nullptr; }
    AudioClip* MakeClipFromPathSource(AudioDownload*) override { return nullptr; }
    bool AcceptsAudioFormat(const char*) override { return false; }
    AudioKitDSP* QueryFilterDSP(ScriptAudioFilter*) override { return nullptr; }
    ScriptAudioFilter* MakeScriptFilter(DurnexBehaviour*) override { return nullptr; }
    AudioKitDSP* PeekFilterDSP(ScriptAudioFilter*) override { return nullptr; }
    void EnableScriptFilterDSP(AudioKitDSP*, bool) override {}
    void ReapplyAudioSettings(int) override { calls.push_back("ReapplyAudioSettings"); }

    // Holds the calls in the order they came in, until a test clears it.
    std::vector<std::string> calls;
};

// Exists for its address: the slot test sets it and reads it back without calling its methods. The
// stubs below serve the same purpose.
class StubPhysics : public IPhysics
{
public:
    void ApplyCapsuleHeight(CapsuleCollider&, float) override {}
    Vector3f QueryGravity() override { return Vector3f(0, 0, 0); }
};
class StubRaycast : public IRaycast
{
    bool IntersectRay(const Vector3f&, const Vector3f&, uint32_t, IntersectionHit&, float) override { return false; }
    int32_t IntersectSegments(std::span<const RaycastSegment>, std::span<SegmentHit>, uint32_t, bool) override { return 0; }
};
class StubAnimation : public IAnimation {};
class StubProvider : public IAnimationStateNetworkProvider
{
public:
    int32_t CountStates(Component&) override { return 0; }
    void PackStates(Component&, uint8_t*, int32_t) override {}
    void UnpackStates(Component&, const uint8_t*, int32_t) override {}
};
class StubTerrain : public NullTerrainManager
{
};

// What the player does around the modules, with the real managers: frames
// with their fixed steps, a pause and resume, a level load, and quitting.
class PlayerWithoutModulesTest : public player_test::TimeManagerFixture
{
protected:
    // The base fixture is set up first and torn down last, so the input manager lives entirely
    // within it.
    void SetUp() override
    {
        TimeManagerFixture::SetUp();
        m_Input = player_test::MakeManager<InputManager>(kInputManagerSlot);
    }
    void TearDown() override
    {
        DeleteObject(m_Input);
        TimeManagerFixture::TearDown();
    }

    // Returns the fixed steps run.
    int RunFrame(double seconds)
    {
        // Input is processed first and EndFrame comes last, so the whole frame lies between the
        // two. The audio calls go through the free functions, which have to cope with an empty
        // slot.
        m_Input->ProcessInput();
        // When time is held back, neither the clock nor the time manager moves, but the rest of
        // the frame still runs.
        if (TimeAdvancesThisFrame())
        {
            m_Clock.Advance(seconds);
            m_Time->AdvanceFrameTime();
        }
        int steps = 0;
        // One long frame can owe several fixed steps and a short one none. The count is returned
        // so that a test can compare it with the calls a module received.
        while (m_Time->FixedStepDue())
        {
            AudioStepFixed();
            ++steps;
        }
        AudioStepFrame();
        AudioRefreshVideoTextures();
        NativeMessageQueue::Get().Dispatch();
        m_Input->EndFrame();
        return steps;
    }
    void Pause()
    {
        AudioPauseAll(true);
        AudioPauseEveryVideoTexture();
        m_Time->MarkResumed();
    }
    void Resume()
    {
        AudioPauseAll(false);
        m_Time->MarkResumed();
    }
    void LoadLevel() { m_Time->MarkLevelLoaded(); }
    void Quit()
    {
        // Quitting only files the request with the input manager; the session still runs one more
        // frame after it.
        AudioStopEveryVideoTexture();
        m_Input->RequestQuit();
    }
    // Frames, pause, resume, level load and quit; the fixed steps run.
    int RunSession()
    {
        // Runs 5 + 1 + 3 + 1 = 10 frames, the number both tests below expect. Changing a loop here
        // means changing them too.
        int steps = 0;
        for (int i = 0; i < 5; ++i)
            steps += RunFrame(0.03);
        Pause();
        Resume();
        // A ten-second frame straight after the resume, standing for a long gap between frames.
        steps += RunFrame(10.0);
        LoadLevel();
        for (int i = 0; i < 3; ++i)
            steps += RunFrame(0.05);
        Quit();
        steps += RunFrame(0.016);
        return steps;
    }

    InputManager* m_Input = nullptr;
};

// The slots are shared by the whole process, so this test depends on every other test emptying the
// ones it has filled.
TEST(ModuleInterfaces, EverySlotIsEmptyAtStartAndTakesWhatIsSet)
{
    EXPECT_EQ(IAudio::Get(), nullptr);
    EXPECT_EQ(IPhysics::Get(), nullptr);
    EXPECT_EQ(IRaycast::Get(), nullptr);
    EXPECT_EQ(IAnimation::Get(), nullptr);
    EXPECT_EQ(IAnimationStateNetworkProvider::Get(), nullptr);
    EXPECT_EQ(ITerrainManager::Get(), nullptr);
    EXPECT_EQ(ITimeUpdateGate::Get(), nullptr);
    // With no gate set, time advances. The gate is the one slot here that is checked for being
    // empty but never filled.
    EXPECT_TRUE(TimeAdvancesThisFrame());

    // The modules are locals, so their slots must be emptied before the test returns, or they
    // would be left pointing at dead objects.
    RecordingAudio audio;
    StubPhysics physics;
    StubRaycast raycast;
    StubAnimation animation;
    StubProvider provider;
    StubTerrain terrain;
    IAudio::Set(&audio);
    IPhysics::Set(&physics);
    IRaycast::Set(&raycast);
    IAnimation::Set(&animation);
    IAnimationStateNetworkProvider::Set(&provider);
    ITerrainManager::Set(&terrain);
    EXPECT_EQ(IAudio::Get(), &audio);
    EXPECT_EQ(IPhysics::Get(), &physics);
    EXPECT_EQ(IRaycast::Get(), &raycast);
    EXPECT_EQ(IAnimation::Get(), &animation);
    EXPECT_EQ(IAnimationStateNetworkProvider::Get(), &provider);
    EXPECT_EQ(ITerrainManager::Get(), &terrain);

    // A module's clean-up clears its slot with null.
    IAudio::Set(nullptr);
    IPhysics::Set(nullptr);
    IRaycast::Set(nullptr);
    IAnimation::Set(nullptr);
    IAnimationStateNetworkProvider::Set(nullptr);
    ITerrainManager::Set(nullptr);
    EXPECT_EQ(IAudio::Get(), nullptr);
    EXPECT_EQ(IPhysics::Get(), nullptr);
    EXPECT_EQ(IRaycast::Get(), nullptr);
    EXPECT_EQ(IAnimation::Get(), nullptr);
    EXPECT_EQ(IAnimationStateNetworkProvider::Get(), nullptr);
    EXPECT_EQ(ITerrainManager::Get(), nullptr);
}

TEST_F(PlayerWithoutModulesTest, FramesPauseLevelLoadAndQuitRunWithoutAnyModule)
{
    // Capturing starts before the session, so a message logged by any step of it would fail the
    // empty-log check.
    TestSupport::LogCapture log;
    const int steps = RunSession();
    EXPECT_GT(steps, 0);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(m_Time->GetFrameCount(), 10);
    EXPECT_GT(m_Time->GetTime(), 0.0f);
    EXPECT_TRUE(m_Input->IsQuitRequested());
}

TEST_F(PlayerWithoutModulesTest, AnInstalledModuleGetsTheSameCalls)
{
    RecordingAudio audio;
    IAudio::Set(&audio);
    const int steps = RunSession();
    // Emptied before the checks, so the slot no longer points at the local module when the test
    // ends.
    IAudio::Set(nullptr);

    int fixed = 0;
    int frames = 0;
    std::vector<std::string> others;
    for (const std::string& call : audio.calls)
    {
        if (call == "StepFixed")
            ++fixed;
        else if (call == "StepFrame")
            ++frames;
        else if (call != "RefreshVideoTextures")
            others.push_back(call);
    }
    // Each fixed step that the session counted must have reached the module once.
    EXPECT_EQ(fixed, steps);
    EXPECT_EQ(frames, 10);
    EXPECT_EQ(others, (std::vector<std::string>{"PauseAll(true)", "PauseEveryVideoTexture", "PauseAll(false)",
                                                "StopEveryVideoTexture"}));
    // Cleared again: nothing more arrives.
    audio.calls.clear();
    RunFrame(0.02);
    EXPECT_TRUE(audio.calls.empty());
}

TEST(ModuleInterfaces, SegmentBatchBounds)
{
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f minimum, maximum;
    // An empty batch gives inverted bounds, plus infinity for the minimum and minus infinity for
    // the maximum. Growing such bounds by a first point yields that point.
    SegmentBatchBounds({}, minimum, maximum);
    for (float value : {minimum.x, minimum.y, minimum.z})
        EXPECT_EQ(value, inf);
    for (float value : {maximum.x, maximum.y, maximum.z})
        EXPECT_EQ(value, -inf);

    struct Case
    {
        std::vector<RaycastSegment> batch;
        Vector3f minimum, maximum;
    };
    // Each corner is found per axis over all end points. In the second case y takes the values 2,
    // 5, -4 and 0, giving -4 and 5, and z takes 3, 3, 9 and -2, giving -2 and 9. No single segment
    // supplies the whole box.
    const Case cases[] = {
        {{{7, Vector3f(1, 2, 3), Vector3f(-1, 5, 3)}}, Vector3f(-1, 2, 3), Vector3f(1, 5, 3)},
        {{{0, Vector3f(1, 2, 3), Vector3f(-1, 5, 3)}, {1, Vector3f(0, -4, 9), Vector3f(0.5f, 0, -2)}},
         Vector3f(-1, -4, -2), Vector3f(1, 5, 9)},
    };
    for (const Case& c : cases)
    {
        SegmentBatchBounds(c.batch, minimum, maximum);
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(maximum, c.maximum);
    }
}

TEST(ModuleInterfaces, SegmentBoxTouchesAny)
{
    const RaycastSegment segment{0, Vector3f(2, 0, 0), Vector3f(0, 2, 0)}; // box centre (1,1,0), half (1,1,0)
    struct Case
    {
        std::vector<AABB> boxes;
        bool expected;
    };
    // The segment's box spans 0 to 2 in x. A box centred at x = 3 with half size 1 starts at 2 and
    // touches it; centred at 3.01 it starts at 2.01 and misses. No boxes means no touch, and one
    // hit among several is enough.
    const Case cases[] = {
        {{}, false},
        {{AABB(Vector3f(10, 10, 10), Vector3f(1, 1, 1))}, false},
        {{AABB(Vector3f(10, 10, 10), Vector3f(1, 1, 1)), AABB(Vector3f(1, 1, 0), Vector3f(0.1f, 0.1f, 0.1f))}, true},
        // Touching faces count.
        {{AABB(Vector3f(3, 1, 0), Vector3f(1, 1, 1))}, true},
        {{AABB(Vector3f(3.01f, 1, 0), Vector3f(1, 1, 1))}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SegmentBoxTouchesAny(segment, c.boxes), c.expected) << c.boxes.size();
}

// Goes through the three answers: -1 while the settings slot is empty, 0 with settings but no
// query, and the query's own value once one is set.
TEST(ModuleInterfaces, ProjectColorSpaceNeedsThePlayerSettings)
{
    EngineRunScope engine;
    // The classes have to be registered before an object can be created from a class ID below.
    player_test::StartPlayerClasses();
    SetManagerInContext(kPlayerSettingsSlot, nullptr);
    EXPECT_EQ(ProjectColorSpace(), -1);
    Object* settings = CreateObjectOfClass(129, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(settings, nullptr);
    SetManagerInContext(kPlayerSettingsSlot, settings);
    EXPECT_EQ(ProjectColorSpace(), 0);
    SetProjectColorSpaceQuery([] { return 1; });
    EXPECT_EQ(ProjectColorSpace(), 1);
    // The query outlives the test unless it is removed, and would then answer for later tests as
    // well.
    SetProjectColorSpaceQuery(nullptr);
    // The slot is emptied before the object is deleted, so it never refers to a deleted object; it
    // also brings back the -1 checked next.
    SetManagerInContext(kPlayerSettingsSlot, nullptr);
    EXPECT_EQ(ProjectColorSpace(), -1);
    DeleteObject(settings);
}
} // namespace
