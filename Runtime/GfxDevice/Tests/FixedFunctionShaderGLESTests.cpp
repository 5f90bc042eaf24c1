// The fixed-function emulation of the GLES devices: keys built from the
// device state, the generated texts, and the caches over a real context.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionCacheGLES.h"
#include "Runtime/GfxDevice/opengles/FixedFunctionShaderGLES.h"
#include "Runtime/GfxDevice/opengles/GLESFunctions.h"
#include "Runtime/GfxDevice/opengles/GLESState.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

using TestSupport::LogCapture;

namespace
{
// The expected texts below fix what these words mean. This one gives `(texture).rgb` in a colour
// statement, with neither a second operand nor a scale written.
const uint32_t kReplaceByTexture = 0x01010000u;
// As the alpha word this gives `(texture).a`. It differs from kReplaceByTexture, so a unit using
// the pair gets separate rgb and alpha statements instead of one for four channels.
const uint32_t kReplaceByTextureAlpha = 0x01050004u;
// Gives `(texture).rgba * (v_color).rgba` when used for both colour and alpha. The second factor
// is the vertex colour, not the result of the unit before.
const uint32_t kTextureTimesVertexColor = 0x01010103u;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The search resumes one character after each hit, so overlapping matches count too. The parts
// passed in this file cannot overlap themselves, which makes the result a plain number of
// occurrences.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The state of a fixed-function draw as the device holds it.
struct DrawState
{
    DeviceStateGLES device;
    // Kept beside the device state because BuildFixedFunctionStateGLES takes the fog mode as its
    // own argument.
    int fogMode = 0;

    // Starts from no colour material and no alpha test, so that a test which sets neither gets a
    // key and texts free of both.
    DrawState()
    {
        device.colorMaterial = 0;
        device.alphaFunc = 0;
    }
    // Returns the state itself so that calls can be chained on a temporary. The unit index is not
    // checked here, so the caller must stay within the device's texture array.
    DrawState& Unit(int unit, uint32_t color, uint32_t alpha, int texGen = 0, int dimension = kTexDim2D)
    {
        TextureUnitStateGLES& record = device.textures[unit];
        record.colorCombiner = static_cast<int>(color);
        record.alphaCombiner = static_cast<int>(alpha);
        record.dimension = dimension;
        SetTexGenModeGLES(record, texGen);
        // The count only grows, to one past the highest unit set. Setting unit 0 again on a copied
        // state therefore replaces its words and leaves the count at 1.
        device.unitsInUse = std::max(device.unitsInUse, unit + 1);
        return *this;
    }
    // Replaces any earlier light list, since the count restarts at zero. An empty list is a case
    // of its own: lighting is on, but no light is enabled. The values used here are 0 for spot, 1
    // for directional and 2 for point lights.
    DrawState& Lights(std::initializer_list<int> types)
    {
        device.lightingOn = true;
        device.enabledLights = 0;
        for (int type : types)
            device.lightTypes[device.enabledLights++] = type;
        return *this;
    }
    // The key is built anew on each call and also depends on the graphics caps at that moment. The
    // same DrawState can give two different keys if a cap such as hasAlphaTestQCOM changes in
    // between.
    FixedFunctionStateGLES Key() const { return BuildFixedFunctionStateGLES(device, fogMode); }
};

// Channel set 0 writes all four channels, 1 writes rgb and 2 writes alpha. The unit number shows
// up in the text only through names such as `_glesTextureEnvColor3`.
std::string Statement(uint32_t word, int channelSet, int unit = 0)
{
    std::string text;
    WriteCombinerStatementGLES(text, unit, word, channelSet);
    return text;
}

// Restores the global caps after each test, so a test may change them freely. Without this, a cap
// left set by one test would change the keys built by the tests after it.
class FixedFunctionKeyTest : public ::testing::Test
{
protected:
    void SetUp() override { m_SavedCaps = GetGraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = m_SavedCaps; }
    GraphicsCapabilities m_SavedCaps;
};
} // namespace

