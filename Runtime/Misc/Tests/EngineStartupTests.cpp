// The engine's start-up and teardown sequences over the player's real
// classes, a written built-in resource file and the real PersistentManager:
// the graphics start-up runs once, teardown leaves no object and no manager,
// and destroying every object keeps the PersistentManager's lock order.
#include <gtest/gtest.h>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/DestroyEveryObject.h"
#include "Runtime/Misc/EngineStartup.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/TestSupport/RecordingEngineServices.h"
#include "Runtime/Misc/InputManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Streaming/BuiltinResources.h"
#include "Runtime/Streaming/SceneIntegration.h"
#include "Runtime/Writers/BuiltinResourcesWriter/BuiltinResourcesWriter.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"

using engine_test::RecordingEngineServices;

namespace
{
constexpr int kKeptAcrossScenesHideFlag = 4;
const char kManagersFile[] = "enginemanagers";

size_t CountLiveObjects()
{
    return FindAllObjectIdsOfClass(0, nullptr, false);
}

int CountFilledManagerSlots()
{
    int filled = 0;
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        filled += ManagerSlotAt(slot) != nullptr ? 1 : 0;
    return filled;
}

std::vector<std::string> s_DestroyedInOrder;

int s_GraphicsCallbackRuns = 0;
void CountGraphicsCallbackRun()
{
    ++s_GraphicsCallbackRuns;
}

// The player's start-up as far as the global managers: the core sequence,
// a bundle whose data folder holds the built-in resource file, and the
// PersistentManager.
class EngineStartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        ASSERT_TRUE(InitializeEngine());
        // The writer makes the rows' objects through the registered classes.
        ASSERT_TRUE(CreateDirectoryRecursive(m_Bundle.File("Data")));
        {
            // The writer's own notes are the writer tests' concern.
            const TestSupport::LogCapture writing;
            ASSERT_TRUE(WriteBuiltinResourcesFile(m_Bundle.File("Data/orvel default resources")));
        }
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
        RegisterDefaultResourcePaths(m_Bundle.Path());
        s_GraphicsCallbackRuns = 0;
        GetGlobalCallbacks()[kGraphicsInitializedCallbacks].Register(&CountGraphicsCallbackRun);
    }
    void TearDown() override
    {
        GetGlobalCallbacks()[kGraphicsInitializedCallbacks].Unregister(&CountGraphicsCallbackRun);
        if (!m_ShutDown)
            ShutDownEngineServices();
        DestroyPersistentManager();
        SetActiveGfxDevice(nullptr);
        // The records were allocated while the engine ran: given back before
        // its allocators go.
        std::vector<std::string>().swap(m_Services.m_Journal);
        m_Services.m_OnRecord = nullptr;
        std::vector<std::string>().swap(s_DestroyedInOrder);
        ShutdownEngine();
    }

    // The graphics start-up, its version line kept off the test output.
    static bool StartGraphics()
    {
        const TestSupport::LogCapture printing;
        return InitializeEngineGraphics();
    }

    void ShutDown()
    {
        ShutDownEngineServices();
        m_ShutDown = true;
    }

    // A time manager read from a written managers file, so it is tied to
    // its file, put in its slot.
    Object* LoadTimeManagerFromFile()
    {
        Object* made = CreateObjectOfClass(TimeManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        EXPECT_NE(made, nullptr);
        if (made == nullptr)
            return nullptr;
        made->ResetToDefaults();
        SerializedFileWriter writer;
        writer.AddObject(1, TimeManager::kClassID, WriteObjectBody(*made));
        DeleteObject(made);
        EXPECT_TRUE(writer.WriteFile(m_Bundle.File(kManagersFile)));
        Object* manager = m_Manager->LoadObject(m_Manager->InstanceIdFromPathAndPathId(m_Bundle.File(kManagersFile), 1));
        EXPECT_NE(manager, nullptr);
        if (manager == nullptr)
            return nullptr;
        EXPECT_TRUE(manager->IsPersistent());
        SetManagerInContext(kTimeManagerSlot, manager);
        return manager;
    }

    // Scene objects of both kinds, each with a child.
    void MakeSceneObjects()
    {
        for (int hideFlags : {0, kKeptAcrossScenesHideFlag})
        {
            GameObject& parent = CreateGameObjectWithHideFlags("Parent", true, hideFlags, {"Transform"});
            GameObject& child = CreateGameObjectWithHideFlags("Child", true, hideFlags, {"Transform"});
            child.GetTransform()->SetParent(parent.GetTransform());
        }
    }

    RecordingEngineServices m_Services;
    TestSupport::TempDirectory m_Bundle{"engine-startup-bundle"};
    PersistentManager* m_Manager = nullptr;
    bool m_ShutDown = false;
};

