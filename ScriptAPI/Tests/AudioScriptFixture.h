#pragma once
// The player's start-up with the engine image and a game image of C++
// script filters ("AudioScripts.dll"), the audio manager read from the
// global managers file on the kit's capture output (mixed by hand), and
// levels written into data files and loaded back through the
// PersistentManager and the awake queue, as the player loads a scene.
#include <gtest/gtest.h>
#include <optional>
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
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/TestSupport/AudioClipBody.h"
#include "Runtime/Audio/TestSupport/AudioTestSignals.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "Runtime/Misc/EngineStartup.h"
#include "Runtime/Serialize/PersistentReference.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "ScriptAPI/AudioSource.h"
#include "ScriptAPI/DurnexBehaviour.h"
#include "ScriptAPI/EngineScriptImage.h"
#include "ScriptAPI/GameObject.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"

namespace AudioScriptTest
{
namespace E = OrvelEngine;
using Durnex::Ref;
using DurnexTest::RaisedBy;

constexpr const char* kGameImage = "AudioScripts.dll";

// Script filters written in C++ as game code writes them.
class SilencingFilter : public E::DurnexBehaviour
{
public:
    int32_t blocks;
    void OnAudioFilterRead(Ref<Durnex::Array<float>> data, int32_t)
    {
        float* samples = data->Data();
        for (int32_t i = 0; i < data->Length(); ++i)
            samples[i] = 0.0F;
        ++blocks;
    }
};

// A script without the filter method.
class Plain : public E::DurnexBehaviour
{
public:
    void Update() {}
};

// Script code that listens to a clip's sample callbacks.
class SampleListener : public System::Object
{
public:
    int32_t calls;
    int32_t lastPosition;
    float firstSample;
    void Read(Ref<Durnex::Array<float>> data)
    {
        ++calls;
        firstSample = data->Length() > 0 ? data->Data()[0] : -1.0F;
        if (data->Length() > 0)
            data->Data()[0] += 1.0F;
    }
    void Moved(int32_t position)
    {
        ++calls;
        lastPosition = position;
    }
};

inline void RegisterAudioScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    ClassBuilder<SilencingFilter>(image, "", "SilencingFilter")
        .Parent<E::DurnexBehaviour>()
        .Field("blocks", &SilencingFilter::blocks)
        .Method<&SilencingFilter::OnAudioFilterRead>("OnAudioFilterRead")
        .Build();
    ClassBuilder<Plain>(image, "", "Plain").Parent<E::DurnexBehaviour>().Method<&Plain::Update>("Update").Build();
    ClassBuilder<SampleListener>(image, "", "SampleListener")
        .Field("calls", &SampleListener::calls)
        .Field("lastPosition", &SampleListener::lastPosition)
        .Field("firstSample", &SampleListener::firstSample)
        .Method<&SampleListener::Read>("Read")
        .Method<&SampleListener::Moved>("Moved")
        .Build();
}

inline Ref<System::String> S(const char* text)
{
    return Durnex::NewString(text);
}

template<class T>
T* Make()
{
    ::Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_NE(object, nullptr) << "class " << T::kClassID;
    object->ResetToDefaults();
    return static_cast<T*>(object);
}

