/*
 * Compiles short shader sources and checks the state objects, grabbed textures, fog modes and
 * hashes that come out of their passes. A test typically calls Build, makes sure whether a shader
 * came back, and then drives passes through SelectStateObjects, ApplyPass or ComputeStateHash. The
 * outcome is read from the pass's state cache, from the recording device m_Device or from a
 * FakeGrabTextures. Cache entries, the global sheet, held grab textures and the apply hooks
 * outlast a single ApplyPass, so the order of calls within a test is part of what it checks.
 */
#include <gtest/gtest.h>
#include "Runtime/GfxDevice/TestSupport/FakeGraphicsCaps.h"
#include "Runtime/Shaders/ShaderPropertyState.h"
#include "Runtime/Shaders/TestSupport/FakeGrabTextures.h"
#include "Runtime/Shaders/Tests/ShaderBuildSupport.h"

using namespace Teolin;

namespace
{
// The checked at() turns a shader without subshader or pass into an exception instead of a read
// past the end. The result refers to the shader's own pass, so changes to its cache show through
// it.
ShaderPass& FirstPass(const ParsedShader& shader)
{
    return *shader.subShaders.at(0)->GetPasses().at(0);
}
} // namespace

TEST_F(ShaderBuildTest, LiteralOnlyPassesKeepOneCacheEntry)
{
    Built& built = Build("Shader \"L\" { SubShader {\n"
                         " Pass { Blend SrcAlpha OneMinusSrcAlpha ZWrite Off Cull Front Offset 1, 2\n"
                         "        Stencil { Ref 3 Comp Equal Pass Replace } }\n"
                         " Pass { ZTest Always }\n"
                         "} }");
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    EXPECT_TRUE(built.shader->stateProperties.empty());
    // With no declared state property there is nothing to hash, so even a null sheet gives 0, the
    // key of the single entry checked below.
    EXPECT_EQ(ComputeStateKeyHash(built.shader->stateProperties, nullptr), 0u);
    for (ShaderPass* pass : built.shader->subShaders[0]->GetPasses())
    {
        ASSERT_EQ(pass->state.GetCache().size(), 1u);
        EXPECT_EQ(pass->state.GetCache()[0].key, 0);
        EXPECT_FALSE(pass->state.DependsOnUndeclared());
    }
    const ShaderPassState::DeviceStates& entry = FirstPass(*built.shader).state.GetCache()[0];
    // "Offset 1, 2" gives the slope factor first and the constant bias second, so the 2 lands in
    // depthBias and the 1 in slopeScaledDepthBias.
    EXPECT_EQ(entry.raster->sourceState.depthBias, 2.0F);
    EXPECT_EQ(entry.raster->sourceState.slopeScaledDepthBias, 1.0F);
    EXPECT_EQ(entry.raster->sourceState.cullMode, kCullFront);
    EXPECT_EQ(entry.blend->sourceState.srcBlend, kBlendSrcAlpha);
    EXPECT_EQ(entry.depth->sourceState.depthWrite, 0);
    // Culling front faces: the both-faces block goes to the back faces.
    EXPECT_EQ(entry.stencil->sourceState.stencilFuncBack, kFuncEqual);
    EXPECT_EQ(entry.stencil->sourceState.stencilPassOpBack, kStencilOpReplace);
    // The culled side does not receive the block's Equal; it stays at a comparison that passes.
    EXPECT_EQ(entry.stencil->sourceState.stencilFuncFront, kFuncAlways);
}

