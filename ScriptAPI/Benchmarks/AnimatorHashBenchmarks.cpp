// Animator.StringToHash from script code over 1,000 parameter names against
// zlib's crc32 over the same names' UTF-8 bytes.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include <zlib.h>
#include "ScriptAPI/Animator.h"
#include "ScriptAPI/TestSupport/PlayerScriptStartup.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;

constexpr int kNameCount = 1000;

// Names as controllers have them: a word, a layer or index, sometimes a side.
std::vector<std::string> MakeNames()
{
    const char* const words[] = {"Speed", "Grounded", "Jump", "Attack", "Pressed", "Highlighted", "Disabled", "Normal",
                                 "Crouch", "Fall", "Strike", "Hit", "Die", "Turn", "Blend", "Direction"};
    const char* const sides[] = {"", "Left", "Right", ".Base", "_Upper"};
    std::vector<std::string> names;
    for (int i = 0; i < kNameCount; ++i)
        names.push_back(std::string(words[i % 16]) + sides[(i / 16) % 5] + std::to_string(i));
    return names;
}

// The player's start-up and the names as script strings, alive for the process.
struct HashEngine
{
    std::vector<std::string> names = MakeNames();
    std::vector<Ref<System::String>> scriptNames;

    HashEngine()
    {
        PlayerScriptStartup::Start();
        for (const std::string& name : names)
        {
            scriptNames.push_back(Durnex::NewString(name.c_str()));
            Durnex::NewHandle(scriptNames.back().Get());
        }
        E::Animator::StringToHash(scriptNames[0]); // the first call resolves
    }
};

HashEngine& Engine()
{
    static HashEngine s_Engine;
    return s_Engine;
}

void BM_ScriptAnimatorStringToHash1000(benchmark::State& state)
{
    HashEngine& engine = Engine();
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (const Ref<System::String>& name : engine.scriptNames)
            sum += static_cast<uint32_t>(E::Animator::StringToHash(name));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNameCount);
}
BENCHMARK(BM_ScriptAnimatorStringToHash1000);

void BM_ZlibCrc32Names1000(benchmark::State& state)
{
    HashEngine& engine = Engine();
    for (auto _ : state)
    {
        uint32_t sum = 0;
        for (const std::string& name : engine.names)
            sum += static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(name.data()), static_cast<uInt>(name.size())));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kNameCount);
}
BENCHMARK(BM_ZlibCrc32Names1000);
} // namespace
