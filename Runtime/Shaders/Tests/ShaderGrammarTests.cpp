/*
 * Checks the tree that parsing gives for shader texts: properties, render state, tags, passes,
 * programs and channel bindings, and the messages for faulty input. Most tests wrap a fragment
 * with InPass, parse it, and compare the one resulting pass with expected numbers, which thereby
 * fix how each word of the language is stored. Some messages end the parse without a tree while
 * others leave the tree intact, so tests check both the tree and the messages. Tag ids, property
 * names and keywords are looked up through global functions; the test that fills the keyword table
 * therefore releases it before and after.
 */
#include <gtest/gtest.h>
#include <string>
#include "Runtime/Core/Shaders.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Tests/ShaderParseSupport.h"

using namespace Teolin;

TEST(ShaderGrammarTest, EmptyPassHasTheDefaultState)
{
    const ParseOutcome outcome = Parse("Shader \"Plain\" { SubShader { Pass { } } }");
    ASSERT_NE(outcome.shader, nullptr) << outcome.Messages();
    EXPECT_TRUE(outcome.errors.Empty());
    EXPECT_EQ(outcome.shader->name, "Plain");
    // The name can also be asked for globally after the parse, apart from the tree.
    EXPECT_EQ(CurrentShaderName(), "Plain");
    const ParserPass* pass = OnlyPass(outcome);
    ASSERT_NE(pass, nullptr);
    const ParserPassState defaults = MakeDefaultPassState();
    // The comparison covers the render state as a whole; the lines after it pin single defaults to
    // real values, since a mistake made in both states would go unnoticed here.
    EXPECT_TRUE(pass->state.SameRenderState(defaults));
    EXPECT_EQ(pass->state.zTest, ShaderFloatValue::Literal(4));
    // Fog start has no literal default but reads a built-in property. The check against -1, which
    // stands for "no property", makes sure that the two equal indices are real ones.
    EXPECT_EQ(pass->state.fogStart.prop, FastPropertyName("orvel_FogStart").index);
    EXPECT_NE(pass->state.fogStart.prop, -1);
    EXPECT_TRUE(pass->stages.empty());
    for (const ParserProgram* program : pass->programs)
        EXPECT_EQ(program, nullptr);
}

TEST(ShaderGrammarTest, SyntaxErrorsReportTheirLineAndGiveNoTree)
{
    const struct
    {
        const char* text;
        int line;
    } cases[] = {
        {"Shader \"S\" {\nSubShader {\n}\n}", 3},
        {"", 1},
        {"Shader \"S\" {\n SubShader { Pass {\n SetTexture [_T]\n Lighting On\n } } }", 4},
        {"Shader \"S\" { Properties {\n _T (\"T\", 2D) = \"white\"\n _C (\"C\", Color) = (1,1,1,1)\n } }", 3},
        {"Shader \"S\" { Properties {\n _T (\"T\", 2D) = \"white\"\n _R (\"R\", Range(0, 1)) = 1\n } }", 3},
    };
    for (const auto& c : cases)
    {
        const ParseOutcome outcome = Parse(c.text);
        EXPECT_EQ(outcome.shader, nullptr) << c.text;
        EXPECT_TRUE(outcome.HasMessage("Parse error: syntax error", c.line)) << c.text << "\n" << outcome.Messages();
        // The parse stops at the first syntax error, so no follow-up messages are expected.
        EXPECT_EQ(outcome.errors.Size(), 1u) << outcome.Messages();
    }
}

