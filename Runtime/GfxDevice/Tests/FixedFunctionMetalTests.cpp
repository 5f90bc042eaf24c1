// The Metal fixed-function generator: whole sources of the edge-case keys
// (each also checked by the C++ compiler over a header of the shading
// language's types), combiner expressions and their errors, the two uniform
// layouts, one generation and compile per key, and the device's key and
// program selection for passes without programs.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/TextureStageRecord.h"
#include "Runtime/GfxDevice/Tests/FixedFunctionMetalGoldens.h"
#include "Runtime/GfxDevice/Tests/FixedFunctionMetalKeys.h"
#include "Runtime/GfxDevice/Tests/MetalDeviceFixture.h"
#include "Runtime/GfxDevice/metal/FixedFunctionMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

using ffkeys::Word;
using ffkeys::Word3;

namespace
{
bool FFSourceHas(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

size_t FFConsoleCount(const TestSupport::LogCapture& log, const std::string& piece)
{
    // Counts printed texts, not occurrences: a text that holds the piece twice adds one.
    size_t count = 0;
    for (const TestSupport::PrintedText& text : log.Console())
        count += FFSourceHas(text.text, piece) ? 1 : 0;
    return count;
}

// Runs the C++ compiler's syntax check over the text with the shading
// language header stand-in; the compiler's messages on failure.
std::string CheckMetalSyntax(const std::string& source, const std::string& name)
{
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char directory[] = "/tmp/orvel-ffmtl-XXXXXX";
    if (mkdtemp(directory) == nullptr)
        return "no temporary folder";
    const std::string file = std::string(directory) + "/" + name + ".cpp";
    const std::string messages = std::string(directory) + "/messages.txt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the compiler opens it.
    std::ofstream(file) << source;
    // Warnings are switched off so that the messages hold errors alone, and both output streams go
    // to the message file. Paths are not quoted, which is why the names passed in must be plain
    // words.
    const std::string command = std::string(ORVEL_TEST_CXX_COMPILER) + " -std=c++17 -fsyntax-only -w -I " +
                                ORVEL_METAL_SHIM_DIR + " " + file + " > " + messages + " 2>&1";
    const int status = std::system(command.c_str());
    std::stringstream read;
    read << std::ifstream(messages).rdbuf();
    // Both files have to go first, because rmdir removes only an empty directory. The messages are
    // already in memory by now.
    std::remove(file.c_str());
    std::remove(messages.c_str());
    rmdir(directory);
    // An empty result means success. The status prefix keeps a failure non-empty even if the
    // compiler printed nothing, so comparing with "" is enough for the callers.
    return status == 0 ? std::string() : "status " + std::to_string(status) + ": " + read.str();
}

// Gives each test a fresh Metal device and an empty program cache. The cache is reached through
// free functions and outlives a fixture, so it is emptied at both ends.
class FixedFunctionMetalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeShell::Instance().Reset();
        FakeShell::Instance().SetMetalDevice(m_Metal);
        // Programs left by an earlier test belong to another device; finding one here would also
        // upset the compile counts.
        ReleaseFixedFunctionProgramsMetal();
    }
    void TearDown() override
    {
        // Cached programs are dropped while the device that made them still exists; the device's
        // own reference is given up last.
        ReleaseFixedFunctionProgramsMetal();
        FakeShell::Instance().Reset();
        MetalRelease(m_Metal);
    }
    // Created with the fixture, so it exists before SetUp hands it to the shell. The fixture owns
    // this reference until TearDown.
    MTLDevice* m_Metal = new MTLDevice();
};
} // namespace

TEST_F(FixedFunctionMetalTest, EdgeCaseKeysWriteTheirWholeSourcesAndThoseCompileAsCpp)
{
    const std::vector<ffkeys::NamedKey> keys = ffkeys::EdgeCaseKeys();
    // Must stop the test on a mismatch, since the loop indexes both lists with the same counter.
    ASSERT_EQ(keys.size(), std::size(ffkeys::kGoldenSources));
    const std::string header = "#include <metal_stdlib>\nusing namespace metal;\n";
    for (size_t i = 0; i < keys.size(); ++i)
    {
        SCOPED_TRACE(keys[i].name);
        // Guards the pairing by position: a key added or moved on one side only is reported by
        // name rather than as a long text difference.
        ASSERT_STREQ(keys[i].name, ffkeys::kGoldenSources[i].name);
        const std::string whole = GenerateFixedFunctionProgramSource(keys[i].key);
        EXPECT_EQ(whole, ffkeys::kGoldenSources[i].text);
        // The stage sources are the two halves under the same header.
        const size_t vertexStart = whole.find("struct ffpMtlVProgInput");
        const size_t fragmentMark = whole.find("\n\n/* Fragment Shader */\n\n");
        ASSERT_NE(fragmentMark, std::string::npos);
        // The marker belongs to neither half. The vertex part ends where it begins, the fragment
        // part starts after its full length, and the shared header is put back in front of each
        // before comparing.
        const std::string vertexPart = whole.substr(vertexStart, fragmentMark - vertexStart);
        const std::string fragmentPart = whole.substr(fragmentMark + std::strlen("\n\n/* Fragment Shader */\n\n"));
        EXPECT_EQ(GenerateFixedFunctionVertexSource(keys[i].key), header + vertexPart);
        EXPECT_EQ(GenerateFixedFunctionFragmentSource(keys[i].key), header + fragmentPart);
        EXPECT_EQ(CheckMetalSyntax(whole, keys[i].name), "");
    }
    // The checker rejects what is not the language.
    EXPECT_NE(CheckMetalSyntax(header + "float4 broken = float4(1.0) * ;\n", "Broken"), "");
}

