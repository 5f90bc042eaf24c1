// The shader language front end over a 100 KB description: tokens against a
// plain word split of the same text, and the whole parse against the token loop.
#include <benchmark/benchmark.h>
#include <memory>
#include <sstream>
#include <string>
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/TestSupport/RatioReporter.h"
#include "Runtime/Shaders/Lang/ShaderErrors.h"
#include "Runtime/Shaders/Lang/ShaderParseContext.h"
#include "Runtime/Shaders/Lang/ShaderParseEntry.h"
#include "Runtime/Shaders/Lang/ShaderParseTree.h"
#include "ShaderGrammar.hpp"

namespace
{
// One subshader, repeated by BenchText. It mixes tags, render states, property references, fixed
// function blocks and a program whose quoted source spans several lines, so the scanner also meets
// long string tokens.
const char* const kSubShader =
    "  SubShader {\n"
    "    Tags { \"Queue\" = \"Transparent\" \"RenderType\" = \"Transparent\" }\n"
    "    LOD 200\n"
    "    Pass {\n"
    "      Name \"FORWARD\"\n"
    "      Tags { \"LightMode\" = \"ForwardBase\" }\n"
    "      Blend SrcAlpha OneMinusSrcAlpha ZWrite Off Cull Back ZTest LEqual ColorMask RGB\n"
    "      Stencil { Ref [_Ref] Comp Always Pass Replace }\n"
    "      Fog { Mode Linear Color (0.5, 0.5, 0.5, 1) Range 10, 100 }\n"
    "      Material { Diffuse [_Color] Ambient (1, 1, 1, 1) Shininess 0.7 }\n"
    "      Program \"vp\" {\n"
    "        SubProgram \"gles \" {\n"
    "          Keywords { \"DIRECTIONAL\" \"LIGHTMAP_OFF\" \"SHADOWS_OFF\" }\n"
    "          Bind \"vertex\" Vertex Bind \"normal\" Normal Bind \"texcoord\" TexCoord0\n"
    "          Vector 0 [_MainTex_ST] Matrix 4 [_Object2World] Float 8 [_Cutoff]\n"
    "          \"!!GLES\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n\"\n"
    "        }\n"
    "      }\n"
    "      SetTexture [_MainTex] { Combine Texture * Primary Double, Texture ConstantColor [_Tint] }\n"
    "      SetTexture [_Detail] { Combine Previous Lerp (Texture Alpha) Constant }\n"
    "    }\n"
    "    GrabPass { \"_GrabTexture\" }\n"
    "  }\n";

// Built on the first call and kept, so the benchmarks that are compared with each other run over
// the same bytes. They fetch it before their timed loops, which keeps the building out of the
// measurement.
const std::string& BenchText()
{
    static std::string text;
    if (text.empty())
    {
        text = "Shader \"Bench/Transparent\" {\n  Properties {\n"
               "    _Color (\"Main Color\", Color) = (1, 1, 1, 1)\n"
               "    _MainTex (\"Base (RGB)\", 2D) = \"white\" {}\n"
               "    _Cutoff (\"Alpha cutoff\", Range(0, 1)) = 0.5\n  }\n";
        // Whole subshaders are added until the size reaches 102400 bytes, so the text ends a
        // little above 100 KB and never in the middle of a block.
        while (text.size() < 100 * 1024)
            text += kSubShader;
        text += "  Fallback \"Diffuse\"\n}\n";
    }
    return text;
}

// Scans the whole text and drops every token. The allocator and the context setup are part of each
// call, so the timed loop pays for them as well.
size_t CountTokens(const std::string& text)
{
    ShaderErrors errors;
    StackAllocator strings(32768, "ALLOC_TEMP_STRINGS");
    // The scanner takes its allocator and error list from this shared context rather than from
    // arguments, so both must be set before the scan begins.
    ShaderParseContext& context = GetShaderParseContext();
    context.strings = &strings;
    context.errors = &errors;
    BeginScanFromMemory(text.data(), text.size());
    size_t count = 0;
    // A kind of zero or less ends the loop, which covers the end of the text.
    for (int kind = NextToken(); kind > 0; kind = NextToken())
    {
        // Tokens of these three kinds carry text in shaderlanglval. It is given back at once,
        // before the next token overwrites the value, so the texts do not pile up over the whole
        // scan.
        if (kind == IDENTIFIER || kind == STRING || kind == BRACKET_NAME)
            FreeTokenText(shaderlanglval.text);
        ++count;
    }
    EndScan();
    // Both pointers lead to locals of this function; left in the shared context they would dangle
    // after the return.
    context.strings = nullptr;
    context.errors = nullptr;
    return count;
}

void BM_NextTokenLoop(benchmark::State& state)
{
    const std::string& text = BenchText();
    for (auto _ : state)
        benchmark::DoNotOptimize(CountTokens(text));
    // Text size times iterations lets the report show throughput in bytes per second, in the same
    // unit as the baseline.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NextTokenLoop);

// The cheapest comparable work: splitting at white space with no token kinds. Constructing the
// stream copies the text, and that copy is timed too.
void BM_IStringStreamWordSplitBaseline(benchmark::State& state)
{
    const std::string& text = BenchText();
    for (auto _ : state)
    {
        std::istringstream in(text);
        std::string word;
        size_t count = 0;
        while (in >> word)
            ++count;
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_IStringStreamWordSplitBaseline);

// Times building the tree and destroying it, since the unique_ptr goes out of scope in every
// iteration.
void BM_ParseShaderSource(benchmark::State& state)
{
    const std::string& text = BenchText();
    for (auto _ : state)
    {
        ShaderErrors errors;
        std::unique_ptr<Teolin::ParserShader> shader(ParseShaderSource(text.data(), text.size(), 8, errors));
        // A tree that came with errors is refused too, so a broken text is not reported as a fast
        // parse.
        if (shader == nullptr || !errors.Empty())
            state.SkipWithError("the benchmark text does not parse");
        benchmark::DoNotOptimize(shader.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseShaderSource);
} // namespace

// Each row gives a label, the measured benchmark and its baseline. The names are plain strings, so
// renaming a benchmark function means changing its row here; the last two rows name benchmarks
// defined in RuntimeShaderBenchmarks.cpp.
int main(int argc, char** argv)
{
    return TestSupport::RunBenchmarksWithRatios(argc, argv, {
        {"NextToken over 100 KB / istringstream word split (target <= 1)", "BM_NextTokenLoop", "BM_IStringStreamWordSplitBaseline"},
        {"ParseShaderSource over 100 KB / NextToken loop (target <= 2)", "BM_ParseShaderSource", "BM_NextTokenLoop"},
        {"Program::FindSubProgram cached / FindBestSubProgram over 64 variants (target <= 0.1)",
         "BM_FindSubProgramCached", "BM_FindBestSubProgram64"},
        {"GetFloatValue material-sheet hit / std::map<int,float>::find, 32 entries (target <= 1)",
         "BM_SheetGetFloatValue", "BM_StdMapFindBaseline"},
    });
}
