#pragma once
// The player bench the kit's scene tests share: the engine started with the
// kit's script image (and whatever scripts a test registers beside it), the
// global managers made into their slots, script exceptions recorded,
// scenes loaded by the player's replacing level load from a folder of the
// test's own, fingers at the engine's touch table, and, as a test asks, the
// engine's log captured, audio on the kit's capture output, a frame clock
// and the kit's animation clock. Stopped in the reverse order, the engine's
// storage last.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/BaseObject/TestSupport/MadeManager.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/MonotonicClockSource.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/TestSupport/TouchInjector.h"
#include "Runtime/Misc/TimeManager.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/TestSupport/EngineScriptStartup.h"
#include "ScriptAPI/TestSupport/SceneLoadSupport.h"
#include "TouchUI/Animation/AnimationScriptCalls.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/FontCache.h"
#include "TouchUI/Controls/RadioGroup.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/Panels/PanelManager.h"
#include "TouchUI/Sprites/FrameAnimationPump.h"
#include "TouchUI/TouchUIScriptImage.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace kit_player
{
constexpr float kScreenWidth = 1024.0F;
constexpr float kScreenHeight = 768.0F;

// The frames' clock: delayed calls run on it.
struct FrameClock final : TimeSource
{
    double GetCurTime() const override { return now; }
    int32_t GetFrameCount() const override { return frame; }
    double now = 0.0;
    int32_t frame = 0;
};

// The real-time clock the time manager reads, moved by a test.
struct RealTimeClock final : MonotonicClockSource
{
    double NowSeconds() override { return now; }
    double now = 10.0;
};

// The scenes' main camera, written inactive at `position`: orthographic,
// showing `worldPerPixel` world units per screen pixel.
struct WrittenCamera
{
    GameObject& eye;
    Camera& camera;
};
inline WrittenCamera WriteMainCamera(SceneFileBuilder& scene, Vector3f position, float worldPerPixel = 1.0F)
{
    GameObject& eye = scene.MakeGameObject("Main Camera", position, false);
    eye.SetTag(kMainCameraTag);
    auto& camera = scene.AddComponent<Camera>(eye);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(kScreenHeight / 2 * worldPerPixel);
    camera.SetNear(0.3F);
    camera.SetFar(1000.0F);
    camera.SetEnabled(true);
    return {eye, camera};
}

// The screen's height at `worldPerPixel` units per pixel, for an
// orthographic camera.
inline void SetWorldPerPixel(Camera& camera, float worldPerPixel)
{
    camera.SetOrthographicSize(kScreenHeight / 2 * worldPerPixel);
}

// A camera made in code at `position`, looking down +z: orthographic, at
// `worldPerPixel` units per pixel; tagged the main camera when asked. Null
// (and a failure) when the engine refuses it.
inline Camera* AddCameraObject(const char* name, Vector3f position, float worldPerPixel, bool main)
{
    ::GameObject& eye = CreateGameObjectWithComponents(name, {"Transform"});
    if (main)
        eye.SetTag(kMainCameraTag);
    eye.GetTransform()->SetPosition(position);
    std::string error;
    auto* camera = static_cast<Camera*>(AddComponent(eye, Camera::kClassID, nullptr, &error));
    EXPECT_NE(camera, nullptr) << error;
    if (camera == nullptr)
        return nullptr;
    camera->SetOrthographic(true);
    SetWorldPerPixel(*camera, worldPerPixel);
    camera->SetNear(0.3F);
    camera->SetFar(1000.0F);
    return camera;
}

// A main camera made in code at `position`, as above.
inline void AddMainCameraObject(Vector3f position, float worldPerPixel)
{
    ASSERT_NE(AddCameraObject("Main Camera", position, worldPerPixel, true), nullptr);
}

// A new game object, inactive: components added to it wake when it is
// activated, with the fields set in between.
inline Durnex::Ref<OrvelEngine::GameObject> NewInactiveObject(const char* name)
{
    Durnex::Ref<OrvelEngine::GameObject> holder = Durnex::New<OrvelEngine::GameObject>(Durnex::NewString(name));
    holder->SetActive(false);
    return holder;
}

// What a test's bench has beside the engine, the managers, the touches and
// the level loads.
struct BenchParts
{
    void (*registerImage)(Durnex::Image*) = &RegisterTouchUIScriptImage;
    // Reset and installed as the time source when set.
    FrameClock* clock = nullptr;
    float (*animationClock)() = nullptr;
    // Installed as the time manager's real-time clock when set.
    RealTimeClock* realTime = nullptr;
    bool captureLog = true;
    bool captureAudio = false;
    // The kit's static state cleared at both ends.
    bool clearAnimations = true;
    bool clearFramePump = false;
    bool clearRadioGroups = false;
    bool clearPanelManager = false;
    // The fonts read for texts go with the engine run that read them.
    bool clearFontCache = false;
};

class KitPlayerBench : public ::testing::Test
{
protected:
    explicit KitPlayerBench(const char* folderName) : m_Folder(folderName) {}

    void StartBench(const BenchParts& parts)
    {
        m_Parts = parts;
        if (m_Parts.realTime != nullptr)
            SetMonotonicClockSource(m_Parts.realTime);
        UIManager::ClearInstance();
        if (m_Parts.clearPanelManager)
            PanelManager::ClearInstance();
        if (m_Parts.clearRadioGroups)
            RadioGroup::ClearGroups();
        if (m_Parts.clearAnimations)
            AnimationRunner::ClearState();
        if (m_Parts.clearFramePump)
            FrameAnimationPump::ClearState();
        ASSERT_NO_FATAL_FAILURE(EngineScriptStartup::StartEngine(kTouchUIImageName, m_Parts.registerImage));
        m_Scripts = EngineScriptStartup::InstallScriptManager(kTouchUIImageName);
        ASSERT_NE(m_Scripts, nullptr);
        SetScriptExceptionEntryWriter(&ScriptComponentTest::RecordException);
        ScriptComponentTest::LoggedExceptions().clear();
        RegisterDefaultTagsAndLayers();
        m_DelayedCalls.emplace(kDelayedCallManagerSlot);
        m_Time.emplace(kTimeManagerSlot);
        m_Input.emplace(kInputManagerSlot);
        m_Physics.emplace(kPhysicsManagerSlot);
        if (m_Parts.captureAudio)
        {
            AudioManager::SetRequestedOutput(kAudioKitOutputCapture);
            m_Audio.emplace(kAudioManagerSlot);
        }
        if (m_Parts.clock != nullptr)
        {
            *m_Parts.clock = FrameClock{};
            SetTimeSource(m_Parts.clock);
        }
        if (m_Parts.animationClock != nullptr)
            SetAnimationClock(m_Parts.animationClock);
        m_Touches.emplace();
        m_Touches->Start(static_cast<int>(kScreenWidth), static_cast<int>(kScreenHeight));
        m_Levels.Start(*m_Scripts, m_Folder.Path(), false);
        // Last: the level loads' script manager takes the log's hook as it
        // wakes, and a capture made before it would hear nothing after.
        if (m_Parts.captureLog)
            m_Log.emplace();
    }

    void StopBench()
    {
        m_Levels.StopLoading();
        SetScriptExceptionEntryWriter(nullptr);
        m_Log.reset();
        if (m_Parts.animationClock != nullptr)
            SetAnimationClock(nullptr);
        if (m_Parts.clearAnimations)
            AnimationRunner::ClearState();
        if (m_Parts.clearFramePump)
            FrameAnimationPump::ClearState();
        EngineScriptStartup::DestroyScene();
        if (m_Parts.clearFontCache)
            FontCache::Clear();
        // The groups live on the engine's heap: gone before it stops.
        if (m_Parts.clearRadioGroups)
            RadioGroup::ClearGroups();
        // Stopped before the engine: the touches' storage is the engine's.
        if (m_Touches)
            m_Touches->Stop();
        m_Touches.reset();
        if (m_Parts.clock != nullptr)
            RemoveTimeSource(m_Parts.clock);
        m_Levels.ReleaseManagers(m_Scripts);
        m_Physics.reset();
        if (m_Parts.captureAudio)
        {
            m_Audio.reset();
            AudioManager::SetRequestedOutput(kAudioKitOutputAutoDetect);
        }
        m_Input.reset();
        m_Time.reset();
        m_DelayedCalls.reset();
        EngineScriptStartup::StopEngine(m_Scripts);
        UIManager::ClearInstance();
        if (m_Parts.clearPanelManager)
            PanelManager::ClearInstance();
        if (m_Parts.realTime != nullptr)
            SetMonotonicClockSource(nullptr);
    }

    // One player frame of 1/60 second on the frame clock (when the bench has
    // one): the shell hands over this frame's touches, then the player loop
    // runs.
    void Frame()
    {
        if (m_Parts.clock != nullptr)
        {
            ++m_Parts.clock->frame;
            m_Parts.clock->now += 1.0 / 60.0;
        }
        m_Touches->EndFrame();
        ASSERT_TRUE(PlayerLoop());
    }

    // The messages the engine's log heard of that kind (kLogKindWarning...).
    std::vector<std::string> Logged(LogKind kind) const
    {
        std::vector<std::string> messages;
        for (const TestSupport::LoggedEntry& entry : m_Log->Entries())
            if (entry.kind == kind)
                messages.push_back(entry.message);
        return messages;
    }

    // The messages of the script exceptions recorded since the start.
    std::vector<std::string> ScriptExceptions() const
    {
        std::vector<std::string> messages;
        for (const auto& logged : ScriptComponentTest::LoggedExceptions())
            messages.push_back(logged.message);
        return messages;
    }

    BenchParts m_Parts;
    DurnexManager* m_Scripts = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
    std::optional<MadeManager<DelayedCallManager>> m_DelayedCalls;
    std::optional<MadeManager<TimeManager>> m_Time;
    std::optional<MadeManager<InputManager>> m_Input;
    std::optional<MadeManager<PhysicsManager>> m_Physics;
    std::optional<MadeManager<AudioManager>> m_Audio;
    std::optional<TouchInjector> m_Touches;
    TestSupport::TempDirectory m_Folder;
    SceneLoadSupport::LevelLoadEnvironment m_Levels;
};
// The bench for the frame pump's tests: the frames' clock and the
// time manager's real-time clock both moved by the test, the pump's state
// cleared at both ends.
class FramePumpBench : public KitPlayerBench
{
protected:
    using KitPlayerBench::KitPlayerBench;
    void StartFramePumpBench()
    {
        BenchParts parts;
        parts.clock = &frames;
        parts.realTime = &realtime;
        parts.clearFramePump = true;
        ASSERT_NO_FATAL_FAILURE(StartBench(parts));
    }
    RealTimeClock realtime;
    FrameClock frames;
};
} // namespace kit_player
