// One player frame over the real time and input managers, with every module
// hook, every not-yet-built subsystem step, the audio module and the
// graphics device recording into one journal: the order of the frame, the
// fixed-step rules, the stopped-time hook, re-entry, a lost device, and the
// frame totals that travel with each present.
#include <gtest/gtest.h>
#include "Runtime/Camera/CullingSceneRendererLink.h"
#include <algorithm>
#include <string>
#include <vector>
#include "Platform/UIKit/Stubs/FakeShell.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/RuntimeShutdown.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Dynamics/Colliders/SphereCollider.h"
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Misc/EngineEntryPoints.h"
#include "Runtime/Misc/KeyNames.h"
#include "Runtime/Particles/Legacy/ParticleEmitter.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/TestSupport/FakeGfxDevice.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Social/GameCenterCallbacks.h"
#include "Runtime/Misc/Tests/PlayerManagerTestSupport.h"
#include "Runtime/Streaming/PreloadManager.h"
#include "Runtime/Streaming/WebStream.h"

using engine_test::FakeGfxDevice;
using player_test::MakeManager;
using player_test::VirtualClock;

namespace
{
std::vector<std::string>& Journal()
{
    static std::vector<std::string> s_Journal;
    return s_Journal;
}
void Note(const char* step)
{
    Journal().emplace_back(step);
}

// One recording function per hook slot, named after the slot.
#define RECORDING_HOOK(name) void name() { Note(#name); }
RECORDING_HOOK(animatorFixedPostPass)
RECORDING_HOOK(animatorFramePostPass)
RECORDING_HOOK(animatorFramePrePass)
RECORDING_HOOK(animatorFixedPrePass)
RECORDING_HOOK(physicsFixedStep)
RECORDING_HOOK(physicsInterpolate)
RECORDING_HOOK(physicsRefreshWhileStopped)
RECORDING_HOOK(clothStep)
RECORDING_HOOK(physicsRestorePoses)
RECORDING_HOOK(physics2DInterpolate)
RECORDING_HOOK(physics2DFixedStep)
RECORDING_HOOK(navigationUpdate)
RECORDING_HOOK(clipAnimationUpdateA)
RECORDING_HOOK(clipAnimationUpdate)
RECORDING_HOOK(canvasWorldSpaceBatches)
RECORDING_HOOK(canvasCameraSpaceBatches)
RECORDING_HOOK(canvasDrawOverlays)
RECORDING_HOOK(canvasFitScreenRects)
RECORDING_HOOK(canvasCameraSpacePrepare)
RECORDING_HOOK(canvasSendWillRender)
RECORDING_HOOK(afterTimeUpdate)
RECORDING_HOOK(updateProceduralTextures)
RECORDING_HOOK(integrateStreamedArchives)
RECORDING_HOOK(notifyInvisibleRenderers)
RECORDING_HOOK(dispatchGUIInput)
RECORDING_HOOK(startParticleFrameUpdates)
RECORDING_HOOK(updateLegacyParticleEmitters)
RECORDING_HOOK(finishParticleFrameUpdates)
RECORDING_HOOK(updateAllRenderers)
RECORDING_HOOK(skinAllRegistered)
RECORDING_HOOK(renderTargetTextureCameras)
RECORDING_HOOK(renderScreenCameras)
RECORDING_HOOK(repaintGUI)
RECORDING_HOOK(trimCullingLists)
RECORDING_HOOK(dropHandledGUIEvents)
RECORDING_HOOK(replaceFailedShaders)
RECORDING_HOOK(deliverGameCenterEvent)
#undef RECORDING_HOOK
void collectUnusedTempRenderTextures(int frames)
{
    Journal().push_back("collectUnusedTempRenderTextures(" + std::to_string(frames) + ")");
}
void trimTextMeshCache(int frames)
{
    Journal().push_back("trimTextMeshCache(" + std::to_string(frames) + ")");
}

class OrderNotingAudio : public IAudio
{
public:
    void PauseAll(bool pause) override { Note(pause ? "IAudio::PauseAll(true)" : "IAudio::PauseAll(false)"); }
    void StepFixed() override { Note("IAudio::StepFixed"); }
    void StepFrame() override { Note("IAudio::StepFrame"); }
    void StopEveryVideoTexture() override { Note("IAudio::StopEveryVideoTexture"); }
    void RefreshVideoTextures() override { Note("IAudio::RefreshVideoTextures"); }
    void PauseEveryVideoTexture() override { Note("IAudio::PauseEveryVideoTexture"); }
    AudioClip* MakeClipFromDownload(AudioDownload*, bool, bool, bool, int) override { return nullptr; }
    AudioClip* MakeClipFromPathSource(AudioDownload*) override { return nullptr; }
    bool AcceptsAudioFormat(const char*) override { return false; }
    AudioKitDSP* QueryFilterDSP(ScriptAudioFilter*) override { return nullptr; }
    ScriptAudioFilter* MakeScriptFilter(DurnexBehaviour*) override { return nullptr; }
    AudioKitDSP* PeekFilterDSP(ScriptAudioFilter*) override { return nullptr; }
    void EnableScriptFilterDSP(AudioKitDSP*, bool) override {}
    void ReapplyAudioSettings(int) override { Note("IAudio::ReapplyAudioSettings"); }
};

void InstallEveryHook()
{
    ModuleLoopHooks& hooks = GetModuleLoopHooks();
    hooks = ModuleLoopHooks{&animatorFixedPostPass,    &animatorFramePostPass,   &animatorFramePrePass,
                            &animatorFixedPrePass,     &physicsFixedStep,        &physicsInterpolate,
                            &physicsRefreshWhileStopped, &clothStep,             &physicsRestorePoses,
                            &physics2DInterpolate,     &physics2DFixedStep,      &navigationUpdate,
                            &clipAnimationUpdateA,     &clipAnimationUpdate,     &canvasWorldSpaceBatches,
                            &canvasCameraSpaceBatches, &canvasDrawOverlays,      &canvasFitScreenRects,
                            &canvasCameraSpacePrepare, &canvasSendWillRender,    &afterTimeUpdate};
    PlayerLoopSteps& steps = GetPlayerLoopSteps();
    steps.updateProceduralTextures = &updateProceduralTextures;
    steps.integrateStreamedArchives = &integrateStreamedArchives;
    steps.notifyInvisibleRenderers = &notifyInvisibleRenderers;
    steps.collectUnusedTempRenderTextures = &collectUnusedTempRenderTextures;
    steps.trimTextMeshCache = &trimTextMeshCache;
    steps.dispatchGUIInput = &dispatchGUIInput;
    steps.startParticleFrameUpdates = &startParticleFrameUpdates;
    steps.updateLegacyParticleEmitters = &updateLegacyParticleEmitters;
    steps.finishParticleFrameUpdates = &finishParticleFrameUpdates;
    steps.updateAllRenderers = &updateAllRenderers;
    steps.skinAllRegistered = &skinAllRegistered;
    steps.renderTargetTextureCameras = &renderTargetTextureCameras;
    steps.renderScreenCameras = &renderScreenCameras;
    steps.repaintGUI = &repaintGUI;
    steps.trimCullingLists = &trimCullingLists;
    steps.dropHandledGUIEvents = &dropHandledGUIEvents;
    steps.replaceFailedShaders = &replaceFailedShaders;
    steps.deliverGameCenterEvent = &deliverGameCenterEvent;
}

// Steps 1-37 of a frame that runs one fixed step.
const std::vector<std::string> kFrameWithOneFixedStep = {
    "updateProceduralTextures", "afterTimeUpdate", "integrateStreamedArchives", "notifyInvisibleRenderers",
    "collectUnusedTempRenderTextures(15)", "trimTextMeshCache(5)", "canvasFitScreenRects",
    // The fixed step.
    "physicsRestorePoses", "IAudio::StepFixed", "animatorFixedPrePass", "clipAnimationUpdate", "physicsFixedStep",
    "physics2DFixedStep", "animatorFixedPostPass",
    // Interpolation, input, scripts, animation.
    "physicsInterpolate", "physics2DInterpolate", "dispatchGUIInput", "navigationUpdate", "animatorFramePrePass",
    "clipAnimationUpdate", "animatorFramePostPass", "startParticleFrameUpdates", "IAudio::StepFrame",
    "updateLegacyParticleEmitters", "clothStep", "finishParticleFrameUpdates", "updateAllRenderers",
    "skinAllRegistered", "IAudio::RefreshVideoTextures", "canvasCameraSpacePrepare", "canvasSendWillRender",
    "canvasWorldSpaceBatches", "canvasCameraSpaceBatches",
    // Rendering and presenting.
    "GfxDevice::BeginFrame", "renderTargetTextureCameras", "renderScreenCameras", "canvasDrawOverlays", "repaintGUI",
    "GfxDevice::EndFrame", "GfxDevice::PresentToScreen",
    // End of frame.
    "trimCullingLists", "dropHandledGUIEvents", "replaceFailedShaders", "deliverGameCenterEvent",
    "GfxDevice::ResetFrameStats"};

struct PresentRecord
{
    std::vector<uint64_t> renderTicks;
    std::vector<int32_t> fixedStepCounts;
};
void RecordPresent(const OrvelFrameStats* stats, void* userData)
{
    auto* record = static_cast<PresentRecord*>(userData);
    record->renderTicks.push_back(stats->frameTimes.renderTicks);
    record->fixedStepCounts.push_back(stats->frameTimes.fixedStepCount);
}

class PlayerLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        player_test::StartPlayerClasses();
        CreateScreenManager();
        m_Time = MakeManager<TimeManager>(kTimeManagerSlot);
        m_Input = MakeManager<InputManager>(kInputManagerSlot);
        ASSERT_NE(m_Time, nullptr);
        ASSERT_NE(m_Input, nullptr);
        m_Device = new FakeGfxDevice();
        m_Device->m_Journal = &Note;
        SetActiveGfxDevice(m_Device);
        IAudio::Set(&m_Audio);
        FakeShell::Instance().Reset();
        FakeShell::Instance().SetPresentObserver(&RecordPresent, &m_Presents);
        Journal().clear();
        // The first frame after the clocks were cleared moves no time.
        m_Time->ClearClock();
        ASSERT_TRUE(PlayerLoop());
        Journal().clear();
    }
    void TearDown() override
    {
        FakeShell::Instance().Reset();
        std::vector<std::string>().swap(Journal());
        // Given back while the engine's allocators still run.
        std::vector<uint64_t>().swap(m_Presents.renderTicks);
        std::vector<int32_t>().swap(m_Presents.fixedStepCounts);
        IAudio::Set(nullptr);
        SetActiveGfxDevice(nullptr);
        delete m_Device;
        DeleteObject(m_Time);
        DeleteObject(m_Input);
        DestroyScreenManager();
        PreloadManagerInstance().Stop();
        DestroyPreloadManager();
        ShutdownEngine();
    }

    // One frame `seconds` after the previous one.
    bool Frame(double seconds)
    {
        m_Clock.Advance(seconds);
        return PlayerLoop();
    }

    VirtualClock m_Clock;
    TimeManager* m_Time = nullptr;
    InputManager* m_Input = nullptr;
    FakeGfxDevice* m_Device = nullptr;
    OrderNotingAudio m_Audio;
    PresentRecord m_Presents;
};

