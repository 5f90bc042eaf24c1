// The stencil rules of the deferred lighting prepass: the layer table, the
// base pass's values, each light's passes and stencil states, the volume
// kinds and meshes.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/Camera/InternalShaders.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/PrePassLighting.h"
#include "Runtime/Camera/LightVolumeMeshes.h"
#include "Runtime/Camera/Tests/LightingTestSupport.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Camera/CameraRegistry.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassState.h"
#include "Runtime/Shaders/TestSupport/FakeBuiltinResources.h"

namespace
{
// Checks the deferred lighting prepass on a recording device, from single rules up to the whole
// lighting pass. This fixture serves the functions that compute stencil tables, values and states,
// and the drawing of one light volume; the fixture derived from it further down adds a texture
// pool, a lighting shader and a camera to run complete light lists. The device keeps what was set,
// cleared and drawn, so tests empty the record they need just before the call and read it
// afterwards. Built-in resources, the global property sheet, the shader keywords and the current
// camera are shared state.
class PrePassLightingTest : public LightingSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        LightingSceneTest::RegisterExtraClassCallbacks();
        Mesh::RegisterClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        LightingSceneTest::SetUp();
        // The global property sheet has to exist before a pass publishes its textures there; two
        // tests below look them up in it.
        Teolin::PropertySheet::InitGlobals();
    }
    void TearDown() override
    {
        // The built-in resources refer to the meshes and shaders added to them, so they go before
        // those objects are destroyed. The property sheet is released last, after the objects and
        // the base fixture.
        m_Builtins.reset();
        TestSupport::DestroyAllObjectsOfClasses({Mesh::kClassID, Material::kClassID, Shader::kClassID});
        LightingSceneTest::TearDown();
        Shader::ForgetErrorShader();
        Teolin::PropertySheet::ReleaseGlobals();
    }
    // The three light volume meshes among the built-in resources.
    void AddVolumeMeshes()
    {
        // Tests that draw point or spot volumes call this first. The meshes are registered under
        // the names the prepass asks for, and m_Volumes keeps the same pointers so that a test can
        // tell which mesh was drawn.
        m_Builtins = std::make_unique<FakeBuiltinResources>();
        for (const char* name : {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx"})
        {
            Mesh& mesh = Make<Mesh>();
            ASSERT_TRUE(BuildLightVolumeMesh(mesh, name));
            m_Volumes[name] = &mesh;
            m_Builtins->Add(name, mesh);
        }
    }
    // Compares with an absolute tolerance and without stopping, so one failing matrix lists all
    // its differing elements.
    static void ExpectMatrixNear(const Matrix4x4f& actual, const Matrix4x4f& expected, const char* what)
    {
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(actual.GetPtr()[i], expected.GetPtr()[i], 1e-4F) << what << " element " << i;
    }

    std::unique_ptr<FakeBuiltinResources> m_Builtins;
    // Holds plain pointers; TearDown destroys the meshes by their class.
    std::map<std::string, Mesh*> m_Volumes;
};

// The table holds the excluded layers as a mask in entry 0, the stencil bit of layer n in entry 1
// + n, or -1 without one, and the number of bits given out in entry 33. Bits go to the lowest
// excluded layers first, counting down from 3: layers 2, 5, 7 and 9 get 3, 2, 1 and 0, and layer
// 12 comes too late.
TEST_F(PrePassLightingTest, FiveExcludedLayersGiveTheFourLowestStencilBits3To0)
{
    // Two lights excluding layers 2, 5, 7 and 9, 12; a light with mask 0 counts for nothing.
    Light& first = MakeLight("A", kLightPoint);
    // The culling mask names the layers a light reaches, so the complement leaves out just these
    // three.
    first.SetCullingMask(~((1U << 2) | (1U << 5) | (1U << 7)));
    Light& second = MakeLight("B", kLightPoint);
    second.SetCullingMask(~((1U << 9) | (1U << 12)));
    Light& none = MakeLight("C", kLightPoint);
    // If this light counted, its empty mask would exclude all 32 layers and the union checked
    // below would be all ones.
    none.SetCullingMask(0);
    const uint32_t excluded = LightExcludedLayers(GetLightRegistry());
    EXPECT_EQ(excluded, (1U << 2) | (1U << 5) | (1U << 7) | (1U << 9) | (1U << 12));

    int32_t table[kLayerStencilTableSize];
    BuildLayerStencilTable(table, excluded);
    EXPECT_EQ(static_cast<uint32_t>(table[0]), excluded);
    EXPECT_EQ(table[1 + 2], 3);
    EXPECT_EQ(table[1 + 5], 2);
    EXPECT_EQ(table[1 + 7], 1);
    EXPECT_EQ(table[1 + 9], 0);
    EXPECT_EQ(table[1 + 12], -1) << "the fifth layer gets no bit and is lit by every light";
    EXPECT_EQ(table[1 + 0], -1);
    // Five layers are excluded, but the count stops at the four bits there are.
    EXPECT_EQ(table[33], 4);

    // The first light excludes layers 2, 5 and 7: bits 3, 2 and 1.
    EXPECT_EQ(LightExcludedStencilBits(first.GetCullingMask(), table), 0xEU);
    // A light that reaches all layers has nothing to test for, whatever the table holds.
    EXPECT_EQ(LightExcludedStencilBits(~0U, table), 0U);
    EXPECT_EQ(LightExcludedStencilBits(second.GetCullingMask(), table), 0x1U) << "layer 12 has no bit";
}

TEST_F(PrePassLightingTest, BaseStencilValuesByKindOfObject)
{
    int32_t table[kLayerStencilTableSize];
    // One excluded layer takes the highest layer bit, bit 3, so an object on layer 4 adds 0x08 to
    // its value.
    BuildLayerStencilTable(table, 1U << 4);
    struct Case
    {
        bool lightmapped, probeLit, beyond;
        int layer;
        int value;
    };
    // The values add up from single bits: 0x80 for a covered pixel, 0x40 if it is neither
    // lightmapped nor probe-lit, 0x20 if it is beyond the shadow range, and the layer's bit. The
    // last case is 0x80 + 0x40 + 0x08 = 0xC8.
    const Case cases[] = {
        {true, false, false, 0, 0x80}, {false, true, false, 0, 0x80}, {false, false, false, 0, 0xC0},
        {false, false, true, 0, 0xE0}, {true, false, true, 0, 0xA0},  {false, false, false, 4, 0xC8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrePassStencilValue(c.lightmapped, c.probeLit, c.beyond, table, c.layer), c.value)
            << c.lightmapped << c.probeLit << c.beyond << " layer " << c.layer;
    const GfxStencilState base = PrePassBaseStencil();
    // 0xEF is all bits but 0x10, the bit that the mark step writes for light volumes.
    EXPECT_EQ(base.writeMask, 0xEF) << "the base pass never writes the volume mark";
    EXPECT_EQ(base.stencilPassOpFront, kStencilOpReplace);
    EXPECT_EQ(base.stencilFuncBack, kFuncAlways);
}

TEST_F(PrePassLightingTest, LightPassesReadTheMarksOfTheObjectsTheyLight)
{
    PrePassLightPass passes[2];
    // g = 2: first the unlightmapped pixels, then the lightmapped or probe-lit ones within the shadow range.
    ASSERT_EQ(PrePassLightPasses(2, kSingleLightmapsMode, 0, false, passes), 2);
    // Comparing under 0xC0 accepts 0xC0, 0xC8 and 0xE0, the objects without lightmaps at any
    // distance, and refuses 0x80.
    EXPECT_EQ(passes[0].reference, 0xC0);
    EXPECT_EQ(passes[0].readMask, 0xC0);
    EXPECT_EQ(passes[1].reference, 0x80);
    // The wider mask takes in the distance bit: 0x80 passes, but 0xA0, a lightmapped object beyond
    // the shadow range, and 0xC0, already lit by the first pass, do not.
    EXPECT_EQ(passes[1].readMask, 0xE0);
    // g = 0: every covered pixel but those of excluded layers.
    ASSERT_EQ(PrePassLightPasses(0, kSingleLightmapsMode, 0x6, false, passes), 1);
    EXPECT_EQ(passes[0].reference, 0x80);
    // The excluded bits 0x6 join the read mask but not the reference, so they have to be zero in
    // the pixel. 0xC8 & 0x86 gives 0x80 and is lit; 0xC4 & 0x86 gives 0x84 and is left out.
    EXPECT_EQ(passes[0].readMask, 0x86);
    EXPECT_EQ(passes[0].writeMask, 0xFF);
    // g = 1 draws once outside the dual mode, twice in it.
    EXPECT_EQ(PrePassLightPasses(1, kSingleLightmapsMode, 0, false, passes), 1);
    EXPECT_EQ(passes[0].reference, 0xC0);
    EXPECT_EQ(PrePassLightPasses(1, kDualLightmapsMode, 0, false, passes), 2);
    // After a mark step the pass also reads and clears the mark.
    ASSERT_EQ(PrePassLightPasses(0, kSingleLightmapsMode, 0, true, passes), 1);
    // The reference is the covered bit plus the mark, 0x80 + 0x10. A marked pixel of 0xD0 passes,
    // while an unmarked one of 0xC0 gives 0x80 and fails.
    EXPECT_EQ(passes[0].reference, 0x90);
    EXPECT_EQ(passes[0].readMask, 0x90);
    // With the zero operation below, this write mask clears the mark alone. The object's own bits
    // stay for the lights that follow, and a lit pixel does not carry the mark on to the next
    // volume.
    EXPECT_EQ(passes[0].writeMask, 0x10);
    const GfxStencilState cleared = PrePassLightStencil(passes[0]);
    EXPECT_EQ(cleared.stencilFuncFront, kFuncEqual);
    EXPECT_EQ(cleared.stencilPassOpFront, kStencilOpZero);
    // A pass without a mark step has nothing to clear and leaves the stencil as it is.
    EXPECT_EQ(PrePassLightStencil(PrePassLightPass()).stencilPassOpBack, kStencilOpKeep);

    // The mark is flipped where a face of the volume fails the depth test. For a surface inside
    // the volume the back face lies behind it and fails while the front face passes, so the mark
    // ends up set.
    const GfxStencilState mark = PrePassMarkStencil(0);
    EXPECT_EQ(mark.writeMask, 0x10);
    EXPECT_EQ(mark.stencilFuncFront, kFuncAlways);
    EXPECT_EQ(mark.stencilZFailOpBack, kStencilOpInvert);
    // With excluded layers the mark step compares as well, in place of passing everywhere.
    EXPECT_EQ(PrePassMarkStencil(0x3).stencilFuncFront, kFuncNotEqual);
}

TEST_F(PrePassLightingTest, LightVolumesAndTheirLightmappedPassValue)
{
    // This light gives 2 with no baking set on it, whereas the point light below needs to be baked
    // to leave 0.
    Light& area = MakeLight("Area", 3);
    EXPECT_EQ(LightmappedPassesValue(area), 2);
    Light& point = MakeLight("Point", kLightPoint);
    EXPECT_EQ(LightmappedPassesValue(point), 0) << "not baked";

    // One record is reused throughout and its flags add up, so the order of the checks matters:
    // the near flag is still set when the far flag joins it.
    CulledLight culled;
    culled.type = kLightDirectional;
    EXPECT_TRUE(PrePassDrawsAsQuad(culled)) << "a directional light is always a quad";
    EXPECT_FALSE(PrePassUsesMarkStep(culled, 0)) << "and never marks";
    culled.type = kLightPoint;
    EXPECT_FALSE(PrePassDrawsAsQuad(culled));
    EXPECT_TRUE(PrePassUsesMarkStep(culled, 0));
    // The same volume that marks at 0 does not mark at 2, the value for which a light draws two
    // passes.
    EXPECT_FALSE(PrePassUsesMarkStep(culled, 2));
    culled.intersectsNear = true;
    // Cutting the near plane ends the mark step but the volume mesh is still drawn; it takes both
    // planes to turn it into a quad.
    EXPECT_FALSE(PrePassUsesMarkStep(culled, 0));
    EXPECT_FALSE(PrePassDrawsAsQuad(culled));
    culled.intersectsFar = true;
    EXPECT_TRUE(PrePassDrawsAsQuad(culled)) << "a volume cutting both planes";

    EXPECT_STREQ(PrePassPointLightMeshName(0.2F), "icosahedron.fbx");
    EXPECT_STREQ(PrePassPointLightMeshName(0.3F), "icosphere.fbx");
}

TEST_F(PrePassLightingTest, VolumesArePointSpheresBySizeSpotPyramidsAndQuadsOverTheScreenRectangle)
{
    AddVolumeMeshes();
    Camera& camera = MakeCamera("Main");
    GetCameraRegistry().SetCurrentCamera(&camera);
    GfxDevice& device = *GetActiveGfxDevice();
    device.SetViewMatrix(Matrix4x4f::Identity());

    // Point lights: a sphere of the range around the light, finer above a
    // quarter of the screen's height.
    Light& point = MakeLight("Point", kLightPoint, Vector3f(1, 2, 3));
    point.SetRange(4.0F);
    struct PointCase
    {
        float height;
        const char* mesh;
    };
    for (const PointCase c : {PointCase{0.2F, "icosahedron.fbx"}, PointCase{0.3F, "icosphere.fbx"}})
    {
        CulledLight culled;
        culled.light = &point;
        culled.type = kLightPoint;
        // The rectangle is x, y, width and height, so the case's height is the share of the screen
        // that selects the mesh.
        culled.screenRect = Rectf(0.1F, 0.1F, 0.2F, c.height);
        // Emptied for each case, so that the first matrix recorded afterwards belongs to this
        // draw.
        m_LightDevice.m_WorldMatrices.clear();
        const Mesh* drawn = DrawPrePassLightVolume(culled, camera, Vector3f(1, 2, 3), Matrix4x4f::Identity(), false);
        EXPECT_EQ(drawn, m_Volumes[c.mesh]) << c.height;
        Matrix4x4f expected;
        // The scale is applied before the translation: the mesh point (1, 0, 0) becomes (4, 0, 0)
        // and lands at (5, 2, 3). In the other order the light's position would be scaled too.
        expected.MakeTranslation(Vector3f(1, 2, 3));
        expected.PostScale(Vector3f(4, 4, 4));
        // The draw's world matrix; the previous one is set back afterwards.
        ASSERT_FALSE(m_LightDevice.m_WorldMatrices.empty());
        ExpectMatrixNear(m_LightDevice.m_WorldMatrices.front(), expected, c.mesh);
    }

    // A spot light: its pyramid along its matrix, as wide as the cone at its range.
    Light& spot = MakeLight("Spot", kLightSpot, Vector3f(0, 0, 5));
    spot.SetRange(6.0F);
    spot.SetSpotAngle(60.0F);
    CulledLight spotCulled;
    spotCulled.light = &spot;
    spotCulled.type = kLightSpot;
    Matrix4x4f spotMatrix;
    spotMatrix.MakeTranslation(Vector3f(0, 0, 5));
    m_LightDevice.m_WorldMatrices.clear();
    EXPECT_EQ(DrawPrePassLightVolume(spotCulled, camera, Vector3f(0, 0, 5), spotMatrix, false), m_Volumes["pyramid.fbx"]);
    // The spot angle is the full cone, so half of it is used: 6 x tan(30 degrees) is about 3.46,
    // the cone's half width at a range of 6.
    const float side = 6.0F * std::tan(30.0F * 3.14159265F / 180.0F);
    Matrix4x4f spotExpected = spotMatrix;
    spotExpected.PostScale(Vector3f(side, side, 6.0F));
    ASSERT_FALSE(m_LightDevice.m_WorldMatrices.empty());
    ExpectMatrixNear(m_LightDevice.m_WorldMatrices.front(), spotExpected, "spot");

    // A directional light: one quad over its screen rectangle; the matrices come back.
    Light& sun = MakeLight("Sun", kLightDirectional);
    CulledLight sunCulled;
    sunCulled.light = &sun;
    sunCulled.type = kLightDirectional;
    sunCulled.screenRect = Rectf(0.1F, 0.2F, 0.5F, 0.4F);
    const Matrix4x4f projectionBefore = device.GetProjectionMatrix();
    m_LightDevice.m_ImmediateNormals.clear();
    // Null means here that no mesh was used, not that nothing was drawn; the quad's vertices are
    // checked below.
    EXPECT_EQ(DrawPrePassLightVolume(sunCulled, camera, Vector3f(0, 0, 0), Matrix4x4f::Identity(), true), nullptr);
    // From x = 0.1 with width 0.5 and y = 0.2 with height 0.4 the far corner is (0.6, 0.6). The
    // order is up the left side, then across and down the right side.
    const float corners[4][2] = {{0.1F, 0.2F}, {0.1F, 0.6F}, {0.6F, 0.6F}, {0.6F, 0.2F}};
    ASSERT_EQ(m_LightDevice.m_DrawnImmediateVertices.size(), 4u);
    ASSERT_EQ(m_LightDevice.m_ImmediateNormals.size(), 4u);
    // Just beyond the near plane. Each vertex carries in its normal the camera-space point of its
    // corner at this depth, which gives the view ray through that corner.
    const float z = 1.001F * camera.GetProjectionNear();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(m_LightDevice.m_DrawnImmediateVertices[i].x, corners[i][0]);
        EXPECT_FLOAT_EQ(m_LightDevice.m_DrawnImmediateVertices[i].y, corners[i][1]);
        EXPECT_FLOAT_EQ(m_LightDevice.m_DrawnImmediateVertices[i].z, 0.0F);
        const Vector3f ray = camera.ViewportToCameraPoint(Vector3f(corners[i][0], corners[i][1], z));
        EXPECT_NEAR(m_LightDevice.m_ImmediateNormals[i].x, ray.x, 1e-5F);
        EXPECT_NEAR(m_LightDevice.m_ImmediateNormals[i].y, ray.y, 1e-5F);
        EXPECT_NEAR(m_LightDevice.m_ImmediateNormals[i].z, ray.z, 1e-5F);
    }
    ExpectMatrixNear(device.GetProjectionMatrix(), projectionBefore, "projection after the quad");
}

// No volume meshes are added here, so the lookup by name fails. The screen rectangle is left at
// its default, which selects the coarser sphere.
TEST_F(PrePassLightingTest, AMissingVolumeMeshIsLoggedAndNothingDrawn)
{
    Camera& camera = MakeCamera("Main");
    Light& point = MakeLight("Point", kLightPoint);
    CulledLight culled;
    culled.light = &point;
    culled.type = kLightPoint;
    TestSupport::LogCapture log;
    EXPECT_EQ(DrawPrePassLightVolume(culled, camera, Vector3f(0, 0, 0), Matrix4x4f::Identity(), false), nullptr);
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("icosahedron.fbx is missing"), std::string::npos) << messages[0];
}

