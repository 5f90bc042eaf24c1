// A material's passes recorded into its pass caches while a threaded device
// client records, and played from them afterwards.
#include <gtest/gtest.h>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>
#include "Runtime/GfxDevice/TestSupport/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

using namespace materialtest;

namespace
{
size_t PassCacheLists(Material& material)
{
    size_t lists = 0;
    for (const Material::PassCache& cache : material.GetPassCaches())
        lists += cache.entries.size();
    return lists;
}
} // namespace

TEST_F(MaterialTest, PassCachesRecordOnceThroughAThreadedClientAndPlayAfterwards)
{
    auto* real = new RecordingGfxDevice();
    auto client = std::make_unique<GfxDeviceClient>(real, true, 65536);
    SetActiveGfxDevice(client.get());
    Shader& shader = Make<Shader>();
    ASSERT_TRUE(shader.SetScriptText(kMaterialShaderText));
    Material* material = Material::CreateWithShader(&shader, 0);
    ASSERT_NE(material, nullptr);

    // The fixed-function pass (colour, blend, one texture stage) is recorded
    // at its first use and played from the cache after that.
    material->SetPass(0, 0);
    EXPECT_EQ(PassCacheLists(*material), 1u);
    material->SetPass(0, 0);
    material->SetPass(0, 0);
    EXPECT_EQ(PassCacheLists(*material), 1u);
    client->FinishRendering();
    ASSERT_EQ(real->m_Colors.size(), 3u) << "recorded once, played twice";
    EXPECT_EQ(real->m_Colors[2], Vector4f(1, 0.5F, 0.25F, 1));

    // A property change makes the next use record again, with the new value.
    material->SetColor(kColor, ColorRGBA(0, 1, 0, 1));
    EXPECT_TRUE(material->ArePassCachesStale());
    material->SetPass(0, 0);
    EXPECT_EQ(PassCacheLists(*material), 1u);
    client->FinishRendering();
    ASSERT_EQ(real->m_Colors.size(), 4u);
    EXPECT_EQ(real->m_Colors[3], Vector4f(0, 1, 0, 1));

    // Every material's caches go.
    ClearAllMaterialPassCaches();
    EXPECT_TRUE(material->ArePassCachesStale());
    material->ClearPassCaches();
    EXPECT_EQ(PassCacheLists(*material), 0u);

    // The direct device records nothing.
    DestroyObjectImmediate(material);
    DestroyObjectImmediate(&shader);
    client->FinishRendering();
    SetActiveGfxDevice(m_Device.get());
    client.reset();
    Shader& direct = Make<Shader>();
    ASSERT_TRUE(direct.SetScriptText(kMaterialShaderText));
    Material* plain = Material::CreateWithShader(&direct, 0);
    ASSERT_NE(plain, nullptr);
    plain->SetPass(0, 0);
    plain->SetPass(0, 0);
    EXPECT_EQ(PassCacheLists(*plain), 0u);
}

