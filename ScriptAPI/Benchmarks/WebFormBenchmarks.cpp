// Request bodies from script code against plain C++: a form with one 1 MB
// binary part against copying those bytes into a new block (and, for the
// record, into a warm one), and URL escaping of 1 MB of mixed
// text against a 256-entry table escaper.
#include <benchmark/benchmark.h>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "ScriptAPI/TestSupport/PlayerScriptStartup.h"
#include "ScriptAPI/WebForm.h"
#include "ScriptAPI/WebTextEscaper.h"

namespace
{
namespace E = OrvelEngine;
using Durnex::Ref;
constexpr int32_t kMegabyte = 1 << 20;

// The player's start-up, once for the file: these benchmarks run alone too.
void StartPlayer()
{
    static const bool s_Started = (PlayerScriptStartup::Start(), true);
    (void)s_Started;
}

std::vector<uint8_t> MixedText()
{
    const char* const pattern = "Hello, World! a+b=c & d/e?f#g ~tilde~ caf\xC3\xA9 0123456789 ";
    std::vector<uint8_t> text;
    text.reserve(kMegabyte);
    while (text.size() < static_cast<size_t>(kMegabyte))
        for (const char* p = pattern; *p != '\0' && text.size() < static_cast<size_t>(kMegabyte); ++p)
            text.push_back(static_cast<uint8_t>(*p));
    return text;
}

Ref<E::ByteArray> ToArray(const std::vector<uint8_t>& bytes)
{
    Ref<E::ByteArray> array = E::ByteArray::New(static_cast<int32_t>(bytes.size()));
    std::memcpy(array->Data(), bytes.data(), bytes.size());
    return array;
}

void BM_WebFormBodyWithOneMegabytePart(benchmark::State& state)
{
    StartPlayer();
    Ref<E::WebForm> form = Durnex::New<E::WebForm>();
    form->AddBinaryPart(Durnex::NewString("data"), ToArray(std::vector<uint8_t>(kMegabyte, 0x5A)));
    for (auto _ : state)
    {
        Ref<E::ByteArray> body = form->get_body();
        benchmark::DoNotOptimize(body.Get());
    }
}
BENCHMARK(BM_WebFormBodyWithOneMegabytePart);

void BM_CopyOneMegabyte(benchmark::State& state)
{
    std::vector<uint8_t> source(kMegabyte, 0x5A);
    std::vector<uint8_t> target(kMegabyte);
    for (auto _ : state)
    {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyOneMegabyte);

// What a body getter handing out a new block pays in plain C++: the block,
// the copy into it, and its release (the script array's is the collector's).
void BM_MallocAndCopyOneMegabyte(benchmark::State& state)
{
    std::vector<uint8_t> source(kMegabyte, 0x5A);
    for (auto _ : state)
    {
        void* target = std::malloc(source.size());
        std::memcpy(target, source.data(), source.size());
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
        std::free(target);
    }
}
BENCHMARK(BM_MallocAndCopyOneMegabyte);

// The same copy into a block last written 32 MB ago, out of every cache: a
// collected heap hands each new body such a block.
void BM_CopyOneMegabyteIntoColdBlock(benchmark::State& state)
{
    constexpr size_t kBlocks = 32;
    std::vector<uint8_t> source(kMegabyte, 0x5A);
    std::vector<uint8_t> ring(kBlocks * static_cast<size_t>(kMegabyte), 0);
    size_t next = 0;
    for (auto _ : state)
    {
        uint8_t* target = ring.data() + next * static_cast<size_t>(kMegabyte);
        next = (next + 1) % kBlocks;
        std::memcpy(target, source.data(), source.size());
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyOneMegabyteIntoColdBlock);

void BM_ScriptEscapeUrlBytes(benchmark::State& state)
{
    StartPlayer();
    Ref<E::ByteArray> text = ToArray(MixedText());
    for (auto _ : state)
    {
        Ref<E::ByteArray> escaped = E::WebTextEscaper::EscapeUrlBytes(text);
        benchmark::DoNotOptimize(escaped.Get());
    }
}
BENCHMARK(BM_ScriptEscapeUrlBytes);

void BM_TableEscaper(benchmark::State& state)
{
    const std::vector<uint8_t> text = MixedText();
    std::array<uint8_t, 256> keep{};
    for (int b = 0; b < 256; ++b)
        keep[b] = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '*' || b == '-' || b == '.' || b == '_';
    const char* digits = "0123456789ABCDEF";
    std::vector<uint8_t> out;
    for (auto _ : state)
    {
        out.clear();
        out.reserve(text.size() * 2);
        for (uint8_t b : text)
        {
            if (b == ' ')
                out.push_back('+');
            else if (keep[b])
                out.push_back(b);
            else
            {
                out.push_back('%');
                out.push_back(static_cast<uint8_t>(digits[b >> 4]));
                out.push_back(static_cast<uint8_t>(digits[b & 15]));
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TableEscaper);
} // namespace