TEST_F(PlayerLoopTest, AFrameCallsEveryHookAndStepInItsPlace)
{
    InstallEveryHook();
    // The second frame after the reset moves one nominal step: one fixed step.
    ASSERT_TRUE(Frame(0.02));
    EXPECT_EQ(Journal(), kFrameWithOneFixedStep);
    EXPECT_EQ(GetFrameTimeStats().fixedStepCount, 0) << "zeroed at the present";
    ASSERT_EQ(m_Presents.fixedStepCounts.size(), 2u);
    EXPECT_EQ(m_Presents.fixedStepCounts.back(), 1);
}

TEST_F(PlayerLoopTest, WithoutModulesTheFrameStillUpdatesRendersAndPresents)
{
    IAudio::Set(nullptr);
    const int presentsBefore = m_Device->m_Presents;
    const uint32_t framesBefore = GetPlayerFrameCount();
    ASSERT_TRUE(Frame(0.02));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"GfxDevice::BeginFrame", "GfxDevice::EndFrame",
                                                   "GfxDevice::PresentToScreen", "GfxDevice::ResetFrameStats"}));
    EXPECT_EQ(m_Device->m_Presents, presentsBefore + 1);
    EXPECT_EQ(GetPlayerFrameCount(), framesBefore + 1);
    EXPECT_EQ(FakeShell::Instance().CountCalls("OrvelNotifyPresent"), 2);
}

