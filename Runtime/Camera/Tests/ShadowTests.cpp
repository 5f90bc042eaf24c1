// Real-time shadows on the recording device: the camera's shadow record,
// cascade splits, map sizes and the memory check, the atlas layout and the
// viewports the casters draw into, keywords, fade values, the blur's
// numbers and the point light's cube faces.
#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ClassObjectsCleanup.h"
#include "Runtime/BaseObject/TestSupport/EngineShutdown.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Camera/DeviceViewUtility.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Core/Geometry.h"
#include "Runtime/Camera/Tests/LightingTestSupport.h"
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GLTextureSettings.h"
#include "Runtime/Graphics/TempRenderTexturePool.h"
#include "Runtime/Shaders/Lang/ShaderKeywords.h"
#include "Runtime/Shaders/Lang/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// The first pass has no tags and the second is tagged ShadowCaster. Renderers that carry this
// shader are the ones the tests expect in a shadow map; a renderer without it leaves the map
// empty, as the "NoCasterPass" object shows.
const char kCasterShader[] = "Shader \"Caster\" { SubShader { Pass { } Pass { Tags { \"LightMode\" = \"ShadowCaster\" } } } }";

// Records every viewport and render-target switch of the shadow draw.
class ShadowRecordingGfxDevice : public LightRecordingGfxDevice
{
public:
    // Keeps a copy of the rectangle and then hands it on, so the base device's own handling of
    // viewports goes on as before.
    void SetViewport(const GfxIntRect& rect) override
    {
        m_Viewports.push_back(rect);
        LightRecordingGfxDevice::SetViewport(rect);
    }
    // Nothing here empties the list. A test clears it right before RenderShadowMap when it wants
    // the viewports of that one call.
    std::vector<GfxIntRect> m_Viewports;
};

// Turns a rectangle into text such as "1,1 254x254", so that two rectangles compare as strings and
// a failed check prints readable numbers.
std::string Describe(const GfxIntRect& rect)
{
    return std::to_string(rect.x) + "," + std::to_string(rect.y) + " " + std::to_string(rect.width) + "x" +
           std::to_string(rect.height);
}

// The quality settings the render environment reports. With these defaults soft shadows are
// allowed (shadows 2), the sphere fit is on (projection 1), one cascade is asked for and maps get
// their full size (resolution 3).
struct QualityValues
{
    int shadows = 2;
    float distance = 150.0F;
    int projection = 1;
    int cascades = 1;
    int resolution = 3;
};
// Has static storage because the environment callbacks in SetUp capture nothing. They read it when
// called, so a test can change a field halfway and the next query sees the new value.
QualityValues s_Quality;

class ShadowTest : public LightingSceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        LightingSceneTest::RegisterExtraClassCallbacks();
        Shader::RegisterClassCallbacks();
        Material::RegisterClassCallbacks();
        ScriptMapper::RegisterClassCallbacks();
    }
    // Runs after the base set-up and puts the recording device in its place. The capabilities
    // written here are the baseline for which DeviceSupportsShadows() holds; tests then take
    // single ones away.
    void SetUp() override
    {
        LightingSceneTest::SetUp();
        SetActiveGfxDevice(&m_Shadow);
        // The static outlives a test, so values changed by the test before must be put back to the
        // defaults here.
        s_Quality = QualityValues();
        RenderEnvironment environment;
        environment.qualityShadows = [] { return s_Quality.shadows; };
        environment.qualityShadowDistance = [] { return s_Quality.distance; };
        environment.qualityShadowProjection = [] { return s_Quality.projection; };
        environment.qualityShadowCascades = [] { return s_Quality.cascades; };
        environment.qualityShadowResolution = [] { return s_Quality.resolution; };
        SetRenderEnvironment(environment);
        // A reference to the global capabilities, not a copy: these writes, and those the tests
        // make later, are what the shadow code reads.
        GraphicsCapabilities& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.hasRenderToCubemap = true;
        caps.hasNativeDepthTexture = true;
        caps.npotRenderTextures = 2;
        // The amount matters to the map sizes: at 256 MB the size test expects half of what it
        // gets here, 2048 instead of 4096 for a directional light.
        caps.videoMemoryMB = 512.0F;
        caps.maxRenderTextureSize = 4096;
        caps.maxCubeMapSize = 4096;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        CreateTempRenderTexturePool();
        Teolin::PropertySheet::InitGlobals();
        // SetShadowKeywords and SetNoShadowsKeywords write this global mask, so its value is kept
        // and TearDown restores it for the tests that follow.
        m_SavedKeywords = GlobalShaderKeywordMask;
    }
    // Undoes the set-up in an order that leaves no global pointing at a dead object: the mapper
    // slot and the current camera are cleared before the objects go, and the active device is
    // switched back before the base teardown and before m_Shadow is destroyed with the fixture.
    void TearDown() override
    {
        GlobalShaderKeywordMask = m_SavedKeywords;
        SetManagerInContext(kScriptMapperSlot, nullptr);
        GetCameraRegistry().SetCurrentCamera(nullptr);
        DeleteMadeObjects();
        // Materials from CreateWithShader, such as the caster material and the one the blur makes
        // for itself, do not come from Make, so they are destroyed by class here.
        TestSupport::DestroyAllObjectsOfClasses({Material::kClassID, Shader::kClassID, ScriptMapper::kClassID});
        DestroyTempRenderTexturePool();
        Teolin::PropertySheet::ReleaseGlobals();
        ClearShaderTags();
        Shader::ForgetErrorShader();
        SetActiveGfxDevice(&m_LightDevice);
        LightingSceneTest::TearDown();
    }

    // Made on first use and then shared by the casters of one test. The pointer belongs to the
    // fixture object, so the next test starts from null and makes a new one after its own SetUp
    // has registered the classes.
    Material& CasterMaterial()
    {
        if (m_CasterMaterial == nullptr)
        {
            Shader& shader = Make<Shader>();
            EXPECT_TRUE(shader.SetScriptText(kCasterShader));
            m_CasterMaterial = Material::CreateWithShader(&shader, 0);
        }
        return *m_CasterMaterial;
    }
    // The renderer needs both steps to reach a shadow map: the caster material gives it a
    // ShadowCaster pass, and AddToScene lets the cull find it.
    MeshRenderer& MakeCaster(const char* name, const Vector3f& position, float extent = 0.5F)
    {
        MeshRenderer& renderer = MakeRenderer(name, position, 0, extent);
        renderer.SetMaterial(PPtr<Material>(&CasterMaterial()), 0);
        AddToScene(renderer);
        return renderer;
    }
    // A camera at the origin looking along +z, near 0.3.
    Camera& MakeShadowCamera(float far = 1000.0F)
    {
        Camera& camera = MakeCamera("Main");
        // This 0.3 is the number the tests count on as the first split distance and as the place
        // of the near shadow plane. The default far plane of 1000 lies well beyond the default
        // shadow distance of 150.
        camera.SetNear(0.3F);
        camera.SetFar(far);
        return camera;
    }
    // What a blur needs: the current camera over a window of the given size,
    // and a script mapper that knows the plain blur shader.
    struct BlurSetup
    {
        ScriptMapper* mapper;
        Shader* plain;
    };
    // Builds the global state that BlurScreenShadowMap depends on. The returned pointers stay
    // valid until TearDown deletes the objects.
    BlurSetup SetUpBlur(float width, float height)
    {
        Camera& camera = MakeShadowCamera();
        // The window size feeds the blur's radius through ShadowBlurScale: 1280 x 960 gives the
        // factor 2 that the offset check below multiplies by.
        GetCameraRegistry().SetWindowRect(Rectf(0, 0, width, height));
        GetCameraRegistry().SetCurrentCamera(&camera);
        ScriptMapper& mapper = Make<ScriptMapper>();
        SetManagerInContext(kScriptMapperSlot, &mapper);
        Shader& plain = Make<Shader>();
        EXPECT_TRUE(plain.SetScriptText("Shader \"Hidden/Shadow-ScreenBlur\" { SubShader { Pass { } } }"));
        // Only the plain name is registered, so a blur after this set-up has no rotated shader to
        // find and falls back to the plain one.
        mapper.AddShader(&plain, "Hidden/Shadow-ScreenBlur");
        return {&mapper, &plain};
    }
    // Goes from the name to the keyword's index and from there to its bit, so the tests look at
    // the same mask that the keyword functions write.
    static bool Has(const char* keyword)
    {
        return (GlobalShaderKeywordMask & ShaderKeywordBit(GetShaderKeywordIndex(keyword))) != 0;
    }

    // A new device for each test, so its recordings start out empty.
    ShadowRecordingGfxDevice m_Shadow;
    Material* m_CasterMaterial = nullptr;
    ShaderKeywordMask m_SavedKeywords = 0;
};