TEST(ShaderGrammarTest, TexturePropertyWithoutBracesKeepsTheTextureVocabulary)
{
    // The order of the properties matters. "_F" may follow the texture without braces because
    // Float is still understood there, whereas Range and Color come only after "_U", whose empty
    // braces close the texture block.
    const ParseOutcome outcome = Parse(
        "Shader \"S\" { Properties {\n"
        " [HideInInspector] [Header] _T (\"T\", 2D) = \"white\"\n"
        " _F (\"F\", Float) = 0.5\n"
        " _B (\"B\", Cube) = \"black\" { TexGen CubeReflect Matrix [_M] }\n"
        " _V (\"V\", Vector) = (1, 2, 3)\n"
        " _U (\"U\", Any) = \"\" {}\n"
        " _R (\"R\", Range(0, 2)) = 1\n"
        " _C (\"C\", Color) = (0.1, 0.2, 0.3, 0.4)\n"
        "} Fallback Off }");
    ASSERT_NE(outcome.shader, nullptr) << outcome.Messages();
    const ParserPropertyList& properties = outcome.shader->properties;
    ASSERT_EQ(properties.size(), 7u);
    EXPECT_EQ(properties[0].kind, kParserPropTexture);
    // HideInInspector turns into a flag and does not appear among the attributes, which is why
    // only "Header" is left there.
    EXPECT_EQ(properties[0].flags, kParserPropFlagHideInInspector);
    ASSERT_EQ(properties[0].attributes.size(), 1u);
    EXPECT_EQ(properties[0].attributes[0], "Header");
    EXPECT_EQ(properties[0].texture.dimension, 2);
    EXPECT_EQ(properties[0].texture.defaultTexture, "white");
    EXPECT_EQ(properties[1].kind, kParserPropFloat);
    EXPECT_EQ(properties[1].value[0], 0.5F);
    EXPECT_EQ(properties[2].texture.dimension, 4);
    EXPECT_EQ(properties[2].texture.texGenMode, 4);
    EXPECT_EQ(properties[2].texture.matrixName, "_M");
    EXPECT_EQ(properties[3].kind, kParserPropVector);
    // The text gives three numbers for the vector; the missing fourth becomes 1.
    EXPECT_EQ(properties[3].value[3], 1.0F);
    EXPECT_EQ(properties[4].texture.dimension, 5);
    EXPECT_EQ(properties[5].kind, kParserPropRange);
    // A range keeps its default first and then its limits: "Range(0, 2) = 1" is stored as 1, 0, 2.
    EXPECT_EQ(properties[5].value[0], 1.0F);
    EXPECT_EQ(properties[5].value[1], 0.0F);
    EXPECT_EQ(properties[5].value[2], 2.0F);
    EXPECT_EQ(properties[6].kind, kParserPropColor);
    EXPECT_EQ(properties[6].value[2], 0.3F);
    // Turning the fallback off is enough for a valid shader, even with no subshader at all.
    EXPECT_TRUE(outcome.shader->fallbackOff);
    EXPECT_TRUE(outcome.shader->subShaders.empty());
}

TEST(ShaderGrammarTest, CombinerWords)
{
    // Each combine is packed into one word for color and one for alpha. Without a comma both words
    // are the same; with one, the part behind it sets alpha alone. The top byte is 1, or 2 under
    // Double and 4 under Quad, so "Texture * Primary" goes from 0x01010103 to 0x02010103 when
    // doubled. The last three cases differ only in how Constant is joined on, which moves the word
    // from 0x0101A302 to 0x0101C302 and 0x0101E302.
    const struct
    {
        const char* combine;
        uint32_t color;
        uint32_t alpha;
    } cases[] = {
        {"Combine Texture * Primary Double", 0x02010103u, 0x02010103u},
        {"Combine Texture * Primary, Texture", 0x01010103u, 0x01050004u},
        {"Combine Previous", 0x01000000u, 0x01000000u},
        {"Combine Texture + Constant Quad", 0x04010202u, 0x04010202u},
        {"Combine Texture + - Primary", 0x01010303u, 0x01010303u},
        {"Combine One - Texture - Primary", 0x01090403u, 0x01090403u},
        {"Combine Texture Dot3 Primary", 0x01010603u, 0x01010603u},
        {"Combine Texture Dot3rgba Primary", 0x01010703u, 0x01010703u},
        {"Combine Texture Lerp (Constant Alpha) Previous", 0x01018600u, 0x01018600u},
        {"Combine Texture * Primary + Constant", 0x0101A302u, 0x0101A302u},
        {"Combine Texture * Primary + - Constant", 0x0101C302u, 0x0101C302u},
        {"Combine Texture * Primary - Constant", 0x0101E302u, 0x0101E302u},
    };
    for (const auto& c : cases)
    {
        const ParseOutcome outcome = Parse(InPass(std::string("Cull Off SetTexture [_MainTex] { ") + c.combine + " }"));
        const ParserPass* pass = OnlyPass(outcome);
        ASSERT_NE(pass, nullptr) << c.combine << "\n" << outcome.Messages();
        // The command before the stage must still reach the pass, so entering SetTexture may not
        // disturb the state read so far.
        EXPECT_EQ(pass->state.cull, ShaderFloatValue::Literal(0));
        ASSERT_EQ(pass->stages.size(), 1u);
        EXPECT_EQ(pass->stages[0].texture, FastPropertyName("_MainTex").index);
        EXPECT_EQ(pass->stages[0].colorCombiner, c.color) << c.combine;
        EXPECT_EQ(pass->stages[0].alphaCombiner, c.alpha) << c.combine;
    }
}