TEST(FixedFunctionTextTest, DefaultStageReplacesColourAndAlphaByTheTexture)
{
    const FixedFunctionStateGLES key = DrawState().Unit(0, kReplaceByTexture, kReplaceByTextureAlpha).Key();
    // The whole text is compared, so a change of spacing, precision or declaration order in the
    // generator fails here. The two words of the unit differ, hence the separate rgb and alpha
    // lines. `color` starts as `v_color`, which gives the output a value even before a stage
    // writes to it.
    EXPECT_EQ(GenerateFixedFunctionFragmentShaderGLES(key, 200),
              "varying lowp vec4 v_color;\n"
              "varying mediump vec2 v_texCoord0;\n"
              "uniform sampler2D u_sampler0;\n"
              "uniform lowp vec4 _glesTextureEnvColor0;\n"
              "\nvoid main()\n"
              "{\n"
              "    lowp vec4 color = v_color;\n"
              "    {\n"
              "        /* Combiner 0 */\n"
              "        lowp vec4 texture = texture2D(u_sampler0, v_texCoord0);\n"
              "        lowp vec4 prev = v_color;\n"
              "        color.rgb = (texture).rgb;\n"
              "        color.a = (texture).a;\n"
              "    }\n"
              "    gl_FragColor = color;\n"
              "}\n");
}

// Each row can be read as a worked example of the word layout. The top byte is the scale:
// 0x02010103 is kTextureTimesVertexColor with 02 on top and adds `* float(2.0)`, while a top byte
// of 01 adds nothing. In the two-operand rows the next byte picks the first operand, the low digit
// of the third byte the operation, and the last byte the second operand.
TEST(FixedFunctionTextTest, CombinerStatementsByWordAndChannelSet)
{
    const struct
    {
        uint32_t word;
        int channelSet;
        int unit;
        const char* statement;
    } cases[] = {
        {kReplaceByTexture, 1, 0, "        color.rgb = (texture).rgb;\n"},
        {kReplaceByTextureAlpha, 2, 0, "        color.a = (texture).a;\n"},
        {kTextureTimesVertexColor, 0, 0, "        color = (texture).rgba * (v_color).rgba;\n"},
        {0x02010103u, 0, 0, "        color = (texture).rgba * (v_color).rgba * float(2.0);\n"},
        {0x04010103u, 1, 0, "        color.rgb = (texture).rgb * (v_color).rgb * float(4.0);\n"},
        // add, add signed, subtract of the texture and the unit's constant colour
        {0x01010202u, 0, 3, "        color = ((texture).rgba + (_glesTextureEnvColor3).rgba);\n"},
        {0x01010302u, 1, 0, "        color.rgb = ((texture).rgb + (_glesTextureEnvColor0).rgb - vec3(0.5));\n"},
        {0x01010400u, 2, 0, "        color.a = ((texture).a - (prev).a);\n"},
        // one minus: modifiers 2 and 3 over the previous colour
        {0x01080000u, 0, 0, "        color = (vec4(1.0) - prev).rgba;\n"},
        {0x010C0000u, 1, 0, "        color.rgb = (vec4(1.0) - prev).aaa;\n"},
        // dot products: colour-only writes the texture's alpha back, alpha-only writes nothing
        {0x01010600u, 1, 0,
         "        color = vec4(vec3(4.0 * dot((texture).rgb - vec3(0.5), (prev).rgb - vec3(0.5))), (texture).a);\n"},
        {0x01010600u, 2, 0, ""},
        {0x01010700u, 0, 0, "        color = vec4(4.0 * dot((texture).rgb - vec3(0.5), (prev).rgb - vec3(0.5)));\n"},
        // three operands: lerp by the texture's alpha, multiply-add with a bare constant
        {0x01018100u, 0, 0, "        color = mix((prev).rgba, (texture).rgba, (texture).a);\n"},
        {0x0101B203u, 0, 1, "        color = ((texture).rgba * (_glesTextureEnvColor1) + (v_color).rgba);\n"},
        // a bare operand in a statement of fewer channels takes those channels
        {0x0101B203u, 1, 1, "        color.rgb = ((texture).rgb * (_glesTextureEnvColor1).rgb + (v_color).rgb);\n"},
        {0x01019100u, 0, 0, "        color = mix((prev).rgba, (texture).rgba, (texture));\n"},
        {0x01019100u, 2, 0, "        color.a = mix((prev).a, (texture).a, (texture).a);\n"},
        {0x0101E900u, 0, 0, "        color = ((texture).rgba * (vec4(1.0) - texture).aaaa - (prev).rgba);\n"},
    };
    for (const auto& c : cases)
    {
        // A fresh capture for each row ties a logged error to the word that caused it. Supported
        // words must give their statement without logging an error.
        LogCapture log;
        EXPECT_EQ(Statement(c.word, c.channelSet, c.unit), c.statement) << std::hex << c.word << " set " << c.channelSet;
        EXPECT_TRUE(log.Errors().empty()) << std::hex << c.word;
    }
}

