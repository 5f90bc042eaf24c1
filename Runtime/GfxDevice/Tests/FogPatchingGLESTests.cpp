// Fog variants whose patched text does not build: the mode is given up for
// good, and nothing of the attempt stays alive in GL.
#include <memory>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/LoadingShaderName.h"
#include "Runtime/GfxDevice/Tests/GLES20DeviceFixture.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"

using namespace GLES20TestSupport;

namespace
{
// A local of the name the exponential fog code declares after gl_Position:
// linear fog patches cleanly, modes 2 and 3 give a text that redefines it.
const char* const kFogPatchClashProgram = "!!GLES"
                                          "#ifdef VERTEX\n"
                                          "attribute vec4 _glesVertex;\n"
                                          "uniform highp mat4 glstate_matrix_mvp;\n"
                                          "void main() {\n"
                                          "  float _patchFog = 0.0;\n"
                                          "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                          "}\n"
                                          "#endif\n"
                                          "#ifdef FRAGMENT\n"
                                          "uniform lowp vec4 _Color;\n"
                                          "void main() { gl_FragColor = _Color; }\n"
                                          "#endif\n";

// Records the names of the shaders and programs GL hands out, passing each
// call on to the driver.
class FogPatchObjectRecorder
{
public:
    // The whole table is saved before two entries are replaced, because the replacements forward
    // through the saved copy. Saving afterwards would make each replacement call itself. The list
    // is static and outlives a recorder, so it is emptied here for every new one.
    FogPatchObjectRecorder()
    {
        GLESFunctions& gl = GetGL();
        Real() = gl;
        Names().clear();
        // The lambdas capture nothing and reach the saved table and the list through static
        // functions, so they can be stored as plain function pointers.
        gl.CreateShader = [](GLenum type) {
            const GLuint name = Real().CreateShader(type);
            Names().push_back({name, true});
            return name;
        };
        gl.CreateProgram = [] {
            const GLuint name = Real().CreateProgram();
            Names().push_back({name, false});
            return name;
        };
    }
    // Restores the table as it was at construction. Two recorders must not overlap: the second
    // would save the first one's lambdas as the real functions, and those would then call
    // themselves.
    ~FogPatchObjectRecorder() { GetGL() = Real(); }
    FogPatchObjectRecorder(const FogPatchObjectRecorder&) = delete;
    FogPatchObjectRecorder& operator=(const FogPatchObjectRecorder&) = delete;

    struct Created
    {
        GLuint name;
        // Tells which query fits the name later: true is asked of glIsShader, false of
        // glIsProgram.
        bool shader;
    };
    static std::vector<Created>& Names()
    {
        static std::vector<Created> names;
        return names;
    }

private:
    static GLESFunctions& Real()
    {
        static GLESFunctions real;
        return real;
    }
};

class FogPatchingGLESTest : public GfxDeviceGLES20Test
{
protected:
    void SetUp() override
    {
        GfxDeviceGLES20Test::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked before going on without a device.
        if (HasFatalFailure())
            return;
        // Cleared after the device exists, so its start-up cannot overwrite the value.
        GetGraphicsCaps().hasProgramBinary = false;
        SetLoadingShaderName("Tests/FogClash");
    }
    // The program is released while the device and context still exist. Left to the member's
    // destructor, it would go only after the base TearDown had removed both.
    void TearDown() override
    {
        SetLoadingShaderName(nullptr);
        m_Program.reset();
        GfxDeviceGLES20Test::TearDown();
    }
    std::unique_ptr<GpuProgram> m_Program;
    GpuProgramCreateStatus m_Status;
};
} // namespace