// _Src stands in the Properties block, so its value goes into the state key and the pass does not
// count as depending on something undeclared. SelectStateObjects is what adds the entry for a key;
// ApplyPass then only looks it up.
TEST_F(ShaderBuildTest, DeclaredStatePropertyKeysEntriesPerMaterialValue)
{
    Built& built = Build("Shader \"D\" { Properties { _Src (\"S\", Float) = 5 }\n"
                         "SubShader { Pass { Blend [_Src] Zero } } }");
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    const int32_t src = FastPropertyName("_Src").index;
    EXPECT_EQ(built.shader->stateProperties, std::vector<int32_t>{src});
    ShaderPassState& state = FirstPass(*built.shader).state;
    EXPECT_FALSE(state.DependsOnUndeclared());

    PropertySheet* material = new PropertySheet();
    material->SetFloat(FastPropertyName("_Src"), 12.0F);
    const int32_t key = static_cast<int32_t>(ComputeStateKeyHash(built.shader->stateProperties, material));
    // Key 0 is the one that literal-only passes keep in their first entry, so the material's value
    // has to hash to something else for a second entry to be told apart.
    EXPECT_NE(key, 0);
    built.shader->SelectStateObjects(key, material);
    ASSERT_EQ(state.GetCache().size(), 2u);
    EXPECT_EQ(state.GetCache()[1].key, key);
    // The material's 12 is not taken over as it stands: the blend state is expected to hold 10.
    EXPECT_EQ(state.GetCache()[1].blend->sourceState.srcBlend, 10);
    // Asking again for the same key makes nothing new.
    built.shader->SelectStateObjects(key, material);
    EXPECT_EQ(state.GetCache().size(), 2u);

    FirstPass(*built.shader).ApplyPass(key, material);
    // Comparing the pointers shows that the device got the cached object itself and not an equal
    // one made for the call.
    EXPECT_EQ(m_Device->m_LastBlend, state.GetCache()[1].blend);
    // A key nobody made falls back to the first entry.
    FirstPass(*built.shader).ApplyPass(key + 1, material);
    EXPECT_EQ(m_Device->m_LastBlend, state.GetCache()[0].blend);
    // The sheet was made with new and is given up through Release, after the last call that reads
    // it.
    material->Release();
}

// _GlobalCull is in no Properties block, so the key stays 0 whatever its value is. The pass has to
// look at the value when it is applied and add an entry by itself if the value has changed.
TEST_F(ShaderBuildTest, UndeclaredStatePropertyAddsAnEntryWhenItsGlobalValueChanges)
{
    Built& built = Build("Shader \"U\" { SubShader { Pass { Cull [_GlobalCull] } } }");
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    ShaderPass& pass = FirstPass(*built.shader);
    EXPECT_TRUE(pass.state.DependsOnUndeclared());
    PropertySheet* global = PropertySheet::GetGlobal();
    const FastPropertyName cull("_GlobalCull");

    global->SetFloat(cull, 1.0F);
    pass.ApplyPass(0, nullptr);
    const size_t afterFirst = pass.state.GetCache().size();
    // One entry was there besides the one for cull value 1, which makes two.
    EXPECT_EQ(afterFirst, 2u);
    EXPECT_EQ(m_Device->m_LastRaster->sourceState.cullMode, kCullFront);

    // Nothing changed since the last apply, so the entry for value 1 serves again and the count
    // stays at two.
    pass.ApplyPass(0, nullptr);
    EXPECT_EQ(pass.state.GetCache().size(), afterFirst);

    global->SetFloat(cull, 0.0F);
    pass.ApplyPass(0, nullptr);
    // Value 0 has had no entry so far: the count goes from two to three, and the device sees
    // culling switched off.
    EXPECT_EQ(pass.state.GetCache().size(), afterFirst + 1);
    EXPECT_EQ(m_Device->m_LastRaster->sourceState.cullMode, kCullOff);
}

// _Tint is read twice, by Color and by Diffuse, yet the pass uses three ids: _Tint, _Shiny and
// _MainTex.
TEST_F(ShaderBuildTest, PropertyReadsAreCountedOncePerPass)
{
    Built& built = Build("Shader \"R\" { SubShader { Pass { Color [_Tint] Material { Diffuse [_Tint] Shininess [_Shiny] }\n"
                         " SetTexture [_MainTex] { combine texture } } } }");
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    const ShaderPass& pass = FirstPass(*built.shader);
    EXPECT_EQ(pass.usage.ids.size(), 3u);
    // One term for each of the three ids; counting _Tint a second time would raise the sum.
    EXPECT_EQ(pass.usage.bytes, 4u + 16u + 88u);
    const std::vector<int32_t>& refs = built.shader->subShaders[0]->referencedProperties;
    EXPECT_EQ(refs.size(), 3u);
}

// Grab passes build only where the device can render to textures, so this fixture puts
// capabilities that allow them in place before a test calls Build.
class GrabPassTest : public ShaderBuildTest
{
protected:
    void SetUp() override
    {
        ShaderBuildTest::SetUp();
        // Starts from a copy of the current capabilities, so fields other than the three set here
        // keep the values the base fixture runs with.
        GraphicsCapabilities caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.npotRenderTextures = 1;
        caps.hasGrabPass = true;
        m_Caps.reset(new FakeGraphicsCaps(caps));
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, while the base fixture is still up.
        m_Caps.reset();
        ShaderBuildTest::TearDown();
    }
    std::unique_ptr<FakeGraphicsCaps> m_Caps;
};