TEST_F(FixedFunctionMetalTest, SourcesFollowTheirKeysCaseByCase)
{
    auto vertex = [](const FixedFunctionStateMetal& key) { return GenerateFixedFunctionVertexSource(key); };
    auto fragment = [](const FixedFunctionStateMetal& key) { return GenerateFixedFunctionFragmentSource(key); };

    FixedFunctionStateMetal alpha = ffkeys::Stages(0);
    // Indexed by the test value minus 2. The shader discards what fails, so each entry is the
    // opposite of its comparison: value 2 passes smaller alphas and is written as >=, value 7
    // passes greater or equal ones and is written as <.
    const char* const negated[] = {" >= ", " != ", " > ", " <= ", " == ", " < "};
    for (int test = 2; test <= 7; ++test)
    {
        alpha.alphaTest = static_cast<uint8_t>(test);
        EXPECT_TRUE(FFSourceHas(fragment(alpha), std::string("    if(color.a") + negated[test - 2] +
                                                  "mtl_u.alphaTestReference.a)\n        discard_fragment();\n"))
            << test;
    }
    // Zero stands for no alpha test, so the discard has to vanish altogether rather than compare
    // against something.
    alpha.alphaTest = 0;
    EXPECT_FALSE(FFSourceHas(fragment(alpha), "discard_fragment"));

    // Lit without normals: ambient and emission only.
    FixedFunctionStateMetal lit = ffkeys::Stages(0);
    lit.flags = FixedFunctionStateMetal::kLighting;
    // One light is counted, yet without normals there is nothing to light with, so neither its
    // declaration nor its call may appear.
    lit.lightCount = 1;
    lit.lightTypes = 2;
    const std::string noNormals = vertex(lit);
    EXPECT_TRUE(FFSourceHas(noNormals, "\tfloat3 color = mtl_u.mat_emission.rgb + mtl_u.mat_ambient.rgb * "
                                    "mtl_u.lightmodel_ambient.rgb;\n"));
    EXPECT_FALSE(FFSourceHas(noNormals, "LightSourceParameters light0"));
    EXPECT_FALSE(FFSourceHas(noNormals, "computePointLight(light0"));
    EXPECT_FALSE(FFSourceHas(noNormals, "float4 color [[attribute"))
        << "lit without colour material: no colour input";
    EXPECT_TRUE(FFSourceHas(noNormals, "    float alpha = mtl_u.mat_diffuse.a;\n"));

    // Every light type, and the eye position only when a light needs it.
    lit.flags |= FixedFunctionStateMetal::kHasNormals;
    lit.lightCount = 3;
    // Read from the lowest digit: light 0 has type 0, light 1 type 1 and light 2 type 2, which the
    // three calls below confirm in that order.
    lit.lightTypes = 0x210; // spot, directional, point
    const std::string three = vertex(lit);
    EXPECT_TRUE(FFSourceHas(three, "\tcolor += computeSpotLight(light0, eyePosition, eyeNormal, mat);\n"));
    EXPECT_TRUE(FFSourceHas(three, "\tcolor += computeDirLight(light1, eyeNormal, mat);\n"));
    EXPECT_TRUE(FFSourceHas(three, "\tcolor += computePointLight(light2, eyePosition, eyeNormal, mat);\n"));
    EXPECT_TRUE(FFSourceHas(three, "    float4 eyePosition  = mtl_u.mv * mtl_i.pos;\n"));
    // Each digit becomes 1, making all three lights directional. The types and the flag are
    // separate fields of the key, so both are set to agree.
    lit.lightTypes = 0x111;
    lit.flags |= FixedFunctionStateMetal::kAllLightsDirectional;
    // The two spaces matter. The earlier positive check pins the same spelling, so this absence
    // cannot pass merely because the generator spaces the line differently.
    EXPECT_FALSE(FFSourceHas(vertex(lit), "eyePosition  ="));
    lit.flags |= FixedFunctionStateMetal::kColorMaterialEmission;
    // With the emission flag the vertex colour takes the place of the material's emission, while
    // the ambient term stays.
    EXPECT_TRUE(FFSourceHas(vertex(lit), "\tfloat3 color = vertexColor.rgb + mtl_u.mat_ambient.rgb"));
    EXPECT_FALSE(FFSourceHas(vertex(lit), "if (NdotL > 0.0)")) << "no separate specular";

    // A sphere map needs the eye position; a plain texture matrix does not project.
    FixedFunctionStateMetal sphere = ffkeys::Stages(2);
    // Only stage 1 samples. Stage 0 keeps a zero word, which is operation 0 on source 0, the
    // previous colour.
    sphere.colorCombiners[1] = sphere.alphaCombiners[1] = Word(kCombinerReplace, kCombinerSourceTexture);
    sphere.texGen[1] = 1;
    // Matrix bits come in pairs per stage: stage 0 has bits 0 and 1, so bit 2 is the first bit of
    // stage 1.
    sphere.textureMatrixBits = 1u << 2;
    const std::string sphereSource = vertex(sphere);
    EXPECT_TRUE(FFSourceHas(sphereSource, "    float4 eyePosition  = mtl_u.mv * mtl_i.pos;\n"));
    EXPECT_TRUE(FFSourceHas(sphereSource, "    mtl_o.texcoord1 = (mtl_u.matrix_texture1 * float4(texCoord, 0, 0)).xy;\n"));
    // The matrix bit stays set while the generation mode is cleared, so the difference in the
    // output comes from the mode alone. The result keeps xy without dividing by w.
    sphere.texGen[1] = 0;
    EXPECT_TRUE(FFSourceHas(vertex(sphere), "    mtl_o.texcoord1 = tmpTexCoord1.xy;\n"));
    // These combinations are not among the edge-case keys, so their syntax is checked here;
    // fragments of text alone would not show that the whole compiles.
    EXPECT_EQ(CheckMetalSyntax(GenerateFixedFunctionProgramSource(sphere), "Sphere"), "");
    EXPECT_EQ(CheckMetalSyntax(GenerateFixedFunctionProgramSource(lit), "ThreeLights"), "");
}

