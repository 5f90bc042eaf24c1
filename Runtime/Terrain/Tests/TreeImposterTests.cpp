// The tree imposter over a terrain's prototypes: the atlas layout, the
// hidden camera, when the atlas is drawn and into which texture, and the
// billboard values of the last pitch.
#include <cmath>
#include "Runtime/Core/Math.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/Terrain/Tests/TreeSceneSupport.h"

namespace
{
class TreeImposterTest : public TreeSceneTest
{
protected:
    // Prototype records of the given aspects.
    TreeDatabase& DatabaseWithAspects(const std::vector<float>& aspects)
    {
        TerrainData* data = LoadTreeTerrain(nullptr, "aspects.assets");
        EXPECT_NE(data, nullptr);
        m_Data = data;
        TreeDatabase& trees = data->GetTreeDatabase();
        trees.GetTreePrototypes().resize(aspects.size());
        trees.RebuildPrototypeData();
        auto& records = const_cast<std::vector<TreePrototypeData>&>(trees.GetPrototypeData());
        for (size_t i = 0; i < aspects.size(); ++i)
        {
            records[i].aspect = aspects[i];
            records[i].height = 8.0F;
            records[i].width = 8.0F * aspects[i];
        }
        return trees;
    }
    static void Turn(Camera& camera, float pitchDegrees, float yawDegrees)
    {
        TransformOf(camera.GetGameObject()).SetLocalRotation(
            QuaternionFromEuler(Vector3f(pitchDegrees * 0.017453292F, yawDegrees * 0.017453292F, 0.0F)));
    }
    TerrainData* m_Data = nullptr;
};
} // namespace

TEST_F(TreeImposterTest, TheAtlasGivesEachPrototypeAStripOfItsAspectWithinTheNearestPowerOfTwo)
{
    const struct
    {
        std::vector<float> aspects;
        float sum;
        int width;
    } cases[] = {
        {{1.0F}, 257.0F, 256},
        // Wider than tall counts as 1.
        {{2.5F}, 257.0F, 256},
        {{0.5F}, 129.0F, 128},
        // 386: 512 is nearer than 256.
        {{1.0F, 0.5F}, 386.0F, 512},
        // 2056 rounds to 2048; 3084 would be 4096 and stays at 2048.
        {std::vector<float>(8, 1.0F), 2056.0F, 2048},
        {std::vector<float>(12, 1.0F), 3084.0F, 2048},
    };
    for (const auto& c : cases)
    {
        TreeDatabase& trees = DatabaseWithAspects(c.aspects);
        TreeImposter imposter(trees);
        ASSERT_TRUE(imposter.IsValid());
        EXPECT_FLOAT_EQ(imposter.GetAreaSum(), c.sum) << c.aspects.size();
        EXPECT_EQ(imposter.GetAtlasWidth(), c.width) << c.sum;
        ASSERT_EQ(imposter.GetAreas().size(), c.aspects.size());
        const float width = float(c.width);
        float t = 0.0F;
        for (size_t i = 0; i < c.aspects.size(); ++i)
        {
            const float share = 256.0F * std::min(c.aspects[i], 1.0F) / c.sum;
            const Rectf& area = imposter.GetAreas()[i];
            EXPECT_FLOAT_EQ(area.x, 1.0F / width + t) << i;
            EXPECT_FLOAT_EQ(area.width, share - 2.0F / width) << i;
            EXPECT_EQ(area.y, 0.0F);
            EXPECT_EQ(area.height, 1.0F);
            t += share;
        }
        for (RenderTexture* texture : {imposter.GetMovingTexture(), imposter.GetStillTexture()})
        {
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->GetWidth(), c.width);
            EXPECT_EQ(texture->GetHeight(), 256);
            EXPECT_EQ(texture->GetHideFlags(), 13);
            EXPECT_STREQ(texture->GetName(), "Tree Imposter Texture");
            EXPECT_EQ(texture->GetColorFormat(), kRTFormatRGBA8);
            EXPECT_EQ(texture->GetDepthFormat(), kRTDepth16);
            EXPECT_FALSE(texture->GetSRGB());
        }
        EXPECT_FALSE(imposter.GetMovingTexture()->GetMipMap());
        EXPECT_TRUE(imposter.GetStillTexture()->GetMipMap());
        EXPECT_EQ(imposter.GetTexture(), imposter.GetStillTexture());
    }
}