// A level file of the audio tests: the builder's objects plus script
// components of the game image and clips with their encoded sound.
class SceneFile : public SceneFileBuilder
{
public:
    void Add(::Object& object, std::vector<uint8_t> body = {})
    {
        if (body.empty())
            SceneFileBuilder::Add(object);
        else
            AddWithBody(object, std::move(body));
    }
    GameObject& MakeGameObject(const char* name, bool active = true)
    {
        return SceneFileBuilder::MakeGameObject(name, Vector3f(0, 0, 0), active);
    }
    // A script component of the game image's class, with its script asset.
    ::DurnexBehaviour& AddScript(GameObject& gameObject, const char* className, bool enabled = true)
    {
        ScriptClass klass = FindScriptClassInImage(Durnex::FindOpenImage(kGameImage), "", className);
        EXPECT_NE(klass, nullptr) << className;
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        Keep(*script);
        SceneFileBuilder::Add(*script);
        auto& behaviour = AddComponent<::DurnexBehaviour>(gameObject);
        behaviour.SetScript(script->GetInstanceID());
        behaviour.SetEnabled(enabled);
        return behaviour;
    }
    // A clip with the encoded sound as its body, the way the editor writes it.
    ::AudioClip& AddClip(const char* name, int32_t type, const std::vector<uint8_t>& data)
    {
        auto* clip = Make<::AudioClip>();
        Keep(*clip);
        AddWithBody(*clip, ClipBody(name, type, false, ::AudioClip::kDecompressOnLoad, data));
        return *clip;
    }
};

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RuntimeInitialize();
        RecordMainThread();
        AudioManager::SetRequestedOutput(kAudioKitOutputCapture);
        ASSERT_EQ(GetEngineScriptImageRegistration(), &RegisterEngineScriptImage);
        m_Log.emplace();
        const char* const arguments[] = {""};
        ASSERT_TRUE(StartScriptRuntime("Data/Managed", "Data/Managed", 1, arguments));
        Durnex::DeclareImage(kGameImage, &RegisterAudioScripts);
        ASSERT_TRUE(InitializeEngine());
        // The handler tables the player builds as its graphics start.
        BuildMessageHandlerTables();
        m_Scripts = DurnexTest::InstallDurnexManager({"OrvelEngine.dll", kGameImage});
        m_Log.reset();
        m_Log.emplace();
        m_Clock.emplace();
        m_Clock->SetFrameInverseDelta(60.0F);
        ASSERT_NE(IAudio::Get(), nullptr) << "installed by the audio module's registration";

        SetBaseDirectory(m_Folder.Path());
        ASSERT_NE(CreatePathNamePersistentManager(), nullptr);
        LoadAudioManager();
    }

    void TearDown() override
    {
        DestroyLoaded();
        if (m_Audio != nullptr)
        {
            SetManagerInContext(kAudioManagerSlot, nullptr);
            DeleteObject(m_Audio);
        }
        DestroyPersistentManager();
        ClearBaseDirectory();
        m_Clock.reset();
        DurnexTest::RemoveDurnexManager(m_Scripts);
        m_Log.reset();
        ShutDownEngineServices();
        ShutdownEngine();
        AudioManager::SetRequestedOutput(kAudioKitOutputAutoDetect);
    }

    // The global managers file with the audio manager at its defaults, read
    // back as the start-up reads it and placed in its slot.
    void LoadAudioManager()
    {
        {
            auto* written = Make<AudioManager>();
            SerializedFileWriter writer;
            writer.AddObject(1, *written);
            DeleteObject(written);
            ASSERT_TRUE(writer.WriteFile(m_Folder.File(kGlobalManagersPath)));
        }
        GlobalManagerRecords records;
        CollectGlobalManagers(kGlobalManagersPath, records);
        m_Audio = static_cast<AudioManager*>(FindGlobalManager(records, AudioManager::kClassID));
        ASSERT_NE(m_Audio, nullptr);
        SetManagerInContext(kAudioManagerSlot, m_Audio);
        ASSERT_NE(m_Audio->GetKitSystem(), nullptr) << "the kit started on the capture output";
    }

    // Writes the level and loads it back as a level loads: every object
    // read, entered in the id table and woken through the awake queue.
    void WriteAndLoad(SceneFile& scene, const char* fileName = "level1")
    {
        ASSERT_TRUE(scene.Write(m_Folder.File(fileName)));
        std::vector<int32_t> pathIds;
        std::vector<InstanceID> ids;
        PersistentManager* files = PersistentManagerInstance();
        ASSERT_FALSE(files->LoadFileOnLoadingThread(fileName, pathIds, ids, -1, true, nullptr));
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        files->ExtractIntegrationQueue(queue);
        files->AwakeIntegrationQueue(queue);
        files->UnloadFile(fileName);
        for (InstanceID id : ids)
            m_LoadedIds.push_back(id);
    }

    // Game objects first (with their components), then the assets.
    void DestroyLoaded()
    {
        for (InstanceID id : m_LoadedIds)
            if (auto* gameObject = dynamic_cast<GameObject*>(FindLiveObject(id)))
                DeleteGameObjectWithComponents(*gameObject);
        for (InstanceID id : m_LoadedIds)
            if (::Object* object = FindLiveObject(id))
                DeleteObject(object);
        std::vector<InstanceID>().swap(m_LoadedIds);
    }

    // One player frame of audio, then `frames` stereo frames mixed.
    std::vector<float> FrameAndMix(unsigned int frames)
    {
        IAudio::Get()->StepFrame();
        return Mix(frames);
    }
    std::vector<float> Mix(unsigned int frames)
    {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_EQ(m_Audio->GetKitSystem()->MixFrames(frames, out.data()), kAudioKitOk);
        return out;
    }

    static std::string ClassNameOf(System::Exception* exception)
    {
        if (exception == nullptr)
            return "(none)";
        Durnex::Class* klass = Durnex::ObjectClass(exception);
        return std::string(Durnex::ClassNamespace(klass)) + "." + Durnex::ClassName(klass);
    }
    // Runs script code; any script exception fails the test with its text.
    template<class Call>
    static void Script(Call&& call)
    {
        System::Exception* raised = RaisedBy(call);
        EXPECT_EQ(raised, nullptr) << ClassNameOf(raised) << ": "
                                   << (raised != nullptr ? Durnex::StringToUtf8(raised->get_Message()) : std::string());
    }
    // The engine object behind a script object.
    template<class T>
    static T* Native(const Ref<E::Object>& scriptObject)
    {
        return static_cast<T*>(static_cast<::Object*>(GetScriptObjectNativePtr(scriptObject.Get())));
    }

    DurnexManager* m_Scripts = nullptr;
    AudioManager* m_Audio = nullptr;
    std::optional<TestSupport::LogCapture> m_Log;
    std::optional<FakeTimeManager> m_Clock;
    TestSupport::TempDirectory m_Folder{"audio-script"};
    std::vector<InstanceID> m_LoadedIds;
};
} // namespace AudioScriptTest