TEST_F(FixedFunctionMetalTest, CombinerExpressionsFollowTheOperationTable)
{
    // A is the texture, B the previous colour, C the vertex colour.
    struct Case
    {
        // An operand's low bit picks alpha and its next bit inverts the value. In Word(2, 1, 2, 0,
        // 3), operand 2 turns the texture into one minus its colour, and operand 3 turns the
        // previous colour into one minus its alpha.
        uint32_t word;
        // 0 writes all four channels, 1 only rgb and 2 only alpha. This decides the swizzles, and
        // for operation 6 also whether the texture's alpha is carried along: target 0 has to
        // supply it, target 1 does not.
        int target;
        const char* expected;
    } cases[] = {
        {Word(0, 1), 0, "        color = (texture).rgba;\n"},
        {Word(1, 1, 0, 0, 1), 1, "        color.rgb = (texture).rgb * (prev).aaa;\n"},
        {Word(2, 1, 2, 0, 3), 0, "        color = ((float4(1.0) - texture).rgba + (float4(1.0) - prev).aaaa);\n"},
        {Word(3, 1, 0, 0, 0), 2, "        color.a = ((texture).a + (prev).a - float(0.5));\n"},
        {Word(4, 1, 0, 0, 0, 4), 1, "        color.rgb = ((texture).rgb - (prev).rgb) * float(4.0);\n"},
        {Word3(0, 1, 0, 3), 0, "        color = mix((prev).rgba, (texture).rgba, (mtl_i.v_color).a);\n"},
        {Word(6, 1, 0, 0, 0), 0,
         "        color = float4(float3(4.0 * dot((texture).rgb - float3(0.5), (prev).rgb - float3(0.5))), "
         "(texture).a);\n"},
        {Word(6, 1, 0, 0, 0), 1,
         "        color.rgb = float3(4.0* dot((texture).rgb - float3(0.5), (prev).rgb - float3(0.5)));\n"},
        {Word(7, 1, 0, 0, 0), 0,
         "        color = float4(4.0 * dot((texture).rgb - float3(0.5), (prev).rgb - float3(0.5)));\n"},
        {Word3(1, 1, 0, 3), 1, "        color.rgb = ((texture).rgb * (mtl_i.v_color).aaa + (prev).rgb);\n"},
        {Word3(3, 1, 0, 3), 2, "        color.a = ((texture).a * (mtl_i.v_color).a - (prev).a);\n"},
        {Word(0, 2), 0, "        color = (mtl_u.textureEnvColor3).rgba;\n"},
    };
    for (const Case& c : cases)
    {
        std::ostringstream out;
        // The stage number 3 matters only to the last case, where it becomes part of the
        // constant's name, textureEnvColor3.
        WriteCombinerExpression(out, 3, c.word, c.target);
        EXPECT_EQ(out.str(), c.expected) << std::hex << c.word;
    }

    // The three-argument selection without an operation is operation 10.
    TestSupport::LogCapture log;
    std::ostringstream unknown;
    // An unknown operation still writes a valid white assignment, so the generated program stays
    // well formed while the error is logged.
    WriteCombinerExpression(unknown, 0, Word3(2, 1, 0, 3), 1);
    EXPECT_EQ(unknown.str(), "        color.rgb = float3(1.0);\n");
    EXPECT_TRUE(log.HasError("Error: Unknown combiner operation 10\n"));

    std::ostringstream source;
    // The arguments after the stream are stage, target, modifier and source. Source 5 is not
    // supported and is replaced by white, with the swizzle still applied.
    WriteCombinerArgument(source, 0, 0, 0, 5);
    EXPECT_EQ(source.str(), "(float4(1.0)).rgba");
    EXPECT_EQ(FFConsoleCount(log, "Error: Unsupported combiner source 5\n"), 1u);
    std::ostringstream bare;
    WriteCombinerArgument(bare, 0, 1, 5, 1);
    EXPECT_EQ(bare.str(), "(texture)") << "a modifier above 3 has no swizzle";

    FixedFunctionStateMetal key = ffkeys::Stages(2);
    key.colorCombiners[0] = Word(kCombinerModulate, kCombinerSourcePrevious, 0, kCombinerSourceConstant, 0);
    // The word names the texture as its first source, but selection 2 has no operation, so that
    // source must not count as a read.
    key.colorCombiners[1] = Word3(2, kCombinerSourceTexture, 0, 3);
    EXPECT_FALSE(FixedFunctionStageUsesTexture(key, 0));
    EXPECT_FALSE(FixedFunctionStageUsesTexture(key, 1)) << "an unknown operation reads nothing";
    // One of a stage's two words is enough: the colour word still reads nothing, and the alpha
    // word alone makes the stage sample.
    key.alphaCombiners[1] = Word(kCombinerReplace, kCombinerSourceTexture);
    EXPECT_TRUE(FixedFunctionStageUsesTexture(key, 1));
    EXPECT_FALSE(FixedFunctionStageUsesTexture(key, 2)) << "beyond the stage count";
}

