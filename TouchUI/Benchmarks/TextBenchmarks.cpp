#include <benchmark/benchmark.h>
#include <malloc.h>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "TouchUI/Animation/BitmapFont.h"
#include "TouchUI/Tests/TextPlayerBench.h"

// 10,000 SetText calls of a 200-character label with colour tags, wrapped
// to a width, against 10,000 fills of the four mesh arrays (vertices, UVs,
// colours, triangle indices) for 200 characters from glyphs looked up in
// advance, timed alternately in the same iteration on the thread's clock.
// The label is a real text on an object of its own under the texts' player
// bench (a real font material and main camera), so every SetText uploads
// the engine's mesh as the player's texts do.
// "ratio" is measured time / baseline time; "heap_bytes" the heap growth
// over the run after a warm-up (0: texts of equal or shorter length
// allocate nothing); "lines" and "colour_tags" show the label was wrapped
// and tagged.

namespace
{
const int kCalls = 10000;
const size_t kLength = 200;

// Words with a colour tag every few words, cut or padded to 200 characters.
std::u16string TaggedLabel(char16_t first)
{
    std::u16string label;
    const std::u16string tags[] = {u"[#FFCC00]", u"[#FFFFFF]", u"#(0.5,1,0.5,1)", u"[#80C0FFFF]"};
    int word = 0;
    while (label.size() < kLength)
    {
        if (word % 4 == 0)
            label += tags[(word / 4) % 4];
        label += static_cast<char16_t>(first + word % 20);
        label += u"ore";
        label += static_cast<char16_t>(u'a' + word % 7);
        label += u"s ";
        ++word;
    }
    label.resize(kLength);
    return label;
}

struct LabelSetup : kit_player::TextPlayerBench
{
    LabelSetup() : TextPlayerBench("text-benchmark") {}
    void TestBody() override {}

    BitmapText* text = nullptr;
    std::u16string labels[2];

    // The engine run with the label woken on its object; false when the
    // bench could not make it.
    bool Begin()
    {
        StartTextBench({});
        if (mainCamera == nullptr)
            return false;
        labels[0] = TaggedLabel(u'A');
        labels[1] = TaggedLabel(u'a');
        text = NewText("Label");
        if (text == nullptr)
            return false;
        text->wrapWidth = 6.0F;
        text->get_ownerGameObject()->SetActive(true);
        text->SetText(labels[0]);
        text->SetText(labels[1]);
        return text->font != nullptr;
    }
    void End() { StopTextBench(); }
};

// The baseline: one quad per character into four flat arrays.
struct FourArrays
{
    std::vector<OrvelEngine::Vector3> vertices = std::vector<OrvelEngine::Vector3>(kLength * 4);
    std::vector<OrvelEngine::Vector2> uvs = std::vector<OrvelEngine::Vector2>(kLength * 4);
    std::vector<OrvelEngine::Color> colors = std::vector<OrvelEngine::Color>(kLength * 4);
    std::vector<int32_t> triangles = std::vector<int32_t>(kLength * 6);
    std::vector<const BitmapFontChar*> glyphs;

    void Fill(const OrvelEngine::Color& color)
    {
        float x = 0.0F;
        for (size_t i = 0; i < glyphs.size(); ++i)
        {
            const BitmapFontChar* g = glyphs[i];
            const OrvelEngine::Rect uv = g != nullptr ? g->uv : OrvelEngine::Rect{};
            const float w = uv.width * 16.0F, h = uv.height * 16.0F;
            vertices[i * 4 + 0] = {x, 0.0F, 0.0F};
            vertices[i * 4 + 1] = {x, -h, 0.0F};
            vertices[i * 4 + 2] = {x + w, -h, 0.0F};
            vertices[i * 4 + 3] = {x + w, 0.0F, 0.0F};
            uvs[i * 4 + 0] = {uv.get_minX(), uv.get_maxY()};
            uvs[i * 4 + 1] = {uv.get_minX(), uv.get_minY()};
            uvs[i * 4 + 2] = {uv.get_maxX(), uv.get_minY()};
            uvs[i * 4 + 3] = {uv.get_maxX(), uv.get_maxY()};
            for (size_t c = 0; c < 4; ++c)
                colors[i * 4 + c] = color;
            const int32_t v = static_cast<int32_t>(i * 4);
            int32_t* t = &triangles[i * 6];
            t[0] = v, t[1] = v + 3, t[2] = v + 1, t[3] = v + 3, t[4] = v + 2, t[5] = v + 1;
            x += g != nullptr ? g->xAdvance / 16.0F : 0.0F;
        }
    }
};

void BM_SetTaggedWrappedLabelAgainstFourArrayFill(benchmark::State& state)
{
    // An engine run of its own: the other benchmarks start theirs.
    LabelSetup setup;
    if (!setup.Begin())
    {
        state.SkipWithError("the label did not wake with its font on the texts' bench");
        setup.End();
        return;
    }
    FourArrays arrays;
    for (char16_t c : setup.labels[0])
        arrays.glyphs.push_back(setup.text->font->GetChar(c));
    BitmapText* text = setup.text;

    const int64_t heapBefore = static_cast<int64_t>(mallinfo2().uordblks);
    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds,
        [&] {
            for (int i = 0; i < kCalls; ++i)
                text->SetText(setup.labels[i & 1]);
            benchmark::DoNotOptimize(text->vertices.data());
        },
        [&] {
            for (int i = 0; i < kCalls; ++i)
            {
                arrays.Fill(OrvelEngine::Color{1.0F, 1.0F, static_cast<float>(i & 1), 1.0F});
                benchmark::DoNotOptimize(arrays.vertices.data());
                benchmark::ClobberMemory();
            }
        });
    state.counters["heap_bytes"] = static_cast<double>(static_cast<int64_t>(mallinfo2().uordblks) - heapBefore);
    TestSupport::ReportAgainstBaseline(state, times, kCalls, 1e9, "set_text_ns", "four_array_fill_ns");
    // What the label came to: its lines after wrapping and its colour tags.
    state.counters["lines"] = static_cast<double>(text->CountLines());
    state.counters["colour_tags"] = static_cast<double>(text->colorStarts.size());
    setup.End();
}
BENCHMARK(BM_SetTaggedWrappedLabelAgainstFourArrayFill)->UseManualTime()->Iterations(3);
} // namespace