// The fake numbers its textures 1, 2, 3 and so on as they are grabbed, so the lists show which
// apply made a new one and which reused an old one.
TEST_F(GrabPassTest, UnnamedGrabGrabsEachTimeNamedOnce)
{
    FakeGrabTextures grabs;
    Built& built = Build("Shader \"G\" { SubShader { GrabPass { } GrabPass { \"_Named\" } } }");
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    ShaderPass& unnamed = *built.shader->subShaders[0]->GetPasses()[0];
    ShaderPass& named = *built.shader->subShaders[0]->GetPasses()[1];

    EXPECT_EQ(unnamed.ApplyPass(0, nullptr), nullptr);
    unnamed.ApplyPass(0, nullptr);
    EXPECT_EQ(grabs.grabbed, (std::vector<intptr_t>{1, 2}));
    // The second unnamed grab takes texture 2 and hands back 1, so repeated applies do not pile up
    // textures.
    EXPECT_EQ(grabs.released, std::vector<intptr_t>{1});
    ASSERT_EQ(grabs.bound.size(), 2u);
    EXPECT_EQ(grabs.bound[1].property, FastPropertyName("_GrabTexture").index);

    named.ApplyPass(0, nullptr);
    named.ApplyPass(0, nullptr);
    // Two applies of the named pass add only texture 3; the second finds the name already grabbed
    // and just binds it.
    EXPECT_EQ(grabs.grabbed, (std::vector<intptr_t>{1, 2, 3}));
    EXPECT_EQ(grabs.bound.back().texture, 3);
    EXPECT_EQ(grabs.bound.back().property, FastPropertyName("_Named").index);

    ReleaseGrabTextures();
    // Textures 2 and 3 were still held, one by the unnamed pass and one by the name; 1 had gone
    // back earlier and must not be returned twice.
    EXPECT_EQ(grabs.released, (std::vector<intptr_t>{1, 2, 3}));
    // After the camera is done the named grab is made afresh.
    named.ApplyPass(0, nullptr);
    EXPECT_EQ(grabs.grabbed.back(), 4);
}

// A failed acquisition must not leave the name marked as grabbed. The first apply gets nothing and
// binds nothing, the second tries again and gets texture 1, and the third reuses it, so one
// release is enough.
TEST_F(GrabPassTest, NamedGrabAfterAFailedAcquisitionGrabsIntoItsEntry)
{
    FakeGrabTextures grabs;
    Built& built = Build("Shader \"G\" { SubShader { GrabPass { \"_Named\" } } }");
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    ShaderPass& named = FirstPass(*built.shader);
    grabs.failNextAcquisitions = 1;
    named.ApplyPass(0, nullptr);
    EXPECT_TRUE(grabs.grabbed.empty());
    EXPECT_TRUE(grabs.bound.empty());

    named.ApplyPass(0, nullptr);
    named.ApplyPass(0, nullptr);
    EXPECT_EQ(grabs.grabbed, std::vector<intptr_t>{1});
    ReleaseGrabTextures();
    EXPECT_EQ(grabs.released, std::vector<intptr_t>{1});
}

TEST_F(GrabPassTest, NoCameraNoGrab)
{
    FakeGrabTextures grabs;
    grabs.hasCamera = false;
    Built& built = Build("Shader \"G\" { SubShader { GrabPass { } } }");
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    FirstPass(*built.shader).ApplyPass(0, nullptr);
    // Without a camera the pass gives up before it even asks for a texture.
    EXPECT_TRUE(grabs.acquired.empty());
}

// Runs on the plain fixture, without the capabilities GrabPassTest sets: the only subshader is
// refused, so no shader comes back.
TEST_F(ShaderBuildTest, GrabPassNeedsRenderTextures)
{
    Built& built = Build("Shader \"G\" { SubShader { GrabPass { } } }");
    EXPECT_EQ(built.shader, nullptr);
}

