// The lit cube of the lit pixel scenes drawn by the camera render loop
// through a threaded device client over the ES 2.0 device: the meshes live
// in the client's buffers, the passes are recorded into the materials' pass
// caches and played from them, and the frame reads back the bytes the
// device draws directly.
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "Runtime/Camera/LitDiffuseShader.h"
#include "Runtime/Camera/Tests/LitPixelFixture.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Shaders/Gles3ProgramCopies.h"

namespace
{
class LitCubeClientPixelTest : public LitPixelTest
{
protected:
    Material* MakeScene()
    {
        Material* material = MakeLitCubeScene(kLitDiffuseShaderText);
        Light& sun = MakeLight("Sun", kLightDirectional);
        sun.SetColor(ColorRGBA(1.0F, 0.5F, 0.25F, 1.0F));
        return material;
    }
    // Four small cubes of one material in a row: the render loop draws them
    // as one dynamic batch.
    Material* MakeBatchedScene()
    {
        Shader& shader = Make<Shader>();
        if (!shader.SetScriptText(kLitDiffuseShaderText))
            return nullptr;
        Material* material = Material::CreateWithShader(&shader, 0);
        if (material == nullptr)
            return nullptr;
        Mesh& cube = MakeBox(Vector3f(0.2F, 0.2F, 0.2F));
        for (int i = 0; i < 4; ++i)
        {
            GameObject& gameObject = MakeGameObject("Small cube", false);
            TransformOf(gameObject).SetLocalPosition(Vector3f(-1.5F + 1.0F * float(i), 0, 0));
            TransformOf(gameObject).SetLocalRotation(QuaternionFromEuler(Vector3f(0, 0.6F, 0)));
            AddComponent<MeshFilter>(gameObject).SetSharedMesh(cube.GetInstanceID());
            MeshRenderer& renderer = AddComponent<MeshRenderer>(gameObject);
            renderer.SetMaterial(PPtr<Material>(material), 0);
            m_Made.push_back(&gameObject);
            gameObject.Activate();
            AddToScene(renderer);
        }
        Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, -6));
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        Light& sun = MakeLight("Sun", kLightDirectional);
        sun.SetColor(ColorRGBA(1.0F, 0.5F, 0.25F, 1.0F));
        return material;
    }
    // The scene's buffers are the client's: they go before it does, also
    // when a check ends the test early.
    void DropClient(std::unique_ptr<GfxDeviceClient>& client)
    {
        if (client == nullptr)
            return;
        DestroyScene();
        client->DetachRealDevice();
        client.reset();
        m_Device.RemoveContextHooks();
        SetActiveGfxDevice(m_Device20);
    }
    static std::vector<uint8_t> FrameOn(GfxDevice& device)
    {
        device.BeginFrame();
        RenderFrame();
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        device.EndFrame();
        return pixels;
    }
    static size_t CachedLists(Material& material)
    {
        size_t lists = 0;
        for (const Material::PassCache& cache : material.GetPassCaches())
            lists += cache.entries.size();
        return lists;
    }
    static const ThreadSharedObject* FirstList(Material& material)
    {
        for (const Material::PassCache& cache : material.GetPassCaches())
        {
            if (!cache.entries.empty())
                return cache.entries[0].list;
        }
        return nullptr;
    }
};