// Checks the split arithmetic by itself, then the rules that choose the number of cascades. Four
// cascades take shares of 1, 2, 4 and 8 fifteenths: the range 0.3 to 150.3 is 150 long, so the
// pieces are 10, 20, 40 and 80 and the borders 10.3, 30.3, 70.3 and 150.3.
TEST_F(ShadowTest, CascadeSplitsFollowTheCountTheDeviceAndTheCamera)
{
    // Four cascades have five borders, the near end included.
    float distances[5] = {};
    float fractions[5] = {};
    CalculateCascadeSplits(4, 0.3F, 150.3F, distances, fractions);
    const float four[5] = {0.3F, 10.3F, 30.3F, 70.3F, 150.3F};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(distances[i], four[i], 1e-4F) << i;
    // Fractions are measured over the range without the near offset: 10 / 150 is 0.0667 and 70 /
    // 150 is 0.4667.
    EXPECT_FLOAT_EQ(fractions[1], 0.06666667F);
    EXPECT_FLOAT_EQ(fractions[3], 0.46666667F);

    Camera& camera = MakeShadowCamera();
    ShadowCullData data;
    data.camera = &camera;
    // Written by hand because no cull fills the record here. It is the far end of the last
    // cascade; the near end, 0.3, comes from the camera.
    data.shadowDistance = 150.3F;
    // More than one cascade needs a screen-space device, a perspective camera and a directional
    // light; each of the last three rows takes away one of these and wants a single cascade. Two
    // cascades split the range 1 to 2, at 50.3. The slots past the count go on growing by a tenth:
    // 150.3, 165.33, 181.863.
    struct Case
    {
        bool screenSpace;
        int quality;
        bool orthographic;
        int lightType;
        int wantCount;
        // May be shorter than five entries: the single-cascade rows check only the two borders in
        // use.
        std::vector<float> wantDistances;
    } cases[] = {
        {true, 4, false, kLightDirectional, 4, {0.3F, 10.3F, 30.3F, 70.3F, 150.3F}},
        {true, 2, false, kLightDirectional, 2, {0.3F, 50.3F, 150.3F, 165.33F, 181.863F}},
        // Three cascades draw as two.
        {true, 3, false, kLightDirectional, 2, {0.3F, 50.3F, 150.3F, 165.33F, 181.863F}},
        {false, 4, false, kLightDirectional, 1, {0.3F, 150.3F}},
        {true, 4, true, kLightDirectional, 1, {0.3F, 150.3F}},
        {true, 4, false, kLightSpot, 1, {0.3F, 150.3F}},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().hasScreenSpaceShadows = c.screenSpace;
        s_Quality.cascades = c.quality;
        camera.SetOrthographic(c.orthographic);
        SetupShadowCascades(c.lightType, data);
        EXPECT_EQ(data.cascadeCount, c.wantCount) << c.quality << " " << c.screenSpace << " " << c.orthographic;
        for (size_t i = 0; i < c.wantDistances.size(); ++i)
            EXPECT_NEAR(data.splitDistances[i], c.wantDistances[i], 1e-3F) << i;
        // The ends are compared exactly: the first fraction is 0 and the one at index
        // cascadeCount, not the last slot of the array, is 1.
        EXPECT_EQ(data.splitFractions[0], 0.0F);
        EXPECT_EQ(data.splitFractions[c.wantCount], 1.0F);
    }
    EXPECT_EQ(NormalizeShadowCascadeCount(3), 2);
}