// An unknown name records a failure and gives zeros, so the device is not asked for index -1.
Vector4f BuiltinVectorValue(GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
    return index >= 0 ? device.GetBuiltinParamValues().GetVector(index) : Vector4f(0, 0, 0, 0);
}

TEST_F(PrePassLightingTest, TheFinalPassReadsTheLightBufferOrANeutralTextureWithAmbientInTheHarmonics)
{
    // One shader has the prepass passes and the other a forward pass alone, so the final pass has
    // one object to draw and one to leave out.
    Shader& deferred = Make<Shader>();
    ASSERT_TRUE(deferred.SetScriptText("Shader \"D\" { SubShader {\n"
                                       " Pass { Tags { \"LightMode\" = \"PrepassBase\" } }\n"
                                       " Pass { Tags { \"LightMode\" = \"PrepassFinal\" } }\n"
                                       "} }"));
    Shader& forwardOnly = Make<Shader>();
    ASSERT_TRUE(forwardOnly.SetScriptText("Shader \"F\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } } } }"));
    MeshRenderer& lit = MakeRenderer("Lit", Vector3f(0, 0, 5));
    lit.SetMaterial(PPtr<Material>(Material::CreateWithShader(&deferred, 0)), 0);
    MeshRenderer& forward = MakeRenderer("Forward", Vector3f(1, 0, 5));
    forward.SetMaterial(PPtr<Material>(Material::CreateWithShader(&forwardOnly, 0)), 0);
    // The cull output is filled by hand, so the two objects are in it without a camera having
    // culled the scene.
    CameraCullOutput output;
    for (MeshRenderer* renderer : {&lit, &forward})
    {
        VisibleNode node;
        node.renderer = renderer;
        node.transform.invScale = 1.0F;
        node.transform.worldAABB = AABB(Vector3f(0, 0, 5), Vector3f(0.5F, 0.5F, 0.5F));
        output.visibleNodes.push_back(node);
    }
    RenderObjectView view;
    view.viewMatrix = Matrix4x4f::Identity();
    RenderObjectList opaque, transparent;
    BuildRenderObjectLists(view, output, opaque, transparent);
    // The forward object is still in the list at this point; leaving it out is up to the final
    // pass, as its count of one pass setup shows.
    ASSERT_EQ(opaque.size(), 2u);
    SortPrePassObjects(opaque);
    // The three channels differ, so a mix-up between the red, green and blue harmonics would be
    // noticed.
    m_RenderSettings->SetAmbientLight(ColorRGBA(0.2F, 0.4F, 0.6F, 1.0F));
    Camera& camera = MakeCamera("Main");
    RenderTexture& lightBuffer = Make<RenderTexture>();

    struct Case
    {
        bool hdr;
        RenderTexture* buffer;
        Texture* expected;
    };
    // Without a buffer the texture has to stand for no light: white in the low range and black in
    // HDR, the same values to which the lighting pass clears its buffer. The plain case after the
    // HDR one also shows that the keyword is switched off again.
    const Case cases[] = {{false, nullptr, GetBuiltinWhiteTexture()},
                          {true, nullptr, GetBuiltinBlackTexture()},
                          {false, &lightBuffer, &lightBuffer}};
    const ShaderKeywordMask hdrBit = ShaderKeywordBit(GetShaderKeywordIndex("HDR_LIGHT_PREPASS_ON"));
    for (const Case& c : cases)
    {
        PrePassFinalSettings settings;
        settings.camera = &camera;
        settings.viewMatrix = Matrix4x4f::Identity();
        settings.hdr = c.hdr;
        m_LightDevice.m_Clears.clear();
        PrePassBaseStats stats;
        RenderPrePassFinal(settings, opaque, c.buffer, &stats);
        ASSERT_EQ(m_LightDevice.m_Clears.size(), 1u);
        // Depth and stencil are not cleared, so what earlier passes left there remains.
        EXPECT_EQ(m_LightDevice.m_Clears[0].flags, 1u) << "colour only";
        const Teolin::TexEnv* env = Teolin::PropertySheet::GetGlobal()->FindTexEnv(FastPropertyName("_LightBuffer"));
        ASSERT_NE(env, nullptr);
        EXPECT_EQ(env->GetTexture(), c.expected) << "hdr " << c.hdr;
        EXPECT_EQ((GlobalShaderKeywordMask & hdrBit) != 0, c.hdr);
        EXPECT_EQ(stats.passSetups, 1) << "the forward-only object is not drawn here";
        EXPECT_EQ(stats.drawnInstances, 1);
        // Ambient x 2 sqrt(pi) in the first coefficient reads back as the ambient colour.
        EXPECT_NEAR(BuiltinVectorValue(m_LightDevice, "orvel_SHAr").w, 0.2F, 1e-5F);
        // The first harmonic is 1 / (2 sqrt(pi)), about 0.282, and cancels the factor of about
        // 3.545: 0.4 x 3.545 = 1.418, and 1.418 x 0.282 is 0.4 again.
        EXPECT_NEAR(BuiltinVectorValue(m_LightDevice, "orvel_SHAg").w, 0.4F, 1e-5F);
        EXPECT_NEAR(BuiltinVectorValue(m_LightDevice, "orvel_SHAb").w, 0.6F, 1e-5F);
    }
    // The keyword mask is global and outlives the test, so the bit is taken out for the tests that
    // follow.
    GlobalShaderKeywordMask &= ~hdrBit;
}