TEST_F(FixedFunctionMetalTest, TheTwoUniformLayoutsDescribeTheBlocksTheProgramsRead)
{
    GpuProgramParameters* vertexLayout = nullptr;
    GpuProgramParameters* fragmentLayout = nullptr;
    RegisterFixedFunctionUniformLayouts(vertexLayout, fragmentLayout);
    ASSERT_NE(vertexLayout, nullptr);
    GpuProgramParameters* again = nullptr;
    GpuProgramParameters* againFragment = nullptr;
    RegisterFixedFunctionUniformLayouts(again, againFragment);
    // The same pointer comes back, so the layouts are shared and a caller must not delete or alter
    // them.
    EXPECT_EQ(again, vertexLayout) << "described once per process";

    ASSERT_EQ(vertexLayout->GetConstantBuffers().size(), 1u);
    const GpuProgramParameters::ConstantBuffer& vertexBlock = vertexLayout->GetConstantBuffers()[0];
    EXPECT_EQ(vertexBlock.name, FastPropertyName("ffpMtlVProgUniform"));
    // 12 matrices of 64 bytes end at 768, and 41 vectors of 16 bytes add 656, which gives 1424.
    EXPECT_EQ(vertexBlock.size, 1424);
    // Twelve matrices the device writes per draw, then 41 vectors.
    const int stateMatrices[] = {0, 1, 5, 14, 6, 7, 8, 9, 10, 11, 12, 13};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(vertexLayout->GetBuiltinParams().mat[stateMatrices[i]].gpuIndex, 64 * i) << i;
    EXPECT_EQ(vertexLayout->GetBuiltinParams().mat[2].gpuIndex, -1);
    EXPECT_EQ(vertexBlock.valueParams.size(), 41u);
    // A sample of the vectors that pins where each run starts or ends. Eight light colours from
    // 912 reach 1040, where the positions begin; the last attenuation at 1408 plus 16 bytes closes
    // the block at 1424.
    const struct
    {
        const char* name;
        int offset;
    } vectors[] = {{"_glesFogColor", 768},
                   {"_glesFogParams", 784},
                   {"glstate_lightmodel_ambient", 800},
                   {"_glesFFColor", 816},
                   {"_glesFrontMaterial.ambient", 832},
                   {"_glesFrontMaterial.emission", 896},
                   {"orvel_LightColor0", 912},
                   {"orvel_LightPosition0", 1040},
                   {"orvel_SpotDirection7", 1280},
                   {"orvel_LightAtten7", 1408}};
    for (const auto& v : vectors)
    {
        // Reset for each name, so that 0 proves the lookup wrote the buffer index.
        int cb = -1;
        const GpuProgramParameters::ValueParameter* param = vertexLayout->FindParam(FastPropertyName(v.name), &cb);
        ASSERT_NE(param, nullptr) << v.name;
        EXPECT_EQ(cb, 0);
        EXPECT_EQ(param->index, v.offset) << v.name;
        EXPECT_EQ(param->cols, 4);
    }

    const GpuProgramParameters::ConstantBuffer& fragmentBlock = fragmentLayout->GetConstantBuffers()[0];
    EXPECT_EQ(fragmentBlock.name, FastPropertyName("ffpMtlFShaderUniform"));
    // Five vectors of 16 bytes: four stage colours from 0 to 48 and the alpha reference at 64.
    EXPECT_EQ(fragmentBlock.size, 80);
    EXPECT_EQ(fragmentBlock.valueParams.size(), 5u);
    int cb = -1;
    EXPECT_EQ(fragmentLayout->FindParam(FastPropertyName("_glesTextureEnvColor3"), &cb)->index, 48);
    EXPECT_EQ(fragmentLayout->FindParam(FastPropertyName("_glesAlphaTestReference"), &cb)->index, 64);
    // There is no colour for a fifth stage, which is why a key whose stage 4 reads its constant
    // cannot compile.
    EXPECT_EQ(fragmentLayout->FindParam(FastPropertyName("_glesTextureEnvColor4"), &cb), nullptr);
}