TEST_F(LitCubeClientPixelTest, ThreadedClientDrawsTheDirectBytesAndPlaysThePassCaches)
{
    m_Device.InstallContextHooks();
    auto client = std::make_unique<GfxDeviceClient>(m_Device20, true, 0);
    SetActiveGfxDevice(client.get());
    Material* material = MakeScene();
    ASSERT_NE(material, nullptr);

    const std::vector<uint8_t> recorded = FrameOn(*client);
    const size_t lists = CachedLists(*material);
    EXPECT_GE(lists, 1u) << "the passes were recorded into the material's caches";
    const ThreadSharedObject* first = FirstList(*material);
    ASSERT_NE(first, nullptr);
    const std::vector<uint8_t> played = FrameOn(*client);
    EXPECT_EQ(CachedLists(*material), lists) << "the second frame plays what the first recorded";
    EXPECT_EQ(FirstList(*material), first);
    EXPECT_EQ(played, recorded);

    // A property change makes the next use record again: the list holds the
    // material's own values as they were.
    material->SetColor(FastPropertyName("_Color"), ColorRGBA(0, 1, 0, 1));
    const std::vector<uint8_t> green = FrameOn(*client);
    EXPECT_EQ(CachedLists(*material), lists);
    EXPECT_LT(Pixel(green, 26, kSize / 2)[0], 5) << "recorded anew with the new colour";
    EXPECT_GT(Pixel(green, 26, kSize / 2)[1], 100);
    material->SetColor(FastPropertyName("_Color"), ColorRGBA(1, 1, 1, 1));
    ClearAllMaterialPassCaches();
    material->SetPass(0, 0);
    material->ClearPassCaches();
    EXPECT_EQ(CachedLists(*material), 0u);

    DropClient(client);

    Material* direct = MakeScene();
    ASSERT_NE(direct, nullptr);
    const std::vector<uint8_t> expected = Frame();
    EXPECT_EQ(CachedLists(*direct), 0u) << "the direct device records nothing";
    const std::array<int, 3> front = Pixel(expected, 26, kSize / 2);
    EXPECT_GT(front[0], 200) << "the scene is lit";
    EXPECT_EQ(recorded, expected);
}

