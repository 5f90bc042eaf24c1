// Program variant choice (the cached lookup against the scoring walk over 64
// variants) and a material sheet's float lookup against a plain ordered map.
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Shaders/Lang/ShaderErrors.h"
#include "Runtime/Shaders/Lang/ShaderParseTree.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderProgram.h"

namespace
{
// Each variant takes one bit of the keyword mask, so the last one holds bit 63, the bit kWanted
// asks for; the two constants have to change together.
const int kVariantCount = 64;
// Has to stay a power of two: both lookup loops wrap their index with kSheetSize - 1 as a bit
// mask.
const int kSheetSize = 32;

// A program of 64 variants, one keyword bit each, on the device that keeps every variant.
struct VariantProgram
{
    VariantProgram()
    {
        // The device is made active before any subprogram is built, and stays so until the program
        // is released.
        SetActiveGfxDevice(&device);
        program = new Teolin::Program(kVariantCount, 1);
        ShaderErrors errors;
        Teolin::ParserSubProgram parsed;
        for (int i = 0; i < kVariantCount; ++i)
            program->AddSubProgram(new Teolin::SubProgram(parsed, errors), ShaderKeywordMask(1) << i);
    }
    ~VariantProgram()
    {
        program->Release();
        SetActiveGfxDevice(nullptr);
    }
    NullGfxDevice device;
    Teolin::Program* program;
};

// Wanted: the last variant's keyword plus two no variant has alone.
const ShaderKeywordMask kWanted = (ShaderKeywordMask(1) << 63) | 0x3;

void BM_FindSubProgramCached(benchmark::State& state)
{
    VariantProgram variants;
    // Looked up once outside the timed loop, so the loop measures repeated lookups of a mask
    // already asked for.
    variants.program->FindSubProgram(kWanted);
    for (auto _ : state)
        benchmark::DoNotOptimize(variants.program->FindSubProgram(kWanted));
}
BENCHMARK(BM_FindSubProgramCached);

void BM_FindBestSubProgram64(benchmark::State& state)
{
    VariantProgram variants;
    // Calls the scoring walk directly, so every iteration is a full choice for kWanted.
    for (auto _ : state)
        benchmark::DoNotOptimize(variants.program->FindBestSubProgram(kWanted));
}
BENCHMARK(BM_FindBestSubProgram64);

void BM_SheetGetFloatValue(benchmark::State& state)
{
    // The sheet globals are set up before the first sheet exists and released after the last one
    // is gone.
    Teolin::PropertySheet::InitGlobals();
    Teolin::PropertySheet* sheet = new Teolin::PropertySheet();
    FastPropertyName names[kSheetSize];
    for (int i = 0; i < kSheetSize; ++i)
    {
        names[i].SetFromName(("_BenchFloat" + std::to_string(i)).c_str());
        sheet->SetFloat(names[i], static_cast<float>(i));
    }
    int i = 0;
    int source = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Teolin::PropertySheet::GetFloatValue(sheet, names[i], &source));
        // The step of 7 shares no factor with 32, so the walk goes 0, 7, 14, 21, 28, 3 and so on,
        // reaching all 32 entries before it repeats.
        i = (i + 7) & (kSheetSize - 1);
    }
    sheet->Release();
    Teolin::PropertySheet::ReleaseGlobals();
}
BENCHMARK(BM_SheetGetFloatValue);

void BM_StdMapFindBaseline(benchmark::State& state)
{
    std::map<int, float> values;
    int keys[kSheetSize];
    for (int i = 0; i < kSheetSize; ++i)
    {
        // Distinct keys with gaps, 1000 to 1093, so every find is a hit.
        keys[i] = 1000 + i * 3;
        values[keys[i]] = static_cast<float>(i);
    }
    int i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(values.find(keys[i]));
        // The same walk as in the sheet benchmark, so both sides see one access pattern.
        i = (i + 7) & (kSheetSize - 1);
    }
}
BENCHMARK(BM_StdMapFindBaseline);
} // namespace
