// The Metal fixed-function program lookup of a draw whose key is cached
// (the vertex and the fragment cache, each an ordered map of the flat key)
// against one std::map lookup of a 96-byte key among as many keys.
// Target: lookup / map lookup <= 2.5.
#include <benchmark/benchmark.h>
#include <array>
#include <cstring>
#include <map>
#include <vector>
#include "Platform/Metal/Metal.h"
#include "Platform/UIKit/Stubs/FakeShell.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/GfxDevice/metal/FixedFunctionMetal.h"

namespace
{
// Keys as a scene's passes make them: one or two stages, some lit, some fogged.
constexpr int kCachedKeys = 32;

std::vector<FixedFunctionStateMetal> SceneKeys()
{
    std::vector<FixedFunctionStateMetal> keys;
    for (int n = 0; n < kCachedKeys; ++n)
    {
        FixedFunctionStateMetal key;
        key.stageCount = static_cast<uint8_t>(1 + n % 2);
        for (int stage = 0; stage < key.stageCount; ++stage)
        {
            key.colorCombiners[stage] = 0x01010000u | static_cast<uint32_t>(stage == 1 ? kCombinerModulate << 8 : 0);
            key.alphaCombiners[stage] = 0x01050004u;
        }
        key.flags = (n & 4) != 0 ? FixedFunctionStateMetal::kLighting | FixedFunctionStateMetal::kHasNormals : 0;
        key.lightCount = (n & 4) != 0 ? static_cast<uint8_t>(1 + n % 3) : 0;
        key.fogMode = static_cast<int8_t>((n / 8) % 4);
        key.alphaTest = static_cast<uint8_t>(n % 3 == 0 ? 5 : 0);
        keys.push_back(key);
    }
    return keys;
}

struct Key96
{
    uint8_t bytes[96];
    bool operator<(const Key96& other) const { return std::memcmp(bytes, other.bytes, sizeof(bytes)) < 0; }
};

void BM_MetalFixedFunctionLookupCachedKey(benchmark::State& state)
{
    MTLDevice* metal = new MTLDevice();
    FakeShell::Instance().Reset();
    FakeShell::Instance().SetMetalDevice(metal);
    ReleaseFixedFunctionProgramsMetal();
    const std::vector<FixedFunctionStateMetal> keys = SceneKeys();
    for (const FixedFunctionStateMetal& key : keys)
        GetFixedFunctionProgramsMetal(key);
    size_t next = 0;
    for (auto _ : state)
    {
        FixedFunctionProgramsMetal programs;
        benchmark::DoNotOptimize(LookupFixedFunctionProgramsMetal(keys[next], programs));
        benchmark::DoNotOptimize(programs);
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    ReleaseFixedFunctionProgramsMetal();
    FakeShell::Instance().Reset();
    MetalRelease(metal);
}
BENCHMARK(BM_MetalFixedFunctionLookupCachedKey);

void BM_MapLookupOf96ByteKeyBaseline(benchmark::State& state)
{
    // The same keys' last 96 bytes (where they differ), as many entries.
    std::map<Key96, void*> map;
    std::vector<Key96> keys;
    for (const FixedFunctionStateMetal& key : SceneKeys())
    {
        Key96 short96;
        std::memcpy(short96.bytes, reinterpret_cast<const uint8_t*>(&key) + sizeof(key) - sizeof(short96.bytes),
                    sizeof(short96.bytes));
        keys.push_back(short96);
        map.emplace(short96, &map);
    }
    size_t next = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(keys[next]));
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}
BENCHMARK(BM_MapLookupOf96ByteKeyBaseline);
} // namespace