// A later engine run builds the property-name table anew and hands out other
// ids for the same names: the layouts and programs name their uniforms by
// id, so those made under the old table are made again.
TEST_F(FixedFunctionMetalTest, ANameTableBuiltAnewHasTheLayoutsAndProgramsMadeAgainUnderIt)
{
    GpuProgramParameters* vertexLayout = nullptr;
    GpuProgramParameters* fragmentLayout = nullptr;
    RegisterFixedFunctionUniformLayouts(vertexLayout, fragmentLayout);
    ASSERT_NE(vertexLayout, nullptr);
    // Copied by value, because the layout it comes from is made again after the table is released.
    const FastPropertyName oldName = vertexLayout->GetConstantBuffers()[0].name;
    const FixedFunctionStateMetal key = ffkeys::EdgeCaseKeys()[4].key;
    ASSERT_NE(GetFixedFunctionProgramsMetal(key).vertex, nullptr);
    // Taken after the first generation, so the difference at the end counts only the work caused
    // by the new table.
    const int generations = FixedFunctionGenerationsMetal();

    FastPropertyName::ReleaseNameTable();
    GpuProgramParameters* vertexAgain = nullptr;
    GpuProgramParameters* fragmentAgain = nullptr;
    RegisterFixedFunctionUniformLayouts(vertexAgain, fragmentAgain);
    ASSERT_NE(vertexAgain, nullptr);
    EXPECT_EQ(vertexAgain->GetConstantBuffers()[0].name, FastPropertyName("ffpMtlVProgUniform"));
    EXPECT_NE(vertexAgain->GetConstantBuffers()[0].name, oldName) << "the new table's id";
    EXPECT_EQ(fragmentAgain->GetConstantBuffers()[0].name, FastPropertyName("ffpMtlFShaderUniform"));
    // The lookup has to come before the next Get call, which would generate the programs and hide
    // that the old ones were dropped. The final count of 1 also shows that looking up generates
    // nothing.
    FixedFunctionProgramsMetal looked;
    EXPECT_FALSE(LookupFixedFunctionProgramsMetal(key, looked)) << "the old table's programs are gone";
    ASSERT_NE(GetFixedFunctionProgramsMetal(key).vertex, nullptr);
    EXPECT_EQ(FixedFunctionGenerationsMetal() - generations, 1);
}