// The frame's own upkeep, with the steps the player installs (no camera
// renders here): a temporary render texture handed back and not asked for
// again goes after 15 frames, and a shader whose pass failed outside a camera
// draws with the error form from the frame's end.
TEST_F(PlayerLoopTest, TheFrameCollectsUnusedRenderTexturesAndReplacesFailedShaders)
{
    CreateTempRenderTexturePool();
    TempRenderTexturePool* pool = TempRenderTexturePool::Get();
    ASSERT_NE(pool, nullptr);
    RenderTexture* texture = pool->Acquire(16, 16, 0, kRTFormatRGBA8);
    ASSERT_NE(texture, nullptr);
    const InstanceID textureId = texture->GetInstanceID();
    pool->Release(texture);

    Shader* shader = static_cast<Shader*>(CreateObjectOfClass(Shader::kClassID, 0, kMemBaseObject,
                                                              kCreateObjectDefault));
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->SetScriptText("Shader \"Good\" { SubShader { Pass { Name \"P\" } } }"));
    ASSERT_TRUE(shader->IsSupported());
    Shader::QueueForErrorShader(shader);

    ASSERT_TRUE(Frame(0.02));
    EXPECT_FALSE(shader->IsSupported()) << "replaced at the end of the frame";
    for (int frame = 1; frame < 15; ++frame)
        ASSERT_TRUE(Frame(0.02));
    EXPECT_EQ(pool->CountFree(), 1) << "unused for 15 frames: still kept";
    EXPECT_EQ(FindLiveObject(textureId), texture);
    ASSERT_TRUE(Frame(0.02));
    EXPECT_EQ(pool->CountFree(), 0);
    EXPECT_EQ(FindLiveObject(textureId), nullptr);

    DeleteObject(shader);
    DestroyTempRenderTexturePool();
}