TEST(ShaderGrammarTest, RenderStateCommands)
{
    // The commands share one pass to show that they can follow each other in any mixture;
    // "Material", "Fog" and "Stencil" open blocks with words of their own and must hand back to
    // the pass afterwards.
    const ParseOutcome outcome = Parse(InPass(
        "Blend SrcAlpha OneMinusSrcAlpha\n"
        "ZTest [_ZT]\n"
        "Name \"base\"\n"
        "ColorMask RGB\n"
        "AlphaTest Greater 0.5\n"
        "Offset -1, [_Units]\n"
        "BlendOp RevSub, Max\n"
        "Color (1, 0.5, [_G])\n"
        "Lighting On SeparateSpecular Off ColorMaterial AmbientAndDiffuse\n"
        "Material { Diffuse [_Diff] Shininess 3 }\n"
        "Fog { Mode Linear Color (1,1,1,1) Range 1, 2 Density 0.5 }\n"
        "Stencil { Ref 3 Comp Equal Pass Replace ZFailBack DecrWrap }\n"
        "GpuProgramID 77 LOD 300\n"
        "Tags { \"LightMode\" = \"ForwardBase\" }"));
    const ParserPass* pass = OnlyPass(outcome);
    ASSERT_NE(pass, nullptr) << outcome.Messages();
    const ParserPassState& s = pass->state;
    EXPECT_EQ(s.srcBlend, ShaderFloatValue::Literal(5));
    EXPECT_EQ(s.dstBlend, ShaderFloatValue::Literal(10));
    // Two blend factors serve for color and alpha alike, so the alpha pair repeats 5 and 10.
    EXPECT_EQ(s.srcBlendAlpha, ShaderFloatValue::Literal(5));
    EXPECT_EQ(s.dstBlendAlpha, ShaderFloatValue::Literal(10));
    // A value in brackets is stored as 0 together with the index of the property to read, while a
    // literal has a number and no property.
    EXPECT_EQ(s.zTest, ShaderFloatValue(0, FastPropertyName("_ZT").index));
    // Pass names are stored in upper case, so "base" is found as "BASE".
    EXPECT_EQ(s.name, "BASE");
    // The mask is a sum of channel bits: all four give 15 and A alone is 1, which leaves 14 for
    // RGB.
    EXPECT_EQ(s.colorMask, ShaderFloatValue::Literal(14));
    EXPECT_EQ(s.alphaTestFunc, ShaderFloatValue::Literal(5));
    EXPECT_EQ(s.alphaTestRef, ShaderFloatValue::Literal(0.5F));
    EXPECT_EQ(s.offsetFactor, ShaderFloatValue::Literal(-1));
    EXPECT_EQ(s.offsetUnits, ShaderFloatValue(0, FastPropertyName("_Units").index));
    // With two operations the first goes to color and the second to alpha.
    EXPECT_EQ(s.blendOp, ShaderFloatValue::Literal(2));
    EXPECT_EQ(s.blendOpAlpha, ShaderFloatValue::Literal(4));
    EXPECT_EQ(s.color.comps[1], ShaderFloatValue::Literal(0.5F));
    EXPECT_EQ(s.color.comps[2], ShaderFloatValue(0, FastPropertyName("_G").index));
    // A fourth color component that is left out becomes 1.
    EXPECT_EQ(s.color.comps[3], ShaderFloatValue::Literal(1));
    EXPECT_TRUE(s.lighting);
    EXPECT_FALSE(s.separateSpecular);
    EXPECT_EQ(s.colorMaterial, 2);
    EXPECT_EQ(s.diffuse.prop, FastPropertyName("_Diff").index);
    EXPECT_EQ(s.shininess, ShaderFloatValue::Literal(3));
    EXPECT_EQ(s.fogMode, 1);
    // "Range 1, 2" fills the start and the end together, replacing the built-in property that
    // start reads by default.
    EXPECT_EQ(s.fogStart, ShaderFloatValue::Literal(1));
    EXPECT_EQ(s.fogEnd, ShaderFloatValue::Literal(2));
    EXPECT_EQ(s.fogDensity, ShaderFloatValue::Literal(0.5F));
    // A literal color refers to no property, hence -1.
    EXPECT_EQ(s.fogColor.prop, -1);
    EXPECT_EQ(s.stencilRef, ShaderFloatValue::Literal(3));
    // Words without a face suffix go to row 0 and "ZFailBack" goes to row 2. Row 1 keeps its
    // comparison of 8, so a plain "Comp Equal" is not copied to the other rows by the parser.
    EXPECT_EQ(s.stencilOp[0][ParserPassState::kStencilComp], ShaderFloatValue::Literal(3));
    EXPECT_EQ(s.stencilOp[0][ParserPassState::kStencilPass], ShaderFloatValue::Literal(2));
    EXPECT_EQ(s.stencilOp[2][ParserPassState::kStencilZFail], ShaderFloatValue::Literal(7));
    EXPECT_EQ(s.stencilOp[1][ParserPassState::kStencilComp], ShaderFloatValue::Literal(8));
    EXPECT_EQ(s.gpuProgramID, 77);
    EXPECT_EQ(s.lod, 300);
    // Tag ids ignore case, for keys and values alike: "LightMode" is found as "LIGHTMODE".
    EXPECT_EQ(s.tags.at(GetShaderTagID("LIGHTMODE")), GetShaderTagID("forwardbase"));

    const ParseOutcome off = Parse(InPass("Blend Off ZTest Off Cull Front ZWrite Off AlphaTest On 0.25"));
    const ParserPass* offPass = OnlyPass(off);
    ASSERT_NE(offPass, nullptr) << off.Messages();
    // "Blend Off" is stored as the factors 1 and 0, which leave the source color unchanged and
    // drop the destination.
    EXPECT_EQ(offPass->state.srcBlend, ShaderFloatValue::Literal(1));
    EXPECT_EQ(offPass->state.dstBlendAlpha, ShaderFloatValue::Literal(0));
    EXPECT_EQ(offPass->state.zTest, ShaderFloatValue::Literal(0));
    EXPECT_EQ(offPass->state.cull, ShaderFloatValue::Literal(1));
    EXPECT_EQ(offPass->state.zWrite, ShaderFloatValue::Literal(0));
    // "AlphaTest On" names no comparison and is stored as 4, whereas "Greater" above gave 5.
    EXPECT_EQ(offPass->state.alphaTestFunc, ShaderFloatValue::Literal(4));
}