TEST_F(FixedFunctionMetalTest, EachKeyIsGeneratedAndCompiledOnceAndAFailureIsKept)
{
    const FixedFunctionStateMetal key = ffkeys::EdgeCaseKeys()[4].key;
    // Running totals may already hold work from other tests, so only differences are compared.
    const int generations = FixedFunctionGenerationsMetal();
    const int compiles = m_Metal->LibraryCompiles();
    const FixedFunctionProgramsMetal first = GetFixedFunctionProgramsMetal(key);
    ASSERT_NE(first.vertex, nullptr);
    ASSERT_NE(first.fragment, nullptr);
    EXPECT_EQ(first.vertex->GetStage(), kShaderVertex);
    EXPECT_EQ(first.vertex->GetFunction(0)->Name(), "ffpMtlVProgMain");
    EXPECT_EQ(first.fragment->GetFunction(0)->Name(), "ffpMtlFShaderMain");
    // Both entry points come from one source text, so a key costs one compile and not two.
    EXPECT_EQ(first.vertex->GetFunction(0)->Library(), first.fragment->GetFunction(0)->Library()) << "one library";
    for (int round = 0; round < 3; ++round)
    {
        const FixedFunctionProgramsMetal again = GetFixedFunctionProgramsMetal(key);
        EXPECT_EQ(again.vertex, first.vertex);
        EXPECT_EQ(again.fragment, first.fragment);
    }
    EXPECT_EQ(FixedFunctionGenerationsMetal() - generations, 1);
    EXPECT_EQ(m_Metal->LibraryCompiles() - compiles, 1);
    FixedFunctionProgramsMetal looked;
    EXPECT_TRUE(LookupFixedFunctionProgramsMetal(key, looked));
    EXPECT_EQ(looked.vertex, first.vertex);

    // A fifth stage reading its constant colour names a member the block
    // lacks: the compile fails once, and the key keeps its null pair.
    FixedFunctionStateMetal fifth = ffkeys::Stages(5);
    fifth.colorCombiners[4] = fifth.alphaCombiners[4] =
        Word(kCombinerModulate, kCombinerSourcePrevious, 0, kCombinerSourceConstant, 0);
    TestSupport::LogCapture log;
    // Two requests for the failing key must add a single compile. The null pair is remembered like
    // a good one, so a broken key is not compiled again at each draw.
    const int before = m_Metal->LibraryCompiles();
    for (int round = 0; round < 2; ++round)
    {
        const FixedFunctionProgramsMetal failed = GetFixedFunctionProgramsMetal(fifth);
        EXPECT_EQ(failed.vertex, nullptr);
        EXPECT_EQ(failed.fragment, nullptr);
    }
    EXPECT_EQ(m_Metal->LibraryCompiles() - before, 1);
    EXPECT_GT(FFConsoleCount(log, "textureEnvColor4"), 0u) << "the compile error is printed with the source";
}

namespace
{
// Adds to the device fixture what a pass without programs needs: stages with textures, and a quad
// to draw. The mesh and combiners are owned here and have to be deleted through the device before
// the base class tears it down.
class FixedFunctionMetalDeviceTest : public MetalDeviceTest
{
protected:
    void TearDown() override
    {
        if (m_Vbo != nullptr)
            m_Device->DeleteVBO(m_Vbo);
        if (m_Combiners.IsValid())
            m_Device->DeleteTextureCombiners(m_Combiners);
        MetalDeviceTest::TearDown();
        ReleaseFixedFunctionProgramsMetal();
    }

    // Stages of a pass without programs, applied as the pass applies them:
    // each replaces by its texture unless told otherwise; the texture of
    // stage n is id 100 + n.
    void SetStages(std::vector<TextureStageRecord> stages, std::vector<int> dimensions = {})
    {
        // Stages without a given dimension become 2D; a list longer than the stages is cut to
        // their count.
        dimensions.resize(stages.size(), kTexDim2D);
        m_Stages = std::move(stages);
        if (m_Combiners.IsValid())
            m_Device->DeleteTextureCombiners(m_Combiners);
        m_Combiners = m_Device->CreateTextureCombiners(int(m_Stages.size()), m_Stages.data(), nullptr, false, false);
        // 88 bytes is the stride of one binding, used both for this size and for each write below,
        // so the two must change together.
        std::vector<uint8_t> bindings(88 * m_Stages.size());
        // Exact binary fractions, so the draw test can compare them for equality when it reads
        // them back from the fragment block.
        std::vector<Vector4f> colors(m_Stages.size(), Vector4f(0.5F, 0.25F, 0.125F, 1.0F));
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (size_t n = 0; n < m_Stages.size(); ++n)
            WriteTextureBindingBytes(bindings.data() + 88 * n, 100 + n, -1, 0.0F,
                                     static_cast<uint16_t>(dimensions[n] | 0x100), identity);
        m_Device->ApplyPassTexturesThreadable(m_Combiners, bindings.data(), colors.data());
        // A pass without programs, as applying it binds them.
        m_Device->SetShadersRenderThread(GpuShaderPrograms());
    }

