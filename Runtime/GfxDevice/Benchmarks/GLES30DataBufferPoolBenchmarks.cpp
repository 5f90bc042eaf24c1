// The OpenGL ES 3.0 buffer pool on a real (software) ES 3.0 context: one
// use a frame (take a 4 KiB buffer, fill it, mark it read by the GPU, hand
// it back, end the frame) against making, filling and deleting a GL buffer
// per use. Target: the pool at least 2x faster, no glGenBuffers once warm
// (counter "gen_buffers").
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <vector>
#include "Platform/EGL/EglContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles30/DataBufferGLES30.h"

namespace
{
const int kBytes = 4096;

int g_GenBuffers = 0;
PFNGLGENBUFFERSPROC g_RealGenBuffers = nullptr;

struct ES3Context
{
    EglContext context;
    bool Open(benchmark::State& state)
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        setenv("LP_NUM_THREADS", "1", 0);
        std::string error;
        if (!context.Create(3, 16, 16, &error) || !context.MakeCurrent())
        {
            state.SkipWithError(error.c_str());
            return false;
        }
        ReloadGLFunctions();
        // Counts the buffers made while the benchmark runs.
        g_RealGenBuffers = GetGL().GenBuffers;
        GetGL().GenBuffers = [](GLsizei n, GLuint* names) {
            g_GenBuffers += n;
            g_RealGenBuffers(n, names);
        };
        return true;
    }
    ~ES3Context()
    {
        ReloadGLFunctions();
        EglContext::ReleaseCurrent();
    }
};

void BM_PoolSteadyState(benchmark::State& state)
{
    ES3Context gl;
    if (!gl.Open(state))
        return;
    const std::vector<uint8_t> bytes(kBytes, 0x5A);
    DataBufferPoolGLES30 pool;
    auto use = [&] {
        DataBufferGLES30* buffer = pool.Acquire(kBytes, kDataBufferArrayDynamic);
        buffer->Upload(0, kBytes, bytes.data());
        buffer->MarkUsed();
        buffer->Release();
        pool.EndFrame();
    };
    // Warm: the buffers of the frames in flight exist.
    for (int i = 0; i < 8; ++i)
        use();
    g_GenBuffers = 0;
    for (auto _ : state)
        use();
    state.counters["gen_buffers"] = g_GenBuffers;
    pool.Clear();
}

void BM_GenDataDeletePerUse(benchmark::State& state)
{
    ES3Context gl;
    if (!gl.Open(state))
        return;
    const std::vector<uint8_t> bytes(kBytes, 0x5A);
    GLESFunctions& functions = GetGL();
    g_GenBuffers = 0;
    for (auto _ : state)
    {
        GLuint name = 0;
        functions.GenBuffers(1, &name);
        functions.BindBuffer(GL_ARRAY_BUFFER, name);
        functions.BufferData(GL_ARRAY_BUFFER, kBytes, bytes.data(), GL_DYNAMIC_DRAW);
        functions.BindBuffer(GL_ARRAY_BUFFER, 0);
        functions.DeleteBuffers(1, &name);
    }
    state.counters["gen_buffers"] = g_GenBuffers;
}
} // namespace

BENCHMARK(BM_PoolSteadyState);
BENCHMARK(BM_GenDataDeletePerUse);