// The last argument counts halvings from full size. The directional map starts from 1024 x 3.8 =
// 3891, is rounded up to 4096, and three halvings make it 512.
TEST_F(ShadowTest, MapSizesByLightTypeResolutionAndScreenRectangle)
{
    const Rectf whole(0, 0, 1, 1);
    EXPECT_EQ(CalculateShadowMapSize(kLightDirectional, 1024, 768, whole, 0), 4096);
    EXPECT_EQ(CalculateShadowMapSize(kLightSpot, 1024, 768, whole, 0), 2048);
    EXPECT_EQ(CalculateShadowMapSize(kLightPoint, 1024, 768, whole, 0), 1024);
    EXPECT_EQ(CalculateShadowMapSize(kLightDirectional, 1024, 768, whole, 3), 512) << "resolution 0";
    // A light that covers no part of the screen gets the floor of 16 texels rather than zero.
    EXPECT_EQ(CalculateShadowMapSize(kLightSpot, 1024, 768, Rectf(0.5F, 0.5F, 0, 0), 0), 16) << "empty rectangle";
    EXPECT_EQ(CalculateShadowMapSize(kLightArea, 1024, 768, whole, 3), 128);
    // Less video memory lowers the upper limits too. The checks further down that want 2048, 1024
    // and 512 for huge inputs run under this setting.
    GetGraphicsCaps().videoMemoryMB = 256.0F;
    EXPECT_EQ(CalculateShadowMapSize(kLightDirectional, 1024, 768, whole, 0), 2048);
    EXPECT_EQ(CalculateShadowMapSize(kLightPoint, 1024, 768, whole, 0), 512);
    // Out-of-range sizes: NaN takes the minimum, sizes past any int the maximum.
    const float nan = std::nanf("");
    // Converting NaN or a float beyond the int range to int is undefined in C++, so the limits
    // have to apply before the conversion. A width of 1e9 still fits an int, but 1e9 x 3.8 does
    // not.
    EXPECT_EQ(CalculateShadowMapSize(kLightSpot, nan, 768, whole, 0), 16);
    EXPECT_EQ(CalculateShadowMapSize(kLightPoint, 1024, 768, Rectf(0, 0, nan, nan), 0), 16);
    EXPECT_EQ(CalculateShadowMapSize(kLightDirectional, 1e9F, 768, whole, 0), 2048);
    EXPECT_EQ(CalculateShadowMapSize(kLightSpot, 1e10F, 768, whole, 0), 1024);
    EXPECT_EQ(CalculateShadowMapSize(kLightPoint, 1024, 768, Rectf(0, 0, 1e30F, 1), 0), 512);
    // 3891 is the size from the first check, before rounding. A size that is a power of two
    // already must stay and not double.
    EXPECT_EQ(ShadowMapNextPowerOfTwo(3891), 4096);
    EXPECT_EQ(ShadowMapNextPowerOfTwo(4096), 4096);
}

// First tests the fitting function with hand-made numbers, then shows that RenderShadowMap gives
// up before it takes a texture when the fit fails.
TEST_F(ShadowTest, LowFreeMemoryHalvesTheMapUntilItFitsAndBelowFiveTexelsNothingIsMade)
{
    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.hasNativeDepthTexture = false; // depth maps count 4 bytes of colour
    caps.videoMemoryMB = 64.0F;
    // 64 MB, nothing in use: 30 % is 19660 KB; 2048^2 x 6 bytes is 24576 KB.
    int width = 2048, height = 2048;
    EXPECT_TRUE(FitShadowMapToMemory(kRTFormatDepth, false, width, height));
    // One halving is enough: 1024 x 1024 x 6 bytes is 6144 KB, below the 19660 KB allowed.
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 1024);
    // Almost everything in use: the map shrinks below five texels.
    m_Shadow.GetStats().renderTextureBytes = static_cast<int64_t>(64) * 1024 * 1024 - 1024;
    // Only 1024 bytes are left, and 30 % of that is 307. An 8 x 8 map takes 384 bytes and is still
    // too big; the next halving gives 4, which is below the minimum of five, so the fit fails.
    width = height = 2048;
    EXPECT_FALSE(FitShadowMapToMemory(kRTFormatDepth, false, width, height));
    EXPECT_LT(width, 5);

    // Through the real path: no map and no texture handed out.
    Camera& camera = MakeShadowCamera();
    Light& sun = MakeLight("Sun", kLightDirectional);
    sun.GetShadowsForWrite().m_Type = 1;
    MakeCaster("Cube", Vector3f(0, 0, 5));
    CameraCullOutput output;
    camera.Cull(output);
    ASSERT_FALSE(output.activeLights.lights.empty());
    // A copy, so that anything the draw writes into the record stays out of the cull's result.
    ShadowCullData working = output.shadowCullData;
    // Room for four cascades. The whole array is passed even when only the first matrix is used.
    Matrix4x4f matrices[4];
    const MinMaxBox receivers(Vector3f(-1, -1, 4), Vector3f(1, 1, 6));
    EXPECT_EQ(RenderShadowMap(working, output.activeLights[0], receivers, matrices), nullptr);
    EXPECT_EQ(TempRenderTexturePool::Get()->CountInUse(), 0);
    // Zero created, and not just zero in use, shows that the memory check comes before the pool is
    // asked for a texture.
    EXPECT_EQ(TempRenderTexturePool::Get()->CountCreated(), 0);
}

// Three reasons to return null, told apart by the pool's counters: empty receivers and a missing
// cube target stop the call before it acquires anything, while a lack of casters is found only
// once a map has been acquired, which must then go back.
TEST_F(ShadowTest, NoMapForEmptyReceiversNoCastersOrAPointLightWithoutCubeTargets)
{
    Camera& camera = MakeShadowCamera();
    Light& sun = MakeLight("Sun", kLightDirectional);
    sun.GetShadowsForWrite().m_Type = 1;
    Light& lamp = MakeLight("Lamp", kLightPoint, Vector3f(0, 0, 3));
    lamp.GetShadowsForWrite().m_Type = 1;
    lamp.SetRenderMode(kLightRenderImportant);
    // This renderer gets no caster material, so it stands in the scene but has no ShadowCaster
    // pass to draw.
    MeshRenderer& plain = MakeRenderer("NoCasterPass", Vector3f(0, 0, 5));
    AddToScene(plain);
    CameraCullOutput output;
    camera.Cull(output);
    ShadowCullData working = output.shadowCullData;
    Matrix4x4f matrices[4];
    const MinMaxBox receivers(Vector3f(-1, -1, 4), Vector3f(1, 1, 6));
    TempRenderTexturePool& pool = *TempRenderTexturePool::Get();

    // A default MinMaxBox encloses nothing, so there is no receiver to cast a shadow on.
    EXPECT_EQ(RenderShadowMap(working, output.activeLights[0], MinMaxBox(), matrices), nullptr);
    EXPECT_EQ(pool.CountCreated(), 0) << "empty receivers acquire nothing";
    EXPECT_EQ(RenderShadowMap(working, output.activeLights[0], receivers, matrices), nullptr);
    EXPECT_EQ(pool.CountInUse(), 0) << "no caster pass: the map goes back";

    // The lamp's entry is found by the light's address, so the test does not depend on where the
    // cull puts it in the list.
    const CulledLight* point = nullptr;
    for (const CulledLight& light : output.activeLights.lights)
        point = light.light == &lamp ? &light : point;
    ASSERT_NE(point, nullptr);
    // Switched off after the cull, so the lamp is already listed with its shadow and the refusal
    // has to come from RenderShadowMap.
    GetGraphicsCaps().hasRenderToCubemap = false;
    // The call before may have created a texture that now lies idle in the pool, so the check
    // compares with this count and not with zero.
    const int created = pool.CountCreated();
    EXPECT_EQ(RenderShadowMap(working, *point, receivers, matrices), nullptr);
    EXPECT_EQ(pool.CountCreated(), created) << "checked before anything is acquired";
    EXPECT_EQ(pool.CountInUse(), 0);
}