// An unsupported word must still yield a valid assignment, so that the shader around it compiles.
// The error goes to the log, and the statement falls back to a blend or to constant ones.
TEST(FixedFunctionTextTest, UnsupportedCombinersAreLoggedAndStillGiveAStatement)
{
    {
        LogCapture log;
        // 0x0101C100 differs from the supported 0x01018100 by one bit, 0x4000, and yields the same
        // mix statement. Only the logged error tells the two apart.
        EXPECT_EQ(Statement(0x0101C100u, 0), "        color = mix((prev).rgba, (texture).rgba, (texture).a);\n")
            << "selector 2 blends";
        EXPECT_TRUE(log.HasError("Combiner function not supported by OpenGLES, defaulting to LERP!"));
    }
    const struct
    {
        uint32_t word;
        int channelSet;
        const char* statement;
        const char* error;
    } cases[] = {
        {0x01010C00u, 0, "        color = vec4(1.0);\n", "Error: Unsupported combiner operation 12\n"},
        {0x01010C00u, 1, "        color.rgb = vec3(1.0);\n", "Error: Unsupported combiner operation 12\n"},
        {0x02010C00u, 2, "        color.a = float(1.0) * float(2.0);\n", "Error: Unsupported combiner operation 12\n"},
        // Without a third operand a two-operand blend has nothing to blend by.
        {0x01010500u, 0, "        color = vec4(1.0);\n", "Error: Unsupported combiner operation 5\n"},
    };
    // The fallback constant takes the width of the channel set: vec4, vec3 or float. The scale is
    // still applied to it, so 0x02010C00 written to alpha gives `float(1.0) * float(2.0)`.
    for (const auto& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(Statement(c.word, c.channelSet), c.statement) << std::hex << c.word;
        EXPECT_TRUE(log.HasError(c.error)) << std::hex << c.word;
    }
}

TEST(FixedFunctionTextTest, EachUnitReadsThePreviousColourOfItsOwnStage)
{
    const FixedFunctionStateGLES key = DrawState()
                                           .Unit(0, kTextureTimesVertexColor, kTextureTimesVertexColor)
                                           .Unit(1, kTextureTimesVertexColor, kTextureTimesVertexColor)
                                           .Key();
    const std::string text = GenerateFixedFunctionFragmentShaderGLES(key, 200);
    // The stage comment splits the text in two, so each half can be checked for its own `prev`.
    // Unit 0 has no stage before it and starts from the vertex colour; unit 1 continues from
    // `color`, the result of unit 0.
    const size_t second = text.find("/* Combiner 1 */");
    ASSERT_NE(second, std::string::npos);
    EXPECT_TRUE(Contains(text.substr(0, second), "        lowp vec4 prev = v_color;\n"));
    EXPECT_TRUE(Contains(text.substr(second), "        lowp vec4 prev = color;\n"));
    EXPECT_EQ(Count(text, "        color = (texture).rgba * (v_color).rgba;\n"), 2u) << "equal words: one statement";
}

TEST(FixedFunctionTextTest, AlphaTestsFollowTheOutputWrite)
{
    const struct
    {
        int function;
        const char* test; // null: no test at all
    } cases[] = {
        {0, nullptr},
        {8, nullptr},
        {1, "    gl_FragColor = color;\n        discard;\n}\n"},
        {2, "    gl_FragColor = color;\n    if (color.a >=_glesAlphaTestReference)\n        discard;\n}\n"},
        {5, "    gl_FragColor = color;\n    if (color.a <=_glesAlphaTestReference)\n        discard;\n}\n"},
        {7, "    gl_FragColor = color;\n    if (color.a <_glesAlphaTestReference)\n        discard;\n}\n"},
    };
    for (const auto& c : cases)
    {
        DrawState state;
        state.device.alphaFunc = c.function;
        const std::string text = GenerateFixedFunctionFragmentShaderGLES(state.Key(), 200);
        if (c.test == nullptr)
        {
            EXPECT_FALSE(Contains(text, "discard")) << c.function;
            EXPECT_FALSE(Contains(text, "_glesAlphaTestReference")) << c.function;
            continue;
        }
        EXPECT_TRUE(Contains(text, "uniform lowp float _glesAlphaTestReference;\n")) << c.function;
        EXPECT_TRUE(Contains(text, c.test)) << c.function << "\n" << text;
        // Function 1 has no condition to count, since its discard stands alone. The other tested
        // functions must write exactly one.
        EXPECT_EQ(Count(text, "if (color.a"), c.function == 1 ? 0u : 1u) << c.function;
    }
}