// A list recorded for a shader form that is gone (the shader's text
// replaced, the shader destroyed) is not played again: it would set the old
// pass's state and hand back channels of a pass that no longer exists.
TEST_F(MaterialTest, PassCachesRecordAgainWhenTheShaderFormTheyWereRecordedForIsGone)
{
    static const char kBlueText[] = "Shader \"Blue\" { SubShader { Pass { Color (0, 0, 1, 1) } } }";
    static const char kGreenText[] = "Shader \"Green\" { SubShader { Pass { Color (0, 1, 0, 1) } } }";
    auto* real = new RecordingGfxDevice();
    auto client = std::make_unique<GfxDeviceClient>(real, true, 65536);
    SetActiveGfxDevice(client.get());
    // The error shader that stands in draws with passes made on this device,
    // as it would on the one device of a real run; the shared form it gave
    // stays with the fixture's device.
    ASSERT_EQ(Shader::GetErrorShader(), m_Error);
    ASSERT_TRUE(m_Error->SetScriptText(kErrorShaderText));
    struct Case
    {
        const char* change;
        std::function<void(Shader&)> apply;
        Vector4f expected;
    };
    const std::vector<Case> cases = {
        {"the shader's text", [&](Shader& s) { EXPECT_TRUE(s.SetScriptText(kGreenText)); }, Vector4f(0, 1, 0, 1)},
        {"the shader destroyed (the error shader draws)", [](Shader& s) { DestroyObjectImmediate(&s); },
         Vector4f(0, 0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        Shader& shader = MakeShader(kBlueText);
        const InstanceID shaderID = shader.GetInstanceID();
        Material& material = MakeMaterial(shader);
        material.SetPass(0, 0);
        material.SetPass(0, 0);
        ASSERT_EQ(PassCacheLists(material), 1u);
        c.apply(shader);
        ASSERT_FALSE(material.ArePassCachesStale());
        const ChannelAssigns* channels = material.SetPass(0, 0);
        client->FinishRendering();
        ASSERT_FALSE(real->m_Colors.empty());
        EXPECT_EQ(real->m_Colors.back(), c.expected);
        Shader* drawn = material.GetShader();
        ASSERT_NE(drawn, nullptr);
        ASSERT_NE(drawn->GetParsedShader(), nullptr);
        EXPECT_EQ(channels, &drawn->GetParsedShader()->subShaders[0]->GetPasses()[0]->channels);
        DestroyObjectImmediate(&material);
        if (Object* left = FindLiveObject(shaderID))
            DestroyObjectImmediate(left);
        client->FinishRendering();
        real->m_Colors.clear();
    }
    // Its passes go while their device is there.
    std::vector<InstanceID> unloaded;
    Shader::UnloadAllParsed(unloaded);
    client->FinishRendering();
    SetActiveGfxDevice(m_Device.get());
    client.reset();
}

// A draw looping over the passes resolves the shader once: the shader it got
// counts the passes and applies each as SetPass does.
TEST_F(MaterialTest, PassesAppliedThroughTheResolvedShaderReachTheDeviceAsSetPassDoes)
{
    Shader& shader = MakeShader();
    Material* material = Material::CreateWithShader(&shader, 0);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(Material::GetPassCountOf(nullptr), 0);
    Shader* resolved = material->GetShader();
    ASSERT_EQ(resolved, &shader);
    EXPECT_EQ(Material::GetPassCountOf(resolved), material->GetPassCount());
    EXPECT_EQ(Material::GetPassCountOf(resolved), 2);

    material->SetColor(kColor, ColorRGBA(0, 1, 0, 1));
    const ChannelAssigns* bySetPass = material->SetPass(0, 0);
    ASSERT_FALSE(m_Device->m_Colors.empty());
    const Vector4f colorBySetPass = m_Device->m_Colors.back();
    const DeviceBlendState* blendBySetPass = m_Device->m_LastBlend;
    m_Device->m_Colors.clear();
    const ChannelAssigns* byShader = material->SetPassOfShader(resolved, 0, 0);
    ASSERT_EQ(m_Device->m_Colors.size(), 1u);
    EXPECT_EQ(m_Device->m_Colors[0], colorBySetPass);
    EXPECT_EQ(m_Device->m_Colors[0], Vector4f(0, 1, 0, 1));
    EXPECT_EQ(m_Device->m_LastBlend, blendBySetPass);
    EXPECT_EQ(byShader, bySetPass);
    // Neither keeps a list on a device that records none.
    EXPECT_EQ(PassCacheLists(*material), 0u);
    // A shader that does not resolve applies nothing.
    EXPECT_EQ(material->SetPassOfShader(nullptr, 0, 0), nullptr);
    DestroyObjectImmediate(material);
}

// On a device that records no lists, a pass's state is resolved once and
// set from that resolution; each kind of change it was resolved from makes
// the next use resolve again, so the device gets the changed values.
TEST_F(MaterialTest, AResolvedPassIsResolvedAgainAfterEveryKindOfChange)
{
    static const char kGlobalTintText[] = "Shader \"Tint\" { SubShader { Pass { Color [_GlobalTint] } } }";
    static const char kRedText[] = "Shader \"Red\" { SubShader { Pass { Color (1, 0, 0, 1) } } }";
    const FastPropertyName globalTint("_GlobalTint");
    const FastPropertyName color = kColor;
    Shader& red = MakeShader(kRedText);
    struct Case
    {
        const char* change;
        const char* shaderText;
        std::function<void(Material&, Shader&)> apply;
        Vector4f expected;
    };
    const std::vector<Case> cases = {
        {"a property of the material", kMaterialShaderText,
         [&](Material& m, Shader&) { m.SetColor(color, ColorRGBA(0, 1, 0, 1)); }, Vector4f(0, 1, 0, 1)},
        {"the material's sheet written directly", kMaterialShaderText,
         [&](Material& m, Shader&) { m.GetPropertySheet()->SetVector(color, Vector4f(0, 0, 1, 1)); },
         Vector4f(0, 0, 1, 1)},
        {"a global value the material does not hold", kGlobalTintText,
         [&](Material&, Shader&) {
             PropertySheet::GetGlobal()->SetVector(globalTint, Vector4f(0.5F, 0.5F, 0, 1));
         },
         Vector4f(0.5F, 0.5F, 0, 1)},
        {"another shader", kMaterialShaderText,
         [&](Material& m, Shader&) { m.SetShader(&red); }, Vector4f(1, 0, 0, 1)},
        {"the shader's text", kMaterialShaderText,
         [](Material&, Shader& s) { EXPECT_TRUE(s.SetScriptText(kRedText)); }, Vector4f(1, 0, 0, 1)},
        {"the shader destroyed (the error shader draws)", kRedText,
         [](Material&, Shader& s) { DestroyObjectImmediate(&s); }, Vector4f(0, 0, 0, 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.change);
        PropertySheet::GetGlobal()->SetVector(globalTint, Vector4f(0, 0, 0, 0));
        Shader& shader = MakeShader(c.shaderText);
        Material& material = MakeMaterial(shader);
        material.SetPass(0, 0);
        material.SetPass(0, 0);
        ASSERT_EQ(material.CountResolvedPasses(), 1u);
        const Vector4f before = m_Device->m_Colors.back();
        ASSERT_NE(before, c.expected);
        c.apply(material, shader);
        material.SetPass(0, 0);
        EXPECT_EQ(m_Device->m_Colors.back(), c.expected);
        // The new resolution is kept again and gives the same.
        material.SetPass(0, 0);
        EXPECT_EQ(m_Device->m_Colors.back(), c.expected);
        DestroyObjectImmediate(&material);
    }
}

// The keywords and the state key are part of what a resolution was made
// for: a blend factor from a property picks another device state, and a
// keyword change resolves again with the same result.
TEST_F(MaterialTest, AResolvedPassFollowsTheStateKeyAndTheKeywords)
{
    Shader& shader = MakeShader();
    Material& material = MakeMaterial(shader);
    material.SetPass(0, 0);
    const DeviceBlendState* sourceOne = m_Device->m_LastBlend;
    ASSERT_NE(sourceOne, nullptr);
    material.SetFloat(kSrc, 0.0F);
    material.SetPass(0, 0);
    ASSERT_NE(m_Device->m_LastBlend, nullptr);
    EXPECT_NE(m_Device->m_LastBlend, sourceOne);
    EXPECT_EQ(m_Device->m_LastBlend->sourceState.srcBlend, 0);
    material.SetFloat(kSrc, 1.0F);
    material.SetPass(0, 0);
    EXPECT_EQ(m_Device->m_LastBlend, sourceOne);

    material.SetShaderKeywords({"SOME_KEYWORD"});
    m_Device->m_Colors.clear();
    material.SetPass(0, 0);
    ASSERT_EQ(m_Device->m_Colors.size(), 1u);
    EXPECT_EQ(m_Device->m_Colors[0], Vector4f(1, 0.5F, 0.25F, 1));
    EXPECT_EQ(material.CountResolvedPasses(), 1u);
}

// The stencil reference read from a material float reaches the device as an
// integer cut toward zero and held inside the int range, whatever the float.
TEST_F(MaterialTest, AStencilReferenceFromAMaterialFloatIsCutIntoTheIntRange)
{
    Shader& shader = MakeShader("Shader \"Ref\" { Properties { _Ref (\"Ref\", Float) = 1 }\n"
                                " SubShader { Pass { Stencil { Ref [_Ref] Comp Always Pass Replace } } } }");
    Material& material = MakeMaterial(shader);
    const FastPropertyName ref("_Ref");
    const struct
    {
        float value;
        int expected;
    } cases[] = {{3.7F, 3}, {-2.5F, -2}, {1e20F, INT32_MAX}, {-1e20F, INT32_MIN}, {NAN, INT32_MIN}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        material.SetFloat(ref, c.value);
        m_Device->m_StencilRefs.clear();
        material.SetPass(0, 0);
        EXPECT_EQ(m_Device->m_StencilRefs, std::vector<int>{c.expected});
    }
    DestroyObjectImmediate(&material);
}