TEST_F(ShadowTest, CascadesShareOneAtlasSideBySideOrInAGridAndALoneCascadeKeepsABorder)
{
    // Without screen-space shadows SetupShadowCascades goes back to one cascade and the rows with
    // 2 and 4 could not be tested.
    GetGraphicsCaps().hasScreenSpaceShadows = true;
    s_Quality.projection = 1;
    Camera& camera = MakeShadowCamera(200.0F);
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 64, 64));
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    Light& sun = MakeLight("Sun", kLightDirectional, Vector3f(0, 0, 0), QuaternionFromEuler(Vector3f(0.8F, 0.3F, 0)));
    sun.GetShadowsForWrite().m_Type = 1;
    // Depths run from 3 to 108 in steps of 15, so each cascade has something to draw. With four
    // cascades over 150 units the borders lie near 10, 30 and 70: 3 falls into the first, 18 into
    // the second, 33 to 63 into the third and 78 to 108 into the last.
    for (int i = 0; i < 8; ++i)
        MakeCaster("Caster", Vector3f(static_cast<float>(i % 3) - 1.0F, 0, 3.0F + 15.0F * static_cast<float>(i)));

    struct Case
    {
        int cascades;
        int columns;
        int rows;
    } cases[] = {{1, 1, 1}, {2, 2, 1}, {4, 2, 2}};
    for (const Case& c : cases)
    {
        s_Quality.cascades = c.cascades;
        CameraCullOutput output;
        camera.Cull(output);
        ShadowCullData working = output.shadowCullData;
        Matrix4x4f matrices[4];
        // Emptied so that the lists hold only what the next RenderShadowMap call does.
        m_Shadow.m_Viewports.clear();
        m_Shadow.m_Clears.clear();
        const MinMaxBox receivers(Vector3f(-5, -1, 0.5F), Vector3f(5, 1, 150));
        RenderTexture* map = RenderShadowMap(working, output.activeLights[0], receivers, matrices);
        ASSERT_NE(map, nullptr) << c.cascades;
        EXPECT_EQ(working.cascadeCount, c.cascades);
        // 64 x 3.8 = 243 -> 256.
        EXPECT_EQ(map->GetWidth(), 256);
        // Two cascades lie side by side in square tiles of 128, so the atlas is only half as high
        // as wide.
        EXPECT_EQ(map->GetHeight(), c.cascades == 2 ? 128 : 256);
        ASSERT_FALSE(m_Shadow.m_Clears.empty());
        EXPECT_EQ(m_Shadow.m_Clears[0].flags, 7u);
        EXPECT_EQ(m_Shadow.m_Clears[0].color, ColorRGBA(1, 1, 1, 1));
        // Depth 1 is the far end, so a texel that no caster covers holds no occluder.
        EXPECT_EQ(m_Shadow.m_Clears[0].depth, 1.0F);
        const int tileWidth = map->GetWidth() / c.columns;
        const int tileHeight = map->GetHeight() / c.rows;
        std::vector<GfxIntRect> tiles;
        // The device also records viewports that cover the whole map, and these are left out. For
        // a lone cascade the tile is as large as the map, so only its inset of one texel sets it
        // apart from such a viewport.
        for (const GfxIntRect& rect : m_Shadow.m_Viewports)
        {
            const bool wholeMap = rect.x == 0 && rect.y == 0 && rect.width == map->GetWidth() && rect.height == map->GetHeight();
            if (!wholeMap && rect.width <= tileWidth && rect.height <= tileHeight)
                tiles.push_back(rect);
        }
        // Must stop the test on a mismatch, because the loop below indexes tiles by cascade.
        ASSERT_EQ(static_cast<int>(tiles.size()), c.cascades);
        for (int k = 0; k < c.cascades; ++k)
        {
            // Tiles fill row by row: of four cascades, k = 3 is column 1, row 1, which starts at
            // 128,128 in a map of 256.
            const int column = k % c.columns;
            const int row = k / c.columns;
            // A lone cascade in a 256 map draws into 1,1 254x254, so casters leave the outermost
            // ring of texels untouched. Cascades in a shared atlas use their whole tile.
            if (c.cascades == 1)
                EXPECT_EQ(Describe(tiles[0]), Describe(GfxIntRect{1, 1, tileWidth - 2, tileHeight - 2})) << "inset by one texel";
            else
                EXPECT_EQ(Describe(tiles[static_cast<size_t>(k)]),
                          Describe(GfxIntRect{column * tileWidth, row * tileHeight, tileWidth, tileHeight}))
                    << "cascade " << k << " of " << c.cascades;
            // The cascade's matrix lands in its own tile.
            const Vector3f onAxis(0, 0, (working.splitDistances[k] + working.splitDistances[k + 1]) * 0.5F);
            Vector3f uv;
            // The camera sits at the origin and looks along +z, so a point on the z axis halfway
            // between two borders lies inside that cascade. Its matrix must put it in its own part
            // of the atlas: for k = 3 of four, both coordinates lie between 0.5 and 1.
            matrices[k].PerspectiveMultiplyPoint3(onAxis, uv);
            EXPECT_GE(uv.x, static_cast<float>(column) / c.columns) << k;
            EXPECT_LE(uv.x, static_cast<float>(column + 1) / c.columns) << k;
            EXPECT_GE(uv.y, static_cast<float>(row) / c.rows) << k;
            EXPECT_LE(uv.y, static_cast<float>(row + 1) / c.rows) << k;
        }
        EXPECT_FALSE(m_Shadow.GetWireframe());
        // The caller owns the returned map and has to release it. Its target is dropped first, so
        // the pool does not get back a texture that is still being rendered to.
        RenderTexture::MakeCurrentTarget(nullptr);
        TempRenderTexturePool::Get()->Release(map);
    }
}

