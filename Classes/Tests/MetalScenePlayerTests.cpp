// The headless player with Metal selected renders a scene written by the
// data-folder writer (a camera clearing to a colour and a mesh renderer)
// through the engine's Metal device: one command buffer per frame that
// presents the drawable, the clear as the pass's load action, one indexed
// draw of the mesh, and frame rings reused only after their frames completed.
#include <gtest/gtest.h>
#include <vector>
#include "Classes/Tests/MetalPlayerTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

using shell_test::MetalPlayerTest;

namespace
{
constexpr float kMetalSceneBackground[4] = {0.25F, 0.5F, 0.75F, 1.0F};
// Two quads' worth of triangles: twelve indices.
constexpr int kMetalSceneIndexCount = 12;

Mesh* MakeMetalSceneMesh()
{
    Mesh* mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->ResetToDefaults();
    mesh->SetName("Panels");
    const std::vector<Vector3f> vertices = {{-2, -1, 0}, {-2, 1, 0}, {0, 1, 0}, {0, -1, 0},
                                            {0, -1, 0},  {0, 1, 0},  {2, 1, 0}, {2, -1, 0}};
    const std::vector<uint32_t> triangles = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    mesh->SetVertices(vertices.data(), vertices.size());
    mesh->SetTriangles(triangles.data(), triangles.size(), 0);
    mesh->RecalculateBounds();
    return mesh;
}

// Frames as the engine recorded them: the frame's command buffer, held
// from the end of the engine's frame.
std::vector<MTLCommandBuffer*> s_MetalSceneBuffers;

void NoteMetalSceneBuffer(const char* step, EAGLContext*)
{
    if (std::string(step) != "run")
        return;
    MTLCommandBuffer* buffer = GetMetalFrameState().commandBuffer;
    MetalRetain(buffer);
    s_MetalSceneBuffers.push_back(buffer);
}

class MetalScenePlayerTest : public MetalPlayerTest
{
protected:
    DataFolderDescription DescribeBundle() override
    {
        DataFolderDescription description;
        DataFolderScene first;
        first.path = "Assets/Scenes/Title.scene";
        first.gameObjects = {{"Main Camera", -1, Vector3f(0.0f, 0.0f, -10.0f), {"Camera"}, true},
                             {"Panels", -1, Vector3f(0.0f, 0.0f, 0.0f), {"MeshFilter", "MeshRenderer"}, true}};
        first.prepareComponent = [](Component& component, const std::function<void(Object&)>& addToFile) {
            if (auto* camera = dynamic_cast<Camera*>(&component))
            {
                camera->SetClearFlags(Camera::kClearSolidColor);
                camera->SetBackgroundColor(ColorRGBA(kMetalSceneBackground[0], kMetalSceneBackground[1],
                                                     kMetalSceneBackground[2], kMetalSceneBackground[3]));
            }
            else if (auto* filter = dynamic_cast<MeshFilter*>(&component))
            {
                if (Mesh* mesh = MakeMetalSceneMesh())
                {
                    filter->SetSharedMesh(mesh->GetInstanceID());
                    addToFile(*mesh);
                }
            }
            else if (auto* renderer = dynamic_cast<MeshRenderer*>(&component))
            {
                auto* shader = static_cast<Shader*>(
                    CreateObjectOfClass(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
                if (shader == nullptr)
                    return;
                shader->ResetToDefaults();
                shader->SetScriptText("Shader \"Flat\" { SubShader { Pass { Color (1, 0, 0, 1) } } }");
                addToFile(*shader);
                if (Material* material = Material::CreateWithShader(shader, 0))
                {
                    material->SetName("Panels");
                    renderer->SetMaterial(PPtr<Material>(material), 0);
                    addToFile(*material);
                }
            }
        };
        description.scenes = {first};
        return description;
    }

    void TearDown() override
    {
        SetFrameStepObserver(nullptr);
        if (MTLCommandQueue* queue = OrvelGetMetalCommandQueue())
            queue->WaitUntilIdle();
        for (MTLCommandBuffer* buffer : s_MetalSceneBuffers)
            MetalRelease(buffer);
        s_MetalSceneBuffers.clear();
        MetalPlayerTest::TearDown();
    }
};
} // namespace

TEST_F(MetalScenePlayerTest, EveryFrameRecordsOneBufferThatClearsByLoadActionDrawsTheMeshAndPresents)
{
    LaunchMetal();
    ASSERT_EQ(OrvelSelectedRenderingAPI(), 4);
    GfxDeviceMetal* device = MetalGfxDevice();
    ASSERT_NE(device, nullptr) << "the engine's Metal device draws";
    MTLCommandQueue* queue = OrvelGetMetalCommandQueue();
    queue->WaitUntilIdle();

    // Frames complete in order, one frame behind, as a GPU would.
    queue->SetCompletionsHeld(true);
    const uint32_t made = queue->CommandBuffersMade();
    SetFrameStepObserver(&NoteMetalSceneBuffer);
    constexpr int kFrames = 7;
    for (int i = 0; i < kFrames; ++i)
    {
        OrvelFrameStep();
        if (i > 0)
            ASSERT_TRUE(queue->CompleteOneHeld());
    }
    SetFrameStepObserver(nullptr);
    queue->SetCompletionsHeld(false);
    queue->WaitUntilIdle();

    EXPECT_EQ(queue->CommandBuffersMade(), made + kFrames) << "one command buffer per frame";
    ASSERT_EQ(s_MetalSceneBuffers.size(), static_cast<size_t>(kFrames));
    for (MTLCommandBuffer* buffer : s_MetalSceneBuffers)
    {
        ASSERT_NE(buffer, nullptr);
        EXPECT_TRUE(buffer->IsCommitted());
        EXPECT_TRUE(buffer->IsCompleted());
        ASSERT_EQ(buffer->PresentedDrawables().size(), 1u) << "the frame presents the drawable";
        EXPECT_TRUE(buffer->PresentedDrawables()[0]->IsPresented());
        std::vector<const MetalRecordedPass*> renderPasses;
        for (const MetalRecordedPass* pass : buffer->Passes())
            if (!pass->blit)
                renderPasses.push_back(pass);
        ASSERT_FALSE(renderPasses.empty());
        const MetalRecordedPass& first = *renderPasses.front();
        const MTLRenderPassColorAttachmentDescriptor& color = first.descriptor.colorAttachments[0];
        EXPECT_EQ(color.texture, buffer->PresentedDrawables()[0]->Texture()) << "drawn into the drawable";
        EXPECT_EQ(color.loadAction, MTLLoadActionClear) << "the camera's clear is the load action";
        EXPECT_DOUBLE_EQ(color.clearColor.red, kMetalSceneBackground[0]);
        EXPECT_DOUBLE_EQ(color.clearColor.green, kMetalSceneBackground[1]);
        EXPECT_DOUBLE_EQ(color.clearColor.blue, kMetalSceneBackground[2]);
        size_t draws = 0;
        for (const MetalRecordedPass* pass : renderPasses)
            for (const MetalRecordedCall* draw : pass->CallsOf(MetalCallKind::DrawIndexedPrimitives))
            {
                ++draws;
                EXPECT_EQ(draw->count, static_cast<uint64_t>(kMetalSceneIndexCount));
                EXPECT_EQ(draw->primitiveType, MTLPrimitiveTypeTriangle);
            }
        EXPECT_EQ(draws, 1u) << "the mesh draws once";
        for (const MetalRecordedPass* pass : renderPasses)
            EXPECT_TRUE(pass->CallsOf(MetalCallKind::DrawPrimitives).empty()) << "no clear quad";
    }
    EXPECT_TRUE(MetalRingReuseFaults().empty()) << "rings reused only after their frames completed";
    EXPECT_EQ(GetMetalFrameState().completedFrame.load(), GetMetalFrameState().currentFrame.load());
}