TEST_F(PlayerLoopTest, AFrameShorterThanTheFixedStepRunsNoFixedStepButInterpolates)
{
    ASSERT_TRUE(Frame(0.02));
    InstallEveryHook();
    Journal().clear();
    ASSERT_TRUE(Frame(0.005));
    auto called = [](const char* step) {
        return std::count(Journal().begin(), Journal().end(), step);
    };
    EXPECT_EQ(called("physicsRestorePoses"), 0);
    EXPECT_EQ(called("physicsFixedStep"), 0);
    EXPECT_EQ(called("IAudio::StepFixed"), 0);
    EXPECT_EQ(called("physicsInterpolate"), 1);
    EXPECT_EQ(called("physics2DInterpolate"), 1);
    EXPECT_EQ(m_Presents.fixedStepCounts.back(), 0);
    // Only with the time stopped does the stopped-time hook run.
    EXPECT_EQ(called("physicsRefreshWhileStopped"), 0);
}

TEST_F(PlayerLoopTest, StoppedTimeRefreshesPhysicsEveryFrame)
{
    InstallEveryHook();
    m_Time->ChangeTimeScale(0.0f);
    for (int frame = 0; frame < 3; ++frame)
    {
        Journal().clear();
        ASSERT_TRUE(Frame(0.02));
        EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "physicsRefreshWhileStopped"), 1) << frame;
        EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "physicsFixedStep"), 0) << frame;
    }
}

void RunFrameFromInside()
{
    Note("navigationUpdate");
    EXPECT_TRUE(PlayerLoop());
}

TEST_F(PlayerLoopTest, AFrameRunFromInsideAFrameIsRefused)
{
    GetModuleLoopHooks().navigationUpdate = &RunFrameFromInside;
    TestSupport::LogCapture log;
    ASSERT_TRUE(Frame(0.02));
    EXPECT_EQ(log.CountMessage("PlayerLoop called recursively!"), 1u);
    EXPECT_TRUE(log.HasError("PlayerLoop called recursively!"));
    // The nested call ran nothing: one present, one frame.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "GfxDevice::PresentToScreen"), 1);
    // The flag is cleared on the way out: the next frame runs.
    GetModuleLoopHooks().navigationUpdate = nullptr;
    ASSERT_TRUE(Frame(0.02));
    EXPECT_EQ(log.CountMessage("PlayerLoop called recursively!"), 1u);
}