TEST_F(ShadowTest, ALightsOwnResolutionShrinksTheMapWhateverValueItHolds)
{
    Camera& camera = MakeShadowCamera(200.0F);
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 64, 64));
    camera.SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    Light& sun = MakeLight("Sun", kLightDirectional);
    sun.GetShadowsForWrite().m_Type = 1;
    MakeCaster("Cube", Vector3f(0, 0, 5));
    // 64 x 3.8 -> 256 at resolution 3; each step down halves it, never below 32.
    const struct
    {
        // Values outside 0 to 3 behave like the nearest end: 7 gives the full 256, and -5 gives
        // 32, the size after three halvings. INT_MIN is there for the subtraction: 3 - INT_MIN
        // does not fit an int, so the value must be limited before the steps are counted.
        int resolution;
        int width;
    } cases[] = {{3, 256}, {2, 128}, {7, 256}, {-5, 32}, {INT_MIN, 32}};
    for (const auto& c : cases)
    {
        sun.GetShadowsForWrite().m_Resolution = c.resolution;
        // A fresh cull for each value, so that nothing is carried over from the case before.
        CameraCullOutput output;
        camera.Cull(output);
        ASSERT_FALSE(output.activeLights.lights.empty());
        ShadowCullData working = output.shadowCullData;
        Matrix4x4f matrices[4];
        const MinMaxBox receivers(Vector3f(-1, -1, 4), Vector3f(1, 1, 6));
        RenderTexture* map = RenderShadowMap(working, output.activeLights[0], receivers, matrices);
        ASSERT_NE(map, nullptr) << c.resolution;
        EXPECT_EQ(map->GetWidth(), c.width) << c.resolution;
        RenderTexture::MakeCurrentTarget(nullptr);
        TempRenderTexturePool::Get()->Release(map);
    }
}

