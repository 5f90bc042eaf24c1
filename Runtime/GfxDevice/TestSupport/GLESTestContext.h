#pragma once
// A real OpenGL ES context (Mesa's llvmpipe through EGL) for the tests of
// GL code, with the engine's GL state put back after each test: the
// capability record, the function table, the extension cache and table,
// and the current-program cache. Program binaries go to a folder of the
// test's own.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "Platform/EGL/EglContext.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GLExtensionTable.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles/ProgramBinaryCache.h"

namespace TestSupport
{
// The software renderer, one rasterizer thread: the same pixels and
// steadier timings on every machine (CTest sets both too).
inline void PinSoftwareRenderer()
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("LP_NUM_THREADS", "0", 0);
}

template <int ClientVersion>
class GLESContextTest : public ::testing::Test
{
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 64;

    void SetUp() override
    {
        PinSoftwareRenderer();
        std::string error;
        ASSERT_TRUE(m_Context.Create(ClientVersion, kWidth, kHeight, &error)) << error;
        ASSERT_TRUE(m_Context.MakeCurrent());
        m_SavedCaps = GetGraphicsCaps();
        ResetEngineGLState();
        SetProgramBinaryCacheBaseFolder(m_CacheFolder.Path());
    }

    void TearDown() override
    {
        ResetEngineGLState();
        SetProgramBinaryCacheBaseFolder("");
        GetGraphicsCaps() = m_SavedCaps;
        EglContext::ReleaseCurrent();
    }

    static void ResetEngineGLState()
    {
        SetGLProcResolver(nullptr);
        ReloadGLFunctions();
        ResetGLExtensionCache();
        SetCurrentGLExtensionTable(nullptr);
        GetGLES20ExtensionTable() = GLExtensionTable();
        GetGLES30ExtensionTable() = GLExtensionTable();
        InvalidateGLESProgramState();
    }

    TempDirectory m_CacheFolder{"orvel-gles-test"};
    EglContext m_Context;
    GraphicsCapabilities m_SavedCaps;
};

using GLES2ContextTest = GLESContextTest<2>;
using GLES3ContextTest = GLESContextTest<3>;
} // namespace TestSupport