TEST_F(PrePassLightingTest, PassesLeaveTheStencilAloneOnlyWhileTheSwitchLives)
{
    // A copy by value, so the later comparisons are made against the hooks as they were and not
    // against themselves.
    const Teolin::PassApplyHooks before = Teolin::GetPassApplyHooks();
    ASSERT_NE(before.sceneFogMode, nullptr) << "the render settings give passes the scene's fog";
    {
        // The switch acts through its lifetime: it goes into effect here and ends at the closing
        // brace, before the last two checks.
        const ScopedPassStencilOff off;
        const Teolin::PassApplyHooks inside = Teolin::GetPassApplyHooks();
        ASSERT_NE(inside.stencilEnabled, nullptr);
        EXPECT_FALSE(inside.stencilEnabled());
        EXPECT_EQ(inside.sceneFogMode, before.sceneFogMode) << "the fog hook stays";
    }
    // The former hook has to come back, whatever it was, and not just a null one.
    EXPECT_EQ(Teolin::GetPassApplyHooks().stencilEnabled, before.stencilEnabled);
    EXPECT_EQ(Teolin::GetPassApplyHooks().sceneFogMode, before.sceneFogMode);
}

TEST_F(PrePassLightingTest, ABasePassWithoutItsBufferOrCameraIsLoggedAndDrawsNothing)
{
    // No temporary texture pool here: no normals buffer.
    Camera& camera = MakeCamera("Main");
    int32_t table[kLayerStencilTableSize];
    BuildLayerStencilTable(table, 0);
    PrePassBaseSettings settings;
    settings.camera = &camera;
    // The settings hold a pointer to the table, so the table has to live as long as they are used.
    settings.layerTable = table;
    struct Case
    {
        bool withCamera;
        const char* message;
    };
    for (const Case c : {Case{true, "could not get its normals buffer"}, Case{false, "needs a device, a camera"}})
    {
        settings.camera = c.withCamera ? &camera : nullptr;
        RenderObjectList sorted, withoutPrePass;
        PrePassReceiverBounds receivers;
        TestSupport::LogCapture log;
        m_LightDevice.m_Clears.clear();
        // Besides the null result, the empty clear record shows that the pass gave up before
        // touching a target. The containers and the log are new for each case, so one message per
        // failure can be counted.
        EXPECT_EQ(RenderPrePassBase(settings, sorted, withoutPrePass, receivers), nullptr);
        EXPECT_TRUE(m_LightDevice.m_Clears.empty());
        const std::vector<std::string> messages = log.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
    }
}