// The calls follow one another on the same global mask, so each check also shows that a call
// switches off what an earlier one left on.
TEST_F(ShadowTest, KeywordsFollowLightTypeShadowTypeAndDevice)
{
    GraphicsCapabilities& caps = GetGraphicsCaps();
    caps.hasNativeShadowMap = true;
    caps.hasScreenSpaceShadows = false;
    s_Quality.projection = 1;
    SetShadowKeywords(kLightDirectional, 2, true, true);
    for (const char* on : {"SHADOWS_SCREEN", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE"})
        EXPECT_TRUE(Has(on)) << on;
    for (const char* off : {"SHADOWS_OFF", "SHADOWS_DEPTH", "SHADOWS_CUBE"})
        EXPECT_FALSE(Has(off)) << off;

    for (bool screenSpace : {false, true})
    {
        SetShadowKeywords(kLightPoint, 1, screenSpace && false, false);
        EXPECT_TRUE(Has("SHADOWS_CUBE"));
        // The directional call above switched on both SHADOWS_NATIVE and SHADOWS_SPLIT_SPHERES, so
        // a point light has to clear them and not merely leave them unset.
        EXPECT_FALSE(Has("SHADOWS_NATIVE")) << "never for a point light";
        EXPECT_FALSE(Has("SHADOWS_DEPTH"));
        EXPECT_FALSE(Has("SHADOWS_SPLIT_SPHERES"));
    }
    // The shadow type asks for soft shadows, but the last argument forbids them, and the argument
    // wins.
    SetShadowKeywords(kLightSpot, 2, false, false);
    EXPECT_TRUE(Has("SHADOWS_DEPTH"));
    EXPECT_TRUE(Has("SHADOWS_NATIVE"));
    EXPECT_FALSE(Has("SHADOWS_SOFT")) << "soft not allowed";
    // Takes the native map away from spot lights although hasNativeShadowMap is still set.
    caps.noNativeShadowMapForSpot = true;
    SetShadowKeywords(kLightSpot, 1, false, true);
    EXPECT_FALSE(Has("SHADOWS_NATIVE"));
    s_Quality.projection = 0;
    SetShadowKeywords(kLightDirectional, 1, false, true);
    EXPECT_FALSE(Has("SHADOWS_SPLIT_SPHERES"));

    // SHADOWS_OFF excludes the other six keywords, so they all have to be cleared in the same
    // call.
    SetNoShadowsKeywords();
    EXPECT_TRUE(Has("SHADOWS_OFF"));
    for (const char* off : {"SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES",
                            "SHADOWS_NATIVE"})
        EXPECT_FALSE(Has(off)) << off;
}

TEST_F(ShadowTest, DeviceAndSoftShadowGates)
{
    EXPECT_TRUE(DeviceSupportsShadows());
    // The unary plus turns each lambda into a plain function pointer. Without it every lambda has
    // a type of its own and the braced list could not be deduced.
    for (auto breakIt : {+[](GraphicsCapabilities& caps) { caps.shaderCapsLevel = 19; },
                         +[](GraphicsCapabilities& caps) { caps.hasRenderToTexture = false; },
                         +[](GraphicsCapabilities& caps) { caps.hasNativeDepthTexture = false; },
                         +[](GraphicsCapabilities& caps) { caps.hasRenderToCubemap = false; },
                         +[](GraphicsCapabilities& caps) { caps.npotRenderTextures = 0; }})
    {
        // All capabilities are saved and put back around each step. If one loss stayed in place,
        // the steps after it would fail because of it and prove nothing about their own.
        const GraphicsCapabilities saved = GetGraphicsCaps();
        breakIt(GetGraphicsCaps());
        EXPECT_FALSE(DeviceSupportsShadows());
        GetGraphicsCaps() = saved;
    }
    // Three gates, closed one at a time: the quality level, the shadow distance and the device.
    // Each quality value is set back to a working one before the next gate is tried, so only that
    // gate can cause the refusal.
    EXPECT_TRUE(SoftShadowsAllowed());
    s_Quality.shadows = 1;
    EXPECT_FALSE(SoftShadowsAllowed());
    s_Quality.shadows = 2;
    s_Quality.distance = 0.0F;
    EXPECT_FALSE(SoftShadowsAllowed());
    s_Quality.distance = 50.0F;
    GetGraphicsCaps().noSoftShadows = true;
    EXPECT_FALSE(SoftShadowsAllowed());
}

TEST_F(ShadowTest, FadeParamsCullSphereAndReceiverVisibility)
{
    Camera& camera = MakeShadowCamera(100.0F);
    s_Quality.distance = 40.0F;
    s_Quality.projection = 0;
    Vector4f data, center;
    // The strength goes in as 0.75 and comes out as what is left over, 0.25. With projection 0
    // there is no sphere, so the call returns false and the centre stays zero.
    EXPECT_FALSE(CalculateShadowFadeParams(camera, 0.75F, data, center));
    EXPECT_FLOAT_EQ(data.x, 0.25F);
    EXPECT_FLOAT_EQ(data.y, 100.0F / 40.0F);
    // Together with w this describes a fade over the last fifth of the range: z is 1 / 8, and
    // distance x z + w is 0 at 32 and 1 at 40.
    EXPECT_FLOAT_EQ(data.z, 1.0F / (0.2F * 40.0F));
    EXPECT_FLOAT_EQ(data.w, -4.0F);
    EXPECT_EQ(center, Vector4f(0, 0, 0, 0));

    s_Quality.projection = 1;
    EXPECT_TRUE(CalculateShadowFadeParams(camera, 1.0F, data, center));
    // Comes to 0.4 x 2 / 3 = 0.2667. The sphere's centre then lies 10.67 ahead of the camera and
    // its radius is 29.33, which add up to the shadow distance of 40 along the view.
    const float offset = 0.4F * (1.0F - 60.0F / 180.0F);
    EXPECT_FLOAT_EQ(ShadowCullSphereOffset(camera), offset);
    EXPECT_FLOAT_EQ(center.z, offset * 40.0F);
    EXPECT_EQ(center.w, 1.0F);
    EXPECT_FLOAT_EQ(data.z, 1.0F / (0.2F * 40.0F));

    CameraCullOutput output;
    camera.Cull(output);
    const ShadowCullData& cull = output.shadowCullData;
    EXPECT_TRUE(cull.useSphereCulling);
    // The shorter limit counts: the quality's 40, not the camera's far plane at 100.
    EXPECT_FLOAT_EQ(cull.shadowDistance, 40.0F);
    EXPECT_FLOAT_EQ(cull.shadowCullRadius, (1.0F - offset) * 40.0F);
    EXPECT_NEAR(cull.viewDirection.z, 1.0F, 1e-5F);
    EXPECT_TRUE(IsShadowReceiverVisible(cull, AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsShadowReceiverVisible(cull, AABB(Vector3f(0, 0, 90), Vector3f(1, 1, 1))));
    // The far planes: the shadow range and the camera's far clip.
    EXPECT_NEAR(cull.shadowCullPlanes[kClipPlaneFar].GetDistanceToPoint(Vector3f(0, 0, 40)), 0.0F, 1e-3F);
    EXPECT_NEAR(cull.cameraCullPlanes[kClipPlaneFar].GetDistanceToPoint(Vector3f(0, 0, 100)), 0.0F, 1e-3F);
    EXPECT_NEAR(cull.shadowCullPlanes[kClipPlaneNear].GetDistanceToPoint(Vector3f(0, 0, 0.3F)), 0.0F, 1e-4F);

    s_Quality.projection = 0;
    camera.Cull(output);
    EXPECT_FALSE(output.shadowCullData.useSphereCulling);
    // Without the sphere the planes decide. A receiver centred at 39.5 is inside the range of 40;
    // the one at 45 is not, although the camera can see as far as 100.
    EXPECT_TRUE(IsShadowReceiverVisible(output.shadowCullData, AABB(Vector3f(0, 0, 39.5F), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsShadowReceiverVisible(output.shadowCullData, AABB(Vector3f(0, 0, 45), Vector3f(1, 1, 1))));
}

TEST_F(ShadowTest, BlurScaleOffsetsAndCubeFaceRows)
{
    // 1.5625 is both 800 / 512 and 600 / 384. By the same ratio 1280 x 960 would give 2.5 and 320
    // x 240 would give 0.625, so the wanted 2 and 1 are the upper and lower limits.
    EXPECT_FLOAT_EQ(ShadowBlurScale(1280, 960), 2.0F);
    EXPECT_FLOAT_EQ(ShadowBlurScale(320, 240), 1.0F);
    EXPECT_FLOAT_EQ(ShadowBlurScale(800, 600), 1.5625F);
    const float offsets[8][2] = {{-0.957152F, -0.387798F}, {-0.799006F, 0.953368F}, {0.940856F, 0.726248F},
                                 {0.59923F, -0.8810998F},  {-0.288248F, -0.8555254F}, {0.038728F, 0.890072F},
                                 {0.9541F, -0.130284F},    {-0.455428F, 0.317178F}};
    for (int n = 0; n < 8; ++n)
    {
        EXPECT_EQ(kShadowBlurOffsets[n][0], offsets[n][0]) << n;
        EXPECT_EQ(kShadowBlurOffsets[n][1], offsets[n][1]) << n;
    }
    const float rows[6][3][3] = {{{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
                                 {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
                                 {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}};
    for (int face = 0; face < 6; ++face)
    {
        Matrix4x4f rotation;
        GetShadowCubeFaceRotation(face, rotation);
        // For face 0 the third row is -1, 0, 0: the point 1, 0, 0 gets a view z of -1 and is in
        // front of a view that looks down its own -z, so the face looks along +x.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(rotation.Get(r, c), rows[face][r][c]) << face << " " << r << " " << c;
        // Each face looks down its own axis: row 2 is the view's -z.
    }
}

TEST_F(ShadowTest, SortKeyPacksCasterMeshTransformAndDepthAndSmallSetsStayOnTheStack)
{
    // From the top, the key holds 32 bits of caster, 16 of mesh, 2 of transform type and 14 of
    // depth. Depth 0.5 becomes 8191, which is 0.5 x 16383 with the fraction dropped.
    const uint64_t key = MakeShadowCasterSortKey(0xABCD1234U, 0x5678U, 2, 0.5F);
    EXPECT_EQ(key >> 32, 0xABCD1234ULL);
    EXPECT_EQ((key >> 16) & 0xFFFF, 0x5678ULL);
    EXPECT_EQ((key >> 14) & 3, 2ULL);
    EXPECT_EQ(key & 0x3FFF, static_cast<uint64_t>(static_cast<int>(0.5F * 16383.0F)));
    // Depth is clamped to 0 to 1 before scaling. Unclamped, 1.5 would need a fifteenth bit and
    // spill into the transform type.
    EXPECT_EQ(MakeShadowCasterSortKey(0, 0, 0, 1.5F) & 0x3FFF, 16383ULL) << "beyond the far plane";
    EXPECT_EQ(MakeShadowCasterSortKey(0, 0, 0, -2.0F) & 0x3FFF, 0ULL);
    EXPECT_EQ(MakeShadowCasterSortKey(0, 0, 7, 0.0F) & 0xC000, 0xC000ULL) << "two bits of transform type";
    // The higher field outweighs the lower ones: caster 1 at the far end still sorts before caster
    // 2 at the near end, so draws with the same caster value stay together.
    EXPECT_LT(MakeShadowCasterSortKey(1, 0, 0, 1.0F), MakeShadowCasterSortKey(2, 0, 0, 0.0F));
    // 24-byte records: 82 of them plus 15 stay below 2000 bytes, 83 do not.
    EXPECT_TRUE(ShadowCasterRecordsFitOnStack(82));
    // 82 x 24 + 15 is 1983, still under 2000; 83 x 24 + 15 is 2007.
    EXPECT_FALSE(ShadowCasterRecordsFitOnStack(83));
}

TEST_F(ShadowTest, SoftShadowBlurUsesTheRotatedShaderScaledOffsetsAndReturnsTheSource)
{
    ScriptMapper& mapper = *SetUpBlur(1280, 960).mapper;
    TempRenderTexturePool& pool = *TempRenderTexturePool::Get();

    // The order matters: the first round runs while the mapper knows only the plain shader, the
    // second after the rotated one has been added, which is then preferred.
    for (bool rotated : {false, true})
    {
        if (rotated)
        {
            Shader& turned = Make<Shader>();
            ASSERT_TRUE(turned.SetScriptText("Shader \"Hidden/Shadow-ScreenBlurRotated\" { SubShader { Pass { } } }"));
            mapper.AddShader(&turned, "Hidden/Shadow-ScreenBlurRotated");
            mapper.RebuildNameMap();
        }
        RenderTexture* source = pool.Acquire(64, 32, kRTDepthNone, kRTFormatRGBA8);
        ASSERT_NE(source, nullptr);
        // Set to bilinear on purpose, so that the point filter found afterwards must be the blur's
        // doing. The wireframe flag below is switched on for the same reason.
        source->GetSettings().m_FilterMode = kTexFilterBilinear;
        m_Shadow.SetWireframe(true);
        m_Shadow.m_DrawnImmediateVertices.clear();
        // The source is counted here. The blur gives it back and hands out one new texture, so the
        // number stays the same.
        const int inUse = pool.CountInUse();
        RenderTexture* blurred = BlurScreenShadowMap(source, 100.0F, 4.0F, 2.0F);
        ASSERT_NE(blurred, nullptr);
        EXPECT_NE(blurred, source);
        EXPECT_EQ(pool.CountInUse(), inUse) << "the source went back, the blurred texture is handed out";
        EXPECT_EQ(source->GetSettings().m_FilterMode, kTexFilterPoint);
        EXPECT_TRUE(m_Shadow.GetWireframe()) << "the wireframe state comes back";
        // One quad, so the blur is a single pass over the target.
        EXPECT_EQ(m_Shadow.m_DrawnImmediateVertices.size(), 4u);
        const Vector4f params = Teolin::PropertySheet::GetGlobal()->GetVector(FastPropertyName("orvel_ShadowBlurParams"));
        EXPECT_FLOAT_EQ(params.x, 0.2F / 100.0F);
        // 4 / 100 x 2 is 0.08: the third argument over the second, times the fourth.
        EXPECT_FLOAT_EQ(params.y, 4.0F / 100.0F * 2.0F);

        // The material in use: made once from its shader with hide flags 13.
        Material* used = nullptr;
        std::vector<Object*> materials;
        FindAllObjectsOfClass(Material::kClassID, &materials, false);
        // The blur keeps its material to itself, so it is looked up by its shader's name. In the
        // second round the plain material from the first may still exist, and the name tells them
        // apart.
        for (Object* object : materials)
        {
            auto* material = static_cast<Material*>(object);
            const char* want = rotated ? "Hidden/Shadow-ScreenBlurRotated" : "Hidden/Shadow-ScreenBlur";
            if (material->GetShader() != nullptr && std::string(material->GetShader()->GetName()) == want)
                used = material;
        }
        ASSERT_NE(used, nullptr);
        // 1280 x 960: the window scale is capped at 2; the rotated blur takes 0.8 of the softness.
        const float radius = 4.0F * (rotated ? 0.8F : 1.0F) * 2.0F;
        for (int n = 0; n < 8; ++n)
        {
            const ColorRGBA offset = used->GetColor(FastPropertyName(("_BlurOffsets" + std::to_string(n)).c_str()));
            // Offsets are in texels of the source, so x is divided by its width of 64 and y by its
            // height of 32. In the plain round the radius is 8, and tap 0 gets -0.957152 x 8 / 64
            // = -0.1196 across.
            EXPECT_FLOAT_EQ(offset.r, radius * (1.0F / 64.0F) * kShadowBlurOffsets[n][0]) << n;
            EXPECT_FLOAT_EQ(offset.g, radius * (1.0F / 32.0F) * kShadowBlurOffsets[n][1]) << n;
        }
        RenderTexture::MakeCurrentTarget(nullptr);
        pool.Release(blurred);
    }
}

// One engine run of the shadow scene, for a test that needs two runs.
class ShadowRun : public FixtureEngineRun<ShadowTest>
{
public:
    // Blurs a map through the blur shader this run maps; the material that
    // drew with that shader, null when none did.
    Material* BlurOnce()
    {
        const Shader* blur = SetUpBlur(640, 480).plain;
        TempRenderTexturePool& pool = *TempRenderTexturePool::Get();
        RenderTexture* source = pool.Acquire(64, 32, kRTDepthNone, kRTFormatRGBA8);
        if (source == nullptr)
            return nullptr;
        RenderTexture* blurred = BlurScreenShadowMap(source, 100.0F, 4.0F, 2.0F);
        RenderTexture::MakeCurrentTarget(nullptr);
        if (blurred != source)
            pool.Release(blurred);
        std::vector<Object*> materials;
        FindAllObjectsOfClass(Material::kClassID, &materials, false);
        // Compared by the shader's address and not by its name. A material that belongs to any
        // other shader does not match, and the result is then null.
        for (Object* object : materials)
            if (static_cast<Material*>(object)->GetShader() == blur)
                return static_cast<Material*>(object);
        return nullptr;
    }
};

// A later engine run hands out instance ids from the top again: the blur's
// material kept by id across the shutdown would be whatever material has its
// id in the new run, and the blur would draw with that one.
TEST(ShadowBlurMaterialTest, AnEngineRunAfterAShutdownBlursWithAMaterialOfItsOwnShader)
{
    // Only the number is kept, since the material itself is gone once the first run ends with its
    // scope.
    InstanceID firstRunId = 0;
    {
        ShadowRun run;
        Material* material = run.BlurOnce();
        ASSERT_NE(material, nullptr);
        firstRunId = material->GetInstanceID();
    }
    ShadowRun run;
    Shader& other = run.MakeObject<Shader>();
    ASSERT_TRUE(other.SetScriptText("Shader \"Tests/Other\" { SubShader { Pass { } } }"));
    InstanceID taken = 0;
    // Creates materials until one receives the old id. They all stay alive, so that id is still
    // taken by a material of the wrong shader when the blur runs.
    for (int i = 0; i < 1000 && taken != firstRunId; ++i)
        taken = Material::CreateWithShader(&other, 0)->GetInstanceID();
    // Without this collision the checks below would pass even for a blur that looks up its old id,
    // so the test must stop here if it does not occur.
    ASSERT_EQ(taken, firstRunId) << "a material of another shader carries the old blur material's id";
    Material* material = run.BlurOnce();
    ASSERT_NE(material, nullptr) << "the blur made its material from its own shader";
    EXPECT_NE(material->GetInstanceID(), firstRunId);
}

// The same scene drawn from a spot and from a point light, to compare one 2D depth map with one
// cube map. Both lights reach the caster at z = 6: the spot looks at it from the origin and the
// lamp hangs 3 above it.
TEST_F(ShadowTest, SpotAndPointMapsDrawOneViewAndSixCubeFaces)
{
    Camera& camera = MakeShadowCamera();
    GetCameraRegistry().SetWindowRect(Rectf(0, 0, 64, 64));
    Light& spot = MakeLight("Spot", kLightSpot, Vector3f(0, 0, 0));
    spot.SetRange(20.0F);
    spot.SetSpotAngle(60.0F);
    spot.GetShadowsForWrite().m_Type = 1;
    spot.SetRenderMode(kLightRenderImportant);
    Light& lamp = MakeLight("Lamp", kLightPoint, Vector3f(0, 3, 6));
    lamp.SetRange(10.0F);
    lamp.GetShadowsForWrite().m_Type = 1;
    lamp.SetRenderMode(kLightRenderImportant);
    MakeCaster("Caster", Vector3f(0, 0, 6));
    CameraCullOutput output;
    camera.Cull(output);
    const MinMaxBox receivers(Vector3f(-3, -3, 3), Vector3f(3, 3, 9));
    ASSERT_EQ(output.activeLights.Size(), 2u);
    for (const CulledLight& culled : output.activeLights.lights)
    {
        // Each light starts from an unchanged copy of the cull's record.
        ShadowCullData working = output.shadowCullData;
        Matrix4x4f matrices[4];
        m_Shadow.m_Clears.clear();
        m_Shadow.m_Viewports.clear();
        RenderTexture* map = RenderShadowMap(working, culled, receivers, matrices);
        ASSERT_NE(map, nullptr) << culled.light->GetName();
        EXPECT_EQ(working.cascadeCount, 1);
        if (culled.light == &lamp)
        {
            EXPECT_EQ(map->GetDimension(), kTexDimCube);
            EXPECT_EQ(map->GetColorFormat(), kRTFormatRGBA8);
            EXPECT_EQ(m_Shadow.m_Clears.size(), 6u) << "one clear per cube face";
            // Faces are numbered from 0, so ending on 5 after six clears fits one visit to each
            // face in order.
            EXPECT_EQ(m_Shadow.m_LastRenderTargetCubeFace, 5);
        }
        else
        {
            EXPECT_EQ(culled.light, &spot);
            EXPECT_EQ(map->GetDimension(), kTexDim2D);
            EXPECT_EQ(map->GetColorFormat(), kRTFormatDepth);
            ASSERT_FALSE(m_Shadow.m_Viewports.empty());
            // The spot fills its whole map, unlike a lone directional cascade, which is inset by
            // one texel.
            EXPECT_EQ(Describe(m_Shadow.m_Viewports.back()), Describe(GfxIntRect{0, 0, map->GetWidth(), map->GetHeight()}));
            // The caster's centre lands inside the map, in front of the light.
            Vector3f uv;
            matrices[0].PerspectiveMultiplyPoint3(Vector3f(0, 0, 6), uv);
            // The spot has no rotation and looks along +z, so the caster at 0, 0, 6 is on its axis
            // and lands in the middle of the map. Its depth is strictly between 0 and 1 because 6
            // lies inside the range of 20.
            EXPECT_NEAR(uv.x, 0.5F, 1e-3F);
            EXPECT_NEAR(uv.y, 0.5F, 1e-3F);
            EXPECT_GT(uv.z, 0.0F);
            EXPECT_LT(uv.z, 1.0F);
            for (int k = 1; k < 4; ++k)
                EXPECT_TRUE(CompareApproximately(matrices[k], Matrix4x4f().MakeZero(), 1e-6F)) << "unused slots are zero";
        }
        RenderTexture::MakeCurrentTarget(nullptr);
        TempRenderTexturePool::Get()->Release(map);
    }
}
} // namespace
