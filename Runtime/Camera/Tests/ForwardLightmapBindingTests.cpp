// The forward loop binds each renderer's lightmap in its pass setup, as the
// vertex-lit loop does.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/RenderObjectList.h"
#include "Runtime/Camera/Tests/LightingTestSupport.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Durnex/TextAsset.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// What the device held for the lightmap when the renderer drew.
struct ForwardLightmapSeen
{
    bool lightmapOn;
    TextureID lightmap;
    Vector4f scaleOffset;
};

// Issues no draw of its own: Render copies the lightmap state the device holds at that moment. The
// check therefore concerns what was bound for this renderer's draw, not what the loop leaves
// behind at its end.
class ForwardLightmapRenderer : public BaseRenderer
{
public:
    ForwardLightmapRenderer() : BaseRenderer(kRendererDefault) {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Material> GetMaterial(int) const override { return material; }
    void Render(int, const ChannelAssigns&) override
    {
        int texture = -1;
        int vector = -1;
        EXPECT_TRUE(FindBuiltinTextureParam("orvel_Lightmap", &texture));
        EXPECT_TRUE(FindBuiltinVectorParam("orvel_LightmapST", &vector));
        const BuiltinShaderParams& values = GetActiveGfxDevice()->GetBuiltinParamValues();
        const bool on = (GlobalShaderKeywordMask & ShaderKeywordBit(GetShaderKeywordIndex("LIGHTMAP_ON"))) != 0;
        // One entry per draw, so the size of the list also tells how often the loop drew this
        // renderer.
        seen.push_back({on, values.GetTexEnv(texture).texture, values.GetVector(vector)});
    }

    PPtr<Material> material;
    std::vector<ForwardLightmapSeen> seen;
};

class ForwardLightmapBindingTest : public LightingSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        LightingSceneTest::RegisterExtraClassCallbacks();
        TextAsset::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        LightingSceneTest::SetUp();
        // The global property sheet is set up here and released in TearDown, after the base
        // fixture and the error shader are done with.
        Teolin::PropertySheet::InitGlobals();
    }
    void TearDown() override
    {
        // The keyword mask is global; without this a LIGHTMAP_ON left by the loop would carry over
        // into the next test.
        GlobalShaderKeywordMask = 0;
        LightingSceneTest::TearDown();
        Shader::ForgetErrorShader();
        Teolin::PropertySheet::ReleaseGlobals();
    }
};
} // namespace

TEST_F(ForwardLightmapBindingTest, EachRendererDrawsWithItsOwnLightmapEntryOrWithoutOne)
{
    Texture2D& map = Make<Texture2D>();
    ASSERT_TRUE(map.InitTexture(4, 4, RGBA32, 0, 1));
    // With a single entry, index 0 is the only one that names a lightmap.
    std::vector<LightmapData> maps(1);
    maps[0].lightmap = &map;
    m_LightmapSettings->SetLightmaps(maps);

    Shader& shader = Make<Shader>();
    ASSERT_TRUE(shader.SetScriptText("Shader \"FB\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } } } }"));
    Material* material = Material::CreateWithShader(&shader, 0);
    // Index 0 names the entry; 3 names none: drawn as not lightmapped.
    const struct
    {
        int lightmapIndex;
        bool lightmapOn;
    } cases[] = {{0, true}, {3, false}};
    // The nodes below keep plain pointers to these renderers, so the array has to outlive the call
    // to RenderForward.
    ForwardLightmapRenderer renderers[2];
    CameraCullOutput output;
    output.visibleNodes.reserve(2);
    // The two values differ, so a scale and offset taken from the wrong renderer would show. The
    // second is set but not compared, as its index 3 has no entry.
    const Vector4f scaleOffsets[2] = {Vector4f(0.5F, 0.25F, 0.125F, 0.75F), Vector4f(2, 2, 0, 0)};
    for (int i = 0; i < 2; ++i)
    {
        renderers[i].material = PPtr<Material>(material);
        renderers[i].SetLightmapIndex(cases[i].lightmapIndex);
        renderers[i].SetLightmapST(scaleOffsets[i]);
        VisibleNode node;
        node.renderer = &renderers[i];
        node.transform.invScale = 1.0F;
        // The boxes are centred at z 5 and z 6, so the two renderers lie at different distances.
        node.transform.worldAABB = AABB(Vector3f(0, 0, 5.0F + static_cast<float>(i)), Vector3f(0.5F, 0.5F, 0.5F));
        node.lodFade = 0.999F;
        output.visibleNodes.push_back(node);
    }
    RenderObjectView view;
    view.viewMatrix = Matrix4x4f::Identity();
    RenderObjectList opaque, transparent;
    BuildRenderObjectLists(view, output, opaque, transparent);
    Camera& camera = MakeCamera("Main");
    ForwardLoopSettings settings;
    settings.camera = &camera;
    // The same identity view as the one the object lists were built with.
    settings.viewMatrix = Matrix4x4f::Identity();
    RenderForward(settings, opaque, true, false);

    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(cases[i].lightmapIndex);
        // Exactly one draw each: the ForwardBase pass is the shader's only pass. The assertion
        // also guards the access to entry 0.
        ASSERT_EQ(renderers[i].seen.size(), 1u);
        const ForwardLightmapSeen& seen = renderers[i].seen[0];
        EXPECT_EQ(seen.lightmapOn, cases[i].lightmapOn);
        // For the renderer without an entry only the keyword is checked; the texture and vector
        // the device holds at that point are left open.
        if (cases[i].lightmapOn)
        {
            EXPECT_EQ(seen.lightmap, map.GetTextureID());
            EXPECT_EQ(seen.scaleOffset, scaleOffsets[i]);
        }
    }
}