TEST(FixedFunctionTextTest, Version300UsesInOutAndTheNamedOutput)
{
    DrawState state;
    state.Unit(0, kReplaceByTexture, kReplaceByTextureAlpha).Unit(1, kReplaceByTexture, kReplaceByTexture, 0, kTexDimCube);
    state.fogMode = 1;
    const FixedFunctionStateGLES key = state.Key();

    const std::string fragment = GenerateFixedFunctionFragmentShaderGLES(key, 300);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. GLSL ES requires the version line to come before anything else in the text except
    // comments and white space.
    EXPECT_EQ(fragment.rfind("#version 300 es\n", 0), 0u);
    EXPECT_TRUE(Contains(fragment, "in lowp vec4 v_color;\n"));
    EXPECT_TRUE(Contains(fragment, "out lowp vec4 _glesFragColor;\n"));
    // GLSL ES 3.00 has one overloaded `texture` function for 2D and cube samplers. The older
    // language needs a separate function for each, which the version 200 checks below look for.
    EXPECT_TRUE(Contains(fragment, "texture(u_sampler0, v_texCoord0)"));
    EXPECT_TRUE(Contains(fragment, "texture(u_sampler1, v_texCoord1)"));
    EXPECT_TRUE(Contains(fragment, "    _glesFragColor = color * _glesFogVar + _glesFogColorPreMul;\n"));
    EXPECT_FALSE(Contains(fragment, "varying"));
    EXPECT_FALSE(Contains(fragment, "gl_FragColor"));
    const std::string vertex = GenerateFixedFunctionVertexShaderGLES(key, 300);
    EXPECT_EQ(vertex.rfind("#version 300 es\n", 0), 0u);
    EXPECT_TRUE(Contains(vertex, "in highp vec4 _glesVertex;\n"));
    EXPECT_TRUE(Contains(vertex, "out lowp vec4 v_color;\n"));
    EXPECT_FALSE(Contains(vertex, "attribute"));

    const std::string old = GenerateFixedFunctionFragmentShaderGLES(key, 200);
    EXPECT_FALSE(Contains(old, "#version"));
    EXPECT_FALSE(Contains(GenerateFixedFunctionVertexShaderGLES(key, 200), "#version"));
    EXPECT_TRUE(Contains(old, "textureCube(u_sampler1, v_texCoord1)"));
    EXPECT_TRUE(Contains(old, "texture2D(u_sampler0, v_texCoord0)"));
    EXPECT_FALSE(Contains(old, "precision")) << "each declaration carries its own";
}

TEST_F(FixedFunctionKeyTest, LightingWithoutLightsUsesTheAmbientTermOnly)
{
    DrawState state;
    state.Lights({});
    const FixedFunctionStateGLES key = state.Key();
    EXPECT_TRUE(key.HasFlag(FixedFunctionStateGLES::kFlagLighting));
    // With no lights the flag holds trivially, because no light contradicts it. The light types
    // keep their fill value of all F digits, since no light writes its digit.
    EXPECT_TRUE(key.HasFlag(FixedFunctionStateGLES::kFlagAllLightsDirectional));
    EXPECT_EQ(key.lightTypes, 0xFFFFFFFFu);
    EXPECT_EQ(key.lightCount, 0);
    const std::string vertex = GenerateFixedFunctionVertexShaderGLES(key, 200);
    EXPECT_FALSE(Contains(vertex, "LightSourceParameters"));
    EXPECT_FALSE(Contains(vertex, "eyePosition"));
    EXPECT_TRUE(Contains(vertex, "    vec3 color        = _glesFrontMaterial.emission.rgb + "
                                 "_glesFrontMaterial.ambient.rgb * _glesLightModel.ambient.rgb;\n"));
    EXPECT_TRUE(Contains(vertex, "    float alpha = _glesFrontMaterial.diffuse.a;\n    v_color = vec4(color, alpha);\n"));
}