TEST(ShaderGrammarTest, StateIsInheritedByBlocksAndCategoryTagsWin)
{
    // Blocks take over the state as it stands where they are written. "ZWrite Off" comes between
    // the two passes, so it reaches only the second, and the "Cull Off" inside the first pass ends
    // with that pass.
    const ParseOutcome outcome = Parse(
        "Shader \"S\" {\n"
        "Category {\n"
        "  Tags { \"Queue\" = \"Transparent\" } ColorMask A LOD 100\n"
        "  SubShader {\n"
        "    Tags { \"Queue\" = \"Geometry\" \"Other\" = \"X\" }\n"
        "    Pass { Cull Off }\n"
        "    ZWrite Off\n"
        "    Pass { }\n"
        "  }\n"
        "}\n"
        "SubShader { Pass { } }\n"
        "Fallback \"Diffuse\", 3\n"
        "CustomEditor \"Ed\" Dependency \"A\" = \"B\"\n"
        "}");
    ASSERT_NE(outcome.shader, nullptr) << outcome.Messages();
    ASSERT_EQ(outcome.shader->subShaders.size(), 2u);
    const ParserSubShader& first = *outcome.shader->subShaders[0];
    // The category set "Queue" before the subshader did, and a key that is already set is not
    // overwritten from inside.
    EXPECT_EQ(first.tags.at(GetShaderTagID("Queue")), GetShaderTagID("Transparent"));
    EXPECT_EQ(first.tags.at(GetShaderTagID("Other")), GetShaderTagID("X"));
    EXPECT_EQ(first.lod, 100);
    ASSERT_EQ(first.passes.size(), 2u);
    // The list holds the common base of the pass kinds, so this cast is right only for entries
    // written as a plain Pass.
    const ParserPass& a = static_cast<const ParserPass&>(*first.passes[0]);
    const ParserPass& b = static_cast<const ParserPass&>(*first.passes[1]);
    EXPECT_EQ(a.state.colorMask, ShaderFloatValue::Literal(1));
    EXPECT_EQ(a.state.cull, ShaderFloatValue::Literal(0));
    EXPECT_EQ(a.state.zWrite, ShaderFloatValue::Literal(1));
    EXPECT_EQ(a.state.lod, 100);
    // 2 is the default, while the first pass has 0: its "Cull Off" has not leaked into its
    // neighbour.
    EXPECT_EQ(b.state.cull, ShaderFloatValue::Literal(2));
    EXPECT_EQ(b.state.zWrite, ShaderFloatValue::Literal(0));
    // Nothing set inside the category leaks out of it.
    const ParserSubShader& second = *outcome.shader->subShaders[1];
    EXPECT_TRUE(second.tags.empty());
    EXPECT_EQ(static_cast<const ParserPass&>(*second.passes[0]).state.colorMask, ShaderFloatValue::Literal(15));
    // The number after the fallback name has to be accepted by the parse, but only the name is
    // compared.
    EXPECT_EQ(outcome.shader->fallbackName, "Diffuse");
    EXPECT_EQ(outcome.shader->customEditorName, "Ed");
    ASSERT_EQ(outcome.shader->dependencies.size(), 1u);
    EXPECT_EQ(outcome.shader->dependencies[0].second, "B");
}