TEST_F(FogPatchingGLESTest, AVariantThatDoesNotCompileIsDroppedAndNeverRetried)
{
    m_Program.reset(m_Device->CreateGpuProgram(kFogPatchClashProgram, m_Status));
    ASSERT_NE(m_Program, nullptr);
    ASSERT_TRUE(m_Program->IsSupported()) << "the unpatched text builds";
    auto& program = static_cast<GlslGpuProgramGLES&>(*m_Program);
    ChannelAssigns channels = m_Status.GetChannelAssigns();
    // Looked up by name instead of through the function table, and kept static so that the lookup
    // runs once.
    static auto isShader = reinterpret_cast<PFNGLISSHADERPROC>(GetGLProcAddress("glIsShader"));
    static auto isProgram = reinterpret_cast<PFNGLISPROGRAMPROC>(GetGLProcAddress("glIsProgram"));
    ASSERT_NE(isShader, nullptr);
    ASSERT_NE(isProgram, nullptr);

    const int failingModes[] = {2, 3};
    for (int mode : failingModes)
    {
        GpuProgramParameters params;
        // One capture spans both attempts at a mode, so an error count that is still 1 after the
        // second attempt shows that it logged nothing. Each mode gets a fresh capture.
        TestSupport::LogCapture log;
        {
            // The inner scope ends this recorder, and so restores the table, before the second one
            // is built below.
            FogPatchObjectRecorder recorder;
            EXPECT_EQ(m_Device->PatchFogIntoProgram(program, mode, params, channels), 0) << "mode " << mode;
            // The exact count also keeps the loop below from passing on an empty list.
            ASSERT_EQ(FogPatchObjectRecorder::Names().size(), 3U) << "a program and its two shaders were made";
            for (const FogPatchObjectRecorder::Created& created : FogPatchObjectRecorder::Names())
            {
                if (created.shader)
                {
                    // A shader marked for deletion but still attached to a program counts as a
                    // shader, so this also catches one held alive by a leaked program.
                    EXPECT_FALSE(isShader(created.name)) << "mode " << mode << ": shader " << created.name;
                }
                else
                {
                    EXPECT_FALSE(isProgram(created.name)) << "mode " << mode << ": program " << created.name;
                }
            }
        }
        EXPECT_TRUE(program.HasFogFailed(mode));
        EXPECT_EQ(program.GetGLProgram(mode), 0U);
        EXPECT_EQ(program.GetVertexShader(mode), 0U);
        EXPECT_EQ(program.GetFragmentShader(mode), 0U);
        EXPECT_EQ(log.CountErrorsStartingWith("-------- GLSL error:"), 1U) << "mode " << mode;

        // Asked again: given up at once, without building or logging anything.
        FogPatchObjectRecorder again;
        EXPECT_EQ(m_Device->PatchFogIntoProgram(program, mode, params, channels), 0);
        // The three names from the first attempt were cleared when this recorder was built, so
        // anything found here would come from the second call.
        EXPECT_TRUE(FogPatchObjectRecorder::Names().empty());
        EXPECT_EQ(log.CountErrorsStartingWith("-------- GLSL error:"), 1U) << "mode " << mode;
        EXPECT_NE(params.GetStatus(), GpuProgramParameters::kStatusReady) << "the mode's list stays empty";
    }

    // The failures leave the other modes alone.
    GpuProgramParameters linearParams;
    // Uses the same program object that has just failed twice, so state leaking from one mode to
    // another would show here.
    EXPECT_EQ(m_Device->PatchFogIntoProgram(program, 1, linearParams, channels), 1);
    EXPECT_NE(program.GetGLProgram(1), 0U);
    EXPECT_FALSE(program.HasFogFailed(1));

    // A draw in a failed mode binds no program: it draws nothing.
    GfxFogParams fog;
    fog.mode = 2;
    // ApplyGLSLProgram is given no mode, so the fog state has to be set first. Its result of 2
    // shows that the failed mode was kept, not swapped for an unfogged one.
    m_Device->SetFog(fog);
    GpuProgramParameters emptyParams;
    EXPECT_EQ(ApplyGLSLProgram(program, emptyParams, nullptr), 2);
    // Starts at -1 so that a query which writes nothing cannot pass for the expected 0.
    GLint current = -1;
    GetGL().GetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
}