// Light i takes hex digit i, counted from the lowest, and unused digits stay F. The types 0, 2, 1
// thus become 0xFFFFF120. The digit also picks the function called in the vertex text, while the
// light keeps its index: light0 spot, light1 point, light2 directional.
TEST_F(FixedFunctionKeyTest, LightTypesFillOneNibbleEachAndPickTheirFunctions)
{
    DrawState state;
    state.Lights({0, 2, 1});
    const FixedFunctionStateGLES key = state.Key();
    EXPECT_EQ(key.lightTypes, 0xFFFFF120u);
    EXPECT_EQ(key.lightCount, 3);
    EXPECT_FALSE(key.HasFlag(FixedFunctionStateGLES::kFlagAllLightsDirectional));
    const std::string vertex = GenerateFixedFunctionVertexShaderGLES(key, 200);
    EXPECT_TRUE(Contains(vertex, "    color += computeSpotLight(light0, eyePosition, eyeNormal, vertexColor);\n"));
    EXPECT_TRUE(Contains(vertex, "    color += computePointLight(light1, eyePosition, eyeNormal, vertexColor);\n"));
    EXPECT_TRUE(Contains(vertex, "    color += computeDirLight(light2, eyeNormal, vertexColor);\n"));
    EXPECT_TRUE(Contains(vertex, "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n"));
    EXPECT_EQ(Count(vertex, "uniform vec4 orvel_LightColor"), 4u) << "always four lights declared";

    // Directional lights need no vertex position, so the eye position is not computed when there
    // are no others. The two spaces before the equals sign match the generator's alignment; with
    // one space this negative check would pass whatever the text held.
    DrawState directional;
    directional.Lights({1, 1});
    EXPECT_TRUE(directional.Key().HasFlag(FixedFunctionStateGLES::kFlagAllLightsDirectional));
    EXPECT_FALSE(Contains(GenerateFixedFunctionVertexShaderGLES(directional.Key(), 200), "eyePosition  ="));
}

TEST_F(FixedFunctionKeyTest, KeyFieldsFollowTheDeviceState)
{
    {
        LogCapture log;
        DrawState state;
        state.Lights({1});
        state.device.colorMaterial = 3;
        const FixedFunctionStateGLES key = state.Key();
        // A colour material mode without support is logged and leaves both colour material flags
        // clear, so the key falls back to plain material colours.
        EXPECT_TRUE(log.HasError("Unsupported color material mode"));
        EXPECT_FALSE(key.HasFlag(FixedFunctionStateGLES::kFlagColorMaterialAmbientDiffuse));
        EXPECT_FALSE(key.HasFlag(FixedFunctionStateGLES::kFlagColorMaterialEmission));
    }
    {
        LogCapture log;
        DrawState state;
        state.device.colorMaterial = 3; // lighting off: not read
        state.Key();
        EXPECT_TRUE(log.Errors().empty());
    }
    DrawState emission;
    emission.Lights({1});
    emission.device.colorMaterial = 1;
    // Mode 1 maps to the emission flag and mode 2 to ambient and diffuse. Both are set on a lit
    // state, because the colour material is not looked at while lighting is off.
    EXPECT_TRUE(emission.Key().HasFlag(FixedFunctionStateGLES::kFlagColorMaterialEmission));
    emission.device.colorMaterial = 2;
    EXPECT_TRUE(emission.Key().HasFlag(FixedFunctionStateGLES::kFlagColorMaterialAmbientDiffuse));

    DrawState units;
    for (int unit = 0; unit < 12; ++unit)
        units.Unit(unit, kReplaceByTexture, kReplaceByTextureAlpha);
    EXPECT_EQ(units.Key().unitCount, 8) << "units beyond 8 are cut";

    DrawState reset;
    reset.fogMode = -1;
    // A negative fog mode ends up as 0 in the key, the same as no fog, and leaves no trace of fog
    // in the vertex text.
    EXPECT_EQ(reset.Key().fogMode, 0);
    EXPECT_FALSE(Contains(GenerateFixedFunctionVertexShaderGLES(reset.Key(), 200), "Fog"));

    DrawState points;
    points.device.topology = 5;
    points.device.vertexColorBound = false;
    const FixedFunctionStateGLES pointKey = points.Key();
    EXPECT_TRUE(pointKey.HasFlag(FixedFunctionStateGLES::kFlagPoints));
    // Without a bound vertex colour the text reads the `_glesFFColor` value instead, so the key
    // must record the difference.
    EXPECT_TRUE(pointKey.HasFlag(FixedFunctionStateGLES::kFlagNoVertexColor));
    const std::string pointText = GenerateFixedFunctionVertexShaderGLES(pointKey, 200);
    EXPECT_TRUE(Contains(pointText, "    gl_PointSize = 1.0;\n"));
    EXPECT_TRUE(Contains(pointText, "    vec4 vertexColor = _glesFFColor;\n"));

    DrawState matrices;
    matrices.Unit(0, kReplaceByTexture, kReplaceByTexture).Unit(1, kReplaceByTexture, kReplaceByTexture, 3);
    matrices.Unit(2, kReplaceByTexture, kReplaceByTexture, 0, kTexDimCube);
    matrices.device.textures[0].identityMatrix = false;
    matrices.device.textures[0].projected = true;
    const FixedFunctionStateGLES matrixKey = matrices.Key();
    // Each unit has two bits, the lower for a matrix and the upper for projection. Unit 0 sets
    // both, giving 0x3, and unit 1 sets its lower bit through texgen alone, giving 0x4; together
    // that is 0x7. Only unit 0 is divided by w in the text.
    EXPECT_EQ(matrixKey.textureMatrixBits, 0x7u) << "unit 0 matrix and projected, unit 1 texgen";
    // One bit per unit, so unit 2 gives 0x4. It has no bit in textureMatrixBits, yet the cube path
    // still multiplies by its texture matrix and declares that uniform.
    EXPECT_EQ(matrixKey.cubeUnits, 0x4);
    const std::string matrixText = GenerateFixedFunctionVertexShaderGLES(matrixKey, 200);
    EXPECT_TRUE(Contains(matrixText, "    v_texCoord0 = tmpTexCoord0.xy / tmpTexCoord0.w;\n"));
    EXPECT_TRUE(Contains(matrixText, "    v_texCoord1 = tmpTexCoord1.xy;\n"));
    EXPECT_TRUE(Contains(matrixText, "    v_texCoord2 = vec3(glstate_matrix_texture2 * _glesMultiTexCoord2);\n"));
    EXPECT_TRUE(Contains(matrixText, "uniform highp mat4 glstate_matrix_texture2;\n"));
}