// Within one Tags block a repeated key keeps its last value; a later block
// adds only keys not set yet, for passes and grab passes alike.
TEST(ShaderGrammarTest, TagsRepeatedInABlockKeepTheLastValueAndLaterBlocksOnlyAdd)
{
    const ParseOutcome outcome = Parse(
        "Shader \"S\" { SubShader {\n"
        " Tags { \"Queue\" = \"A\" \"Kind\" = \"K\" \"Queue\" = \"B\" }\n"
        " Tags { \"Queue\" = \"C\" \"Late\" = \"L\" }\n"
        " Pass { Tags { \"Mode\" = \"M1\" \"Mode\" = \"M2\" \"Kind\" = \"Other\" } }\n"
        " GrabPass { Tags { \"G\" = \"1\" \"G\" = \"2\" } Tags { \"G\" = \"3\" \"H\" = \"4\" } }\n"
        "} }");
    ASSERT_NE(outcome.shader, nullptr) << outcome.Messages();
    const ParserSubShader& sub = *outcome.shader->subShaders[0];
    // Three keys remain: "Queue" with "B", the last value in the first block, then "Kind", and
    // "Late" as the only new key of the second block. The later "C" for "Queue" is dropped.
    ASSERT_EQ(sub.tags.size(), 3u);
    EXPECT_EQ(sub.tags.at(GetShaderTagID("Queue")), GetShaderTagID("B"));
    EXPECT_EQ(sub.tags.at(GetShaderTagID("Kind")), GetShaderTagID("K"));
    EXPECT_EQ(sub.tags.at(GetShaderTagID("Late")), GetShaderTagID("L"));
    ASSERT_EQ(sub.passes.size(), 2u);
    const ParserPass& pass = static_cast<const ParserPass&>(*sub.passes[0]);
    // The pass inherits the three keys of its subshader and adds "Mode". Its own "Kind" comes too
    // late to replace the inherited "K".
    ASSERT_EQ(pass.state.tags.size(), 4u);
    EXPECT_EQ(pass.state.tags.at(GetShaderTagID("Mode")), GetShaderTagID("M2"));
    EXPECT_EQ(pass.state.tags.at(GetShaderTagID("Kind")), GetShaderTagID("K"));
    const ParserGrabPass& grab = static_cast<const ParserGrabPass&>(*sub.passes[1]);
    // Only the grab pass's own two keys are there; unlike a plain pass, it does not receive the
    // tags of the subshader.
    ASSERT_EQ(grab.tags.size(), 2u);
    EXPECT_EQ(grab.tags.at(GetShaderTagID("G")), GetShaderTagID("2"));
    EXPECT_EQ(grab.tags.at(GetShaderTagID("H")), GetShaderTagID("4"));
}

// A parse that stops inside a pass list, a stage list, a Tags or a Keywords
// block leaves nothing of it to the next parse.
TEST(ShaderGrammarTest, AParseStoppedInsideAListLeavesNothingToTheNext)
{
    // Each text breaks off after at least one entry of the open list has been read, so there is
    // something that could be left behind. The stops come inside a third pass, a second stage, a
    // tag that lacks its value and a keyword list.
    const char* const broken[] = {
        "Shader \"S\" { SubShader { Pass { } GrabPass { } Pass { Cull ( } } }",
        "Shader \"S\" { SubShader { Pass { SetTexture [_A] SetTexture [_B] { Combine ( } } } }",
        "Shader \"S\" { SubShader { Pass { } Tags { \"Leak\" = \"Yes\" \"Half\" = } } }",
        "Shader \"S\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { Keywords { \"SPOT\" ( } } } } } }",
    };
    for (const char* text : broken)
    {
        const ParseOutcome failed = Parse(text);
        EXPECT_EQ(failed.shader, nullptr) << text;
        EXPECT_EQ(failed.errors.Size(), 1u) << failed.Messages();

        // This text has one tag and one stage, so a leftover entry from the failed parse would
        // show as a count of two or as a wrong first element.
        const ParseOutcome outcome = Parse(
            "Shader \"S\" { SubShader { Tags { \"Queue\" = \"Q\" } Pass { SetTexture [_C] {} } } }");
        const ParserPass* pass = OnlyPass(outcome);
        ASSERT_NE(pass, nullptr) << text << "\n" << outcome.Messages();
        ASSERT_EQ(outcome.shader->subShaders[0]->tags.size(), 1u) << text;
        EXPECT_EQ(outcome.shader->subShaders[0]->tags.count(GetShaderTagID("Leak")), 0u) << text;
        ASSERT_EQ(pass->stages.size(), 1u) << text;
        EXPECT_EQ(pass->stages[0].texture, FastPropertyName("_C").index) << text;
    }
}