TEST_F(EngineStartupTest, CoreStartUpMakesTheServicesThatNeedNoDevice)
{
    EXPECT_EQ(m_Services.m_Journal, (std::vector<std::string>{"CreateTempRenderTexturePool", "CreateGUIState"}));
    EXPECT_NE(ScreenManager::Get(), nullptr);
    EXPECT_EQ(GetManagerContext().classIds[kTimeManagerSlot], TimeManager::kClassID);
    EXPECT_EQ(AccessJobScheduler(), nullptr);
}

TEST_F(EngineStartupTest, GraphicsStartUpRunsItsStepsOnceAndFindsTheErrorShader)
{
    TestSupport::LogCapture log;
    ASSERT_TRUE(InitializeEngineGraphics());

    const std::vector<TestSupport::PrintedText> printed = log.Console();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].text, std::string("Initialize engine version: ") + kEngineVersionString + "\n");
    EXPECT_NE(AccessJobScheduler(), nullptr);
    EXPECT_FALSE(BuiltinResourcesInstance()->GetEntries().empty());
    Shader* errorShader = Shader::GetErrorShader();
    ASSERT_NE(errorShader, nullptr);
    EXPECT_STREQ(errorShader->NamedObject::GetName(), "Internal-ErrorShader.shader");
    EXPECT_EQ(errorShader->GetParsedName(), "Hidden/InternalErrorShader");
    EXPECT_NE(errorShader->GetParsedShader(), nullptr);
    EXPECT_TRUE(errorShader->IsPersistent());
    EXPECT_EQ(s_GraphicsCallbackRuns, 1);

    // The second call: nothing printed, registered, looked up or run again.
    const size_t entries = BuiltinResourcesInstance()->GetEntries().size();
    const std::vector<std::string> journal = m_Services.m_Journal;
    const size_t liveObjects = CountLiveObjects();
    ASSERT_TRUE(InitializeEngineGraphics());
    EXPECT_EQ(log.Console().size(), 1u);
    EXPECT_EQ(BuiltinResourcesInstance()->GetEntries().size(), entries);
    EXPECT_EQ(m_Services.m_Journal, journal);
    EXPECT_EQ(CountLiveObjects(), liveObjects);
    EXPECT_EQ(s_GraphicsCallbackRuns, 1);
    EXPECT_EQ(Shader::GetErrorShader(), errorShader);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "InitGlobalShaderProperties"), 1);
}

TEST_F(EngineStartupTest, GraphicsStartUpMakesTheBuiltinTexturesOnTheDeviceAndShutDownTakesThemAway)
{
    // A device of this test's own: what the start-up makes on it goes with it
    // while the engine's allocators still run.
    NullGfxDevice device;
    SetActiveGfxDevice(&device);
    ASSERT_TRUE(StartGraphics());
    Texture2D* white = GetBuiltinWhiteTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_TRUE(white->GetTextureID().IsValid());
    EXPECT_EQ(device.GetBuiltinParamValues().GetTexEnv(0).texture, white->GetTextureID())
        << "the device's first built-in name is \"white\"";
    EXPECT_NE(GetBuiltinBlackTexture(), nullptr);

    ShutDown();
    EXPECT_EQ(GetBuiltinWhiteTexture(), nullptr);
    EXPECT_EQ(GetBuiltinBlackTexture(), nullptr);
    EXPECT_EQ(CountLiveObjects(), 0u);
    SetActiveGfxDevice(nullptr);
}

TEST_F(EngineStartupTest, GraphicsStartUpWithoutADeviceMakesNoBuiltinTexture)
{
    ASSERT_TRUE(StartGraphics());
    EXPECT_EQ(GetBuiltinWhiteTexture(), nullptr);
}

