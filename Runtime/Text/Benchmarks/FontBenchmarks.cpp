// Dynamic font paths. "ratio" is reported per case:
// 1. RequestCharacters of 200 characters that are all in the texture already
//    against a plain IsGlyphCached loop over the same characters. Target: <= 1.5.
// 2. Packing 2,000 equal rectangles (rendering stubbed) into one texture: the
//    last 100 placements against the first 100. Target: <= 3.
#include <benchmark/benchmark.h>
#include <chrono>
#include <fstream>
#include <iterator>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GlyphRasterizer.h"

namespace
{
// Monotonic, so a change of the system time during a run can't make a measured interval negative
// or too long.
typedef std::chrono::steady_clock Clock;

// The library may call a benchmark function several times with growing iteration counts, and both
// benchmarks here start the engine, so the static flag lets the registration run once per process.
void StartEngineOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RuntimeInitialize();
    RegisterBaseObjectClasses();
    Texture::RegisterClassCallbacks();
    Texture2D::RegisterClassCallbacks();
    Font::RegisterClassCallbacks();
    CallAllClassRegistrations();
    BuildMessageRegistry();
    CallAllClassInits();
    CallAllClassPostInits();
    BuildMessageHandlerTables();
    // Static because the active device is set by address and has to outlive this call.
    static NullGfxDevice device;
    SetActiveGfxDevice(&device);
    GetGraphicsCaps().maxTextureSize = 4096;
}

// Makes a font together with its own empty texture and hands both to the caller, to be freed
// through DestroyFont. The data may be empty when a stub does the rasterizing. The fields are
// filled before AwakeAfterLoad, so that it sees the finished setup.
Font& NewDynamicFont(const std::vector<char>& data)
{
    Texture2D* texture =
        static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Font* font = static_cast<Font*>(CreateObjectOfClass(Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    font->ResetToDefaults();
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(16);
    font->GetFontNames().push_back("Arial");
    font->GetFontData().assign(data.begin(), data.end());
    font->SetTexture(PPtr<Texture>(texture));
    font->AwakeAfterLoad(kAwakeFromCode);
    return *font;
}

void DestroyFont(Font& font)
{
    // Read while the font still exists; after the next line the pointer could no longer be fetched
    // from it.
    Texture2D* texture = font.GetTexture2D();
    DestroyObjectImmediate(&font);
    DestroyObjectImmediate(texture);
}

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

void BM_RequestPresentCharactersVsCacheLookups(benchmark::State& state)
{
    StartEngineOnce();
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that could not be opened gives an empty vector, which the next check
    // catches.
    const std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (data.empty())
    {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    Font& font = NewDynamicFont(data);
    // Printable ASCII and Latin-1 onwards, all of which DejaVu Sans has (a
    // glyph no face has would be rendered again at every request).
    std::vector<uint16_t> text;
    // 33 to 126 gives 94 characters; the loop after it adds the 106 from 161 to 266, making 200.
    for (uint16_t c = 33; c < 127; ++c)
        text.push_back(c);
    for (uint16_t c = 161; text.size() < 200; ++c)
        text.push_back(c);
    // This untimed request puts the characters into the texture, so the timed ones below find them
    // present.
    if (!font.RequestCharacters(text.data(), 200, 0, 0))
    {
        state.SkipWithError("the characters do not fit");
        return;
    }
    // An advance of zero is taken as the sign of a missing glyph, which would spoil the comparison
    // by being rendered inside the timed loop.
    for (uint16_t c : text)
    {
        if (font.GlyphAdvance(c, 0, 0) == 0.0F)
        {
            state.SkipWithError("a character has no glyph");
            return;
        }
    }
    const int kRepeats = 200;
    double requestSeconds = 0.0;
    double lookupSeconds = 0.0;
    int found = 0;
    for (auto _ : state)
    {
        // Both halves handle 200 x 200 = 40,000 characters per iteration, so their times compare
        // directly: 3 ms of requests against 2 ms of lookups gives 1.5.
        const Clock::time_point start = Clock::now();
        for (int r = 0; r < kRepeats; ++r)
            font.RequestCharacters(text.data(), 200, 0, 0);
        const Clock::time_point middle = Clock::now();
        for (int r = 0; r < kRepeats; ++r)
            for (uint16_t c : text)
                found += font.IsGlyphCached(c, 0, 0) ? 1 : 0;
        const Clock::time_point end = Clock::now();
        requestSeconds += Seconds(middle - start);
        lookupSeconds += Seconds(end - middle);
    }
    // Keeps the compiler from dropping the lookup loop, whose result is otherwise unused.
    benchmark::DoNotOptimize(found);
    state.counters["ratio"] = lookupSeconds > 0.0 ? requestSeconds / lookupSeconds : 0.0;
    DestroyFont(font);
}
BENCHMARK(BM_RequestPresentCharactersVsCacheLookups)->Unit(benchmark::kMicrosecond);

// Stands in for the real rasterizer with the same 10 x 10 bitmap for every character, which leaves
// packing as the cost that can vary. The pixels are static because the result only points at them.
GlyphRenderResult RasterizeSquare(Font&, uint16_t, int32_t, int32_t, RenderedGlyph& out)
{
    static const std::vector<uint8_t> pixels(10 * 10, 200);
    out = RenderedGlyph();
    out.pixels = pixels.data();
    out.width = 10;
    out.rows = 10;
    out.pitch = 10;
    out.vert = Rectf(0.0F, 10.0F, 10.0F, -10.0F);
    out.advance = 11.0F;
    return GlyphRenderResult::kRendered;
}

void BM_PackingLastHundredVsFirstHundred(benchmark::State& state)
{
    StartEngineOnce();
    // The rasterizer is global state, so it is cleared again at the end of this benchmark.
    SetGlyphRasterizer(&RasterizeSquare);
    Font& font = NewDynamicFont({});
    // 1024 x 1024 in blocks of 128: room for every rectangle.
    for (int i = 0; i < 4; ++i)
        font.GrowTexture(16);
    const int kGlyphs = 2000;
    double firstSeconds = 0.0;
    double lastSeconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Each iteration must start from an empty texture, or the first hundred placements would
        // meet the glyphs of the previous one.
        font.ResetGlyphTexture();
        state.ResumeTiming();
        for (int i = 0; i < kGlyphs; ++i)
        {
            const Clock::time_point start = Clock::now();
            // Codes run from 0x4E00 to 0x55CF, each used once per iteration, so no placement
            // repeats a character.
            if (!font.RenderAndPackGlyph(static_cast<uint16_t>(0x4E00 + i), 0, 0))
            {
                state.SkipWithError("the rectangles do not fit");
                break;
            }
            const double seconds = Seconds(Clock::now() - start);
            // Counts glyphs 0 to 99 and 1900 to 1999; the 1,800 between only fill the texture.
            if (i < 100)
                firstSeconds += seconds;
            else if (i >= kGlyphs - 100)
                lastSeconds += seconds;
        }
    }
    state.counters["ratio"] = firstSeconds > 0.0 ? lastSeconds / firstSeconds : 0.0;
    DestroyFont(font);
    SetGlyphRasterizer(nullptr);
}
BENCHMARK(BM_PackingLastHundredVsFirstHundred)->Unit(benchmark::kMillisecond);
} // namespace
