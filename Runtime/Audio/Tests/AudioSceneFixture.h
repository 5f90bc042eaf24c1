#pragma once
// The engine as a level with audio gets it: the scene and script classes,
// the audio classes registered by the module's class step, the script
// runtime with a test image of script filters, the audio manager in slot 3
// on the kit's capture sink (mixed by hand), the audio module installed as
// IAudio, a test clock, and the PersistentManager over a temporary folder.
// Scenes are written into a data file by each class's own transfer and
// loaded back through the PersistentManager and the awake queue.
#include <gtest/gtest.h>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include "Platform/AudioKit/TestSupport/AudioKitTestHooks.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioScriptCalls.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/TestSupport/AudioTestSignals.h"
#include "Runtime/Audio/Tests/AudioTestFixture.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Durnex/TestSupport/ScriptComponentTestSupport.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"
#include "Runtime/Audio/TestSupport/AudioClipBody.h"

namespace audio_scene
{
using CommonClassesTest::EngineObjectLayout;
using Durnex::Ref;

constexpr const char* kScriptImage = "AudioScripts.dll";
// The level, on each side, of the half-amplitude sine the tests' speakers
// play, heard unattenuated and unfiltered.
constexpr double kDrySineRms = 0.5 * M_SQRT1_2;

// What the script filters saw, written on whichever thread mixes.
struct FilterRecord
{
    int calls = 0;
    int length = 0;
    int channels = 0;
    float first = 0;
};
inline FilterRecord& Seen()
{
    static FilterRecord s_Seen;
    return s_Seen;
}

// A latch a test owns: a filter that reaches it waits there until the test
// opens it.
struct FilterLatch
{
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool open = true;
    // Whether the waiting script's instance was still bound to its component when it left.
    bool boundOnLeaving = false;
};
inline FilterLatch& Latch()
{
    static FilterLatch s_Latch;
    return s_Latch;
}

// Script filters written in C++: one zeroes the left channel, one records
// what it is handed, one doubles every sample, one raises an exception, one
// waits at the test's latch.
class FilterScripts : public EngineObjectLayout
{
public:
    void ZeroLeft(Ref<Durnex::Array<float>> data, int32_t channels)
    {
        float* samples = data->Data();
        for (int32_t i = 0; i < data->Length(); i += channels)
            samples[i] = 0.0F;
    }
    void Record(Ref<Durnex::Array<float>> data, int32_t channels)
    {
        ++Seen().calls;
        Seen().length = data->Length();
        Seen().channels = channels;
        Seen().first = data->Length() > 0 ? data->Data()[0] : 0.0F;
    }
    void Double(Ref<Durnex::Array<float>> data, int32_t)
    {
        float* samples = data->Data();
        for (int32_t i = 0; i < data->Length(); ++i)
            samples[i] *= 2.0F;
    }
    void Throw(Ref<Durnex::Array<float>> data, int32_t)
    {
        data->Data()[0] = 12345.0F;
        Durnex::ThrowInvalidOperationException("the filter broke");
    }
    void Nothing(Ref<Durnex::Array<float>>, int32_t) {}
    void Wait(Ref<Durnex::Array<float>>, int32_t)
    {
        FilterLatch& latch = Latch();
        std::unique_lock<std::mutex> guard(latch.lock);
        latch.entered = true;
        latch.changed.notify_all();
        latch.changed.wait(guard, [&] { return latch.open; });
        latch.boundOnLeaving = m_CachedPtr != nullptr;
    }
};

inline void RegisterEngineImage(Durnex::Image* image)
{
    CommonClassesTest::RegisterEngineImage(image);
}

inline void RegisterScriptImage(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    Class* behaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    typedef ClassBuilder<FilterScripts> Builder;
    Builder(image, "", "ZeroLeftFilter").Parent(behaviour).Method<&FilterScripts::ZeroLeft>("OnAudioFilterRead").Build();
    Builder(image, "", "RecordingFilter").Parent(behaviour).Method<&FilterScripts::Record>("OnAudioFilterRead").Build();
    Builder(image, "", "DoublingFilter").Parent(behaviour).Method<&FilterScripts::Double>("OnAudioFilterRead").Build();
    Builder(image, "", "ThrowingFilter").Parent(behaviour).Method<&FilterScripts::Throw>("OnAudioFilterRead").Build();
    Builder(image, "", "TrivialFilter").Parent(behaviour).Method<&FilterScripts::Nothing>("OnAudioFilterRead").Build();
    Builder(image, "", "NoFilter").Parent(behaviour).Method<&FilterScripts::Nothing>("SomethingElse").Build();
    Builder(image, "", "LatchedFilter").Parent(behaviour).Method<&FilterScripts::Wait>("OnAudioFilterRead").Build();
}

// Stands in for the 3D physics module's rigid body (class 54) until it exists.
class FakeRigidbody : public Component
{
    ORVEL_OBJECT_CLASS(FakeRigidbody, Component, 54)
public:
    FakeRigidbody(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<FakeRigidbody>(&ProduceObject<FakeRigidbody>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
};

inline void RegisterClassesWithAudio()
{
    DurnexTest::RegisterScriptLayerClasses();
    RegisterAudioClasses();
    FakeRigidbody::RegisterClassCallbacks();
}

// The objects of one data file, made in memory and written by their own
// transfers; references between them become references into the file.
typedef SceneFileBuilder SceneFile;

class AudioSceneTest : public ScriptComponentTest::ScriptComponentFixture
{
protected:
    void SetUp() override
    {
        DurnexTest::FixtureClassRegistration() = &RegisterClassesWithAudio;
        AudioKitClearInjectedFailures();
        AudioManager::SetRequestedOutput(kAudioKitOutputCapture);
        StartScripts(&RegisterEngineImage, kScriptImage, &RegisterScriptImage);
        // The module's internal-call step, as the runtime start runs it.
        RegisterAudioInternalCalls();
        Seen() = FilterRecord();
        m_Clock.SetFrameInverseDelta(60.0F);
        SetBaseDirectory(m_Folder.Path());
        m_Files = CreatePathNamePersistentManager();
        ASSERT_NE(m_Files, nullptr);
        StartManager(false);
        IAudio::Set(CreateAudioModule());
    }

    void TearDown() override
    {
        for (GameObject* gameObject : m_Loaded)
            DeleteGameObjectWithComponents(*gameObject);
        for (Object* object : m_LoadedOthers)
            DeleteObject(object);
        // Given back while the engine run that allocated them still runs.
        std::vector<GameObject*>().swap(m_Loaded);
        std::vector<Object*>().swap(m_LoadedOthers);
        DeleteSceneObjects();
        StopManager();
        IAudio::Set(nullptr);
        DestroyPersistentManager();
        ClearBaseDirectory();
        StopScripts();
        AudioManager::SetRequestedOutput(kAudioKitOutputAutoDetect);
        AudioKitClearInjectedFailures();
        DurnexTest::FixtureClassRegistration() = &DurnexTest::RegisterScriptLayerClasses;
    }

    void StartManager(bool disableAudio)
    {
        m_Manager = static_cast<AudioManager*>(CreateObjectOfClass(AudioManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(m_Manager, nullptr);
        AudioManagerValues values;
        values.disableAudio = disableAudio;
        ASSERT_TRUE(ReadBytes(AudioManagerBytes(values), 0, [this](BinaryReadTransfer& transfer) { m_Manager->ReadObjectData(transfer); }));
        SetManagerInContext(kAudioManagerSlot, m_Manager);
        m_Manager->AwakeAfterLoad(kAwakeLoadedFromFile);
        ASSERT_NE(m_Manager->GetKitSystem(), nullptr);
    }
    void StopManager()
    {
        if (m_Manager == nullptr)
            return;
        SetManagerInContext(kAudioManagerSlot, nullptr);
        DeleteObject(m_Manager);
        m_Manager = nullptr;
    }

    // Writes the scene and loads it back as a level loads: every object read,
    // entered in the id table and woken through the awake queue.
    void WriteAndLoad(SceneFile& scene, const char* fileName = "level.assets")
    {
        const std::string path = m_Folder.File(fileName);
        ASSERT_TRUE(scene.Write(path));
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        ASSERT_FALSE(m_Files->LoadFileOnLoadingThread(fileName, pathIds, ids, -1, true, nullptr));
        // The read objects entered in the id table, checked and woken, then
        // the file closed, as the persistent manager integrates a load.
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        m_Files->ExtractIntegrationQueue(queue);
        m_Files->AwakeIntegrationQueue(queue);
        m_Files->UnloadFile(fileName);
        for (InstanceID id : ids)
        {
            Object* object = ObjectFromInstanceId(id);
            if (object == nullptr)
                continue;
            if (auto* gameObject = dynamic_cast<GameObject*>(object))
                m_Loaded.push_back(gameObject);
            else if (!IsClassDerivedFrom(object->GetClassID(), Component::kClassID))
                m_LoadedOthers.push_back(object);
        }
    }

    GameObject* LoadedGameObject(const char* name)
    {
        for (GameObject* gameObject : m_Loaded)
            if (std::string(gameObject->GetName()) == name)
                return gameObject;
        return nullptr;
    }

    // A script component of the test image's class on the game object.
    DurnexBehaviour* AddScript(GameObject& gameObject, const char* className)
    {
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kScriptImage), "", className);
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        EXPECT_NE(script, nullptr);
        DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
        behaviour->SetScript(script->GetInstanceID());
        gameObject.AddComponentInternal(behaviour);
        return behaviour;
    }

    std::vector<float> Mix(unsigned int frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_EQ(m_Manager->GetKitSystem()->MixFrames(frames, out.data()), kAudioKitOk);
        return out;
    }

    TestSupport::TempDirectory m_Folder{"audio-scene"};
    PersistentManager* m_Files = nullptr;
    AudioManager* m_Manager = nullptr;
    FakeTimeManager m_Clock;
    std::vector<GameObject*> m_Loaded;
    std::vector<Object*> m_LoadedOthers;
};
} // namespace audio_scene
