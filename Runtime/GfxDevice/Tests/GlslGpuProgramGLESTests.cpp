/*
 * Checks how GLSL ES text becomes GL programs with parameter lists, and how values then reach GL
 * through them. The first tests call the text helpers that split a source by stage and insert a
 * default precision; these need no GL context. The others build programs on a GLES2 context and
 * compare what the build recorded in the create status with what GL itself reports. They share the
 * graphics caps, the loading shader name and the status filled by the build, so a test that needs
 * other caps or another name sets them before it builds. The apply tests go one step further: they
 * feed a values buffer through a built program and count the GL calls this costs.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/LoadingShaderName.h"
#include "Runtime/GfxDevice/TestSupport/FakeGLDriver.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/TestSupport/ReadbackPng.h"
#include "Runtime/GfxDevice/Tests/GLSLTestPrograms.h"
#include "Runtime/GfxDevice/opengles/GLESState.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles20/GLES20ExtensionSetup.h"

namespace
{
using TestSupport::GLCallCounter;

// Gives each test a GLES2 context, known caps and a shader name for log messages. GoogleTest makes
// a new fixture object per test, so the status starts out fresh each time.
class GLSLProgramTest : public TestSupport::GLES2ContextTest
{
protected:
    void SetUp() override
    {
        TestSupport::GLES2ContextTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, not from this one.
        // Without this check the lines below would go on with a context that was not set up.
        if (HasFatalFailure())
            return;
        InitGLES20Extensions(GetGraphicsCaps());
        // Set after the extension setup, which is handed the same caps, so the value here is the
        // one that holds. With it the programs in these tests are built from their GLSL text.
        GetGraphicsCaps().hasProgramBinary = false;
        SetLoadingShaderName("Tests/Program");
    }
    void TearDown() override
    {
        // The name is global state. It is cleared here so that neither "Tests/Program" nor a name
        // set by a single test lasts beyond that test.
        SetLoadingShaderName(nullptr);
        TestSupport::GLES2ContextTest::TearDown();
    }

    // The constructor does the whole build and writes parameters and channels into m_Status. Many
    // callers pass a temporary string, so the character pointer is valid only while the
    // constructor runs. Compile and link failures do not show here; tests ask IsSupported() for
    // them.
    std::unique_ptr<GlslGpuProgramGLES> Build(const std::string& text)
    {
        return std::make_unique<GlslGpuProgramGLES>(text.c_str(), m_Status);
    }
    // Looks up a value parameter by its exact engine name and returns null if there is none, which
    // tests also use to prove that a name is absent. The result points into the list held by
    // m_Status, so do not keep it across another build into that status.
    const GpuProgramParameters::ValueParameter* Param(const char* name)
    {
        for (const GpuProgramParameters::ValueParameter& param : m_Status.GetParameters().GetValueParams())
        {
            if (param.name == FastPropertyName(name))
                return &param;
        }
        return nullptr;
    }
    std::vector<std::string> ParamNames()
    {
        std::vector<std::string> names;
        for (const GpuProgramParameters::ValueParameter& param : m_Status.GetParameters().GetValueParams())
            names.push_back(param.name.NameText());
        return names;
    }

    // Output of the last Build(): parameters, channel assignments and kind. It belongs to the
    // fixture rather than the program, so the helpers above can read it without being given a
    // program.
    GpuProgramCreateStatus m_Status;
};

// Makes a two-stage text in which only the vertex stage varies. The position argument is a vec4
// expression and should use each uniform under test, since a linker may drop unused ones from the
// active list. The declarations must end with a newline, because the attribute line follows them
// directly.
std::string VertexOnly(const std::string& declarations, const std::string& position)
{
    return "#ifdef VERTEX\n" + declarations +
           "attribute vec4 _glesVertex;\n"
           "void main() { gl_Position = " + position + "; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "void main() { gl_FragColor = vec4(1.0); }\n"
           "#endif\n";
}
} // namespace

// A section runs from just after its "#ifdef NAME" to just before the matching "#endif", so inner
// #if and #ifdef blocks have to be counted. Here the first two #endif lines close B and A, and
// only the third ends VERTEX.
TEST(GLSLSectionTest, SectionsKeepTheirNestedBlocksAndTheRestIsShared)
{
    const std::string text = "shared1\n#ifdef VERTEX\nv1\n#if A\nv2\n#ifdef B\nv3\n#endif\n#endif\nv4\n#endif\n"
                             "shared2\n#ifdef FRAGMENT\nf1\n#endif\n";
    std::string remainder = text;
    // The same string is both the input and the place for what is left over, so the function must
    // cope with the two being one object. The second call then searches a text from which the
    // vertex section is already gone.
    const std::string vertex = ExtractGLSLSection("VERTEX", remainder, remainder);
    EXPECT_EQ(vertex, "\nv1\n#if A\nv2\n#ifdef B\nv3\n#endif\n#endif\nv4\n");
    const std::string fragment = ExtractGLSLSection("FRAGMENT", remainder, remainder);
    EXPECT_EQ(fragment, "\nf1\n");
    // Only the directives and what lies between them are cut. The newline after each #endif stays,
    // which gives the empty line after shared1 and the one after shared2.
    EXPECT_EQ(remainder, "shared1\n\nshared2\n\n");
}

// An empty result alone does not tell a missing section from an unclosed one. In both cases the
// text must come back unchanged, so that nothing is lost from the shared part.
TEST(GLSLSectionTest, AMissingOrUnclosedSectionIsEmptyAndLeavesTheText)
{
    std::string remainder = "shared\n#ifdef FRAGMENT\nf\n#endif\n";
    EXPECT_EQ(ExtractGLSLSection("VERTEX", remainder, remainder), "");
    EXPECT_EQ(remainder, "shared\n#ifdef FRAGMENT\nf\n#endif\n");
    // The only #endif closes "#if X", so the VERTEX block is still open when the text ends.
    std::string unclosed = "#ifdef VERTEX\nv\n#if X\n#endif\n";
    EXPECT_EQ(ExtractGLSLSection("VERTEX", unclosed, unclosed), "");
    EXPECT_EQ(unclosed, "#ifdef VERTEX\nv\n#if X\n#endif\n");
}

// GLSL ES wants #extension lines before any other code, so the precision statement cannot simply
// go at the very start. It follows the last leading directive, with blank space before the
// directives skipped, or goes first if there are none. The flag picks highp when true and mediump
// when false.
TEST(GLSLPrecisionTest, GoesAfterTheLeadingDirectives)
{
    EXPECT_EQ(InsertFragmentPrecision("#extension GL_OES_standard_derivatives : enable\nvoid main(){}", false),
              "#extension GL_OES_standard_derivatives : enable\nprecision mediump float;\nvoid main(){}");
    EXPECT_EQ(InsertFragmentPrecision("  \n#define A 1\n#define B 2\nvoid main(){}", true),
              "  \n#define A 1\n#define B 2\nprecision highp float;\nvoid main(){}");
    EXPECT_EQ(InsertFragmentPrecision("void main(){}", false), "precision mediump float;\nvoid main(){}");
}

// Records the source strings handed to GL in order to see the exact text of each stage. With no
// VERTEX section, the vertex stage is just the text left after the fragment section is cut out.
TEST_F(GLSLProgramTest, AProgramWithoutAVertexSectionCompilesTheSharedTextAsItsVertexStage)
{
    // Static, so that the lambda can use it without a capture. Static data outlives a single run
    // of the test, hence the clear.
    static std::vector<std::string> sources;
    sources.clear();
    GetGL().ShaderSource = [](GLuint shader, GLsizei count, const GLchar* const* texts, const GLint* lengths) {
        sources.push_back(texts[0]);
        // Forwards to the driver's own entry point, looked up by name. Calling
        // GetGL().ShaderSource here would call this lambda again without end.
        GetEglProcAddress("glShaderSource") != nullptr
            ? reinterpret_cast<PFNGLSHADERSOURCEPROC>(GetEglProcAddress("glShaderSource"))(shader, count, texts, lengths)
            : void();
    };
    TestSupport::LogCapture log;
    auto program = Build("// shared\n#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n");
    ASSERT_EQ(sources.size(), 2U);
    EXPECT_EQ(sources[0], "// shared\n\n");
    // The fragment stage is the precision line, then the shared text, then the section. The shared
    // text ends in two newlines and the section begins with one, which makes the two empty lines
    // before main.
    EXPECT_EQ(sources[1], "precision mediump float;\n// shared\n\n\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    // A vertex stage without main does not compile.
    EXPECT_FALSE(program->IsSupported());
    EXPECT_EQ(log.CountContaining("Warning: Creation of shader 'Tests/Program' failed."), 1U);
}

// Covers the naming rules in one program: struct members, arrays, plain vectors, integers and
// matrices. Each expected index is the location GL gives for the GLSL name, so a wrong mapping
// from engine name to GLSL name shows up as a different index.
TEST_F(GLSLProgramTest, UniformsAreGatheredUnderTheirEngineNames)
{
    const std::string declarations =
        "struct LightSource { vec4 position; vec4 diffuse; };\n"
        "uniform LightSource _glesLightSource[4];\n"
        "uniform vec4 B[3];\n"
        "uniform vec4 D[1];\n"
        "uniform vec3 _Plain;\n"
        "uniform ivec2 _Ints;\n"
        "uniform mat3 _M3;\n"
        "uniform mat2 _M2;\n";
    // gl_DepthRange is read only to make the driver list a built-in uniform. B is indexed by a
    // value unknown at link time, so the linker cannot shorten the array to the elements in use.
    const std::string position =
        "_glesLightSource[2].position + B[int(_glesVertex.x)] + D[0] + vec4(_Plain, gl_DepthRange.near) + "
        "vec4(vec2(_Ints), 0.0, 0.0) + vec4(_M3 * _glesVertex.xyz, 1.0) + vec4(_M2 * _glesVertex.xy, 0.0, 0.0) + "
        "_glesVertex";
    auto program = Build(VertexOnly(declarations, position));
    ASSERT_TRUE(program->IsSupported());

    // The driver lists the built-in depth range among the active uniforms;
    // no parameter comes of it.
    int driverNames = 0;
    GLint active = 0;
    GetGL().GetProgramiv(program->GetGLProgram(0), GL_ACTIVE_UNIFORMS, &active);
    for (GLint i = 0; i < active; ++i)
    {
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        GetGL().GetActiveUniform(program->GetGLProgram(0), static_cast<GLuint>(i), sizeof(name), nullptr, &size, &type, name);
        driverNames += std::strncmp(name, "gl_", 3) == 0 ? 1 : 0;
    }
    EXPECT_GT(driverNames, 0);
    const std::vector<std::string> names = ParamNames();
    // rfind with position 0 can match only at the very start, so a result of 0 means the name
    // begins with "gl_".
    for (const std::string& name : names)
        EXPECT_NE(name.rfind("gl_", 0), 0U) << name;
    // The mat2 is used by the shader but yields no parameter, unlike the mat3 checked at the end.
    EXPECT_EQ(std::count(names.begin(), names.end(), "_M2"), 0);

    // The light's GLSL name becomes the device's built-in vector.
    const GpuProgramParameters::ValueParameter* light = Param("orvel_LightPosition2");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->name.BuiltinTag(), static_cast<uint32_t>(kShaderPropBuiltinVectorTag));
    const GLuint glProgram = program->GetGLProgram(0);
    EXPECT_EQ(light->index, GetGL().GetUniformLocation(glProgram, "_glesLightSource[2].position"));

    // Each array element becomes a parameter of its own with the index appended to the name: B[0]
    // to B[2] become B0 to B2, and no plain B remains. An array of one element follows the same
    // rule, so D[1] gives D0.
    for (int element = 0; element < 3; ++element)
    {
        const std::string name = "B" + std::to_string(element);
        const GpuProgramParameters::ValueParameter* param = Param(name.c_str());
        ASSERT_NE(param, nullptr) << name;
        const std::string glName = "B[" + std::to_string(element) + "]";
        EXPECT_EQ(param->index, GetGL().GetUniformLocation(glProgram, glName.c_str())) << name;
        EXPECT_EQ(param->cols, 4);
    }
    EXPECT_EQ(Param("B"), nullptr);
    ASSERT_NE(Param("D0"), nullptr);
    EXPECT_EQ(Param("D0")->index, GetGL().GetUniformLocation(glProgram, "D[0]"));

    ASSERT_NE(Param("_Plain"), nullptr);
    EXPECT_EQ(Param("_Plain")->cols, 3);
    ASSERT_NE(Param("_Ints"), nullptr);
    EXPECT_EQ(Param("_Ints")->type, GpuProgramParameters::kValueInt);
    ASSERT_NE(Param("_M3"), nullptr);
    EXPECT_EQ(Param("_M3")->rows, 3);
}

// Going over the limit logs an error but does not fail the program. Of 120 elements the first 99
// become parameters, C0 to C98, and the shader still links with its full array.
TEST_F(GLSLProgramTest, ArraysAboveNinetyNineElementsAreCut)
{
    TestSupport::LogCapture log;
    auto program = Build(VertexOnly("uniform vec4 C[120];\n", "C[int(_glesVertex.x)] + _glesVertex"));
    ASSERT_TRUE(program->IsSupported());
    EXPECT_TRUE(log.HasError("GLSL: array sizes larger than 99 not supported"));
    EXPECT_NE(Param("C0"), nullptr);
    ASSERT_NE(Param("C98"), nullptr);
    EXPECT_EQ(Param("C98")->index, GetGL().GetUniformLocation(program->GetGLProgram(0), "C[98]"));
    EXPECT_EQ(Param("C99"), nullptr);
    EXPECT_EQ(m_Status.GetParameters().GetValueParams().size(), 99U);
}

// Samplers get texture units counted up from 0 in the order of the texture parameters. The unit is
// checked twice, in the parameter and in the value the GL program holds, because texturing is
// right only if the two agree.
TEST_F(GLSLProgramTest, SamplersTakeTheNextUnitsInOrder)
{
    const std::string text = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
                             "#ifdef FRAGMENT\nuniform sampler2D _A;\nuniform samplerCube _B;\nuniform sampler2D _C;\n"
                             "void main() { gl_FragColor = texture2D(_A, vec2(0.0)) + textureCube(_B, vec3(1.0)) + "
                             "texture2D(_C, vec2(1.0)); }\n#endif\n";
    auto program = Build(text);
    ASSERT_TRUE(program->IsSupported());
    const auto& textures = m_Status.GetParameters().GetTextureParams();
    ASSERT_EQ(textures.size(), 3U);
    for (int unit = 0; unit < 3; ++unit)
    {
        const GpuProgramParameters::TextureParameter& texture = textures[static_cast<size_t>(unit)];
        EXPECT_EQ(texture.index, unit);
        EXPECT_EQ(texture.samplerIndex, -1);
        // Starts at -1 so that a read that stores nothing cannot pass for unit 0.
        GLint bound = -1;
        GetGL().GetUniformiv(program->GetGLProgram(0), GetGL().GetUniformLocation(program->GetGLProgram(0), texture.name.NameText()), &bound);
        EXPECT_EQ(bound, unit) << texture.name.NameText();
        EXPECT_EQ(texture.dim, texture.name == FastPropertyName("_B") ? 4 : 2);
    }
}

// Three samplers against a limit of two units. The limit is lowered before the build because the
// check is part of it, and the outcome is a warning and an unsupported program.
TEST_F(GLSLProgramTest, TooManyTexturesLeaveTheProgramUnsupported)
{
    GetGraphicsCaps().maxTexUnits = 2;
    TestSupport::LogCapture log;
    const std::string text = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
                             "#ifdef FRAGMENT\nuniform sampler2D _A;\nuniform sampler2D _B;\nuniform sampler2D _C;\n"
                             "void main() { gl_FragColor = texture2D(_A, vec2(0.0)) + texture2D(_B, vec2(0.0)) + "
                             "texture2D(_C, vec2(1.0)); }\n#endif\n";
    auto program = Build(text);
    EXPECT_FALSE(program->IsSupported());
    EXPECT_EQ(log.CountContaining("Warning: Shader 'Tests/Program' exceeds the number of texture image units, marking as unsupported."), 1U);
}

// Integer uniforms take property values, which are floats of any size.
TEST_F(GLSLProgramTest, IntegerUniformsOfNaNOrHugeValuesStopAtTheirRangesEnds)
{
    auto program = Build(VertexOnly("uniform ivec4 _Modes;\n", "vec4(_Modes) + _glesVertex"));
    ASSERT_TRUE(program->IsSupported());
    // glUniform calls act on the current program, so it has to be in use before a value is set
    // directly through the cache.
    UseProgramGLES(GetGLESCurrentObjects(), program->GetGLProgram(0));
    const int location = GetGL().GetUniformLocation(program->GetGLProgram(0), "_Modes");
    ASSERT_GE(location, 0);
    // Converting a NaN or an out-of-range float to int is undefined in C++, so such values need
    // handling before the cast. The NaN becomes 0, 1e30 and -1e30 become the largest and smallest
    // int, and 2.9 drops its fraction to give 2.
    const float value[4] = {std::numeric_limits<float>::quiet_NaN(), 1e30F, -1e30F, 2.9F};
    SetUniform4(program->GetValueCache(0), GpuProgramParameters::kValueInt, location, value);
    GLint stored[4] = {};
    GetGL().GetUniformiv(program->GetGLProgram(0), location, stored);
    EXPECT_EQ(std::vector<GLint>(stored, stored + 4),
              (std::vector<GLint>{0, std::numeric_limits<GLint>::max(), std::numeric_limits<GLint>::min(), 2}));
}

// The value cache remembers what was last sent to each location and skips a repeat. This holds
// only while changes to a program's uniforms go through its own cache.
TEST_F(GLSLProgramTest, TheSameValueTwiceReachesGLOnce)
{
    auto program = Build(GLSLTestPrograms::ManyVectors(2));
    ASSERT_TRUE(program->IsSupported());
    UseProgramGLES(GetGLESCurrentObjects(), program->GetGLProgram(0));
    UniformValueCacheGLES& cache = program->GetValueCache(0);
    const int location = GetGL().GetUniformLocation(program->GetGLProgram(0), "_V1");
    ASSERT_GE(location, 0);
    // The location is used as an index into the cache, so it must be below the cache's length.
    ASSERT_LT(location, cache.GetLength());
    GLCallCounter calls;
    const float value[4] = {0.25F, 0.5F, 0.75F, 1.0F};
    SetUniform4(cache, GpuProgramParameters::kValueFloat, location, value);
    SetUniform4(cache, GpuProgramParameters::kValueFloat, location, value);
    EXPECT_EQ(calls.Get().uniform, 1);
    float stored[4] = {};
    GetGL().GetUniformfv(program->GetGLProgram(0), location, stored);
    EXPECT_EQ(std::memcmp(stored, value, 16), 0);
    // Only the last component differs, so the comparison has to take in the whole vector and not
    // just its start.
    const float other[4] = {0.25F, 0.5F, 0.75F, -1.0F};
    SetUniform4(cache, GpuProgramParameters::kValueFloat, location, other);
    EXPECT_EQ(calls.Get().uniform, 2);
    // The first value of a fresh cache always goes through, even zeros.
    UniformValueCacheGLES fresh;
    fresh.Create(cache.GetLength());
    // A vec4 takes a four-value call: GL refuses a one-value call on it.
    const float zero[4] = {};
    SetUniform4(fresh, GpuProgramParameters::kValueFloat, location, zero);
    EXPECT_EQ(calls.Get().uniform, 3);
}

// The shader name holds printf conversions. Were it pasted into a format string, %s and %n would
// make the formatter use arguments that do not exist. It must therefore be passed as an argument
// and appear in the log letter for letter.
TEST_F(GLSLProgramTest, CompileErrorsAreLoggedWithTheShaderNameAsAnArgument)
{
    SetLoadingShaderName("Odd%s%nName");
    TestSupport::LogCapture log;
    const std::string text = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = undeclared; }\n#endif\n"
                             "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    auto program = Build(text);
    EXPECT_FALSE(program->IsSupported());
    EXPECT_TRUE(log.ConsoleContains("-------- Odd%s%nName\n"));
    EXPECT_TRUE(log.ConsoleContains("-------- failed compiling vertex program:\n"));
    EXPECT_EQ(log.CountErrorsStartingWith("-------- GLSL error: "), 1U);
    // The GLSL error must carry the compiler's own message, recognised by the word "undeclared"
    // from the faulty source, and must end with two newlines. The count above fixes the number of
    // such errors at one, so the loop cannot overwrite a good result with a later one.
    bool sawLog = false;
    for (const std::string& error : log.Errors())
    {
        if (error.rfind("-------- GLSL error: ", 0) == 0)
            sawLog = error.find("undeclared") != std::string::npos && error.size() > 2 &&
                     error.compare(error.size() - 2, 2, "\n\n") == 0;
    }
    EXPECT_TRUE(sawLog);
    EXPECT_EQ(log.CountContaining("Warning: Creation of shader 'Odd%s%nName' failed."), 1U);
}

// A working program is applied first so that there is something to disturb. Applying a failed
// program must then change nothing: it returns 0, logs nothing, raises no GL error and leaves the
// working program current.
TEST_F(GLSLProgramTest, AProgramThatFailedToBuildKeepsNoGLObjectsAndAppliesNothing)
{
    GpuProgramCreateStatus goodStatus;
    GlslGpuProgramGLES good(GLSLTestPrograms::TexturedTinted(), goodStatus);
    ASSERT_TRUE(good.IsSupported());
    ApplyGLSLProgram(good, goodStatus.GetParameters(), nullptr);

    // One that does not compile, one whose stages do not link.
    const char* const failing[] = {
        "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvoid main() { gl_Position = undeclared; }\n#endif\n"
        "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n",
        "#ifdef VERTEX\nattribute vec4 _glesVertex;\nvarying vec4 v;\n"
        "void main() { gl_Position = _glesVertex; v = _glesVertex; }\n"
        "#endif\n#ifdef FRAGMENT\nvarying vec3 v;\nvoid main() { gl_FragColor = v.xyzx; }\n#endif\n",
    };
    // The second text compiles in both stages, but v is a vec4 in one and a vec3 in the other, so
    // it fails only at the link. By then both shader objects exist and have to be released, which
    // is why their names are checked as well as the program's.
    for (const char* text : failing)
    {
        TestSupport::LogCapture log;
        GpuProgramCreateStatus status;
        GlslGpuProgramGLES failed(text, status);
        EXPECT_FALSE(failed.IsSupported()) << text;
        EXPECT_EQ(log.CountContaining("Warning: Creation of shader 'Tests/Program' failed."), 1U) << text;
        EXPECT_EQ(failed.GetGLProgram(0), 0U) << text;
        EXPECT_EQ(failed.GetVertexShader(0), 0U) << text;
        EXPECT_EQ(failed.GetFragmentShader(0), 0U) << text;

        // Drops the messages of the failed build, so that the error list checked below holds only
        // what applying the program adds.
        log.Clear();
        EXPECT_EQ(ApplyGLSLProgram(failed, status.GetParameters(), nullptr), 0) << text;
        EXPECT_EQ(log.Errors(), std::vector<std::string>()) << text;
        EXPECT_EQ(GetGL().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << text;
        GLint current = 0;
        GetGL().GetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(static_cast<GLuint>(current), good.GetGLProgram(0)) << "the last good program stays: " << text;
    }
}

// A limit of three leaves attribute locations 0 to 2. Texture coordinate 0 is bound to location 3,
// as the tangent test reads back, so a shader that uses it needs a fourth slot even if it has
// fewer than four attributes.
TEST_F(GLSLProgramTest, TooManyVertexAttributesFailTheProgram)
{
    GetGraphicsCaps().maxVertexAttribs = 3;
    TestSupport::LogCapture log;
    auto program = Build(GLSLTestPrograms::TexturedTinted());
    EXPECT_FALSE(program->IsSupported());
    EXPECT_TRUE(log.HasError("Shader uses too many vertex attributes for this platform"));
}

// A sampler read in the vertex stage has a limit of its own. With zero vertex units the program is
// unsupported, although its single texture would fit the general unit limit.
TEST_F(GLSLProgramTest, VertexTexturesNeedVertexTextureUnits)
{
    GetGraphicsCaps().maxVertexTextureUnits = 0;
    TestSupport::LogCapture log;
    const std::string text = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform sampler2D _H;\n"
                             "void main() { gl_Position = _glesVertex + texture2D(_H, vec2(0.0)); }\n#endif\n"
                             "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    auto program = Build(text);
    EXPECT_FALSE(program->IsSupported());
    EXPECT_TRUE(log.ConsoleContains("GLES20: Tests/Program:\n"));
    EXPECT_TRUE(log.ConsoleContains("GLES20: vprog textures are used, but not supported.\n"));
}

// GL knows the attribute as _glesTANGENT, since the macro is replaced before the declaration is
// read. With texture coordinate 0 in use, the tangent is expected in texture coordinate 2. The
// locations agree: coordinate 0 sits at 3, so coordinate 2 sits at 3 + 2 = 5.
TEST_F(GLSLProgramTest, TangentsTakeTheFirstFreeTexCoordInput)
{
    const std::string text = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec4 _glesMultiTexCoord0;\n"
                             "#define TANGENT _glesTANGENT\nattribute vec4 TANGENT;\n"
                             "void main() { gl_Position = _glesVertex + _glesMultiTexCoord0 + TANGENT; }\n#endif\n"
                             "#ifdef FRAGMENT\nvoid main() { gl_FragColor = vec4(1.0); }\n#endif\n";
    auto program = Build(text);
    ASSERT_TRUE(program->IsSupported());
    const ChannelAssigns& channels = m_Status.GetChannelAssigns();
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompTexCoord2), kShaderChannelTangent);
    EXPECT_EQ(GetGL().GetAttribLocation(program->GetGLProgram(0), "_glesTANGENT"), 5);
    EXPECT_EQ(GetGL().GetAttribLocation(program->GetGLProgram(0), "_glesMultiTexCoord0"), 3);
}

// Takes the way through the device instead of calling the constructor: a text marked "!!GLES" goes
// in and a GLSL ES program comes out, which is then applied with real values.
TEST_F(GLSLProgramTest, EndToEndOnARenderer8DeviceLinksAndDraws)
{
    RendererDevice<8> device;
    SetActiveGfxDevice(&device);
    const std::string text = std::string("!!GLES") + GLSLTestPrograms::TexturedTinted();
    GpuProgram* created = device.CreateGpuProgram(text.c_str(), m_Status);
    ASSERT_NE(created, nullptr);
    // Declared after the device, so the program is destroyed before it.
    std::unique_ptr<GpuProgram> owner(created);
    // The cast below is unchecked, so the type is asserted first and the test stops if it differs.
    ASSERT_EQ(created->GetImplType(), GpuProgram::kGpuProgramGLSLES);
    EXPECT_TRUE(created->IsSupported());
    auto& program = static_cast<GlslGpuProgramGLES&>(*created);
    EXPECT_NE(program.GetGLProgram(0), 0U);

    GpuProgramParameters& params = m_Status.GetParameters();
    // The transform matrix must not be counted here. It is filled from device state and so appears
    // among the built-in parameters, which leaves _Color as the only value the material supplies.
    ASSERT_EQ(params.GetValueParams().size(), 1U);
    EXPECT_EQ(params.GetValueParams()[0].name, FastPropertyName("_Color"));
    ASSERT_EQ(params.GetTextureParams().size(), 1U);
    EXPECT_EQ(params.GetTextureParams()[0].name, FastPropertyName("_MainTex"));
    EXPECT_EQ(params.GetTextureParams()[0].index, 0);
    bool mvpFound = false;
    for (const auto& matrix : params.GetBuiltinParams().mat)
        mvpFound = mvpFound || matrix.gpuIndex >= 0;
    EXPECT_TRUE(mvpFound) << "the model-view-projection matrix is the device's";
    const ChannelAssigns& channels = m_Status.GetChannelAssigns();
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompVertex), kShaderChannelVertex);
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompTexCoord0), kShaderChannelTexCoord0);
    EXPECT_EQ(channels.GetSourceForTarget(kVertexCompColor), kShaderChannelNone);
    EXPECT_NE(program.GetVertexText().find("varying highp vec2 uv;"), std::string::npos);
    EXPECT_NE(program.GetFragmentText().find("varying highp vec2 uv;"), std::string::npos);

    // The colour goes to GL through the values buffer (no texture bound: black
    // times anything is black, so sample the uniform itself).
    std::vector<uint8_t> values(static_cast<size_t>(params.GetValuesSize()) + 256, 0);
    const float color[4] = {0.5F, 0.25F, 1.0F, 1.0F};
    // _Color is the only value parameter, so its four floats, 16 bytes, stand at the start of the
    // buffer.
    std::memcpy(values.data(), color, 16);
    EXPECT_EQ(ApplyGLSLProgram(program, params, values.data()), 0);
    GLint current = 0;
    GetGL().GetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), program.GetGLProgram(0));
    float stored[4] = {};
    GetGL().GetUniformfv(program.GetGLProgram(0), params.GetValueParams()[0].index, stored);
    EXPECT_EQ(std::memcmp(stored, color, 16), 0);
    // Clears the global pointer before the local device goes out of scope.
    SetActiveGfxDevice(nullptr);
}

// Applying reads the fog mode from the active device, so a device is made active although the
// program is built directly. The return value is the variant chosen, 0 meaning no fog.
TEST_F(GLSLProgramTest, UnchangedUniformsMakeNoGLCallsAndFogModesPickVariants)
{
    RendererDevice<8> device;
    SetActiveGfxDevice(&device);
    auto program = Build(GLSLTestPrograms::ManyVectors(30));
    ASSERT_TRUE(program->IsSupported());
    GpuProgramParameters& params = m_Status.GetParameters();
    ASSERT_EQ(params.GetValueParams().size(), 30U);
    std::vector<uint8_t> values(static_cast<size_t>(params.GetValuesSize()), 0);
    // Gives each float in the buffer a different value, so no two vectors are alike: the first
    // holds 0 to 0.03, the next 0.04 to 0.07.
    for (size_t i = 0; i < values.size() / 4; ++i)
    {
        const float value = static_cast<float>(i) * 0.01F;
        std::memcpy(values.data() + i * 4, &value, 4);
    }
    GLCallCounter calls;
    ApplyGLSLProgram(*program, params, values.data());
    // The first apply finds an empty cache and sends each of the 30 vectors once. The second, with
    // the same buffer, must send none and must not bind the program again either.
    EXPECT_EQ(calls.Get().uniform, 30);
    calls.Reset();
    ApplyGLSLProgram(*program, params, values.data());
    EXPECT_EQ(calls.Get().uniform, 0);
    EXPECT_EQ(calls.Get().useProgram, 0);

    // After a state reset the fog mode is -1: it counts as no fog.
    GfxFogParams fog;
    fog.mode = -1;
    device.SetFog(fog);
    EXPECT_EQ(ApplyGLSLProgram(*program, params, values.data()), 0);
    // A fog mode without its variant binds no program: the draw draws nothing.
    fog.mode = 2;
    device.SetFog(fog);
    EXPECT_EQ(ApplyGLSLProgram(*program, params, values.data()), 2);
    // Starts at -1 so that the 0 expected below must have been written by GL.
    GLint current = -1;
    GetGL().GetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    SetActiveGfxDevice(nullptr);
}

// No program object exists here, just as after a failed build, yet the program counts as
// supported. A GL name of 0 is therefore no sign of failure by itself; IsSupported() is what tells
// the two apart.
TEST_F(GLSLProgramTest, AnEmptyTextGivesASupportedProgramWithoutGLObjects)
{
    auto program = Build("");
    EXPECT_TRUE(program->IsSupported());
    EXPECT_EQ(program->GetGLProgram(0), 0U);
    EXPECT_EQ(m_Status.kind, 1);
    EXPECT_EQ(ApplyGLSLProgram(*program, m_Status.GetParameters(), nullptr), 0);
}

namespace
{
// Compiles one stage directly, without the section splitting. The shader is returned whether or
// not it compiled, and the caller owns it and has to delete it. The fragment texts passed in bring
// their own precision line.
GLuint CompiledShader(GLenum kind, const std::string& text)
{
    const GLuint shader = GetGL().CreateShader(kind);
    CompileGLSLShader(shader, kind == GL_VERTEX_SHADER ? 0 : 1, text);
    return shader;
}
} // namespace

// This class takes two compiled shaders instead of a text. It binds u_sampler0 and u_sampler1 to
// units 0 and 1 itself and reports no texture parameters, and its values come from the built-in
// parameters passed to Apply.
TEST_F(GLSLProgramTest, FixedFunctionProgramsTakeBuiltinValuesAndSamplerUnits)
{
    const GLuint vertex = CompiledShader(GL_VERTEX_SHADER, "attribute vec4 _glesVertex;\nattribute vec4 _glesColor;\n"
                                                           "varying lowp vec4 c;\n"
                                                           "void main() { gl_Position = _glesVertex; c = _glesColor; }\n");
    const GLuint fragment = CompiledShader(GL_FRAGMENT_SHADER,
                                           "precision mediump float;\nvarying lowp vec4 c;\n"
                                           "uniform vec4 glstate_lightmodel_ambient;\n"
                                           "uniform sampler2D u_sampler0;\nuniform sampler2D u_sampler1;\n"
                                           "void main() { gl_FragColor = c * glstate_lightmodel_ambient + "
                                           "texture2D(u_sampler0, vec2(0.0)) + texture2D(u_sampler1, vec2(0.0)); }\n");
    FixedFunctionProgramGLES program(vertex, fragment);
    ASSERT_NE(program.GetGLProgram(), 0U);
    EXPECT_TRUE(program.GetParams().GetTextureParams().empty()) << "samplers are not texture parameters here";
    const GLuint glProgram = program.GetGLProgram();
    EXPECT_EQ(GetGL().GetAttribLocation(glProgram, "_glesColor"), 1);
    for (int unit = 0; unit < 2; ++unit)
    {
        GLint bound = -1;
        GetGL().GetUniformiv(glProgram, GetGL().GetUniformLocation(glProgram, unit == 0 ? "u_sampler0" : "u_sampler1"), &bound);
        EXPECT_EQ(bound, unit);
    }

    BuiltinShaderParams builtins;
    const FastPropertyName ambient("glstate_lightmodel_ambient");
    // The index is used to pick a vector, so the tag is checked first to make sure that the name
    // stands for a built-in vector and not for another kind of property.
    ASSERT_EQ(ambient.BuiltinTag(), static_cast<uint32_t>(kShaderPropBuiltinVectorTag));
    builtins.GetVector(ambient.BuiltinIndex()) = Vector4f(0.1F, 0.2F, 0.3F, 0.4F);
    GLCallCounter calls;
    // Nothing here makes the program current, so that is left to the class. The second call has
    // the same values and must cost no further uniform call.
    program.Apply(builtins, nullptr);
    program.Apply(builtins, nullptr);
    EXPECT_EQ(calls.Get().uniform, 1);
    float stored[4] = {};
    GetGL().GetUniformfv(glProgram, GetGL().GetUniformLocation(glProgram, "glstate_lightmodel_ambient"), stored);
    EXPECT_EQ(stored[1], 0.2F);
    // The test created the shaders, so it deletes them. GL keeps a deleted shader alive for as
    // long as it is attached to a program, so this may come before the program's own end.
    GetGL().DeleteShader(vertex);
    GetGL().DeleteShader(fragment);
}

// Both stages compile, but the fragment stage reads a varying that the vertex stage does not
// declare, so the link fails. The result is program 0 and exactly one logged error.
TEST_F(GLSLProgramTest, AFixedFunctionProgramThatDoesNotLinkIsZero)
{
    TestSupport::LogCapture log;
    const GLuint vertex = CompiledShader(GL_VERTEX_SHADER, "void main() { gl_Position = vec4(0.0); }\n");
    const GLuint fragment = CompiledShader(GL_FRAGMENT_SHADER, "precision mediump float;\nvarying vec4 missing;\n"
                                                               "void main() { gl_FragColor = missing; }\n");
    FixedFunctionProgramGLES program(vertex, fragment);
    EXPECT_EQ(program.GetGLProgram(), 0U);
    EXPECT_EQ(log.CountErrorsStartingWith("-------- GLSL error: "), 1U);
    // Has no check of its own: applying a program whose GL name is 0 just has to return.
    program.Apply(BuiltinShaderParams(), nullptr);
    GetGL().DeleteShader(vertex);
    GetGL().DeleteShader(fragment);
}