TEST(ShaderGrammarTest, GrabAndUsePasses)
{
    const ParseOutcome outcome = Parse(
        "Shader \"S\" { SubShader { GrabPass { Name \"grab\" \"_Grabbed\" Tags { \"A\" = \"B\" } }\n"
        " UsePass \"Other/BASE\" } }");
    ASSERT_NE(outcome.shader, nullptr) << outcome.Messages();
    const auto& passes = outcome.shader->subShaders[0]->passes;
    ASSERT_EQ(passes.size(), 2u);
    // The kind is checked before the cast, since the cast itself does not notice a wrong type.
    ASSERT_EQ(passes[0]->kind, kParserPassGrab);
    const ParserGrabPass& grab = static_cast<const ParserGrabPass&>(*passes[0]);
    EXPECT_EQ(grab.name, "GRAB");
    // The texture name keeps its case, unlike the pass name above it, because it is used to name a
    // property.
    EXPECT_EQ(grab.textureName, "_Grabbed");
    EXPECT_EQ(grab.tags.size(), 1u);
    ASSERT_EQ(passes[1]->kind, kParserPassUse);
    // The path stays in one piece here; taking it apart into shader and pass is left to the build.
    EXPECT_EQ(static_cast<const ParserUsePass&>(*passes[1]).name, "Other/BASE");
}

TEST(ShaderGrammarTest, ProgramsPerKindWithMessagesThatDoNotStopTheParse)
{
    const ParseOutcome outcome = Parse(InPass(
        "Program \"vp\" { SubProgram \"gles \" { \"first\" } }\n"
        "Program \"xp\" { SubProgram \"gles \" { \"odd\" } }\n"
        "Program \"vp\" { SubProgram \"gles \" { \"second\" } }\n"
        "Program \"fp\" { SubProgram \"gles \" { \"frag\" } }"));
    const ParserPass* pass = OnlyPass(outcome);
    ASSERT_NE(pass, nullptr) << outcome.Messages();
    EXPECT_TRUE(outcome.HasMessage("Shader program of type 'vp' already exists", 6)) << outcome.Messages();
    EXPECT_TRUE(outcome.HasMessage("Shader program had errors", 5)) << outcome.Messages();
    // Errors are recorded and there is still a tree, so having a tree does not prove that the text
    // was free of errors.
    EXPECT_TRUE(outcome.errors.HasErrors());
    ASSERT_NE(pass->programs[1], nullptr);
    ASSERT_EQ(pass->programs[1]->subPrograms.size(), 1u);
    // The later program takes the place of the first instead of being added to it.
    EXPECT_EQ(pass->programs[1]->subPrograms[0]->programText, "second");
    ASSERT_NE(pass->programs[2], nullptr);
    // Slot 1 belongs to "vp" and slot 2 to "fp"; the program of unknown kind must not end up in
    // one of the others.
    EXPECT_EQ(pass->programs[0], nullptr);
    EXPECT_EQ(pass->programs[3], nullptr);
}

TEST(ShaderGrammarTest, SubProgramsOfOtherPlatformsAreSkipped)
{
    const std::string text = InPass(
        "Program \"vp\" {\n"
        " SubProgram \"gles \" { Keywords { \"SPOT\" \"SHADOWS_CUBE\" } \"gles text\" Vector 3 [_V] }\n"
        " SubProgram \"glesdesktop \" { \"desktop text\" }\n"
        " SubProgram \"d3d9\" { Matrix 0 [_M] \"d3d text\" }\n"
        "}");
    // Platforms 8 and 10 each keep the single variant written for them, 0 keeps none of these
    // three, and 16 and 11 keep all of them in the order of the text.
    const struct
    {
        int platform;
        std::vector<std::string> kept;
    } cases[] = {
        {8, {"gles text"}},
        {0, {}},
        {10, {"desktop text"}},
        {16, {"gles text", "desktop text", "d3d text"}},
        {11, {"gles text", "desktop text", "d3d text"}},
    };
    for (const auto& c : cases)
    {
        const ParseOutcome outcome = Parse(text, c.platform);
        const ParserPass* pass = OnlyPass(outcome);
        ASSERT_NE(pass, nullptr) << outcome.Messages();
        // The program is there even if all its variants were skipped, so code that uses it has to
        // expect an empty list.
        ASSERT_NE(pass->programs[1], nullptr);
        const auto& subs = pass->programs[1]->subPrograms;
        ASSERT_EQ(subs.size(), c.kept.size()) << "platform " << c.platform;
        for (size_t i = 0; i < subs.size(); ++i)
            EXPECT_EQ(subs[i]->programText, c.kept[i]) << "platform " << c.platform;
        if (c.platform == 8)
        {
            // Each keyword sets the bit of its number: SPOT is 0 and SHADOWS_CUBE is 8, which
            // together give 0x101.
            EXPECT_EQ(subs[0]->keywords, (1ull << 0) | (1ull << 8));
            ASSERT_EQ(subs[0]->valueParams.size(), 1u);
            EXPECT_EQ(subs[0]->valueParams[0].name, "_V");
            // A vector that states no row count gets 4.
            EXPECT_EQ(subs[0]->valueParams[0].rows, 4);
        }
    }
}