// When the GL tests alpha itself, the function must not reach the key, or states differing only in
// it would get needless shaders. Without that support, 255 and 8 both become 0, so states that
// need no test share one key value.
TEST_F(FixedFunctionKeyTest, TheGLsOwnAlphaTestLeavesEveryKeyWithout)
{
    for (int function : {255, 0, 8, 1, 5})
    {
        DrawState state;
        state.device.alphaFunc = function;
        GetGraphicsCaps().hasAlphaTestQCOM = false;
        EXPECT_EQ(state.Key().alphaFunc, function == 255 || function == 8 ? 0 : function) << function;
        GetGraphicsCaps().hasAlphaTestQCOM = true;
        EXPECT_EQ(state.Key().alphaFunc, 0) << function;
    }
}

TEST_F(FixedFunctionKeyTest, CacheOrderingsShareWhatTheirTextsShare)
{
    DrawState base;
    base.Unit(0, kReplaceByTexture, kReplaceByTextureAlpha);
    DrawState alpha = base;
    alpha.device.alphaFunc = 5;
    DrawState lit = base;
    lit.Lights({1});
    DrawState combiner = base;
    combiner.Unit(0, kTextureTimesVertexColor, kReplaceByTextureAlpha);

    // Two keys share a cache entry when neither orders before the other. This is the equivalence
    // an ordered container uses, so the checks below describe directly which states reuse a
    // shader.
    const auto same = [](auto less, const FixedFunctionStateGLES& a, const FixedFunctionStateGLES& b) {
        return !less(a, b) && !less(b, a);
    };
    const FixedFunctionVertexLess vertex;
    const FixedFunctionFragmentLess fragment;
    const FixedFunctionProgramLess program;
    // The alpha test appears only in the fragment text, so vertex shaders are shared across it.
    // Lighting is the opposite case, and a changed combiner separates both orderings. The program
    // ordering has to tell apart whatever either shader ordering does.
    EXPECT_TRUE(same(vertex, base.Key(), alpha.Key()));
    EXPECT_FALSE(same(fragment, base.Key(), alpha.Key()));
    EXPECT_FALSE(same(program, base.Key(), alpha.Key()));
    EXPECT_FALSE(same(vertex, base.Key(), lit.Key()));
    EXPECT_TRUE(same(fragment, base.Key(), lit.Key()));
    EXPECT_FALSE(same(vertex, base.Key(), combiner.Key()));
    EXPECT_FALSE(same(fragment, base.Key(), combiner.Key()));
    // Fields of units above the count take no part.
    DrawState stale = base;
    stale.device.textures[3].colorCombiner = 7;
    // The state still has one unit in use, so a leftover combiner on unit 3 must not create a
    // second program for identical texts.
    EXPECT_TRUE(same(program, base.Key(), stale.Key()));
}