// The lit cube as a skinned mesh on ES 3.0: one bone turns it, and the frame
// skins on the device (transform feedback) before the camera draws it.
class LitSkinnedCubeClientPixelTest : public LitCubeClientPixelTest
{
protected:
    int DeviceLevel() const override { return 3; }
    void RegisterExtraClassCallbacks() override
    {
        LitCubeClientPixelTest::RegisterExtraClassCallbacks();
        SkinnedMeshRenderer::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        SkinnedMeshRenderer::SetGPUSkinningAllowed(false);
        LitCubeClientPixelTest::TearDown();
    }
    SkinnedMeshRenderer* MakeSkinnedScene()
    {
        Shader& shader = Make<Shader>();
        if (!shader.SetScriptText(WithGles3Programs(kLitDiffuseShaderText).c_str()))
            return nullptr;
        Material* material = Material::CreateWithShader(&shader, 0);
        if (material == nullptr)
            return nullptr;
        Mesh& cube = MakeBox(Vector3f(1, 1, 1));
        std::vector<BoneInfluence> skin(cube.GetVertexCount());
        for (BoneInfluence& influence : skin)
        {
            influence.weight[0] = 1.0F;
            influence.boneIndex[0] = 0;
        }
        EXPECT_TRUE(cube.SetBoneWeights(skin.data(), skin.size()));
        const Matrix4x4f pose;
        cube.SetBindposes(&pose, 1);
        GameObject& bone = MakeGameObject("Bone", false);
        TransformOf(bone).SetLocalRotation(QuaternionFromEuler(Vector3f(0, 0.6F, 0)));
        m_Made.push_back(&bone);
        bone.Activate();
        GameObject& owner = MakeGameObject("Skinned cube", false);
        SkinnedMeshRenderer& renderer = AddComponent<SkinnedMeshRenderer>(owner);
        renderer.SetMesh(&cube);
        renderer.SetBones({PPtr<Transform>(&TransformOf(bone))});
        renderer.SetMaterial(PPtr<Material>(material), 0);
        renderer.SetUpdateWhenOffscreen(true);
        m_Made.push_back(&owner);
        owner.Activate();
        // Loaded renderers ask the active device for their skinning state.
        renderer.AwakeAfterLoad(kAwakeInstantiated);
        AddToScene(renderer);
        Camera& camera = MakeCamera("Main", 0.0F, Vector3f(0, 0, -6));
        camera.SetClearFlags(Camera::kClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        Light& sun = MakeLight("Sun", kLightDirectional);
        sun.SetColor(ColorRGBA(1.0F, 0.5F, 0.25F, 1.0F));
        return &renderer;
    }
    static std::vector<uint8_t> SkinnedFrameOn(GfxDevice& device)
    {
        SkinnedMeshRenderer::SkinAllRegistered(SkinnedMeshRenderer::kFramePass);
        return FrameOn(device);
    }
};

// Skinned through the threaded client, on the device (transform feedback) or
// on the processor (the render thread's skinning jobs, which free the skins'
// work buffers there), the camera's frame reads back the direct device's
// bytes, which are those of skinning on the processor.
TEST_F(LitSkinnedCubeClientPixelTest, SkinningThroughTheThreadedClientDrawsTheDirectBytes)
{
    std::vector<uint8_t> threaded[2];
    for (const bool onDevice : {true, false})
    {
        SCOPED_TRACE(onDevice ? "on the device" : "on the processor");
        SkinnedMeshRenderer::SetGPUSkinningAllowed(onDevice);
        m_Device.InstallContextHooks();
        auto client = std::make_unique<GfxDeviceClient>(m_Device20, true, 0);
        SetActiveGfxDevice(client.get());
        if (MakeSkinnedScene() != nullptr)
        {
            SkinnedFrameOn(*client);
            threaded[onDevice ? 0 : 1] = SkinnedFrameOn(*client);
        }
        DropClient(client);
    }
    ASSERT_FALSE(threaded[0].empty() || threaded[1].empty()) << "the scenes were made through the client";

    SkinnedMeshRenderer::SetGPUSkinningAllowed(true);
    ASSERT_NE(MakeSkinnedScene(), nullptr);
    SkinnedFrameOn(*m_Device20);
    const std::vector<uint8_t> direct = SkinnedFrameOn(*m_Device20);
    SkinnedMeshRenderer::SetGPUSkinningAllowed(false);
    DestroyScene();
    ASSERT_NE(MakeSkinnedScene(), nullptr);
    SkinnedFrameOn(*m_Device20);
    const std::vector<uint8_t> processor = SkinnedFrameOn(*m_Device20);

    const std::array<int, 3> front = Pixel(processor, 26, kSize / 2);
    EXPECT_GT(front[0], 200) << "the turned cube is lit";
    EXPECT_EQ(direct, processor) << "the device skins as the processor does";
    EXPECT_EQ(threaded[0], direct);
    EXPECT_EQ(threaded[1], direct);
}

// Small meshes of one material batched by the camera render loop: through
// the threaded client their copied geometry draws the direct device's bytes.
TEST_F(LitCubeClientPixelTest, DynamicBatchesThroughTheThreadedClientDrawTheDirectBytes)
{
    m_Device.InstallContextHooks();
    auto client = std::make_unique<GfxDeviceClient>(m_Device20, true, 0);
    SetActiveGfxDevice(client.get());
    ASSERT_NE(MakeBatchedScene(), nullptr);
    const std::vector<uint8_t> threaded = FrameOn(*client);
    client->FinishRendering();
    EXPECT_GE(m_Device20->GetStats().batchedDrawCalls, 4) << "the four cubes were one batch on the render thread";
    DropClient(client);

    ASSERT_NE(MakeBatchedScene(), nullptr);
    const std::vector<uint8_t> expected = Frame();
    EXPECT_GE(m_Device20->GetStats().batchedDrawCalls, 4);
    // Four lit runs across the middle row, one per cube.
    int runs = 0;
    bool inside = false;
    for (int x = 0; x < kSize; ++x)
    {
        const bool lit = Pixel(expected, x, kSize / 2)[0] > 60;
        runs += lit && !inside ? 1 : 0;
        inside = lit;
    }
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(threaded, expected);
}
} // namespace