TEST_F(EngineStartupTest, DestroyEveryObjectLeavesNoObjectAndEmptySlots)
{
    ASSERT_TRUE(StartGraphics());
    Object* timeManager = LoadTimeManagerFromFile();
    ASSERT_NE(timeManager, nullptr);
    const InstanceID timeManagerId = timeManager->GetInstanceID();
    MakeSceneObjects();
    ASSERT_NE(Shader::GetErrorShader(), nullptr);
    m_Services.m_Journal.clear();

    DestroyEveryObject();

    EXPECT_EQ(CountLiveObjects(), 0u);
    EXPECT_EQ(InstanceIdTable::Size(), 0u);
    EXPECT_EQ(CountFilledManagerSlots(), 0);
    // The manager was let go of its file: its id no longer maps to it.
    EXPECT_FALSE(m_Manager->IsObjectAvailable(timeManagerId));
    EXPECT_EQ(m_Services.m_Journal, (std::vector<std::string>{"TextLayoutCache::Clear", "ReleaseAllTempRenderTextures",
                                                              "ForgetShaderTemporaryTextures"}));
}

void RecordDestruction(void* userData, Object* object, int eventKind)
{
    if (eventKind == kObjectWillBeDestroyedEvent)
        s_DestroyedInOrder.push_back(object->GetName());
}

