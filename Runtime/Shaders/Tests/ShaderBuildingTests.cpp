/*
 * Checks what becomes of a parsed shader when it is built: which subshaders and passes survive,
 * what is shared with other shaders, and which messages are given. Each test feeds a short shader
 * text to the fixture's Build and looks at the resulting shader, its message list, the console or
 * the device's counters. Tests of fallbacks and UsePass first build the shader that is to be
 * linked to, since links are resolved among finished builds. Some problems only drop a pass or a
 * subshader, others leave no shader at all, and the tests pin down which is which.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/TestSupport/FakeGraphicsCaps.h"
#include "Runtime/Shaders/Tests/ShaderBuildSupport.h"

using namespace Teolin;

namespace
{
// Compares whole printed pieces, not parts of them, so the closing newline belongs to the text a
// test asks for.
bool Printed(const TestSupport::LogCapture& log, const std::string& text)
{
    for (const TestSupport::PrintedText& printed : log.Console())
    {
        if (printed.text == text)
            return true;
    }
    return false;
}
} // namespace

TEST_F(ShaderBuildTest, FallbackToItselfIsRefusedWithAWarning)
{
    // A lookup of "Self" would find nothing at this point, as Build stores a shader only when it
    // is done. The test expects the equal names to be reported instead, as a warning that still
    // leaves a usable shader without a fallback.
    Built& built = Build("Shader \"Self\" { SubShader { Pass { } } Fallback \"Self\" }");
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    EXPECT_TRUE(built.Has("can't fallback to the same shader name 'Self'", true)) << built.Messages();
    EXPECT_TRUE(built.shader->fallbackName.empty());
    EXPECT_EQ(built.shader->subShaders.size(), 1u);
}

TEST_F(ShaderBuildTest, NoRunnableSubShaderWarnsUnlessFallbackIsOff)
{
    // The word "unsupported" makes TextProgram report that it can't run, which takes away the only
    // pass of the subshader.
    const std::string pass = "Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES unsupported\" } } }";
    Built& warned = Build("Shader \"A\" { SubShader { " + pass + " } }");
    EXPECT_EQ(warned.shader, nullptr);
    EXPECT_TRUE(warned.Has("No subshaders can run on this graphics card", true)) << warned.Messages();
    Built& quiet = Build("Shader \"B\" { SubShader { " + pass + " } Fallback Off }");
    EXPECT_EQ(quiet.shader, nullptr);
    // The tree shows that the text was parsed, so the missing shader comes from the build and not
    // from a syntax error.
    ASSERT_NE(quiet.tree, nullptr);
    EXPECT_FALSE(quiet.Has("No subshaders can run on this graphics card", true)) << quiet.Messages();
}

TEST_F(ShaderBuildTest, FallbackAppendsSharedCopiesAndReportsMissingOnes)
{
    // The LOD of 50 is there to be recognised in the copy.
    Built& base = Build("Shader \"Base\" { SubShader { LOD 50 Pass { Name \"ONE\" } Pass { Name \"TWO\" } } }");
    ASSERT_NE(base.shader, nullptr);
    Built& user = Build("Shader \"User\" { SubShader { Pass { } } Fallback \"Base\" }");
    ASSERT_NE(user.shader, nullptr) << user.Messages();
    ASSERT_EQ(user.shader->subShaders.size(), 2u);
    const SubShader& copy = *user.shader->subShaders[1];
    // The lists hold pointers, so equality means that the very same passes are shared and not that
    // they merely look alike.
    EXPECT_EQ(copy.GetPasses(), base.shader->subShaders[0]->GetPasses());
    EXPECT_EQ(copy.lod, 50);
    // One reference belongs to the subshader of "Base", the other to the copy in "User".
    EXPECT_EQ(copy.GetPasses()[0]->GetRefCount(), 2);

    // The missing fallback is looked for on the console, not in the message list, so the capture
    // has to be in place before the build.
    TestSupport::LogCapture log;
    Built& missing = Build("Shader \"Lost\" { SubShader { Pass { } } Fallback \"Nowhere\" }");
    ASSERT_NE(missing.shader, nullptr);
    EXPECT_TRUE(Printed(log, "Shader 'Lost': fallback shader 'Nowhere' not found\n"));
}

TEST_F(ShaderBuildTest, UsePassTakesNamedPassesOfTheFirstSubShaderOnly)
{
    // "C" appears twice in the first subshader to show that a name can bring in several passes,
    // and "E" stands only in the second, where UsePass does not look.
    Built& source = Build("Shader \"A/B\" {\n"
                          " SubShader { Pass { Name \"C\" } Pass { Name \"D\" } Pass { Name \"C\" } }\n"
                          " SubShader { Pass { Name \"E\" } }\n"
                          "}");
    ASSERT_NE(source.shader, nullptr) << source.Messages();
    const auto& sourcePasses = source.shader->subShaders[0]->GetPasses();

    // The path is split at its last slash: "A/B/C" means pass "C" of shader "A/B".
    Built& user = Build("Shader \"U\" { SubShader { UsePass \"A/B/C\" Pass { Name \"OWN\" } } }");
    ASSERT_NE(user.shader, nullptr) << user.Messages();
    const SubShader& sub = *user.shader->subShaders[0];
    ASSERT_EQ(sub.GetPasses().size(), 3u);
    // Passes 0 and 2 of the source arrive in their old order and as the same objects, ahead of the
    // pass written after UsePass.
    EXPECT_EQ(sub.GetPasses()[0], sourcePasses[0]);
    EXPECT_EQ(sub.GetPasses()[1], sourcePasses[2]);
    EXPECT_EQ(sub.GetPasses()[2]->name, "OWN");
    // Two borrowed passes and one of its own make three.
    EXPECT_EQ(sub.usablePassCount, 3);

    // A pass only a later subshader has contributes nothing: the subshader goes.
    Built& later = Build("Shader \"L\" { SubShader { UsePass \"A/B/E\" } SubShader { Pass { } } }");
    ASSERT_NE(later.shader, nullptr) << later.Messages();
    ASSERT_EQ(later.shader->subShaders.size(), 1u);
    // The empty name identifies the survivor as the second subshader, whose pass was written
    // without a name.
    EXPECT_EQ(later.shader->subShaders[0]->GetPasses()[0]->name, "");
}

TEST_F(ShaderBuildTest, UsePassWithoutShaderPartIsAnError)
{
    // The first name has no slash at all; the second has one, but nothing in front of it to name a
    // shader.
    for (const char* name : {"NOSLASH", "/PASS"})
    {
        // The second subshader gives the build something to keep, so the error can be seen to cost
        // only the subshader with the faulty UsePass.
        Built& built = Build(std::string("Shader \"X\" { SubShader { UsePass \"") + name + "\" } SubShader { Pass { } } }");
        ASSERT_NE(built.shader, nullptr) << built.Messages();
        EXPECT_TRUE(built.Has(std::string("UsePass: unable to separate shader/passname part in '") + name + "'", false))
            << built.Messages();
        EXPECT_EQ(built.shader->subShaders.size(), 1u);
    }
}

TEST_F(ShaderBuildTest, DefaultSheetHoldsTheDeclaredProperties)
{
    Built& built = Build("Shader \"D\" { Properties {\n"
                         " _Color (\"C\", Color) = (1, 0.5, 0.25, 1)\n"
                         " _Range (\"R\", Range(2, 9)) = 4\n"
                         " _Main (\"M\", 2D) = \"white\" { TexGen SphereMap }\n"
                         "} SubShader { Pass { } } }");
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    const PropertySheet& sheet = *built.shader->defaultSheet;
    EXPECT_TRUE(sheet.IsColor(FastPropertyName("_Color")));
    EXPECT_EQ(sheet.GetVector(FastPropertyName("_Color")).y, 0.5F);
    // A range property answers with its default of 4, not with one of its limits, 2 and 9.
    EXPECT_EQ(sheet.GetFloat(FastPropertyName("_Range")), 4.0F);
    const TexEnv* env = sheet.FindTexEnv(FastPropertyName("_Main"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->GetTexGen(), kTexGenSphereMap);
    EXPECT_EQ(env->GetDefaultTexture(), FastPropertyName("white"));
    // The text declares no "_Main_ST"; the sheet gets it along with the texture "_Main", with an x
    // of 1.
    EXPECT_EQ(sheet.GetVector(FastPropertyName("_Main_ST")).x, 1.0F);
}

// Texture coordinates go to the eight texture-coordinate slots only: stages
// past the eighth get none, rather than a generic attribute slot.
TEST_F(ShaderBuildTest, StagesPastTheEighthBindNoGenericAttribute)
{
    // Ten stages are two more than there are texture-coordinate slots, so stages 8 and 9 are the
    // ones that could spill over.
    std::string stages;
    for (int i = 0; i < 10; ++i)
        stages += " SetTexture [_T] { combine texture }";
    Built& built = Build("Shader \"Many\" { Properties { _T (\"T\", 2D) = \"white\" { } } SubShader {\n"
                         " Pass { Name \"FIXED\"" + stages + " }\n"
                         " Pass { Name \"ALL\" BindChannels { Bind \"Vertex\", vertex Bind \"texcoord\", texcoord }" +
                         stages + " }\n} }");
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    // "FIXED" leaves its channels to the build while "ALL" binds them itself, and both ways must
    // end with the same slots filled.
    for (ShaderPass* pass : built.shader->subShaders[0]->GetPasses())
    {
        SCOPED_TRACE(pass->name);
        ASSERT_EQ(pass->stages.size(), 10u);
        // Slot 7 is the eighth and last; finding it filled shows that the limit does not cut in
        // too early.
        EXPECT_EQ(pass->channels.GetSourceForTarget(kVertexCompTexCoord7), kShaderChannelTexCoord0);
        for (int target = kVertexCompAttrib0; target < kVertexCompCount; ++target)
            EXPECT_EQ(pass->channels.GetSourceForTarget(static_cast<VertexComponent>(target)), kShaderChannelNone)
                << target;
    }
}

TEST_F(ShaderBuildTest, InvalidChannelBindingRefusesTheBuild)
{
    Built& built = Build("Shader \"B\" { SubShader { Pass { BindChannels { Bind \"Vertex\", normal } } } }");
    EXPECT_EQ(built.shader, nullptr);
    // A tree without a shader means that the text parsed and the recorded binding error then
    // stopped the build. The UsePass error, by contrast, leaves a shader.
    ASSERT_NE(built.tree, nullptr);
    EXPECT_TRUE(built.Has("Invalid channel binding (0 to 3)", false)) << built.Messages();
}

TEST_F(ShaderBuildTest, UnsupportedPassesWithoutFixedFunction)
{
    // Only the fixed-function flag differs from the current capabilities, so a pass without
    // programs becomes unsupported and nothing else changes.
    GraphicsCapabilities caps = GetGraphicsCaps();
    caps.hasFixedFunction = false;
    FakeGraphicsCaps fake(caps);
    const std::string programs = "Program \"vp\" { SubProgram \"gles \" { \"!!GLES v\" } }"
                                 " Program \"fp\" { SubProgram \"gles \" { \"!!GLES f\" } }";
    TestSupport::LogCapture log;
    // Once "FF" is removed only a shadow caster is left; the subshader is kept and marked as
    // needing a default pass.
    Built& shadowOnly = Build("Shader \"S\" { SubShader { Pass { Name \"FF\" }"
                              " Pass { Tags { \"LightMode\" = \"ShadowCaster\" } " + programs + " } } }");
    ASSERT_NE(shadowOnly.shader, nullptr) << shadowOnly.Messages();
    EXPECT_TRUE(shadowOnly.shader->subShaders[0]->needsDefaultPass);
    EXPECT_TRUE(Printed(log, "Unsupported: 'S' - Pass 'FF' has no shader programs (Fixed-Function not supported)\n"));
    EXPECT_TRUE(Printed(log, "Unsupported: 'S' - Pass 'FF' removed.\n"));

    // Here the pass that remains is an ordinary one, and the whole subshader is refused instead of
    // being kept without "FF".
    Built& mixed = Build("Shader \"M\" { SubShader { Pass { Name \"FF\" } Pass { " + programs + " } } }");
    EXPECT_EQ(mixed.shader, nullptr);
    EXPECT_TRUE(Printed(log, "Unsupported: 'M' - Has unsupported passes\n"));

    Built& none = Build("Shader \"N\" { SubShader { Pass { Name \"FF\" } } }");
    EXPECT_EQ(none.shader, nullptr);
    EXPECT_TRUE(Printed(log, "Unsupported: 'N' - All passes removed\n"));
    // One capture spans the three builds. The messages above carry the shader's name, but this
    // piece is printed without one, so it does not tell which build it came from.
    EXPECT_TRUE(Printed(log, "WARNING: Shader "));
}

TEST_F(ShaderBuildTest, UnsupportedShadowPassKeepsItsPlaceButIsNotUsable)
{
    Built& built = Build("Shader \"S\" { SubShader { Pass { }"
                         " Pass { Tags { \"LightMode\" = \"ShadowCaster\" }"
                         " Program \"vp\" { SubProgram \"gles \" { \"!!GLES unsupported\" } } } } }");
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    const SubShader& sub = *built.shader->subShaders[0];
    // Both passes stay in the list, but the count covers just the plain one, and the index of -1
    // says that no shadow caster was picked. Code that walks the passes can't take the list's size
    // for the number that can run.
    EXPECT_EQ(sub.GetPasses().size(), 2u);
    EXPECT_EQ(sub.usablePassCount, 1);
    EXPECT_EQ(sub.shadowCasterPass, -1);
    // A fallback copy counts every pass it shares as usable.
    std::unique_ptr<SubShader> copy(sub.Clone());
    EXPECT_EQ(copy->usablePassCount, 2);
}

// Every variant of a program goes back to the device that made it, which
// frees it: the kept ones when the shader goes, one the device cannot run at
// once.
TEST_F(ShaderBuildTest, SubProgramsAreHandedToTheDeviceToDestroy)
{
    const std::string programs = "Program \"vp\" { SubProgram \"gles \" { Keywords { \"A\" } \"!!GLES v\" }"
                                 " SubProgram \"gles \" { Keywords { \"B\" } \"!!GLES w\" } }"
                                 " Program \"fp\" { SubProgram \"gles \" { \"!!GLES f\" } }";
    Built& built = Build("Shader \"S\" { SubShader { Pass { " + programs + " } } }");
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    EXPECT_EQ(m_Device->m_DestroyedSubPrograms, 0);
    // Destroys the shader, so "built" must not be used from here on; the counter lives in the
    // device, which stays.
    m_Built.clear();
    EXPECT_EQ(m_Device->m_DestroyedSubPrograms, 3) << "the three variants went with the shader";

    Build("Shader \"U\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"!!GLES unsupported\" } } } } }");
    // The earlier three plus this one make four, read while the entry for "U" is still stored, so
    // the count did not wait for the entry to be cleared.
    EXPECT_EQ(m_Device->m_DestroyedSubPrograms, 4) << "the variant the device cannot run, at once";
}