TEST_F(PrePassLightingTest, LightVolumesBindTheNormalTooOnlyOnTheMetalDevice)
{
    struct Case
    {
        int renderer;
        ShaderChannel normalSource;
    };
    // The position is bound on each of the three devices; the normal is the one channel that
    // depends on the renderer.
    for (const Case c : {Case{kGfxRendererMetal, kShaderChannelNormal}, Case{kGfxRendererGLES20, kShaderChannelNone},
                         Case{kGfxRendererGLES30, kShaderChannelNone}})
    {
        const ChannelAssigns channels = PrePassVolumeChannels(c.renderer);
        EXPECT_EQ(channels.GetSourceForTarget(kVertexCompVertex), kShaderChannelVertex) << c.renderer;
        EXPECT_EQ(channels.GetSourceForTarget(kVertexCompNormal), c.normalSource) << c.renderer;
    }
}
} // namespace

namespace
{
// The lighting pass on the recording device: what each light's draws read
// of the stencil, and the buffers it borrows.
class PrePassLightingPassTest : public PrePassLightingTest
{
protected:
    void SetUp() override
    {
        PrePassLightingTest::SetUp();
        // Set before the pool is created and the shader is parsed, so that both find a device that
        // renders to textures of each listed format, up to 4096 pixels a side.
        GraphicsCapabilities& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextures = 2;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        CreateTempRenderTexturePool();
        AddVolumeMeshes();
        Shader& lighting = Make<Shader>();
        // The first pass multiplies into the buffer and the second adds to it. Multiplying leaves
        // the target alone at 1 and adding does so at 0, which is why the buffer is cleared to 1
        // in the low range and to 0 in HDR.
        ASSERT_TRUE(lighting.SetScriptText("Shader \"Hidden/Internal-PrePassLighting\" { SubShader {\n"
                                           " Pass { ZWrite Off Blend DstColor Zero } Pass { ZWrite Off Blend One One }\n"
                                           "} }"));
        m_Builtins->Add("Internal-PrePassLighting.shader", lighting);
        m_Camera = &MakeCamera("Main", 0.0F, Vector3f(0, 0, -10));
        GetCameraRegistry().SetCurrentCamera(m_Camera);
    }
    void TearDown() override
    {
        // The borrowed textures are given back before their pool goes, and both before the base
        // fixture destroys the remaining objects.
        ReleaseAllTempRenderTextures();
        DestroyTempRenderTexturePool();
        PrePassLightingTest::TearDown();
    }
    // Runs the whole lighting pass for the given lights and returns the buffer, which belongs to
    // the temporary pool: the caller takes it off as the current target and releases it. The layer
    // table comes from the light registry, so lights made earlier in the test count even if they
    // are not in the list. The method hides the type of the same name, hence the ::Light spelling
    // around it.
    RenderTexture* Light(const CulledLightList& lights, PrePassLightingStats& stats, bool hdr = false)
    {
        BuildLayerStencilTable(m_Table, LightExcludedLayers(GetLightRegistry()));
        PrePassLightingSettings settings;
        settings.camera = m_Camera;
        settings.layerTable = m_Table;
        settings.hdr = hdr;
        m_LightDevice.m_StencilSets.clear();
        m_LightDevice.m_Clears.clear();
        return RenderPrePassLighting(settings, lights, nullptr, nullptr, PrePassReceiverBounds(), nullptr, &stats);
    }
    // Fills what a cull would have found, with a square screen rectangle. The plane flags keep
    // their defaults, so a point light made this way is drawn as a mesh and may take the mark
    // step.
    static CulledLight Culled(::Light& light, int type, float height)
    {
        CulledLight culled;
        culled.light = &light;
        culled.type = type;
        culled.onScreen = true;
        culled.cullingMask = light.GetCullingMask();
        culled.screenRect = Rectf(0.3F, 0.3F, height, height);
        return culled;
    }
    // The equal-compare stencil states the light draws set (their read masks and references).
    std::vector<std::pair<int, int>> LightReads() const
    {
        std::vector<std::pair<int, int>> reads;
        for (const RecordingGfxDevice::StencilRecord& record : m_LightDevice.m_StencilSets)
        {
            // The mark step compares with always, or with not-equal when layers are excluded, so
            // this filter leaves it out and keeps the light draws in their order.
            if (record.state.stencilEnable != 0 && record.state.stencilFuncFront == kFuncEqual)
                reads.emplace_back(record.state.readMask, record.reference);
        }
        return reads;
    }