// Scene objects go first, then the other objects but the managers, kept
// ones after the others in both kinds, then the managers from the last
// slot down.
TEST_F(EngineStartupTest, DestroyEveryObjectGoesByKindWithKeptObjectsLastAndManagersFromTheLastSlot)
{
    s_DestroyedInOrder.clear();
    auto track = [](Object& object, const char* name) {
        if (auto* named = dynamic_cast<NamedObject*>(&object))
            named->SetName(name);
        object.AddEvent(&RecordDestruction, nullptr);
    };
    // Made in the reverse of the expected order, so that the order of the
    // id table does not give it by chance.
    Object* input = CreateObjectOfClass(InputManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(input, nullptr);
    SetManagerInContext(kInputManagerSlot, input);
    Object* time = LoadTimeManagerFromFile();
    ASSERT_NE(time, nullptr);
    Object* keptAsset = CreateObjectOfClass(Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    Object* asset = CreateObjectOfClass(Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(keptAsset, nullptr);
    ASSERT_NE(asset, nullptr);
    keptAsset->SetHideFlags(kKeptAcrossScenesHideFlag);
    track(*keptAsset, "KeptAsset");
    track(*asset, "Asset");
    input->AddEvent(&RecordDestruction, nullptr);
    time->AddEvent(&RecordDestruction, nullptr);
    GameObject& kept = CreateGameObjectWithHideFlags("KeptGameObject", true, kKeptAcrossScenesHideFlag, {"Transform"});
    GameObject& scene = CreateGameObjectWithHideFlags("SceneGameObject", true, 0, {"Transform"});
    kept.AddEvent(&RecordDestruction, nullptr);
    scene.AddEvent(&RecordDestruction, nullptr);

    DestroyEveryObject();

    EXPECT_EQ(s_DestroyedInOrder, (std::vector<std::string>{"SceneGameObject", "KeptGameObject", "Asset", "KeptAsset",
                                                            "TimeManager", "InputManager"}));
    EXPECT_EQ(CountLiveObjects(), 0u);
}

// A loading thread takes the PersistentManager's main lock, then the id
// table's. Started while teardown holds the id table's lock (from the text
// mesh step on), the probe finds the main lock already teardown's. Were it
// free, a loading thread would take it and wait for the id table while
// teardown's detach of the time manager from its file waited for the main
// lock: a deadlock.
TEST_F(EngineStartupTest, DestroyEveryObjectTakesThePersistentManagersLockBeforeTheIdTables)
{
    ASSERT_NE(LoadTimeManagerFromFile(), nullptr);
    MakeSceneObjects();

    std::mutex mutex;
    std::condition_variable answered;
    std::optional<bool> mainLockWasFree;
    bool loadingThreadRan = false;
    std::thread loadingThread;
    m_Services.m_OnRecord = [&](const std::string& call) {
        if (call != "TextLayoutCache::Clear" || loadingThread.joinable())
            return;
        loadingThread = std::thread([&] {
            const bool free = m_Manager->TryLock();
            {
                std::lock_guard<std::mutex> lock(mutex);
                mainLockWasFree = free;
            }
            answered.notify_one();
            if (free)
            {
                // Waiting for the id table now would deadlock with teardown's
                // detach; the test fails on the answer instead of hanging.
                m_Manager->Unlock();
                return;
            }
            m_Manager->Lock();
            LockInstanceIdTable();
            loadingThreadRan = CountLiveObjects() == 0;
            UnlockInstanceIdTable();
            m_Manager->Unlock();
        });
        std::unique_lock<std::mutex> lock(mutex);
        answered.wait(lock, [&] { return mainLockWasFree.has_value(); });
    };

    DestroyEveryObject();
    m_Services.m_OnRecord = nullptr;
    ASSERT_TRUE(loadingThread.joinable());
    loadingThread.join();

    EXPECT_EQ(mainLockWasFree, std::optional<bool>(false));
    // The loading thread got both locks once teardown was done.
    EXPECT_TRUE(loadingThreadRan);
    EXPECT_EQ(CountFilledManagerSlots(), 0);
}

TEST_F(EngineStartupTest, ShutDownTakesTheServicesDownAfterEveryObject)
{
    ASSERT_TRUE(StartGraphics());
    ASSERT_NE(LoadTimeManagerFromFile(), nullptr);
    MakeSceneObjects();
    SetActiveGfxDevice(&m_Services.m_Device);
    m_Services.m_Journal.clear();

    ShutDown();

    EXPECT_EQ(m_Services.m_Journal,
              (std::vector<std::string>{"FinishRendering", "TextLayoutCache::Clear", "TextLayoutCache::Clear",
                                        "ReleaseAllTempRenderTextures", "ForgetShaderTemporaryTextures",
                                        "ReleaseGlobalShaderProperties", "DestroyTempRenderTexturePool",
                                        "DestroyGUIState"}));
    EXPECT_EQ(CountLiveObjects(), 0u);
    EXPECT_EQ(CountFilledManagerSlots(), 0);
    EXPECT_EQ(AccessJobScheduler(), nullptr);
    EXPECT_EQ(ScreenManager::Get(), nullptr);
    EXPECT_EQ(Shader::GetErrorShader(), nullptr);
}

// Counts how often it is told to forget the state it cached.
class EngineStartupStateForgettingDevice : public NullGfxDevice
{
public:
    void InvalidateState() override { ++invalidations; }
    int invalidations = 0;
};

// The refresh after a replacing scene load, as the started engine has it.
TEST_F(EngineStartupTest, AReplacingLoadsRefreshDestroysTheFreeTemporaryTexturesAndResetsTheDevice)
{
    EngineStartupStateForgettingDevice device;
    SetActiveGfxDevice(&device);
    // The real pool: the fixture's recording one hands out no textures. It
    // goes, and the device is taken away, before the device does.
    TempRenderTexturePool::Create();
    struct PoolAndDeviceRelease
    {
        ~PoolAndDeviceRelease()
        {
            TempRenderTexturePool::Destroy();
            SetActiveGfxDevice(nullptr);
        }
    } release;
    TempRenderTexturePool& pool = *TempRenderTexturePool::Get();
    RenderTexture* held = pool.Acquire(16, 16, kRTDepthNone, kRTFormatRGBA8);
    RenderTexture* returned = pool.Acquire(32, 32, kRTDepthNone, kRTFormatRGBA8);
    ASSERT_NE(held, nullptr);
    ASSERT_NE(returned, nullptr);
    const InstanceID heldId = held->GetInstanceID();
    const InstanceID returnedId = returned->GetInstanceID();
    pool.Release(returned);
    device.invalidations = 0;

    {
        // The unused-asset pass's report is its own tests' concern.
        const TestSupport::LogCapture quiet;
        RefreshAfterSceneLoad();
    }

    EXPECT_EQ(pool.CountFree(), 0);
    EXPECT_EQ(FindLiveObject(returnedId), nullptr) << "the old scene's free texture is destroyed";
    EXPECT_EQ(pool.CountInUse(), 1);
    EXPECT_NE(FindLiveObject(heldId), nullptr) << "one still handed out stays";
    EXPECT_EQ(device.invalidations, 1);
}

TEST_F(EngineStartupTest, ShutDownWithoutADeviceDoesNotWaitForOne)
{
    SetActiveGfxDevice(nullptr);
    ShutDown();
    ASSERT_FALSE(m_Services.m_Journal.empty());
    EXPECT_EQ(std::count(m_Services.m_Journal.begin(), m_Services.m_Journal.end(), "FinishRendering"), 0);
}
} // namespace
