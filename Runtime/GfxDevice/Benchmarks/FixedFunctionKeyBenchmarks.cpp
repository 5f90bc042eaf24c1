// The per-draw cost of the fixed-function emulation on a cache hit: the
// state key built from the device state and the lookups in the program,
// vertex-shader and fragment-shader caches, against memcmp and hashing of
// the same key bytes. Target: <= 3x.
#include <benchmark/benchmark.h>
#include <cstring>
#include <functional>
#include <string_view>
#include "Runtime/GfxDevice/TestSupport/GLES20BenchmarkDevice.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionCacheGLES.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionShaderGLES.h"
#include "Runtime/GfxDevice/opengles/GLESState.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

namespace
{
// Times one million rounds of building the fixed-function key and finding it in three caches, then
// the same number of rounds of memcmp and hashing over the bytes of such a key. Both benchmarks
// build their key from TypicalState with the same second argument, so they work on the same
// content. The cache side needs an open device and asks for the program once before its timed
// loop.
const int kIterations = 1000000;

// A lit, fogged two-stage draw.
DeviceStateGLES& TypicalState()
{
    // One shared object, refilled with the same values on each call, so every reference returned
    // describes the same draw.
    static DeviceStateGLES state;
    state.lightingOn = true;
    state.colorMaterial = 0;
    state.enabledLights = 2;
    state.lightTypes[0] = 1;
    state.lightTypes[1] = 2;
    state.alphaFunc = 5;
    state.unitsInUse = 2;
    for (int unit = 0; unit < 2; ++unit)
    {
        state.textures[unit].colorCombiner = 0x01010103;
        state.textures[unit].alphaCombiner = 0x01050004;
        state.textures[unit].dimension = kTexDim2D;
        SetTexGenModeGLES(state.textures[unit], 0);
    }
    return state;
}

void BM_FixedFunctionKeyAndCacheLookups(benchmark::State& state)
{
    GLES20BenchmarkDevice fixture;
    if (!fixture.Open(state))
        return;
    const DeviceStateGLES& device = TypicalState();
    FixedFunctionCacheGLES& cache = GetFixedFunctionCacheGLES();
    // Done ahead of the loop so that creating the program is not timed.
    cache.GetProgram(BuildFixedFunctionStateGLES(device, 1), 200);
    for (auto _ : state)
    {
        const FixedFunctionStateGLES key = BuildFixedFunctionStateGLES(device, 1);
        benchmark::DoNotOptimize(cache.FindProgram(key));
        benchmark::DoNotOptimize(cache.FindVertexShader(key));
        benchmark::DoNotOptimize(cache.FindFragmentShader(key));
    }
}
BENCHMARK(BM_FixedFunctionKeyAndCacheLookups)->Iterations(kIterations);

void BM_KeyBytesMemcmpAndHash(benchmark::State& state)
{
    const FixedFunctionStateGLES stored = BuildFixedFunctionStateGLES(TypicalState(), 1);
    FixedFunctionStateGLES key = stored;
    for (auto _ : state)
    {
        // Handing out the address makes the compiler assume key may have changed; otherwise it
        // could move the compare and the hash out of the loop.
        benchmark::DoNotOptimize(&key);
        // key is a copy of stored, so no differing field ends the compare early.
        const bool same = std::memcmp(&key, &stored, sizeof(key)) == 0;
        const size_t hash =
            std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(&key), sizeof(key)));
        benchmark::DoNotOptimize(same);
        benchmark::DoNotOptimize(hash);
    }
}
BENCHMARK(BM_KeyBytesMemcmpAndHash)->Iterations(kIterations);
} // namespace