TEST(ShaderGrammarTest, SubProgramParametersAndConstantBuffers)
{
    // The position of a parameter decides its owner. What comes before "ConstBuffer" belongs to
    // the sub-program, and the vector and matrix after it belong to that buffer. The bindings and
    // textures that follow are kept by the sub-program again.
    const ParseOutcome outcome = Parse(InPass(
        "Program \"fp\" { SubProgram \"gles \" {\n"
        " Bind \"vertex\" Vertex\n"
        " Float 0 [_A] VectorHalf 1 [_B] 3 ScalarInt 2 [_C]\n"
        " ConstBuffer \"$Globals\" 64 Vector 0 [_InBuffer] Matrix 16 [_InBufferM] 3\n"
        " BindCB \"$Globals\" 0 SetBuffer 2 [_Buf]\n"
        " SetTexture 0 [_MainTex] 2D 1\n"
        " SetTexture [_Second] Cube\n"
        " \"text\" } }"));
    const ParserPass* pass = OnlyPass(outcome);
    ASSERT_NE(pass, nullptr) << outcome.Messages();
    const ParserSubProgram& sub = *pass->programs[2]->subPrograms.at(0);
    EXPECT_EQ(sub.channels.sourceOfTarget[1], 0);
    EXPECT_EQ(sub.channels.targetMask, 1u << 1);
    // "_A", "_B" and "_C" are counted; "_InBuffer" must not be, as it is held by the buffer.
    ASSERT_EQ(sub.valueParams.size(), 3u);
    EXPECT_EQ(sub.valueParams[1].type, 3);
    // The number after the name sets the rows, here 3 instead of the usual 4.
    EXPECT_EQ(sub.valueParams[1].rows, 3);
    EXPECT_EQ(sub.valueParams[2].type, 1);
    EXPECT_TRUE(sub.matrixParams.empty());
    ASSERT_EQ(sub.constantBuffers.size(), 1u);
    EXPECT_EQ(sub.constantBuffers[0].size, 64);
    ASSERT_EQ(sub.constantBuffers[0].valueParams.size(), 1u);
    EXPECT_EQ(sub.constantBuffers[0].valueParams[0].name, "_InBuffer");
    ASSERT_EQ(sub.constantBuffers[0].matrixParams.size(), 1u);
    EXPECT_EQ(sub.constantBuffers[0].matrixParams[0].rows, 3);
    ASSERT_EQ(sub.constantBufferBindings.size(), 1u);
    ASSERT_EQ(sub.bufferParams.size(), 1u);
    EXPECT_EQ(sub.bufferParams[0].index, 2);
    ASSERT_EQ(sub.textureParams.size(), 2u);
    // The number behind "2D" picks the sampler separately from the texture's own index, which is
    // 0.
    EXPECT_EQ(sub.textureParams[0].samplerIndex, 1);
    EXPECT_EQ(sub.textureParams[0].dimension, 2);
    // With no index in the text this texture gets 1, and with no sampler named the sampler takes
    // the same number.
    EXPECT_EQ(sub.textureParams[1].index, 1);
    EXPECT_EQ(sub.textureParams[1].samplerIndex, 1);
    EXPECT_EQ(sub.textureParams[1].dimension, 4);
    EXPECT_EQ(sub.programText, "text");
}

TEST(ShaderGrammarTest, ChannelBindingsAreChecked)
{
    const ParseOutcome outcome =
        Parse(InPass("BindChannels {\n Bind \"Vertex\", Vertex\n Bind \"vertex\", normal\n Bind \"TexCoord1\", ATTR3 }"));
    const ParserPass* pass = OnlyPass(outcome);
    // The faulty binding does not cost the tree at this stage; it is the build that refuses a
    // shader with such an error.
    ASSERT_NE(pass, nullptr) << outcome.Messages();
    // The binding record's entry names no line, wherever the binding is written.
    EXPECT_TRUE(outcome.HasMessage("Invalid channel binding (0 to 3)", 0)) << outcome.Messages();
    EXPECT_FALSE(outcome.HasMessage("Invalid channel binding (0 to 3)", 6)) << outcome.Messages();
    EXPECT_EQ(pass->state.channels.sourceOfTarget[1], 0);
    // The refused binding leaves its target without a source.
    EXPECT_EQ(pass->state.channels.sourceOfTarget[3], -1);
    // ATTR3 is target 16, and "TexCoord1" is source 4. Together with "Vertex" as source 0 this
    // gives a source mask of 0x11.
    EXPECT_EQ(pass->state.channels.sourceOfTarget[16], 4);
    EXPECT_EQ(pass->state.channels.sourceMask, (1u << 0) | (1u << 4));
}

TEST(ShaderGrammarTest, EndOfInputAfterTheLastBraceIsAccepted)
{
    // A NUL and a byte of 0x80 both have to end the input without a syntax error from the words
    // behind them. The first string needs its length of 8, one NUL and seven letters, because it
    // would otherwise be empty.
    for (const std::string& tail : {std::string("\0garbage", 8), std::string("\x80 garbage")})
    {
        const ParseOutcome outcome = Parse("Shader \"S\" { Fallback Off }" + tail);
        EXPECT_NE(outcome.shader, nullptr) << outcome.Messages();
    }
}