    Camera* m_Camera = nullptr;
    // A member because the pass settings point to it.
    int32_t m_Table[kLayerStencilTableSize] = {};
};

TEST_F(PrePassLightingPassTest, EachLightReadsTheMarksOfTheObjectsItLights)
{
    ::Light& sun = MakeLight("Sun", kLightDirectional);
    ::Light& baked = MakeLight("Baked", kLightPoint, Vector3f(0, 0, 5));
    baked.SetLightmapping(2);
    // Both calls are needed for the two-pass case: the mode and the statement that the light
    // really is in the lightmaps.
    baked.SetActuallyLightmapped(true);
    ::Light& plain = MakeLight("Plain", kLightPoint, Vector3f(1, 0, 5));
    struct Case
    {
        ::Light* light;
        int type;
        std::vector<std::pair<int, int>> reads;
        int marks;
        const char* what;
    };
    // The pairs are read mask first, then reference. The baked light expects {0xC0, 0xC0} and
    // {0xE0, 0x80}, the two passes of g = 2, and no mark draw, since the mark step is kept for the
    // value 0.
    const Case cases[] = {
        {&sun, kLightDirectional, {{0x80, 0x80}}, 0, "a directional light: one quad over every covered pixel"},
        {&baked, kLightPoint, {{0xC0, 0xC0}, {0xE0, 0x80}}, 0, "g = 2: unlightmapped pixels, then lightmapped ones"},
        {&plain, kLightPoint, {{0x90, 0x90}}, 1, "a volume inside the view marks first, then reads the mark"},
    };
    for (const Case& c : cases)
    {
        CulledLightList lights;
        lights.lights.push_back(Culled(*c.light, c.type, 0.2F));
        lights.hasMainLight = c.type == kLightDirectional;
        PrePassLightingStats stats;
        RenderTexture* buffer = Light(lights, stats);
        ASSERT_NE(buffer, nullptr) << c.what;
        EXPECT_EQ(buffer->GetWidth(), m_Camera->GetPixelRect().width) << "screen-sized";
        EXPECT_EQ(stats.lights, 1) << c.what;
        EXPECT_EQ(stats.markDraws, c.marks) << c.what;
        EXPECT_EQ(LightReads(), c.reads) << c.what;
        ASSERT_FALSE(m_LightDevice.m_Clears.empty());
        EXPECT_EQ(m_LightDevice.m_Clears[0].color.r, 1.0F) << "low range: cleared to 1";
        // The buffer is still the current target after the pass, so it is unbound before the pool
        // may hand it out again for the next case.
        RenderTexture::MakeCurrentTarget(nullptr);
        TempRenderTexturePool::Get()->Release(buffer);
    }
}

TEST_F(PrePassLightingPassTest, WithoutLightsTheBufferIsSixteenSquareClearedToOneOrZeroInHdr)
{
    for (const bool hdr : {false, true})
    {
        PrePassLightingStats stats;
        RenderTexture* buffer = Light(CulledLightList(), stats, hdr);
        ASSERT_NE(buffer, nullptr);
        // All texels hold the same neutral value, so a small buffer serves a screen of any size.
        EXPECT_EQ(buffer->GetWidth(), 16);
        EXPECT_EQ(buffer->GetHeight(), 16);
        EXPECT_EQ(stats.lights, 0);
        ASSERT_EQ(m_LightDevice.m_Clears.size(), 1u);
        EXPECT_EQ(m_LightDevice.m_Clears[0].color.r, hdr ? 0.0F : 1.0F);
        RenderTexture::MakeCurrentTarget(nullptr);
        TempRenderTexturePool::Get()->Release(buffer);
    }
}

// The lighting pass reads the light texture at its sharpest mip (bias -8);
// the texture's environment has its own bias back after the light.
TEST_F(PrePassLightingPassTest, TheLightTextureIsReadAtMipBiasMinusEight)
{
    Shader* lighting = GetPrePassLightingShader();
    ASSERT_NE(lighting, nullptr);
    // The fixture's shader binds no texture. This text gives its pass the light texture, without
    // which no bias would be recorded.
    ASSERT_TRUE(lighting->SetScriptText("Shader \"Hidden/Internal-PrePassLighting\" { SubShader {\n"
                                        " Pass { ZWrite Off SetTexture [_LightTexture0] { combine texture } }\n"
                                        "} }"));
    ::Light& spot = MakeLight("Spot", kLightSpot, Vector3f(0, 0, 5));
    Texture2D& cookie = Make<Texture2D>();
    ASSERT_TRUE(cookie.InitTexture(4, 4, RGBA32, 0, 1));
    // Differs from -8, so the texture's own bias and the one set for lighting can be told apart in
    // the record.
    cookie.SetMipBias(0.5F);
    spot.SetCookie(&cookie);
    CulledLightList lights;
    lights.lights.push_back(Culled(spot, kLightSpot, 0.2F));
    m_LightDevice.m_LightTextureBiases.clear();
    PrePassLightingStats stats;
    RenderTexture* buffer = Light(lights, stats);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(stats.lights, 1);
    const Teolin::TexEnv* env = Teolin::PropertySheet::GetGlobal()->FindTexEnv(FastPropertyName("_LightTexture0"));
    ASSERT_NE(env, nullptr) << "the spot light's cookie went to the light texture";
    ASSERT_FALSE(m_LightDevice.m_LightTextureBiases.empty()) << "the lighting pass bound its textures";
    // The mark step (colour writes off) reads the texture as it is; every
    // lighting draw at -8.
    int biased = 0;
    // Counted on its own so that the sum below can show that no third bias was used.
    int own = 0;
    for (float bias : m_LightDevice.m_LightTextureBiases)
    {
        // Exact comparison works here, as both numbers have an exact float form and are passed on
        // without arithmetic.
        biased += bias == -8.0F ? 1 : 0;
        own += bias == 0.5F ? 1 : 0;
    }
    EXPECT_EQ(biased, stats.lightDraws);
    // Rules out that the equality above held as 0 == 0.
    EXPECT_GT(stats.lightDraws, 0);
    EXPECT_EQ(own, stats.markDraws);
    EXPECT_EQ(biased + own, static_cast<int>(m_LightDevice.m_LightTextureBiases.size()));
    // The bias is changed on the shared environment and not on a copy, so a value left at -8 would
    // reach later users of this texture.
    EXPECT_EQ(env->GetMipBias(), 0.5F) << "the environment's own bias again";
    RenderTexture::MakeCurrentTarget(nullptr);
    TempRenderTexturePool::Get()->Release(buffer);
}

TEST_F(PrePassLightingPassTest, AMissingLightingShaderLeavesTheLightsOutAndSaysSo)
{
    // Assigning directly would build the new resources while the old ones still exist; the reset
    // makes sure there is one set at a time. The new set is empty, so the lighting shader cannot
    // be found.
    m_Builtins.reset();
    m_Builtins = std::make_unique<FakeBuiltinResources>();
    ::Light& sun = MakeLight("Sun", kLightDirectional);
    CulledLightList lights;
    lights.lights.push_back(Culled(sun, kLightDirectional, 1.0F));
    lights.hasMainLight = true;
    PrePassLightingStats stats;
    TestSupport::LogCapture log;
    RenderTexture* buffer = Light(lights, stats);
    ASSERT_NE(buffer, nullptr) << "the final pass still reads a neutral buffer";
    // The result is the same small buffer as for an empty light list, so the caller need not treat
    // a missing shader as a case of its own.
    EXPECT_EQ(buffer->GetWidth(), 16);
    EXPECT_EQ(stats.lights, 0);
    const std::vector<std::string> messages = log.Messages();
    // One message for the whole pass. The sun is drawn as a quad, so the volume meshes that are
    // missing as well add none.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Internal-PrePassLighting"), std::string::npos) << messages[0];
    RenderTexture::MakeCurrentTarget(nullptr);
    TempRenderTexturePool::Get()->Release(buffer);
}
} // namespace
