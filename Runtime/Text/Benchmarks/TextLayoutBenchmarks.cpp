// Text layout paths. "ratio" is reported per case:
// 1. A cache hit for a 200-character text against a miss that a new colour
//    forces (layout and mesh of the same text). Target: <= 0.05.
// 2. Laying out 16,382 wrapped characters against 1,638 of the same text.
//    Target: between 8 and 12 (linear).
// 3. Font::FindKerning in a table of 10,000 pairs against std::lower_bound
//    over the same pairs with a plain comparison. Target: <= 1.5.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayoutBuilder.h"
#include "Runtime/Text/TextLayoutCache.h"

namespace
{
// steady_clock never runs backwards, so the difference of two readings cannot be negative.
typedef std::chrono::steady_clock Clock;

// Brings up the engine parts a Font needs, once per process: each benchmark calls this first, and
// later calls return at the flag.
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
    // This only hands over the functions that register the class and start and clean up FreeType,
    // so it has to come before the CallAll steps below.
    Font::RegisterClassCallbacks();
    Mesh::RegisterClassCallbacks();
    CallAllClassRegistrations();
    BuildMessageRegistry();
    CallAllClassInits();
    CallAllClassPostInits();
    BuildMessageHandlerTables();
    // Static because the device is activated by address and must outlive this function.
    static NullGfxDevice device;
    SetActiveGfxDevice(&device);
    GetGraphicsCaps().maxTextureSize = 4096;
}

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// A dynamic font of DejaVu Sans at 16 pixels; null when the file is missing.
Font* NewDejaVuFont()
{
    std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that did not open yields an empty vector, which the next check turns
    // into null.
    const std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (data.empty())
        return nullptr;
    Texture2D* texture =
        static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Font* font = static_cast<Font*>(CreateObjectOfClass(Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    font->ResetToDefaults();
    // Has to follow ResetToDefaults, which sets m_ConvertCase back to 0 and would make the font a
    // static one again.
    font->SetConvertCase(Font::kDynamicFont);
    font->SetFontSize(16);
    // AwakeAfterLoad logs an error for a dynamic font with an empty name list.
    font->GetFontNames().push_back("Arial");
    font->GetFontData().assign(data.begin(), data.end());
    font->SetTexture(PPtr<Texture>(texture));
    // Comes last: for a dynamic font this loads the faces from the font data and resets the glyph
    // texture, so bytes, size and texture must already be set.
    font->AwakeAfterLoad(kAwakeFromCode);
    return font;
}

void DestroyFont(Font& font)
{
    // Read before the font goes, since the font holds the reference. Font's destructor releases
    // only its face cache, so the texture is destroyed separately.
    Texture2D* texture = font.GetTexture2D();
    DestroyObjectImmediate(&font);
    DestroyObjectImmediate(texture);
}

// Words of two to eight letters with spaces between, `length` units long.
std::vector<uint16_t> Prose(size_t length)
{
    std::vector<uint16_t> text;
    // The fixed seed gives the same text in every run, which keeps ratios comparable.
    std::mt19937 random(7);
    while (text.size() < length)
    {
        // The remainder is 0 to 6, so a word has 2 to 8 letters. The last word is cut short where
        // the length is reached, which makes the result exactly `length` units.
        const int letters = 2 + static_cast<int>(random() % 7);
        for (int i = 0; i < letters && text.size() < length; ++i)
            text.push_back(static_cast<uint16_t>('a' + random() % 26));
        if (text.size() < length)
            text.push_back(' ');
    }
    return text;
}

void BM_CacheHitVsColourMiss(benchmark::State& state)
{
    StartEngineOnce();
    Font* font = NewDejaVuFont();
    if (font == nullptr)
    {
        // SkipWithError does not leave the function, so the return has to follow; font is null
        // from here on.
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    const std::vector<uint16_t> units = Prose(200);
    UTF16String text;
    text.Borrow(units.data(), static_cast<int32_t>(units.size()));
    const PackedColorRGBA white(255, 255, 255, 255);
    // Fills the cache before the loop, so that the first timed lookup is already a hit.
    TextLayoutCache::Get(text, font, 0, 0, false, false, white, 0, 0.0F, 4.0F, 1.0F, 0);
    const int kRepeats = 200;
    double hitSeconds = 0.0;
    double missSeconds = 0.0;
    size_t found = 0;
    for (auto _ : state)
    {
        // One pair of clock readings spans all 200 hits. The misses are timed one by one instead,
        // because the clearing and refilling between them must stay out of missSeconds.
        const Clock::time_point start = Clock::now();
        for (int r = 0; r < kRepeats; ++r)
            found += TextLayoutCache::Get(text, font, 0, 0, false, false, white, 0, 0.0F, 4.0F, 1.0F, 0) != nullptr;
        hitSeconds += Seconds(Clock::now() - start);
        for (int r = 0; r < kRepeats; ++r)
        {
            // r runs from 0 to 199 and green is 1, so this colour never equals white and the
            // lookup cannot hit the white entry.
            const PackedColorRGBA other(static_cast<uint8_t>(r), 1, 2, 255);
            const Clock::time_point missStart = Clock::now();
            found += TextLayoutCache::Get(text, font, 0, 0, false, false, other, 0, 0.0F, 4.0F, 1.0F, 0) != nullptr;
            missSeconds += Seconds(Clock::now() - missStart);
            // Only the white entry stays, so every lookup scans the same list.
            state.PauseTiming();
            TextLayoutCache::Clear();
            TextLayoutCache::Get(text, font, 0, 0, false, false, white, 0, 0.0F, 4.0F, 1.0F, 0);
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(found);
    // Both sums cover the same number of calls, so no division by the count is needed: 1 ms of
    // hits against 40 ms of misses gives 0.025.
    state.counters["ratio"] = missSeconds > 0.0 ? hitSeconds / missSeconds : 0.0;
    // Drops the entries made with this font before the font is destroyed.
    TextLayoutCache::Clear();
    DestroyFont(*font);
}
BENCHMARK(BM_CacheHitVsColourMiss)->Unit(benchmark::kMillisecond);

// Times one complete layout with a fresh builder and an empty vertex array, so no call profits
// from the output of the one before. Setting up the text and settings stays outside the measured
// span.
double LayoutSeconds(Font& font, const std::vector<uint16_t>& units)
{
    UTF16String text;
    text.Borrow(units.data(), static_cast<int32_t>(units.size()));
    TextLayoutBuilder::Settings settings;
    // Lines wrap at a width of 300, while the height is close to the largest float and so does not
    // limit the text.
    settings.extents = Vector2f(300.0F, 3.0e38F);
    DynamicArray<UIVertex> vertices;
    const Clock::time_point start = Clock::now();
    TextLayoutBuilder builder;
    builder.Init(text, font, settings, vertices);
    builder.Prepare();
    builder.Run();
    benchmark::DoNotOptimize(builder.GetTextRect());
    return Seconds(Clock::now() - start);
}

void BM_LayoutLongVsShortWrappedText(benchmark::State& state)
{
    StartEngineOnce();
    Font* font = NewDejaVuFont();
    if (font == nullptr)
    {
        state.SkipWithError("DejaVu Sans is not installed");
        return;
    }
    const std::vector<uint16_t> longText = Prose(16382);
    // A prefix of the long text, so both have the same mix of words; 16,382 / 1,638 is almost
    // exactly 10.
    const std::vector<uint16_t> shortText(longText.begin(), longText.begin() + 1638);
    // Glyphs rendered once before any timing.
    LayoutSeconds(*font, longText);
    double longSeconds = 0.0;
    double shortSeconds = 0.0;
    for (auto _ : state)
    {
        longSeconds += LayoutSeconds(*font, longText);
        for (int r = 0; r < 10; ++r)
            shortSeconds += LayoutSeconds(*font, shortText);
    }
    // The short sum holds ten runs for each long one, hence the division. With 20 ms for the long
    // text and 20 ms for ten short ones, the ratio is 20 / 2 = 10; quadratic layout would come
    // near 100.
    state.counters["ratio"] = shortSeconds > 0.0 ? longSeconds / (shortSeconds / 10.0) : 0.0;
    DestroyFont(*font);
}
BENCHMARK(BM_LayoutLongVsShortWrappedText)->Unit(benchmark::kMillisecond);

// Needs no font file: FindKerning reads only the kerning table, so the font is neither given data
// nor awakened.
void BM_FindKerningVsLowerBound(benchmark::State& state)
{
    StartEngineOnce();
    Font* font = static_cast<Font*>(CreateObjectOfClass(Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    font->ResetToDefaults();
    // 10,000 distinct pairs in the lookup's order (signed low bytes).
    std::vector<KerningEntry> pairs;
    std::mt19937 random(11);
    while (pairs.size() < 10000)
    {
        // FindKerning compares only the low byte of each character, so wider values could make
        // different pairs look equal to it.
        const uint16_t first = static_cast<uint16_t>(random() & 0xFF);
        const uint16_t second = static_cast<uint16_t>(random() & 0xFF);
        pairs.push_back({first, second, -1.0F});
    }
    // Must match the order FindKerning searches in, or its binary search misses pairs that exist.
    // As signed bytes, 0x80 is -128 and sorts before 0x7F, which is 127.
    auto signedOrder = [](const KerningEntry& a, const KerningEntry& b) {
        const int8_t af = static_cast<int8_t>(a.first), bf = static_cast<int8_t>(b.first);
        if (af != bf)
            return af < bf;
        return static_cast<int8_t>(a.second) < static_cast<int8_t>(b.second);
    };
    std::sort(pairs.begin(), pairs.end(), signedOrder);
    // unique drops only neighbouring duplicates, so the sort has to come first.
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                            [](const KerningEntry& a, const KerningEntry& b) { return a.first == b.first && a.second == b.second; }),
                pairs.end());
    font->GetKerningValues() = pairs;
    // The baseline: the same search over 32-bit keys in plain order.
    std::vector<uint32_t> keys;
    // For example, first 0x41 and second 0x56 give the key 0x00410056.
    for (const KerningEntry& pair : pairs)
        keys.push_back((static_cast<uint32_t>(pair.first) << 16) | pair.second);
    // Sorted again because these keys are unsigned: a first byte of 0x80 now comes after 0x7F, not
    // before it.
    std::sort(keys.begin(), keys.end());
    std::vector<std::pair<uint16_t, uint16_t>> queries;
    // There are 65,536 possible pairs, so only about one query in seven finds an entry; the timing
    // is mainly that of failed searches.
    for (int i = 0; i < 4096; ++i)
        queries.push_back({static_cast<uint16_t>(random() & 0xFF), static_cast<uint16_t>(random() & 0xFF)});

    double kerningSeconds = 0.0;
    double baselineSeconds = 0.0;
    size_t hits = 0;
    for (auto _ : state)
    {
        const Clock::time_point start = Clock::now();
        for (const auto& query : queries)
            hits += font->FindKerning(query.first, query.second) != nullptr;
        // Ends the first span and starts the second, so both searches run over the same queries in
        // every iteration.
        const Clock::time_point middle = Clock::now();
        for (const auto& query : queries)
        {
            const uint32_t key = (static_cast<uint32_t>(query.first) << 16) | query.second;
            const auto found = std::lower_bound(keys.begin(), keys.end(), key);
            // lower_bound returns the first key not less than the wanted one, which may be the end
            // or a larger key; the end test must precede the dereference.
            hits += found != keys.end() && *found == key;
        }
        const Clock::time_point end = Clock::now();
        kerningSeconds += Seconds(middle - start);
        baselineSeconds += Seconds(end - middle);
    }
    // Uses the count from both loops, so the compiler cannot drop the searches as having no
    // effect.
    benchmark::DoNotOptimize(hits);
    state.counters["ratio"] = baselineSeconds > 0.0 ? kerningSeconds / baselineSeconds : 0.0;
    // No texture was created for this font, so it is destroyed directly and not through
    // DestroyFont.
    DestroyObjectImmediate(font);
}
BENCHMARK(BM_FindKerningVsLowerBound)->Unit(benchmark::kMicrosecond);
} // namespace