namespace
{
// The generated programs over a real context.
class FixedFunctionProgramTest : public TestSupport::GLES3ContextTest
{
protected:
    void SetUp() override
    {
        TestSupport::GLES3ContextTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before going on without a usable context.
        if (HasFatalFailure())
            return;
        GetGraphicsCaps().maxVertexAttribs = 16;
        // Uniform blocks start switched off, so the texts declare plain uniforms unless a test
        // turns the blocks on.
        GetGraphicsCaps().hasUniformBuffers = false;
    }
    void TearDown() override
    {
        // The shared cache owns GL objects, which can only be deleted while the context is
        // current. It must therefore be cleared before the base class tears the context down.
        GetFixedFunctionCacheGLES().Clear();
        TestSupport::GLES3ContextTest::TearDown();
    }
};

// Failure messages give an index into this table, so its order matters when reading them. Index 0
// is the bare state and 1 the default stage; 2 to 22 are lights, 23 to 32 texgen, 33 to 38 fog, 39
// to 45 alpha functions, and 46 is the eight-unit state. Append new states at the end to keep
// these numbers.
std::vector<DrawState> KeyTable()
{
    std::vector<DrawState> table;
    // Takes the state by value, so the loops below can go on changing their local state without
    // touching entries already added.
    auto add = [&table](DrawState state) { table.push_back(state); };
    add(DrawState());
    add(DrawState().Unit(0, kReplaceByTexture, kReplaceByTextureAlpha));
    for (const std::initializer_list<int>& lights :
         {std::initializer_list<int>{}, {1}, {0}, {2}, {0, 1}, {2, 2, 1}, {0, 1, 2, 0}})
    {
        DrawState state;
        state.Lights(lights);
        add(state);
        // The changes build up: the second entry of each light set has separate specular with
        // colour material 2, and the third keeps the specular but switches to mode 1 without a
        // vertex colour.
        state.device.separateSpecular = true;
        state.device.colorMaterial = 2;
        add(state);
        state.device.colorMaterial = 1;
        state.device.vertexColorBound = false;
        add(state);
    }
    for (int texGen = 1; texGen <= 5; ++texGen)
    {
        add(DrawState().Unit(0, kReplaceByTexture, kReplaceByTextureAlpha, texGen));
        add(DrawState().Unit(0, kTextureTimesVertexColor, kTextureTimesVertexColor, texGen, kTexDimCube));
    }
    for (int fog = 1; fog <= 3; ++fog)
    {
        DrawState state;
        state.Unit(0, kReplaceByTexture, kReplaceByTextureAlpha);
        state.fogMode = fog;
        add(state);
        state.Lights({2});
        add(state);
    }
    for (int function = 1; function <= 7; ++function)
    {
        DrawState state;
        state.device.alphaFunc = function;
        add(state);
    }
    DrawState eight;
    // Every operation, scale and source across eight units.
    const uint32_t words[8] = {0x01010103u, 0x02010202u, 0x04010302u, 0x01010400u,
                               0x01010600u, 0x0101B203u, 0x0101E900u, 0x01018100u};
    // Odd units use one word for colour and alpha and so get a single statement, while even units
    // take their alpha word from the other end of the list. Unit 4, for instance, pairs the dot
    // product 0x01010600 with the subtract 0x01010400, which exercises the separate colour and
    // alpha paths.
    for (int unit = 0; unit < 8; ++unit)
        eight.Unit(unit, words[unit], unit % 2 == 0 ? words[7 - unit] : words[unit], unit % 3);
    eight.device.textures[2].identityMatrix = false;
    eight.device.textures[2].projected = true;
    eight.device.topology = 5;
    add(eight);
    return table;
}

// Errors are appended to `*log`, which must not be null. The result needs both a linked program
// and an empty error log, so a message logged during compilation fails the key even if the GL
// still links.
bool Links(const FixedFunctionStateGLES& key, int version, std::string* log)
{
    GLESFunctions& gl = GetGL();
    const GLuint vertex = gl.CreateShader(GL_VERTEX_SHADER);
    const GLuint fragment = gl.CreateShader(GL_FRAGMENT_SHADER);
    LogCapture capture;
    CompileGLSLShader(vertex, 0, GenerateFixedFunctionVertexShaderGLES(key, version));
    CompileGLSLShader(fragment, 1, GenerateFixedFunctionFragmentShaderGLES(key, version));
    bool linked = false;
    {
        // The inner block destroys the program before its shaders are deleted. The link result
        // must therefore be copied out first.
        FixedFunctionProgramGLES program(vertex, fragment);
        linked = program.GetGLProgram() != 0;
    }
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    for (const std::string& error : capture.Errors())
        *log += error + "\n";
    return linked && capture.Errors().empty();
}
} // namespace

