// The ES 2.0 device on a real (software) GL context.
// 1. Unchanged blend, depth, raster and stencil states set again and again
//    against as many empty virtual calls. Target: <= 2x, no GL call after
//    the first of each.
// 2. 1,000 quads through one streaming chunk against one hand-written
//    glDrawElements of the same quads. Target: <= 1.2x.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include "Platform/EGL/EglContext.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles20/DynamicGLES2VBO.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/TestSupport/GLES20BenchmarkDevice.h"

namespace
{
// Measures two costs of the ES 2.0 device, each against a bare counterpart: setting states that
// are already set against empty virtual calls, and streaming quads through the dynamic VBO against
// direct GL calls. Each benchmark that needs GL opens its own fixture and returns at once when
// that fails. The state benchmark swaps entries of the global GL function table for counters and
// puts the table back afterwards. The two quad benchmarks share WriteQuads and end each round with
// Finish, so both pay for the same vertex writes and for the wait.
const int kQuads = 1000;

typedef GLES20BenchmarkDevice DeviceFixture;

// At namespace scope because the table holds plain function pointers, and a lambda converts to one
// only when it captures nothing.
int g_StateCalls = 0;

struct StateObjects
{
    const DeviceBlendState* blend;
    const DeviceDepthState* depth;
    const DeviceRasterState* raster;
    const DeviceStencilState* stencil;
};

StateObjects MakeStates(GfxDevice& device)
{
    GfxBlendState blend;
    blend.srcBlend = kBlendSrcAlpha;
    blend.dstBlend = kBlendOneMinusSrcAlpha;
    GfxDepthState depth;
    GfxRasterState raster;
    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    return {device.CreateBlendState(blend), device.CreateDepthState(depth), device.CreateRasterState(raster),
            device.CreateStencilState(stencil)};
}

void BM_UnchangedStates(benchmark::State& state)
{
    DeviceFixture fixture;
    if (!fixture.Open(state))
        return;
    GfxDevice& device = *fixture.device;
    const StateObjects states = MakeStates(device);
    // The first set of each state happens before the counters go in, so whatever GL calls it makes
    // are not counted. The loop must repeat exactly these objects and arguments, or it would
    // measure changes.
    device.SetBlendState(states.blend, 0.0F);
    device.SetDepthState(states.depth);
    device.SetRasterState(states.raster);
    device.SetStencilState(states.stencil, 1);
    // From here on no state call may reach GL.
    GLESFunctions& gl = GetGL();
    // A copy of the whole table, taken before any entry is replaced. The replacements count and do
    // not forward, so a state call made during the loop never reaches GL.
    const GLESFunctions saved = gl;
    gl.Enable = [](GLenum) { ++g_StateCalls; };
    gl.Disable = [](GLenum) { ++g_StateCalls; };
    gl.BlendFuncSeparate = [](GLenum, GLenum, GLenum, GLenum) { ++g_StateCalls; };
    gl.DepthFunc = [](GLenum) { ++g_StateCalls; };
    gl.DepthMask = [](GLboolean) { ++g_StateCalls; };
    gl.StencilMask = [](GLuint) { ++g_StateCalls; };
    gl.PolygonOffset = [](GLfloat, GLfloat) { ++g_StateCalls; };
    // The library may run this function several times while it settles on an iteration count, so
    // each run starts from zero.
    g_StateCalls = 0;
    for (auto _ : state)
    {
        device.SetBlendState(states.blend, 0.0F);
        device.SetDepthState(states.depth);
        device.SetRasterState(states.raster);
        device.SetStencilState(states.stencil, 1);
    }
    // Restored before the fixture is destroyed, so that later GL work does not land in the
    // counters.
    gl = saved;
    // The total for the run, not per iteration, and only for the seven entries replaced above.
    state.counters["gl_calls"] = g_StateCalls;
}
BENCHMARK(BM_UnchangedStates);

// The same number of virtual calls that do nothing.
class EmptyStates
{
public:
    virtual ~EmptyStates() = default;
    // noinline together with the memory clobber keeps a real call with a body the compiler cannot
    // drop.
    __attribute__((noinline)) virtual void SetBlend(const void*, float) { benchmark::ClobberMemory(); }
    __attribute__((noinline)) virtual void SetDepth(const void*) { benchmark::ClobberMemory(); }
    __attribute__((noinline)) virtual void SetRaster(const void*) { benchmark::ClobberMemory(); }
    __attribute__((noinline)) virtual void SetStencil(const void*, int) { benchmark::ClobberMemory(); }
};

void BM_EmptyVirtualCalls(benchmark::State& state)
{
    std::unique_ptr<EmptyStates> states = std::make_unique<EmptyStates>();
    EmptyStates* target = states.get();
    for (auto _ : state)
    {
        // Hidden from the optimiser each time: the calls stay virtual.
        benchmark::DoNotOptimize(target);
        target->SetBlend(nullptr, 0.0F);
        target->SetDepth(nullptr);
        target->SetRaster(nullptr);
        target->SetStencil(nullptr, 1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EmptyVirtualCalls);

// Small quads spread over the target.
void WriteQuads(float* out)
{
    // Fills a grid of 40 columns and 25 rows in clip space, so out must have room for 12,000
    // floats. Quad 41 is column 1 of row 1 and starts at x = -0.95, y = -0.92. A quad is 0.04 by
    // 0.07 in a cell of 0.05 by 0.08, so neighbours do not overlap.
    for (int q = 0; q < kQuads; ++q)
    {
        const float x = -1.0F + 2.0F * static_cast<float>(q % 40) / 40.0F;
        const float y = -1.0F + 2.0F * static_cast<float>(q / 40) / 25.0F;
        const float corners[4][3] = {{x, y, 0}, {x + 0.04F, y, 0}, {x + 0.04F, y + 0.07F, 0}, {x, y + 0.07F, 0}};
        std::memcpy(out + q * 12, corners, sizeof(corners));
    }
}

void BM_QuadsThroughOneChunk(benchmark::State& state)
{
    DeviceFixture fixture;
    if (!fixture.Open(state))
        return;
    ChannelAssigns assigns;
    assigns.Bind(kShaderChannelVertex, kVertexCompVertex);
    DynamicVBO& dynamic = fixture.device->GetDynamicVBO();
    for (auto _ : state)
    {
        void* vertices = nullptr;
        void* indices = nullptr;
        // WriteQuads stores three tightly packed floats per vertex, so the chunk's vertices must
        // be 12 bytes with nothing but the position. No indices are asked for, and the index
        // pointer is never written through.
        dynamic.GetChunk(1, kQuads * 4, 0, kDynamicVBOQuadsNoIndices, &vertices, &indices);
        WriteQuads(static_cast<float*>(vertices));
        // Releases the same counts that were reserved, after the writes and before the draw.
        dynamic.ReleaseChunk(kQuads * 4, 0);
        dynamic.DrawChunk(assigns);
        // Waits for GL to complete the work, so the time covers more than queueing the commands.
        GetGL().Finish();
    }
}
BENCHMARK(BM_QuadsThroughOneChunk);

void BM_QuadsHandWritten(benchmark::State& state)
{
    DeviceFixture fixture;
    if (!fixture.Open(state))
        return;
    GLESFunctions& gl = GetGL();
    std::vector<float> vertices(kQuads * 12);
    std::vector<uint16_t> indices;
    for (int q = 0; q < kQuads; ++q)
    {
        const auto v = static_cast<uint16_t>(q * 4);
        // Two triangles per quad that share the diagonal from v to v + 2: quad 1 gives 5, 6, 4 and
        // 6, 7, 4. The highest index is 3999, well within 16 bits.
        for (uint16_t index : {static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2), v,
                               static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3), v})
            indices.push_back(index);
    }
    GLuint elementBuffer = 0;
    gl.GenBuffers(1, &elementBuffer);
    // Stays bound through the loop, which is why the nullptr given to DrawElements means offset 0
    // in this buffer.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer);
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(), GL_STATIC_DRAW);
    // With no array buffer bound, VertexAttribPointer takes a client memory address, so the vector
    // must stay alive and unmoved while it is drawn from.
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.UseProgram(0);
    gl.EnableVertexAttribArray(0);
    for (auto _ : state)
    {
        WriteQuads(vertices.data());
        gl.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, vertices.data());
        gl.DrawElements(GL_TRIANGLES, kQuads * 6, GL_UNSIGNED_SHORT, nullptr);
        gl.Finish();
    }
    gl.DisableVertexAttribArray(0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.DeleteBuffers(1, &elementBuffer);
}
BENCHMARK(BM_QuadsHandWritten);
} // namespace
