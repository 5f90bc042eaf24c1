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

    // The meshes' buffers are the client's: they go before it does.
    DestroyScene();
    client->DetachRealDevice();
    client.reset();
    m_Device.RemoveContextHooks();
    SetActiveGfxDevice(m_Device20);

    Material* direct = MakeScene();
    ASSERT_NE(direct, nullptr);
    const std::vector<uint8_t> expected = Frame();
    EXPECT_EQ(CachedLists(*direct), 0u) << "the direct device records nothing";
    const std::array<int, 3> front = Pixel(expected, 26, kSize / 2);
    EXPECT_GT(front[0], 200) << "the scene is lit";
    EXPECT_EQ(recorded, expected);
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
    DestroyScene();
    client->DetachRealDevice();
    client.reset();
    m_Device.RemoveContextHooks();
    SetActiveGfxDevice(m_Device20);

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
