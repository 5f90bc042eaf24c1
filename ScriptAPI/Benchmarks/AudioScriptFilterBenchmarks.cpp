// A script audio filter on the player's start-up: one block of 1024 stereo
// frames through the kit's read callback, which hands the block to the
// script component's OnAudioFilterRead as a script array and copies it
// back, against the same filter body called directly in C++ on the same
// input and output blocks.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/ScriptingObjectBridge.h"
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Threads.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/DurnexBehaviour.h"
#include "Runtime/Durnex/ScriptRuntimeStartup.h"
#include "Runtime/Durnex/TestSupport/DurnexTestSupport.h"
#include "Runtime/Misc/EngineStartup.h"
#include "ScriptAPI/DurnexBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/TestSupport/PlayerScriptStartup.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr unsigned int kFrames = 1024;
constexpr int kChannels = 2;
// Blocks per timed sample: a block of the C++ body is about as short as a clock read.
constexpr int kBlocksPerSample = 32;

// The filter body: a soft-knee limiter with a gain, as a game's ducking filter does.
inline void LimitWithGain(float* samples, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const float value = samples[i] * 0.8F;
        samples[i] = value / (1.0F + (value < 0 ? -value : value));
    }
}

class LimiterFilter : public E::DurnexBehaviour
{
public:
    void OnAudioFilterRead(Ref<Durnex::Array<float>> data, int32_t) { LimitWithGain(data->Data(), data->Length()); }
};

void RegisterBenchmarkScripts(Durnex::Image* image)
{
    using namespace Durnex;
    OpenImage("OrvelEngine.dll");
    ClassBuilder<LimiterFilter>(image, "", "LimiterFilter")
        .Parent<E::DurnexBehaviour>()
        .Method<&LimiterFilter::OnAudioFilterRead>("OnAudioFilterRead")
        .Build();
}

// The player's start-up, the audio manager on the capture output, and a
// game object that script code gave the filter; alive for the whole process.
struct FilterEngine
{
    Durnex::GCHandle keep = {};
    AudioKitDSP* unit = nullptr;
    std::vector<float> input;
    std::vector<float> output;

    FilterEngine()
    {
        PlayerScriptStartup::Start("BenchmarkScripts.dll", &RegisterBenchmarkScripts);
        AudioManager::SetRequestedOutput(kAudioKitOutputCapture);
        auto* audio = static_cast<AudioManager*>(CreateObjectOfClass(AudioManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        audio->ResetToDefaults();
        SetManagerInContext(kAudioManagerSlot, audio);
        audio->AwakeAfterLoad(kAwakeFromCode);

        Ref<E::GameObject> mixer = Durnex::New<E::GameObject>(Durnex::NewString("Mixer"));
        Ref<LimiterFilter> filter = mixer->AddComponent<LimiterFilter>();
        keep = Durnex::NewHandle(mixer.Get());
        auto* behaviour = static_cast<DurnexBehaviour*>(GetScriptObjectNativePtr(filter.Get()));
        unit = behaviour != nullptr ? behaviour->PeekAudioFilterDSP() : nullptr;
        input.resize(size_t(kFrames) * kChannels);
        for (size_t i = 0; i < input.size(); ++i)
            input[i] = static_cast<float>(i % 200) / 100.0F - 1.0F;
        output.assign(input.size(), 0.0F);
    }
};

FilterEngine& Engine()
{
    static FilterEngine s_Engine;
    return s_Engine;
}

void BM_ScriptAudioFilter_1024x2_VsCppBody(benchmark::State& state)
{
    FilterEngine& engine = Engine();
    if (engine.unit == nullptr)
    {
        state.SkipWithError("the script component made no filter unit");
        return;
    }
    std::vector<float> direct(engine.output.size());
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int i = 0; i < kBlocksPerSample; ++i)
            {
                AudioCustomFilterRead(engine.unit, engine.input.data(), engine.output.data(), kFrames, kChannels, kChannels);
                benchmark::DoNotOptimize(engine.output.data());
            }
        },
        [&] {
            for (int i = 0; i < kBlocksPerSample; ++i)
            {
                std::memcpy(direct.data(), engine.input.data(), sizeof(float) * direct.size());
                LimitWithGain(direct.data(), static_cast<int32_t>(direct.size()));
                benchmark::DoNotOptimize(direct.data());
                benchmark::ClobberMemory();
            }
        });
    if (std::memcmp(direct.data(), engine.output.data(), sizeof(float) * direct.size()) != 0)
        state.SkipWithError("the script filter and the C++ body disagree");
    TestSupport::ReportAgainstBaseline(state, times, kBlocksPerSample, 1e9, "script_ns", "cpp_ns");
}
BENCHMARK(BM_ScriptAudioFilter_1024x2_VsCppBody)->UseManualTime()->Unit(benchmark::kMicrosecond);
} // namespace