    // True only if this call recorded exactly one indexed draw. A skipped draw gives false, which
    // is how the tests see a pipeline that could not be made.
    bool DrawQuad(const ChannelAssigns& channels)
    {
        if (m_Vbo == nullptr)
            m_Vbo = MakeQuadMesh(1, true);
        // Counts in the latest pass, and gives 0 before any pass exists, because the first draw
        // may be the one that opens it.
        auto draws = [this] {
            return CurrentPasses().empty() ? size_t(0)
                                           : CurrentPasses().back()->CallsOf(MetalCallKind::DrawIndexedPrimitives).size();
        };
        const size_t before = draws();
        m_Vbo->DrawVBO(channels, 0, 4, kPrimitiveQuads, 0, 4);
        return draws() == before + 1;
    }

    MetalVBO* m_Vbo = nullptr;
    TextureCombinersHandle m_Combiners;
    std::vector<TextureStageRecord> m_Stages;
};
} // namespace

TEST_F(FixedFunctionMetalDeviceTest, TheKeyComesFromTheDeviceStateAndTheDrawsChannels)
{
    TextureStageRecord cube;
    // Only the colour word is replaced; the alpha word keeps the record's default.
    cube.colorCombiner = Word(kCombinerModulate, kCombinerSourceTexture, 0, kCombinerSourcePrimaryColor, 0);
    SetStages({TextureStageRecord(), cube}, {kTexDim2D, kTexDimCube});
    // Unit 1 gets generation mode 4 and no matrix, so the matrix bit expected later can come only
    // from the mode.
    m_Device->SetTextureTransform(1, kTexDimCube, 4, true, nullptr);
    GfxBlendState blend;
    blend.alphaTest = kFuncGreater;
    m_Device->SetBlendState(m_Device->CreateBlendState(blend), 0.5F);
    GfxFogParams fog;
    fog.mode = 3;
    m_Device->SetFog(fog);
    m_Device->SetFFLighting(true, true, 2);
    GfxVertexLight light;
    light.type = 1;
    m_Device->SetLight(0, light);
    // Turns off the lights from index 1 on, leaving the one directional light set before, hence a
    // count of 1.
    m_Device->DisableLights(1);
    // No colour channel is bound, which has to show up as the flag for missing vertex colours; the
    // bound normal sets the flag for normals.
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelNormal, kVertexCompNormal);

    FixedFunctionStateMetal key;
    m_Device->BuildFixedFunctionState(key, channels);
    EXPECT_EQ(key.stageCount, 2);
    // The default record replaces by its texture: scale 1 and source 1 give 0x01010000, and the
    // alpha word adds operand 1 to both arguments.
    EXPECT_EQ(key.colorCombiners[0], 0x01010000u);
    EXPECT_EQ(key.alphaCombiners[0], 0x01050004u);
    EXPECT_EQ(key.colorCombiners[1], cube.colorCombiner);
    // One bit per stage, so a cube texture in stage 1 alone gives 2.
    EXPECT_EQ(key.cubeStages, 2);
    EXPECT_EQ(key.texGen[1], 4u);
    EXPECT_EQ(key.textureMatrixBits, 1u << 2) << "a generation mode sets the stage's matrix bit";
    EXPECT_EQ(key.fogMode, 3);
    EXPECT_EQ(key.alphaTest, kFuncGreater);
    EXPECT_EQ(key.lightCount, 1);
    EXPECT_EQ(key.LightType(0), 1);
    const uint16_t flags = FixedFunctionStateMetal::kLighting | FixedFunctionStateMetal::kSeparateSpecular |
                           FixedFunctionStateMetal::kAllLightsDirectional | FixedFunctionStateMetal::kNoVertexColor |
                           FixedFunctionStateMetal::kColorMaterialAmbientDiffuse | FixedFunctionStateMetal::kHasNormals;
    // Compared whole, so a flag that should not be set fails the test as surely as a missing one.
    EXPECT_EQ(key.flags, flags);
    for (int n = 2; n < 8; ++n)
        EXPECT_EQ(key.colorCombiners[n], 0u) << "stages beyond the count stay zero";

    // Always and unset alpha tests store 0; an unknown colour material is reported.
    blend.alphaTest = kFuncAlways;
    m_Device->SetBlendState(m_Device->CreateBlendState(blend), 0.5F);
    m_Device->SetFFLighting(true, false, 3);
    TestSupport::LogCapture log;
    // The same key object is filled again, so the earlier alpha test and colour material flag must
    // be overwritten rather than left behind.
    m_Device->BuildFixedFunctionState(key, channels);
    EXPECT_EQ(key.alphaTest, 0);
    EXPECT_TRUE(log.HasError("Unsupported color material mode"));
    EXPECT_EQ(key.flags & (FixedFunctionStateMetal::kColorMaterialAmbientDiffuse |
                           FixedFunctionStateMetal::kColorMaterialEmission),
              0);
}