TEST(ShaderGrammarTest, KeywordsPastTheSixtyFourthSetNoBit)
{
    // Earlier tests may have registered keywords of their own, which would shift the numbers
    // expected below.
    ReleaseShaderKeywords();
    std::string keywords;
    for (int i = 0; i < 50; ++i)
        keywords += " \"KW_" + std::to_string(i) + "\"";
    const ParseOutcome outcome = Parse(InPass("Program \"vp\" { SubProgram { Keywords {" + keywords + " } \"t\" } }"));
    const ParserPass* pass = OnlyPass(outcome);
    ASSERT_NE(pass, nullptr) << outcome.Messages();
    const ShaderKeywordMask mask = pass->programs[1]->subPrograms.at(0)->keywords;
    // 19 built-ins, then KW_0..KW_44 take 19..63; the rest answer 64.
    EXPECT_EQ(mask, ~((1ull << 19) - 1));
    // Shifting a 64-bit one by 64 is undefined in C++, and common processors reduce the count to
    // 0, which would hit the bit of SPOT. A keyword numbered 64 must therefore be left out before
    // the shift.
    EXPECT_EQ(mask & 1u, 0u) << "a surplus keyword must not set the bit of SPOT";
    // Empties the table that this test has filled up, so that later tests can register keywords
    // again.
    ReleaseShaderKeywords();
}

TEST(ShaderGrammarTest, MergingAndClearingChannelBindings)
{
    ShaderErrors errors;
    ParserChannelBindings pass;
    // The first number is the source and the second the target, so this line feeds target 1 from
    // source 0.
    BindChannel(pass, 0, 1, true, errors);
    BindChannel(pass, 2, 2, true, errors);
    ParserChannelBindings program;
    BindChannel(program, 1, 3, false, errors);
    BindChannel(program, 2, 1, false, errors); // replaces the pass's position source
    BindChannel(program, 5, 0, false, errors); // no target: only its source bit
    // Targets 3 and 1 are marked, but not 0: the last binding has no target to mark.
    EXPECT_EQ(program.targetMask, (1u << 3) | (1u << 1));

    MergeChannelBindings(pass, program);
    // The program's binding wins over the pass's source 0 for the same target, while target 2,
    // which the program leaves alone, keeps its source.
    EXPECT_EQ(pass.sourceOfTarget[1], 2);
    EXPECT_EQ(pass.sourceOfTarget[2], 2);
    EXPECT_EQ(pass.sourceOfTarget[3], 1);
    EXPECT_EQ(pass.targetMask, (1u << 1) | (1u << 2) | (1u << 3));
    // Source 0 stays marked although no target reads it after the merge. Source 5 of the program
    // is missing because it had no target, so the merged mask is not simply both masks combined.
    EXPECT_EQ(pass.sourceMask, (1u << 0) | (1u << 1) | (1u << 2));
    EXPECT_EQ(pass.sourceOfTarget[0], -1);
    EXPECT_FALSE(errors.HasErrors());

    ClearChannelBindings(pass);
    EXPECT_EQ(pass, ParserChannelBindings());
    // Equality with a fresh object would also hold if both were wrong in the same way, so the
    // empty values are checked one by one.
    for (int target = 0; target < kChannelBindingTargets; ++target)
        EXPECT_EQ(pass.sourceOfTarget[target], -1) << target;
    EXPECT_EQ(pass.targetMask, 0u);
    EXPECT_EQ(pass.sourceMask, 0u);
}

TEST(ShaderGrammarTest, AnUnknownChannelNameNeverMarksASlot)
{
    // "Bogus" is no mesh channel (-1); generic attributes accept any source,
    // yet no slot may claim a target without a real channel behind it.
    const ParseOutcome outcome = Parse(InPass("BindChannels { Bind \"Bogus\", ATTR3 Bind \"Vertex\", Vertex }"));
    const ParserPass* pass = OnlyPass(outcome);
    ASSERT_NE(pass, nullptr) << outcome.Messages();
    const ParserChannelBindings& channels = pass->state.channels;
    // Only target 1, fed by "Vertex", may be marked; ATTR3 is target 16 and has to stay clear.
    EXPECT_EQ(channels.targetMask, 1u << 1);
    EXPECT_EQ(channels.sourceMask, 1u << 0);
    for (int target = 0; target < kChannelBindingTargets; ++target)
    {
        // The mask and the source table describe the same thing twice, so they have to agree for
        // each target: a set bit goes with a source of 0 or more, a clear one with -1.
        const bool marked = (channels.targetMask & (1u << target)) != 0;
        EXPECT_EQ(marked, channels.sourceOfTarget[target] >= 0) << target;
    }
}