// A prototype whose mesh has no size (all its vertices on one point, or
// bounds a damaged file made NaN) gets no strip; the other prototypes keep
// theirs and the atlas its size.
TEST_F(TreeImposterTest, APrototypeWithoutSizeGetsNoStripAndLeavesTheOthersTheirs)
{
    GameObject& tree = MakeTreePrefab();
    TerrainData* data = LoadTreeTerrain(&tree);
    ASSERT_NE(data, nullptr);
    TreeDatabase& trees = data->GetTreeDatabase();
    float aloneSum = 0.0F;
    int aloneWidth = 0;
    Rectf aloneArea;
    {
        TreeImposter alone(trees);
        ASSERT_TRUE(alone.IsValid());
        aloneSum = alone.GetAreaSum();
        aloneWidth = alone.GetAtlasWidth();
        aloneArea = alone.GetAreas()[0];
    }

    GameObject& point = MakeTreePrefab();
    Mesh& mesh = *static_cast<MeshFilter*>(point.FindComponent(MeshFilter::kClassID))->GetSharedMesh();
    const Vector3f onePoint[3] = {Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    const uint32_t triangle[3] = {0, 1, 2};
    mesh.SetTriangles(triangle, 3, 0);
    mesh.SetVertices(onePoint, 3);
    mesh.RecalculateBounds();
    trees.GetTreePrototypes().resize(2);
    trees.GetTreePrototypes()[1].prefab = PPtr<GameObject>(&point);
    for (const float aspect : {-1.0F, NAN})
    {
        trees.RebuildPrototypeData();
        auto& records = const_cast<std::vector<TreePrototypeData>&>(trees.GetPrototypeData());
        ASSERT_EQ(records.size(), 2u);
        if (std::isnan(aspect))
            EXPECT_FALSE(records[1].aspect > 0.0F) << "a mesh on one point has no aspect";
        else
            records[1].aspect = aspect;
        TreeImposter imposter(trees);
        ASSERT_TRUE(imposter.IsValid());
        // The empty prototype adds only its two free texels' worth.
        EXPECT_FLOAT_EQ(imposter.GetAreaSum(), aloneSum + 1.0F) << aspect;
        EXPECT_EQ(imposter.GetAtlasWidth(), aloneWidth) << aspect;
        ASSERT_EQ(imposter.GetAreas().size(), 2u);
        const Rectf& first = imposter.GetAreas()[0];
        EXPECT_FLOAT_EQ(first.x, aloneArea.x) << aspect;
        EXPECT_NEAR(first.width, (aloneSum - 1.0F) / (aloneSum + 1.0F) - 2.0F / float(aloneWidth), 1e-5F) << aspect;
        const Rectf& second = imposter.GetAreas()[1];
        EXPECT_TRUE(std::isfinite(second.x) && std::isfinite(second.width)) << aspect;
        EXPECT_LE(second.width, 0.0F) << aspect;

        // Drawing the atlas leaves the hidden camera framing the tree, not
        // the prototype without size.
        Camera& camera = MakeTreeCamera(Vector3f(0, 10, 0));
        imposter.UpdateForCamera(camera);
        Camera& hidden = *imposter.GetCamera();
        EXPECT_EQ(hidden.GetNormalizedViewportRect().x, first.x) << aspect;
        EXPECT_TRUE(std::isfinite(TransformOf(hidden.GetGameObject()).GetPosition().y)) << aspect;
    }
}

TEST_F(TreeImposterTest, TheHiddenCameraIsADisabledOrthographicCameraOverTheStillTexture)
{
    TreeDatabase& trees = DatabaseWithAspects({1.0F});
    auto imposter = std::make_unique<TreeImposter>(trees);
    Camera* camera = imposter->GetCamera();
    ASSERT_NE(camera, nullptr);
    GameObject& gameObject = camera->GetGameObject();
    EXPECT_STREQ(gameObject.GetName(), "Imposter Camera");
    EXPECT_EQ(gameObject.GetHideFlags(), 13);
    EXPECT_FALSE(camera->GetEnabled());
    EXPECT_TRUE(camera->GetOrthographic());
    EXPECT_EQ(camera->GetCullingMask(), 0u);
    EXPECT_EQ(camera->GetClearFlags(), uint32_t(Camera::kClearSolidColor));
    EXPECT_EQ(camera->GetBackgroundColor(), ColorRGBA(0.2F, 0.2F, 0.2F, 0.0F));
    EXPECT_EQ(camera->GetTargetTexture(), imposter->GetStillTexture());
    EXPECT_TRUE(std::isinf(imposter->GetLastPitch()));

    // The imposter takes its camera and textures with it.
    const InstanceID cameraObject = gameObject.GetInstanceID();
    const InstanceID still = imposter->GetStillTexture()->GetInstanceID();
    imposter.reset();
    EXPECT_EQ(ObjectFromInstanceId(cameraObject), nullptr);
    EXPECT_EQ(ObjectFromInstanceId(still), nullptr);
}

TEST_F(TreeImposterTest, WithoutRenderTexturesTheImposterIsInvalidAndDrawsNothing)
{
    TreeDatabase& trees = DatabaseWithAspects({1.0F});
    GetGraphicsCaps().hasRenderToTexture = false;
    TreeImposter imposter(trees);
    EXPECT_FALSE(imposter.IsValid());
    EXPECT_EQ(imposter.GetCamera(), nullptr);
    EXPECT_EQ(imposter.GetTexture(), nullptr);
    EXPECT_TRUE(imposter.GetAreas().empty());
    Camera& camera = MakeTreeCamera(Vector3f(0, 0, 0));
    EXPECT_FALSE(imposter.UpdateForCamera(camera));
    EXPECT_EQ(imposter.GetRenderCount(), 0);
}

TEST_F(TreeImposterTest, TheAtlasIsRedrawnWhileTheCameraTurnsAndOnceIntoTheStillTextureWhenItRests)
{
    GameObject& prefab = MakeTreePrefab();
    TerrainData* data = LoadTreeTerrain(&prefab);
    ASSERT_NE(data, nullptr);
    TreeImposter imposter(data->GetTreeDatabase());
    Camera& camera = MakeTreeCamera(Vector3f(0, 10, 0));
    GetCameraRegistry().SetCurrentCamera(&camera);

    // The still texture has no surfaces yet: drawn, and still in use.
    EXPECT_FALSE(imposter.UpdateForCamera(camera));
    EXPECT_EQ(imposter.GetRenderCount(), 1);
    EXPECT_TRUE(imposter.IsUsingStillTexture());
    EXPECT_TRUE(imposter.GetStillTexture()->IsCreated());
    EXPECT_EQ(GetCameraRegistry().GetCurrentCamera(), &camera) << "the current camera comes back";
    // With its target and matrices on the device: the screen, not the atlas.
    EXPECT_EQ(GetCurrentRenderTexture(), nullptr);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(GetActiveGfxDevice()->GetViewMatrix().GetPtr()[i], camera.GetWorldToCameraMatrix().GetPtr()[i], 1e-5F) << i;

    // A turn moves to the moving texture.
    Turn(camera, 10.0F, 30.0F);
    EXPECT_TRUE(imposter.UpdateForCamera(camera));
    EXPECT_EQ(imposter.GetRenderCount(), 2);
    EXPECT_FALSE(imposter.IsUsingStillTexture());
    EXPECT_EQ(imposter.GetCamera()->GetTargetTexture(), imposter.GetMovingTexture());
    // Less than a tenth of a degree is no turn.
    Turn(camera, 10.05F, 30.05F);
    for (int i = 1; i <= 16; ++i)
    {
        EXPECT_FALSE(imposter.UpdateForCamera(camera)) << i;
        EXPECT_EQ(imposter.GetRenderCount(), 2) << i;
        EXPECT_EQ(imposter.GetStableFrames(), i);
    }
    // The 17th draws into the still texture.
    EXPECT_TRUE(imposter.UpdateForCamera(camera));
    EXPECT_EQ(imposter.GetRenderCount(), 3);
    EXPECT_TRUE(imposter.IsUsingStillTexture());
    EXPECT_EQ(imposter.GetCamera()->GetTargetTexture(), imposter.GetStillTexture());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(imposter.UpdateForCamera(camera));
    EXPECT_EQ(imposter.GetRenderCount(), 3);

    // A texture that lost its surfaces is drawn again without a turn.
    imposter.GetStillTexture()->Release();
    EXPECT_FALSE(imposter.UpdateForCamera(camera));
    EXPECT_EQ(imposter.GetRenderCount(), 4);
    EXPECT_TRUE(imposter.GetStillTexture()->IsCreated());
    // A turn of a tenth of a degree or more draws again.
    Turn(camera, 10.2F, 30.05F);
    EXPECT_TRUE(imposter.UpdateForCamera(camera));
    EXPECT_EQ(imposter.GetRenderCount(), 5);
}

TEST_F(TreeImposterTest, TheImposterCameraFramesEachPrototypeFromBehindAlongTheViewDirection)
{
    GameObject& prefab = MakeTreePrefab();
    TerrainData* data = LoadTreeTerrain(&prefab);
    ASSERT_NE(data, nullptr);
    TreeImposter imposter(data->GetTreeDatabase());
    Camera& camera = MakeTreeCamera(Vector3f(0, 10, 0));
    Turn(camera, 0.0F, 90.0F);
    imposter.UpdateForCamera(camera);
    const TreePrototypeData& record = data->GetTreeDatabase().GetPrototypeData()[0];
    Camera& hidden = *imposter.GetCamera();
    // Looking along +x: placed at the prototype's middle height, moved back
    // by 2 x (height + width).
    const Vector3f position = TransformOf(hidden.GetGameObject()).GetPosition();
    EXPECT_NEAR(position.x, -2.0F * (record.height + record.width), 1e-3F);
    EXPECT_NEAR(position.y, record.top - record.height * 0.5F, 1e-4F);
    EXPECT_NEAR(position.z, 0.0F, 1e-3F);
    EXPECT_FLOAT_EQ(hidden.GetOrthographicSize(), std::max(record.height, record.width) * 0.5F);
    EXPECT_EQ(hidden.GetNormalizedViewportRect().x, imposter.GetAreas()[0].x);
    EXPECT_EQ(hidden.GetClearFlags(), uint32_t(Camera::kClearNothing));
    EXPECT_NEAR(imposter.GetLastYaw(), 1.5707964F, 1e-4F);
}

TEST_F(TreeImposterTest, TheBillboardValuesFollowTheLastPitch)
{
    GameObject& prefab = MakeTreePrefab();
    TerrainData* data = LoadTreeTerrain(&prefab);
    ASSERT_NE(data, nullptr);
    TreeImposter imposter(data->GetTreeDatabase());
    Camera& camera = MakeTreeCamera(Vector3f(0, 10, 0));
    {
        // Nothing rendered yet: a level view's values, not those of an infinite pitch.
        float offset = -1.0F, squash = -1.0F;
        imposter.GetBillboardParams(offset, squash);
        EXPECT_EQ(offset, 0.0F);
        EXPECT_FLOAT_EQ(squash, 0.1F);
    }
    const struct
    {
        float pitch;
        float offset;
        float squash;
    } cases[] = {
        {0.0F, 0.0F, 0.1F},
        {90.0F, 1.0F, 1.0F},
        // Below 40 degrees the squash stays at its floor.
        {30.0F, 1.0F - std::cos(0.5235988F), 0.1F},
        {45.0F, 1.0F - std::cos(0.7853982F), 0.1F},
        // c = 0.4: 3c^2 - 2c^3.
        {60.0F, 0.5F, 0.352F},
        // Looking up: the pitch comes back past 270 degrees and counts as negative.
        {-60.0F, 0.5F, 0.352F},
    };
    float lastYaw = 0.0F;
    for (const auto& c : cases)
    {
        // A yaw step each time so the atlas is redrawn.
        lastYaw += 5.0F;
        Turn(camera, c.pitch, lastYaw);
        imposter.UpdateForCamera(camera);
        float offset = -1.0F, squash = -1.0F;
        imposter.GetBillboardParams(offset, squash);
        EXPECT_NEAR(offset, c.offset, 1e-3F) << c.pitch;
        EXPECT_NEAR(squash, c.squash, 1e-3F) << c.pitch;
    }
}