TEST_F(FixedFunctionMetalDeviceTest, PassesWithoutProgramsDrawWithTheGeneratedPairAndItsUniforms)
{
    StartFrame(1);
    SetStages({TextureStageRecord()});
    GfxBlendState blend;
    blend.alphaTest = kFuncLess;
    m_Device->SetBlendState(m_Device->CreateBlendState(blend), 0.25F);
    const float ffColor[4] = {0.1F, 0.2F, 0.3F, 0.4F};
    m_Device->SetColor(ffColor);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, kVertexCompVertex);
    channels.Bind(kShaderChannelTexCoord0, kVertexCompTexCoord0);
    const int generations = FixedFunctionGenerationsMetal();
    ASSERT_TRUE(DrawQuad(channels));
    // The second identical draw must reuse both the generated programs and the pipeline, as the
    // counts of 1 below require.
    ASSERT_TRUE(DrawQuad(channels));
    EXPECT_EQ(FixedFunctionGenerationsMetal() - generations, 1);
    EXPECT_TRUE(m_Device->UsesFixedFunctionPrograms());
    EXPECT_EQ(m_Device->PipelineStateCount(), 1u);
    const auto pipelines = CurrentPasses().back()->CallsOf(MetalCallKind::SetRenderPipelineState);
    const MTLRenderPipelineDescriptor& pipeline =
        static_cast<const MTLRenderPipelineState*>(pipelines[0]->object)->Descriptor();
    ASSERT_NE(pipeline.vertexFunction, nullptr);
    EXPECT_EQ(pipeline.vertexFunction->Name(), "ffpMtlVProgMain");
    EXPECT_EQ(pipeline.fragmentFunction->Name(), "ffpMtlFShaderMain");
    EXPECT_TRUE(FFSourceHas(pipeline.fragmentFunction->Library()->Source(), "discard_fragment();"));

    // The bound blocks hold the built-in values by the layouts.
    const MetalRecordedCall* vertexBlock = nullptr;
    // The loop keeps the last binding of index 0, the one in force after the final draw.
    for (const MetalRecordedCall* call : CurrentPasses().back()->CallsOf(MetalCallKind::SetVertexBuffer))
        if (call->index == 0)
            vertexBlock = call;
    ASSERT_NE(vertexBlock, nullptr);
    // The block lies inside a larger buffer, so the binding's offset is added to the buffer's
    // start before any field is read.
    const uint8_t* vertexBytes =
        static_cast<const uint8_t*>(static_cast<const MTLBuffer*>(vertexBlock->object)->Contents()) + vertexBlock->offset;
    // 816 is the offset the vertex layout gives to _glesFFColor.
    EXPECT_EQ(std::memcmp(vertexBytes + 816, ffColor, 16), 0) << "ff_color";
    const MetalRecordedCall* fragmentBlock = nullptr;
    for (const MetalRecordedCall* call : CurrentPasses().back()->CallsOf(MetalCallKind::SetFragmentBuffer))
        if (call->index == 0)
            fragmentBlock = call;
    ASSERT_NE(fragmentBlock, nullptr);
    const float* fragmentFloats = reinterpret_cast<const float*>(
        static_cast<const uint8_t*>(static_cast<const MTLBuffer*>(fragmentBlock->object)->Contents()) +
        fragmentBlock->offset);
    EXPECT_EQ(fragmentFloats[0], 0.5F) << "the stage's constant colour";
    EXPECT_EQ(fragmentFloats[2], 0.125F);
    // The alpha reference starts at byte 64, which is float 16, and the program reads its fourth
    // component.
    EXPECT_EQ(fragmentFloats[16 + 3], 0.25F) << "the alpha reference";
    // 1424 is also the vertex block's size, so the two lie back to back with no gap.
    EXPECT_EQ(fragmentBlock->offset - vertexBlock->offset, 1424u) << "the fragment block follows the vertex one";

    // A fifth stage that reads its constant colour cannot compile: its draws are skipped.
    TextureStageRecord constant;
    constant.colorCombiner = constant.alphaCombiner =
        Word(kCombinerModulate, kCombinerSourcePrevious, 0, kCombinerSourceConstant, 0);
    // Four default stages push the constant-reading one to index 4, the first without a colour in
    // the fragment block.
    SetStages({TextureStageRecord(), TextureStageRecord(), TextureStageRecord(), TextureStageRecord(), constant});
    TestSupport::LogCapture log;
    const int compiles = m_Metal->LibraryCompiles();
    EXPECT_FALSE(DrawQuad(channels));
    EXPECT_FALSE(DrawQuad(channels));
    // Two skipped draws cost one compile and, as the next check shows, one printed error: the
    // failure is kept and not repeated at each draw.
    EXPECT_EQ(m_Metal->LibraryCompiles() - compiles, 1);
    EXPECT_EQ(FFConsoleCount(log, "Metal: Error creating pipeline state"), 1u);
    EndFrame(1);
    ReleaseCommitted();
}