std::vector<std::string>& PlayerLoopScriptLogs()
{
    static std::vector<std::string> s_Logs;
    return s_Logs;
}
void RecordPlayerLoopScriptLog(const char* message, const char*, LogKind)
{
    PlayerLoopScriptLogs().emplace_back(message);
}

TEST_F(PlayerLoopTest, AnAllocationReportReachesScriptsByTheNextFrame)
{
    PlayerLoopScriptLogs().clear();
    SetScriptLogCallback(&RecordPlayerLoopScriptLog, false);
    {
        // As an allocator reports from inside an allocation: the entry waits
        // for the script side, and nothing else is logged afterwards.
        AllocationReportScope report;
        ErrorString("an allocator's report made inside an allocation");
    }
    EXPECT_TRUE(PlayerLoopScriptLogs().empty());
    ASSERT_TRUE(Frame(0.02));
    SetScriptLogCallback(nullptr, false);
    const std::vector<std::string>& logs = PlayerLoopScriptLogs();
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "an allocator's report made inside an allocation"), 1) << logs.size();
}

TEST_F(PlayerLoopTest, ALostDeviceSkipsTheWholeFrame)
{
    InstallEveryHook();
    m_Device->SetCanBeginFrame(false);
    m_Device->SetRecovers(false);
    const uint32_t framesBefore = GetPlayerFrameCount();
    TestSupport::LogCapture log;
    EXPECT_FALSE(Frame(0.02));
    EXPECT_EQ(log.CountMessage("Skipped frame because GfxDevice is in invalid state (device lost)"), 1u);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_TRUE(Journal().empty());
    EXPECT_EQ(GetPlayerFrameCount(), framesBefore);
    // A device that recovers renders the frame.
    m_Device->SetRecovers(true);
    m_Device->SetCanBeginFrame(true);
    EXPECT_TRUE(Frame(0.02));
    EXPECT_EQ(GetPlayerFrameCount(), framesBefore + 1);
}

TEST_F(PlayerLoopTest, EachPresentCarriesTheRenderTicksOfTheFrameBefore)
{
    std::vector<uint64_t> afterFrame;
    for (int frame = 0; frame < 4; ++frame)
    {
        ASSERT_TRUE(Frame(0.02));
        afterFrame.push_back(GetFrameTimeStats().renderTicks);
        EXPECT_GT(afterFrame.back(), 0u) << frame;
    }
    // Presents: the set-up frame's, then one per frame above.
    ASSERT_EQ(m_Presents.renderTicks.size(), 5u);
    for (size_t frame = 1; frame < afterFrame.size(); ++frame)
        EXPECT_EQ(m_Presents.renderTicks[frame + 1], afterFrame[frame - 1]) << frame;
}

TEST_F(PlayerLoopTest, TheShellGetsTheTargetFrameRateBoundedForItsDisplayLink)
{
    EXPECT_EQ(TargetFrameRate(), -1);
    const struct
    {
        int32_t scriptRate;
        int32_t shellRate;
    } cases[] = {{-1, 30}, {0, 30}, {120, 60}, {45, 45}, {60, 60}, {1, 1}};
    for (const auto& entry : cases)
    {
        SetTargetFrameRate(entry.scriptRate);
        EXPECT_EQ(FakeShell::Instance().LastFramerate(), entry.scriptRate);
        EXPECT_EQ(EngineTargetFrameRate(), entry.shellRate) << entry.scriptRate;
    }
    SetTargetFrameRate(-1);
}
} // namespace