// The 47 states are linked under both versions, then once more with uniform blocks. A failure
// without blocks prints both generated texts, so the broken line can be read from the output.
TEST_F(FixedFunctionProgramTest, EveryTextOfTheKeyTableLinks)
{
    const std::vector<DrawState> table = KeyTable();
    for (size_t i = 0; i < table.size(); ++i)
    {
        const FixedFunctionStateGLES key = table[i].Key();
        for (int version : {200, 300})
        {
            std::string log;
            EXPECT_TRUE(Links(key, version, &log)) << "key " << i << " version " << version << "\n"
                                                   << log << GenerateFixedFunctionVertexShaderGLES(key, version)
                                                   << GenerateFixedFunctionFragmentShaderGLES(key, version);
        }
    }
    // Version 300 with the matrices in uniform blocks.
    GetGraphicsCaps().hasUniformBuffers = true;
    // The keys are built again after the cap has changed, so nothing from the first pass is
    // reused. Only version 300 is tried, because uniform blocks do not exist in the older shading
    // language.
    for (size_t i = 0; i < table.size(); ++i)
    {
        std::string log;
        EXPECT_TRUE(Links(table[i].Key(), 300, &log)) << "key " << i << " with uniform blocks\n" << log;
    }
}

TEST_F(FixedFunctionProgramTest, CachesShareShadersByTheFieldsTheyDependOn)
{
    FixedFunctionCacheGLES cache;
    // The generated texts are measured as a difference from this value, so the checks do not
    // depend on where the counter starts.
    const int textsBefore = cache.GeneratedTextCount();
    DrawState base;
    base.Unit(0, kReplaceByTexture, kReplaceByTextureAlpha);
    DrawState alpha = base;
    alpha.device.alphaFunc = 5;

    // Both references are used after later insertions, so the cache must keep its programs at
    // fixed addresses while it grows.
    FixedFunctionProgramGLES& first = cache.GetProgram(base.Key(), 200);
    FixedFunctionProgramGLES& second = cache.GetProgram(alpha.Key(), 200);
    EXPECT_NE(&first, &second);
    EXPECT_NE(first.GetGLProgram(), 0u);
    EXPECT_NE(second.GetGLProgram(), 0u);
    EXPECT_EQ(cache.VertexShaderCount(), 1u);
    EXPECT_EQ(cache.FragmentShaderCount(), 2u);
    EXPECT_EQ(cache.ProgramCount(), 2u);
    EXPECT_EQ(cache.GeneratedTextCount() - textsBefore, 3) << "one vertex and two fragment texts";

    EXPECT_EQ(&cache.GetProgram(base.Key(), 200), &first) << "a hit";
    EXPECT_EQ(cache.GeneratedTextCount() - textsBefore, 3) << "texts are made on misses only";

    DrawState combiner = base;
    combiner.Unit(0, kTextureTimesVertexColor, kReplaceByTextureAlpha);
    cache.GetProgram(combiner.Key(), 200);
    EXPECT_EQ(cache.VertexShaderCount(), 2u);
    EXPECT_EQ(cache.FragmentShaderCount(), 3u);
    EXPECT_EQ(cache.ProgramCount(), 3u);
    // The new combiner word misses in both shader caches, adding one vertex and one fragment text
    // to the earlier three.
    EXPECT_EQ(cache.GeneratedTextCount() - textsBefore, 5);
    EXPECT_NE(cache.FindVertexShader(combiner.Key()), cache.FindVertexShader(base.Key()));

    // The GL names must be read before Clear, which destroys the program that `first` refers to.
    const unsigned program = first.GetGLProgram();
    const unsigned shader = cache.FindVertexShader(base.Key());
    cache.Clear();
    EXPECT_EQ(cache.ProgramCount(), 0u);
    EXPECT_EQ(cache.VertexShaderCount(), 0u);
    EXPECT_EQ(cache.FragmentShaderCount(), 0u);
    static auto isProgram = reinterpret_cast<PFNGLISPROGRAMPROC>(GetGLProcAddress("glIsProgram"));
    static auto isShader = reinterpret_cast<PFNGLISSHADERPROC>(GetGLProcAddress("glIsShader"));
    // The GL stops recognising a name once its object is really gone. A shader still attached to a
    // live program would only be marked for deletion and still be reported, so the shader check
    // also shows that no program holds on to it.
    EXPECT_EQ(isProgram(program), GL_FALSE) << "deleted";
    EXPECT_EQ(isShader(shader), GL_FALSE) << "deleted";
    // After the clear, looking up a key that was cached before gives null and not a stale pointer.
    EXPECT_EQ(cache.FindProgram(base.Key()), nullptr);
}
