// One block of a script audio filter as the kit's mixer runs it: the read
// callback copies 1024 frames of 2 channels into the shared script array,
// calls a trivial C++ "OnAudioFilterRead" and copies the array back. The
// baseline is a memcpy of the same 2048 floats.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/DurnexManager.h"
#include "Runtime/Durnex/DurnexScript.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"

namespace
{
constexpr unsigned int kFrames = 1024;
constexpr int kChannels = 2;
// Blocks per timed sample: the clock reads cost about as much as one copy.
constexpr int kBlocksPerSample = 32;

class EngineObject : public System::Object
{
public:
    int32_t m_InstanceID;
    void* m_CachedPtr;
};

class TrivialFilter : public EngineObject
{
public:
    void OnAudioFilterRead(Durnex::Ref<Durnex::Array<float>> data, int32_t) { benchmark::DoNotOptimize(data.Get()); }
};

void RegisterEngineImage(Durnex::Image* image)
{
    using namespace Durnex;
    Class* object = ClassBuilder<EngineObject>(image, "OrvelEngine", "Object")
                        .Field("m_InstanceID", &EngineObject::m_InstanceID, {.flags = kFieldPrivate})
                        .Field("m_CachedPtr", &EngineObject::m_CachedPtr, {.flags = kFieldPrivate})
                        .Build();
    Class* component = ClassBuilder<EngineObject>(image, "OrvelEngine", "Component").Parent(object).Build();
    Class* behaviour = ClassBuilder<EngineObject>(image, "OrvelEngine", "Behaviour").Parent(component).Build();
    ClassBuilder<EngineObject>(image, "OrvelEngine", "DurnexBehaviour").Parent(behaviour).Build();
    ClassBuilder<EngineObject>(image, "OrvelEngine", "ScriptableObject").Parent(object).Build();
}

void RegisterGameImage(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    Class* durnexBehaviour = FindClass(FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    ClassBuilder<TrivialFilter>(image, "", "TrivialFilter")
        .Parent(durnexBehaviour)
        .Method<&TrivialFilter::OnAudioFilterRead>("OnAudioFilterRead")
        .Build();
}

void RegisterClasses()
{
    DurnexTest::RegisterScriptLayerClasses();
    RegisterAudioClasses();
}

template<class T>
T* Make()
{
    Object* object = CreateObjectOfClass(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    object->ResetToDefaults();
    return static_cast<T*>(object);
}

struct World
{
    World()
    {
        TestSupport::SetUpMemoryManager();
        RuntimeInitialize();
        RecordMainThread();
        StartScriptingRuntime("Benchmark Domain");
        Durnex::DeclareImage("OrvelEngine.dll", &RegisterEngineImage);
        Durnex::DeclareImage("GameScripts.dll", &RegisterGameImage);
        DurnexTest::FixtureClassRegistration() = &RegisterClasses;
        DurnexTest::RegisterFixtureClasses();
        CallAllClassRegistrations();
        BuildMessageRegistry();
        InitManagerSlots();
        CallAllClassInits();
        BuildMessageHandlerTables();
        // The missing engine classes of this small image are logged on wake-up.
        TestSupport::LogCapture quiet;
        auto* scripts = new DurnexManager(kMemManager, kCreateObjectDefault);
        scripts->GetAssemblyNames().push_back("OrvelEngine.dll");
        scripts->GetAssemblyNames().push_back("GameScripts.dll");
        SetManagerInContext(kDurnexManagerSlot, scripts);
        scripts->AwakeAfterLoad(kAwakeFromCode);

        AudioManager::SetRequestedOutput(kAudioKitOutputCapture);
        audio = static_cast<AudioManager*>(CreateObjectOfClass(AudioManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerInContext(kAudioManagerSlot, audio);
        audio->AwakeAfterLoad(kAwakeFromCode);
        IAudio::Set(CreateAudioModule());

        ScriptClass klass = Durnex::FindClass(Durnex::FindOpenImage("GameScripts.dll"), "", "TrivialFilter");
        DurnexScript* script = CreateDurnexScriptForClass(klass);
        GameObject* gameObject = Make<GameObject>();
        gameObject->AddComponentInternal(Make<Transform>());
        behaviour = Make<DurnexBehaviour>();
        behaviour->SetScript(script->GetInstanceID());
        gameObject->AddComponentInternal(behaviour);
        gameObject->Activate();
        unit = behaviour->GetOrCreateAudioFilterDSP();
        input.assign(size_t(kFrames) * kChannels, 0.25F);
        output.assign(size_t(kFrames) * kChannels, 0.0F);
    }

    AudioManager* audio = nullptr;
    DurnexBehaviour* behaviour = nullptr;
    AudioKitDSP* unit = nullptr;
    std::vector<float> input;
    std::vector<float> output;
};

World& TheWorld()
{
    static World s_World;
    return s_World;
}

void BM_AudioCustomFilterRead_1024x2_VsMemcpy(benchmark::State& state)
{
    World& world = TheWorld();
    if (world.unit == nullptr)
    {
        state.SkipWithError("no script filter unit");
        return;
    }
    std::vector<float> copy(world.output.size());
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int i = 0; i < kBlocksPerSample; ++i)
            {
                AudioCustomFilterRead(world.unit, world.input.data(), world.output.data(), kFrames, kChannels, kChannels);
                benchmark::DoNotOptimize(world.output.data());
            }
        },
        [&] {
            for (int i = 0; i < kBlocksPerSample; ++i)
            {
                std::memcpy(copy.data(), world.input.data(), sizeof(float) * copy.size());
                benchmark::DoNotOptimize(copy.data());
                benchmark::ClobberMemory();
            }
        });
    if (world.output[0] != 0.25F)
        state.SkipWithError("the block did not come back");
    TestSupport::ReportAgainstBaseline(state, times, kBlocksPerSample, 1e9, "filter_ns", "memcpy_ns");
}
BENCHMARK(BM_AudioCustomFilterRead_1024x2_VsMemcpy)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