// The reader of streamed web archives has landed: its per-frame level count
// is the loop's streamed-archive step from the start, and again after every
// shutdown empties the entries of a run.
TEST(PlayerLoopStepsTest, TheStreamedArchiveStepIsTheWebStreamReadersAfterEveryShutdown)
{
    RuntimeInitialize();
    GetPlayerLoopSteps() = PlayerLoopSteps{};
    ShutdownRuntime();
    EXPECT_EQ(GetPlayerLoopSteps().integrateStreamedArchives, &UpdateWebStreams);
    // The cameras' passes, the culling scene's notices, the renderer queue drain and its per-frame clean-up have landed too.
    EXPECT_NE(GetPlayerLoopSteps().renderTargetTextureCameras, nullptr);
    EXPECT_NE(GetPlayerLoopSteps().renderScreenCameras, nullptr);
    EXPECT_NE(GetPlayerLoopSteps().notifyInvisibleRenderers, nullptr);
    EXPECT_NE(GetPlayerLoopSteps().trimCullingLists, nullptr);
    EXPECT_EQ(GetPlayerLoopSteps().updateAllRenderers, &UpdateAllRenderers);
    // So have the legacy particles.
    EXPECT_EQ(GetPlayerLoopSteps().updateLegacyParticleEmitters, &UpdateLegacyParticleEmitters);
    // And the social platform's callback queue, drained as the last step.
    EXPECT_EQ(GetPlayerLoopSteps().deliverGameCenterEvent, &DeliverQueuedGameCenterCallback);
}

// The landed last step takes one queued social answer off per rendered frame;
// a frame skipped for a lost device takes none. (The engine here has no script
// runtime: a delivered entry is dropped with its logged error.)
TEST_F(PlayerLoopTest, ASkippedFrameLeavesTheQueuedSocialAnswersWaiting)
{
    GetPlayerLoopSteps().deliverGameCenterEvent = &DeliverQueuedGameCenterCallback;
    QueueGameCenterCallback("AuthenticateCallbackWrapper", 1);
    QueueGameCenterCallback("ScoreCallbackWrapper", 0);
    m_Device->SetCanBeginFrame(false);
    m_Device->SetRecovers(false);
    TestSupport::LogCapture log;
    EXPECT_FALSE(Frame(0.02));
    EXPECT_EQ(PendingGameCenterCallbackCount(), 2u);
    m_Device->SetRecovers(true);
    m_Device->SetCanBeginFrame(true);
    EXPECT_TRUE(Frame(0.02));
    EXPECT_EQ(PendingGameCenterCallbackCount(), 1u);
    EXPECT_TRUE(Frame(0.02));
    EXPECT_EQ(PendingGameCenterCallbackCount(), 0u);
    EXPECT_EQ(log.CountContaining("cannot call AuthenticateCallbackWrapper"), 1u);
    EXPECT_EQ(log.CountContaining("cannot call ScoreCallbackWrapper"), 1u);
}

namespace
{
template<class T>
T& MakeReset()
{
    Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    object->ResetToDefaults();
    return *static_cast<T*>(object);
}
} // namespace

TEST_F(PlayerLoopTest, TheFixedStepsSimulateThe3DPhysicsScene)
{
    auto* physics = MakeManager<PhysicsManager>(kPhysicsManagerSlot);
    physics->AwakeAfterLoad(kAwakeLoadedFromFile);
    GameObject& ball = MakeReset<GameObject>();
    ball.AddComponentInternal(&MakeReset<Transform>());
    ball.Activate();
    Rigidbody& body = MakeReset<Rigidbody>();
    ball.AddComponentInternal(&body);
    ball.AddComponentInternal(&MakeReset<SphereCollider>());
    ASSERT_NE(body.GetActor(), nullptr);
    ASSERT_TRUE(Frame(0.02));
    ASSERT_TRUE(Frame(0.02));
    EXPECT_LT(body.GetActor()->GetLinearVelocity().y, 0.0F) << "gravity acted in the fixed steps";
    SetManagerInContext(kPhysicsManagerSlot, nullptr);
}

TEST_F(PlayerLoopTest, TheFixedStepsSimulateThe2DWorldAndMoveTheBodysTransform)
{
    GameObject& box = MakeReset<GameObject>();
    Transform& transform = MakeReset<Transform>();
    box.AddComponentInternal(&transform);
    box.Activate();
    Rigidbody2D& body = MakeReset<Rigidbody2D>();
    box.AddComponentInternal(&body);
    ASSERT_NE(body.GetBody(), nullptr);
    ASSERT_TRUE(Frame(0.1));
    ASSERT_TRUE(Frame(0.1));
    EXPECT_LT(body.GetVelocity().y, 0.0F) << "gravity acted in the fixed steps";
    EXPECT_LT(transform.GetPosition().y, 0.0F) << "the body's pose reached its transform";
    DestroyGameObjectHierarchyImmediate(box);
}

