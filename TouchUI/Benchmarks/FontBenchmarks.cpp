#include <benchmark/benchmark.h>
#include <array>
#include <string>
#include "Runtime/Core/TestSupport/BenchmarkSupport.h"
#include "TouchUI/Animation/BitmapFont.h"

// GetWidth of a 1,000-character string against summing the characters'
// advances from a flat array indexed by code, timed alternately in the same
// iteration on the thread's clock; "ratio" is measured time / baseline time.

namespace
{
const int kLength = 1000;

// Printable ASCII on a 512 x 512 texture, every tenth pair kerned.
std::string Description()
{
    std::string text = "info face=\"Bench\" size=32\ncommon lineHeight=36 base=28 scaleW=512 scaleH=512 pages=1\nchars count=95\n";
    for (int c = 32; c < 127; ++c)
        text += "char id=" + std::to_string(c) + " x=" + std::to_string((c % 16) * 30) + " y=" + std::to_string((c / 16) * 36) +
                " width=20 height=30 xoffset=1 yoffset=2 xadvance=" + std::to_string(14 + c % 7) + " page=0 chnl=15\n";
    std::string kernings;
    int pairs = 0;
    for (int a = 65; a < 91; ++a)
        for (int b = 97; b < 123; b += 10)
        {
            kernings += "kerning first=" + std::to_string(a) + " second=" + std::to_string(b) + " amount=-1\n";
            ++pairs;
        }
    return text + "kernings count=" + std::to_string(pairs) + "\n" + kernings;
}

void BM_GetWidthAgainstFlatAdvanceSums(benchmark::State& state)
{
    static BitmapFont font(Description(), "Bench");
    std::u16string text;
    for (int i = 0; i < kLength; ++i)
        text.push_back(static_cast<char16_t>(32 + (i * 7) % 95));
    std::array<float, 128> advances{};
    for (int c = 32; c < 127; ++c)
        advances[static_cast<size_t>(c)] = font.GetAdvance(c);

    const TestSupport::BaselineTimes times = TestSupport::TimeAgainstBaseline(
        state, &TestSupport::ThreadSeconds, [&] { benchmark::DoNotOptimize(font.GetWidth(text)); },
        [&] {
            float sum = 0.0F;
            for (char16_t c : text)
                sum += advances[c & 127];
            benchmark::DoNotOptimize(sum);
        });
    TestSupport::ReportAgainstBaseline(state, times, kLength, 1e9, "width_ns_per_char", "flat_ns_per_char");
}
BENCHMARK(BM_GetWidthAgainstFlatAdvanceSums)->UseManualTime();
} // namespace