TEST_F(GrabPassTest, EngineTeardownForgetsGrabTexturesWithoutReturningThem)
{
    FakeGrabTextures grabs;
    Built& built = Build("Shader \"G\" { SubShader { GrabPass { \"_Named\" } } }");
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    FirstPass(*built.shader).ApplyPass(0, nullptr);
    ForgetShaderTemporaryTextures();
    // The names were forgotten just before, so this finds nothing to return. The next apply then
    // grabs texture 2 and does not bind the forgotten 1.
    ReleaseGrabTextures();
    EXPECT_TRUE(grabs.released.empty());
    FirstPass(*built.shader).ApplyPass(0, nullptr);
    EXPECT_EQ(grabs.grabbed, (std::vector<intptr_t>{1, 2}));
}

// Uses no fixture, since a fixture that sets up the global sheet would defeat the first assertion.
// It also relies on earlier tests having freed theirs.
TEST(ShaderGlobalStateTest, EngineStartAndTeardownMakeAndFreeTheGlobalSheet)
{
    ASSERT_EQ(PropertySheet::GetGlobal(), nullptr);
    InitGlobalShaderProperties();
    EXPECT_NE(PropertySheet::GetGlobal(), nullptr);
    ReleaseGlobalShaderProperties();
    EXPECT_EQ(PropertySheet::GetGlobal(), nullptr);
}

namespace
{
// Kept at namespace scope because the hooks below are lambdas without captures and can reach only
// such variables.
int s_HookedSceneFogMode = 0;
bool s_HookedStencilOn = true;
} // namespace

TEST_F(ShaderBuildTest, FogFromTheSceneAndTheStencilSwitchOfTheRenderLoop)
{
    PassApplyHooks hooks;
    hooks.sceneFogMode = [] { return s_HookedSceneFogMode; };
    hooks.stencilEnabled = [] { return s_HookedStencilOn; };
    SetPassApplyHooks(hooks);
    Built& built = Build("Shader \"F\" { SubShader {\n"
                         " Pass { Stencil { Ref 7 } }\n"
                         " Pass { Fog { Mode Off } }\n"
                         " Pass { Fog { Mode Exp2 } }\n"
                         "} }");
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    const auto& passes = built.shader->subShaders[0]->GetPasses();
    s_HookedSceneFogMode = 1;
    s_HookedStencilOn = true;
    for (ShaderPass* pass : passes)
        pass->ApplyPass(0, nullptr);
    // The first pass takes the scene's fog; "Off" disables it whatever the scene has.
    EXPECT_EQ(m_Device->m_FogModes, (std::vector<int>{1, 0, 3}));
    // Passes without a Stencil block still report a reference, 0, while the switch is on.
    EXPECT_EQ(m_Device->m_StencilRefs, (std::vector<int>{7, 0, 0}));

    s_HookedStencilOn = false;
    s_HookedSceneFogMode = 0;
    passes[0]->ApplyPass(0, nullptr);
    EXPECT_EQ(m_Device->m_FogModes.back(), 0);
    // With the stencil switched off the apply sends no reference at all, so the three from before
    // remain.
    EXPECT_EQ(m_Device->m_StencilRefs.size(), 3u);
    // The hooks are shared by all passes, so default ones go back in before another test runs.
    SetPassApplyHooks(PassApplyHooks());
}

// Equal inputs must give an equal hash, and a change in one input at a time, the keyword argument,
// the pass or a value the program reads, must change it.
TEST_F(ShaderBuildTest, StateHashFollowsThePassTheKeywordsAndTheProgramValues)
{
    Built& built = Build("Shader \"H\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" {"
                         " Vector 0 [_Tint] \"!!GLES hashed\" } } } Pass { } } }");
    ASSERT_NE(built.shader, nullptr) << built.Messages();
    ShaderPass& first = *built.shader->subShaders[0]->GetPasses()[0];
    ShaderPass& second = *built.shader->subShaders[0]->GetPasses()[1];
    PropertySheet* sheet = new PropertySheet();
    sheet->SetVectorXYZW(FastPropertyName("_Tint"), 1, 0, 0, 1);
    const uint32_t base = first.ComputeStateHash(0, sheet);
    EXPECT_EQ(first.ComputeStateHash(0, sheet), base);
    EXPECT_NE(first.ComputeStateHash(1, sheet), base);
    EXPECT_NE(second.ComputeStateHash(0, sheet), base);
    sheet->SetVectorXYZW(FastPropertyName("_Tint"), 0, 1, 0, 1);
    // The vertex program takes _Tint as a parameter, so the new vector has to reach the hash
    // though pass and keywords are as before.
    EXPECT_NE(first.ComputeStateHash(0, sheet), base);
    sheet->Release();
}
