// ApplyGLSLProgram with 30 uniforms that did not change against 30 plain
// glUniform4fv calls on a real (software) GL context.
// Target: ApplyGLSLProgram / glUniform4fv <= 0.2, with no GL call.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Platform/EGL/EglContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/ProgramBinaryCache.h"
#include "Runtime/GfxDevice/opengles20/GLES20ExtensionSetup.h"

namespace
{
// Compares applying thirty unchanged vec4 uniforms through ApplyGLSLProgram with sending them by
// thirty direct glUniform4fv calls. UniformFixture gives both benchmarks a context, the same
// generated program and a filled value buffer, all usable only after Open returns true. The first
// benchmark applies the values once, then counts the uniform calls the repeats make. The second
// collects the locations first and times nothing but the uploads.
const int kUniformCount = 30;

// The fragment shader adds up every uniform, because a GLSL compiler may drop one that is not used
// and the count checked in Open would then fall short of 30.
std::string ThirtyVectorProgram()
{
    std::string declarations;
    std::string sum = "vec4(0.0)";
    for (int i = 0; i < kUniformCount; ++i)
    {
        declarations += "uniform vec4 _V" + std::to_string(i) + ";\n";
        sum += " + _V" + std::to_string(i);
    }
    return "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
           "#ifdef FRAGMENT\n" + declarations + "void main() { gl_FragColor = " + sum + "; }\n#endif\n";
}

struct UniformFixture
{
    EglContext context;
    GpuProgramCreateStatus status;
    std::unique_ptr<GlslGpuProgramGLES> program;
    std::vector<uint8_t> values;
    int uniformCalls = 0;

    bool Open(benchmark::State& state)
    {
        // The final 0 keeps a value already present in the environment. Both variables must be set
        // before the context is created to have an effect on it.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("LP_NUM_THREADS", "1", 0);
        std::string error;
        if (!context.Create(2, 16, 16, &error) || !context.MakeCurrent())
        {
            state.SkipWithError(error.c_str());
            return false;
        }
        ReloadGLFunctions();
        // No binaries: every run compiles, and nothing is left in the caches folder.
        SetProgramBinaryCacheBaseFolder("/nonexistent-orvel-benchmark-cache");
        InitGLES20Extensions(GetGraphicsCaps());
        // Cleared after the call that is handed the caps, so that call cannot turn it on again,
        // and before the program is built.
        GetGraphicsCaps().hasProgramBinary = false;
        program = std::make_unique<GlslGpuProgramGLES>(ThirtyVectorProgram().c_str(), status);
        if (!program->IsSupported() || status.GetParameters().GetValueParams().size() != kUniformCount)
        {
            state.SkipWithError("the program did not build");
            return false;
        }
        values.assign(static_cast<size_t>(status.GetParameters().GetValuesSize()), 0);
        // Each float is half its position in the buffer, so float 5 is 2.5. memcpy is used because
        // the storage is bytes.
        for (size_t i = 0; i < values.size() / 4; ++i)
        {
            const float value = static_cast<float>(i) * 0.5F;
            std::memcpy(values.data() + i * 4, &value, 4);
        }
        return true;
    }
};

// The counting hook captures nothing, so it reaches the fixture and the real function through
// these two pointers.
UniformFixture* s_Counting = nullptr;
PFNGLUNIFORM4FVPROC s_RealUniform4fv = nullptr;

void BM_ApplyGLSLProgramUnchanged(benchmark::State& state)
{
    UniformFixture fixture;
    if (!fixture.Open(state))
        return;
    // Sends the values once before counting starts; without it the first timed pass would be a
    // change.
    ApplyGLSLProgram(*fixture.program, fixture.status.GetParameters(), fixture.values.data());
    // From here on every glUniform4fv is counted: there must be none.
    s_Counting = &fixture;
    s_RealUniform4fv = GetGL().Uniform4fv;
    // Counts and still forwards, so a value that did change would reach GL.
    GetGL().Uniform4fv = [](GLint location, GLsizei count, const GLfloat* v) {
        ++s_Counting->uniformCalls;
        s_RealUniform4fv(location, count, v);
    };
    for (auto _ : state)
        benchmark::DoNotOptimize(ApplyGLSLProgram(*fixture.program, fixture.status.GetParameters(), fixture.values.data()));
    state.counters["GLCalls"] = fixture.uniformCalls;
    // The hook goes before s_Counting is cleared, since it dereferences that pointer, and before
    // the fixture on this stack frame ends.
    GetGL().Uniform4fv = s_RealUniform4fv;
    s_Counting = nullptr;
    EglContext::ReleaseCurrent();
}
BENCHMARK(BM_ApplyGLSLProgramUnchanged);

void BM_RawUniform4fvBaseline(benchmark::State& state)
{
    UniformFixture fixture;
    if (!fixture.Open(state))
        return;
    GLESFunctions& gl = GetGL();
    // glUniform calls write to the program in use, so this must come before the loop.
    gl.UseProgram(fixture.program->GetGLProgram(0));
    std::vector<int> locations;
    for (const auto& param : fixture.status.GetParameters().GetValueParams())
        locations.push_back(param.index);
    for (auto _ : state)
    {
        const uint8_t* value = fixture.values.data();
        for (int location : locations)
        {
            gl.Uniform4fv(location, 1, reinterpret_cast<const float*>(value));
            // Sixteen bytes are the four floats of one vec4, so the last of the 30 uniforms is
            // read from byte 464.
            value += 16;
        }
        benchmark::ClobberMemory();
    }
    EglContext::ReleaseCurrent();
}
BENCHMARK(BM_RawUniform4fvBaseline);
} // namespace