TEST(PlayerPhysicsModule, ThePlayersStartFillsThe2DSlotsAndItsShutdownEmptiesThem)
{
    player_test::StartPlayerClasses();
    EXPECT_NE(GetModuleLoopHooks().physics2DFixedStep, nullptr);
    EXPECT_NE(GetModuleLoopHooks().physics2DInterpolate, nullptr);
    ShutdownEngine();
    EXPECT_EQ(GetModuleLoopHooks().physics2DFixedStep, nullptr);
    EXPECT_EQ(GetModuleLoopHooks().physics2DInterpolate, nullptr);
}

TEST(PlayerPhysicsModule, ThePlayersStartBringsThe3DPhysicsUpAndItsShutdownTakesItDown)
{
    player_test::StartPlayerClasses();
    EXPECT_NE(GetPhysicsSDK(), nullptr);
    EXPECT_NE(GetMainPhysicsScene(), nullptr);
    EXPECT_NE(IPhysics::Get(), nullptr);
    EXPECT_NE(IRaycast::Get(), nullptr);
    EXPECT_NE(GetModuleLoopHooks().physicsFixedStep, nullptr);
    ShutdownEngine();
    EXPECT_EQ(GetPhysicsSDK(), nullptr);
    EXPECT_EQ(IPhysics::Get(), nullptr);
    EXPECT_EQ(IRaycast::Get(), nullptr);
    EXPECT_EQ(GetModuleLoopHooks().physicsFixedStep, nullptr);
}

namespace playerloop_manager_loss
{
// What the frame's script code does to the managers, set by each test.
TimeManager** s_Time = nullptr;
InputManager** s_Input = nullptr;
int s_FixedSteps = 0;

void DestroyTimeInFirstFixedStep()
{
    if (++s_FixedSteps == 1)
    {
        DestroyObjectImmediate(*s_Time);
        *s_Time = nullptr;
    }
}

// The replacement is made while the old manager still stands, so it cannot
// take the old one's address; it holds a key pressed in this frame.
void ReplaceInputDuringUpdate()
{
    auto* fresh = static_cast<InputManager*>(
        CreateObjectOfClass(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(fresh, nullptr);
    fresh->SetKeyState(KeyCodeFromName("space"), true);
    DestroyObjectImmediate(*s_Input);
    SetManagerInContext(kInputManagerSlot, fresh);
    *s_Input = fresh;
}
} // namespace playerloop_manager_loss

// Script code of a frame (a fixed update, an update) may destroy a manager
// the frame goes on to use: the rest of the frame reaches only the managers
// that still stand, never the freed one (which AddressSanitizer also reports).
TEST_F(PlayerLoopTest, AManagerDestroyedByTheFramesScriptsIsNotUsedLaterInTheFrame)
{
    using namespace playerloop_manager_loss;
    s_Time = &m_Time;
    s_Input = &m_Input;
    s_FixedSteps = 0;
    ASSERT_TRUE(Frame(0.02));

    // A long frame owes several fixed steps; without a time manager there is
    // no fixed clock to run them by.
    GetModuleLoopHooks().physicsFixedStep = &DestroyTimeInFirstFixedStep;
    ASSERT_TRUE(Frame(0.1));
    EXPECT_EQ(s_FixedSteps, 1);
    EXPECT_EQ(TimeManager::Get(), nullptr);
    GetModuleLoopHooks().physicsFixedStep = nullptr;

    // The end of the frame clears this frame's keys of the manager in the
    // slot.
    GetModuleLoopHooks().navigationUpdate = &ReplaceInputDuringUpdate;
    ASSERT_TRUE(Frame(0.02));
    GetModuleLoopHooks().navigationUpdate = nullptr;
    ASSERT_EQ(InputManager::Get(), m_Input);
    EXPECT_FALSE(m_Input->GetKeyDown(KeyCodeFromName("space")));
    EXPECT_TRUE(m_Input->GetKey(KeyCodeFromName("space")));
}
