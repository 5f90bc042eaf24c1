// The headless player with Metal selected renders a scene written by the
// data-folder writer (a camera clearing to a colour and a mesh renderer)
// through the engine's Metal device: one command buffer per frame that
// presents the drawable, the clear as the pass's load action, one indexed
// draw of the mesh, and frame rings reused only after their frames completed;
// and a fogged scene whose material draws a pass with its own Metal programs
// and a fixed-function pass, each with its cached pipeline.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>
#include "Classes/Tests/MetalPlayerTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/metal/FixedFunctionMetal.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

using shell_test::MetalPlayerTest;

namespace
{
// 0.25, 0.5 and 0.75 are exact in float and in double, so the recorded clear colour can be
// compared with them without rounding getting in the way.
constexpr float kMetalSceneBackground[4] = {0.25F, 0.5F, 0.75F, 1.0F};
// Two quads' worth of triangles: twelve indices.
constexpr int kMetalSceneIndexCount = 12;

// Builds two 2 by 2 quads side by side in the plane z = 0, one from x = -2 to 0 and one from 0 to
// 2. They share no vertices, so the edge at x = 0 appears twice in the list. Returns null when the
// object can't be created, and the callers then leave the filter without a mesh.
Mesh* MakeMetalSceneMesh()
{
    Mesh* mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    mesh->ResetToDefaults();
    mesh->SetName("Panels");
    const std::vector<Vector3f> vertices = {{-2, -1, 0}, {-2, 1, 0}, {0, 1, 0}, {0, -1, 0},
                                            {0, -1, 0},  {0, 1, 0},  {2, 1, 0}, {2, -1, 0}};
    // Each quad is split from its first corner: 0, 1, 2 and 0, 2, 3, then the same pattern plus 4.
    // Four triangles of three indices make the 12 that kMetalSceneIndexCount states, and the test
    // compares the recorded draw with that constant, so the two must change together.
    const std::vector<uint32_t> triangles = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
    mesh->SetVertices(vertices.data(), vertices.size());
    mesh->SetTriangles(triangles.data(), triangles.size(), 0);
    // The bounds come from the vertices, so this has to follow SetVertices.
    mesh->RecalculateBounds();
    return mesh;
}

// Frames as the engine recorded them: the frame's command buffer, held
// from the end of the engine's frame.
std::vector<MTLCommandBuffer*> s_MetalSceneBuffers;

// Frame step observer. It is called with the name of a step and reacts to "run" alone, which gives
// one entry per engine frame; noting other steps would break the test's count of one buffer per
// frame.
void NoteMetalSceneBuffer(const char* step, EAGLContext*)
{
    if (std::string(step) != "run")
        return;
    // The list holds a reference of its own, so the recorded passes can still be read after the
    // queue has finished with the buffer. TearDown gives the reference back. The pointer is stored
    // without a null check here; the test asserts it for each entry.
    MTLCommandBuffer* buffer = GetMetalFrameState().commandBuffer;
    MetalRetain(buffer);
    s_MetalSceneBuffers.push_back(buffer);
}

class MetalScenePlayerTest : public MetalPlayerTest
{
protected:
    // Describes the one scene the player loads: a camera ten units in front of the origin and the
    // two panels at the origin. The components are named here and filled in by prepareComponent.
    DataFolderDescription DescribeBundle() override
    {
        DataFolderDescription description;
        DataFolderScene first;
        first.path = "Assets/Scenes/Title.scene";
        first.gameObjects = {{"Main Camera", -1, Vector3f(0.0f, 0.0f, -10.0f), {"Camera"}, true},
                             {"Panels", -1, Vector3f(0.0f, 0.0f, 0.0f), {"MeshFilter", "MeshRenderer"}, true}};
        // Handles one component per call and picks the set-up by its dynamic type. A component
        // that is neither a camera, a mesh filter nor a mesh renderer passes through unchanged.
        first.prepareComponent = [](Component& component, const std::function<void(Object&)>& addToFile) {
            if (auto* camera = dynamic_cast<Camera*>(&component))
            {
                // Clearing to a solid colour is what the test looks for later as the load action
                // of the first render pass, with the same background values as its clear colour.
                camera->SetClearFlags(Camera::kClearSolidColor);
                camera->SetBackgroundColor(ColorRGBA(kMetalSceneBackground[0], kMetalSceneBackground[1],
                                                     kMetalSceneBackground[2], kMetalSceneBackground[3]));
            }
            else if (auto* filter = dynamic_cast<MeshFilter*>(&component))
            {
                // The filter is given just the mesh's instance ID, so the mesh has to be handed to
                // the file separately through addToFile.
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
                // One pass without textures, so the mesh gives one indexed draw per frame. A
                // second pass would double the count that the test expects. The text is set before
                // the material is created from the shader.
                shader->SetScriptText("Shader \"Flat\" { SubShader { Pass { Color (1, 0, 0, 1) } } }");
                addToFile(*shader);
                // The material refers to the shader and the renderer refers to the material, so
                // both objects are added to the file, the shader first.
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

    // The observer comes off first so that no later step can add to the list. The queue is then
    // drained and the held references dropped before the base TearDown shuts the player down and
    // counts what is still alive. The list is a global, so it is cleared for the next test.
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

// Plays seven frames with the completions held back by hand, then reads the recorded command
// buffers. Holding them makes each frame after the first record while an earlier one is still
// unfinished, which is the situation in which a frame ring could be rewritten too early.
TEST_F(MetalScenePlayerTest, EveryFrameRecordsOneBufferThatClearsByLoadActionDrawsTheMeshAndPresents)
{
    LaunchMetal();
    ASSERT_EQ(OrvelSelectedRenderingAPI(), 4);
    GfxDeviceMetal* device = MetalGfxDevice();
    ASSERT_NE(device, nullptr) << "the engine's Metal device draws";
    MTLCommandQueue* queue = OrvelGetMetalCommandQueue();
    // Work left from the launch is finished here, so the completions released in the loop belong
    // to the frames of the loop.
    queue->WaitUntilIdle();

    // Frames complete in order, one frame behind, as a GPU would.
    queue->SetCompletionsHeld(true);
    // Taken as a baseline, because the queue's count also includes whatever the launch made.
    const uint32_t made = queue->CommandBuffersMade();
    SetFrameStepObserver(&NoteMetalSceneBuffer);
    constexpr int kFrames = 7;
    for (int i = 0; i < kFrames; ++i)
    {
        OrvelFrameStep();
        // The first frame is left pending. After the second step two buffers are held and one
        // completes, which leaves one again, and the same happens up to the seventh step. The
        // recording therefore stays one frame ahead of the completions.
        if (i > 0)
        {
            ASSERT_TRUE(queue->CompleteOneHeld());
        }
    }
    SetFrameStepObserver(nullptr);
    // One buffer is still held when the loop ends. Lifting the hold and waiting lets it complete,
    // which the IsCompleted check on all seven buffers depends on.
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
        // Blit passes are left out, so the front of this list is the first pass that renders, and
        // that is the one that has to carry the clear.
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
        // The draws are added up over all render passes of the frame, so a mesh drawn again in a
        // later pass would be noticed too.
        size_t draws = 0;
        for (const MetalRecordedPass* pass : renderPasses)
            for (const MetalRecordedCall* draw : pass->CallsOf(MetalCallKind::DrawIndexedPrimitives))
            {
                ++draws;
                EXPECT_EQ(draw->count, static_cast<uint64_t>(kMetalSceneIndexCount));
                EXPECT_EQ(draw->primitiveType, MTLPrimitiveTypeTriangle);
            }
        EXPECT_EQ(draws, 1u) << "the mesh draws once";
        // The mesh is drawn with indices, so a draw without indices would have to come from
        // something else, such as a clear done with geometry.
        for (const MetalRecordedPass* pass : renderPasses)
            EXPECT_TRUE(pass->CallsOf(MetalCallKind::DrawPrimitives).empty()) << "no clear quad";
    }
    EXPECT_TRUE(MetalRingReuseFaults().empty()) << "rings reused only after their frames completed";
    // With the queue idle, the number reported by the completion handlers has to have caught up
    // with the frame being counted; a lower number would mean that a completion was not reported.
    EXPECT_EQ(GetMetalFrameState().completedFrame.load(), GetMetalFrameState().currentFrame.load());
}

namespace
{
// A material whose shader draws twice: a pass with its own Metal programs
// (position and uv in, the texture sampled) and a fixed-function pass that
// multiplies the same texture by the vertex colour. Both take the scene's fog.
const char kMetalFogShader[] =
    "Shader \"Test/MetalFogged\" {\n"
    " Properties { _MainTex (\"Base\", 2D) = \"white\" {} }\n"
    " SubShader {\n"
    "  Pass {\n"
    "   Program \"vp\" { SubProgram \"metal \" {\n"
    "    Bind \"vertex\" Vertex Bind \"texcoord\" TexCoord0\n"
    "    ConstBuffer \"$Globals\" 64 Matrix 0 [glstate_matrix_mvp] BindCB \"$Globals\" 0\n"
    "    \"metal_vs\n"
    "struct xlatMtlShaderInput {\n"
    "  float4 _glesVertex [[attribute(0)]];\n"
    "  float4 _glesMultiTexCoord0 [[attribute(1)]];\n"
    "};\n"
    "struct xlatMtlShaderOutput {\n"
    "  float4 gl_Position [[position]];\n"
    "  float2 uv;\n"
    "};\n"
    "struct xlatMtlShaderUniform {\n"
    "  float4x4 glstate_matrix_mvp;\n"
    "};\n"
    "vertex xlatMtlShaderOutput xlatMtlMain (xlatMtlShaderInput _mtl_i [[stage_in]], "
    "constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]])\n"
    "{\n"
    "  xlatMtlShaderOutput _mtl_o;\n"
    "  _mtl_o.gl_Position = _mtl_u.glstate_matrix_mvp * _mtl_i._glesVertex;\n"
    "  _mtl_o.uv = _mtl_i._glesMultiTexCoord0.xy;\n"
    "  return _mtl_o;\n"
    "}\n"
    "\" } }\n"
    "   Program \"fp\" { SubProgram \"metal \" {\n"
    "    SetTexture 0 [_MainTex] 2D 0\n"
    "    \"metal_fs\n"
    "struct xlatMtlShaderInput {\n"
    "  float2 uv;\n"
    "};\n"
    "struct xlatMtlShaderOutput {\n"
    "  half4 _glesFragData_0 [[color(0)]];\n"
    "};\n"
    "struct xlatMtlShaderUniform {\n"
    "  float4 unused;\n"
    "};\n"
    "fragment xlatMtlShaderOutput xlatMtlMain (xlatMtlShaderInput _mtl_i [[stage_in]], "
    "constant xlatMtlShaderUniform& _mtl_u [[buffer(0)]], texture2d<half> _MainTex [[texture(0)]], "
    "sampler _mtlsmp__MainTex [[sampler(0)]])\n"
    "{\n"
    "  xlatMtlShaderOutput _mtl_o;\n"
    "  _mtl_o._glesFragData_0 = _MainTex.sample(_mtlsmp__MainTex, _mtl_i.uv);\n"
    "  return _mtl_o;\n"
    "}\n"
    "\" } }\n"
    "  }\n"
    "  Pass { Blend One One SetTexture [_MainTex] { combine texture * primary } }\n"
    " }\n"
    "}";

// The caching checks compare later frames with the first one, so this has to be more than one.
constexpr int kFoggedFrames = 4;

// The frame's command buffer, held from the end of each engine frame.
std::vector<MTLCommandBuffer*> s_FoggedBuffers;

// Follows the same rules as NoteMetalSceneBuffer: one retained buffer per "run" step, released in
// the fixture's TearDown. The separate list keeps the clean-up of the two fixtures apart.
void NoteFoggedBuffer(const char* step, EAGLContext*)
{
    if (std::string(step) != "run")
        return;
    MTLCommandBuffer* buffer = GetMetalFrameState().commandBuffer;
    MetalRetain(buffer);
    s_FoggedBuffers.push_back(buffer);
}

// Adds texture coordinates to the two panels, since both passes of the fogged material read a
// texture. There is one entry per vertex, in vertex order, so each quad shows the whole texture:
// vertex 1 at (-2, 1, 0) gets (0, 1), and vertex 5, the same corner of the second quad, gets (0,
// 1) as well.
Mesh* MakeFoggedMesh()
{
    Mesh* mesh = MakeMetalSceneMesh();
    if (mesh == nullptr)
        return nullptr;
    const std::vector<Vector2f> uv = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}};
    mesh->SetUv(0, uv.data(), uv.size());
    return mesh;
}

// Makes a small checkerboard. Its size and format are what the test later finds on the bound Metal
// texture: 4 texels wide, and RGBA32 showing up as MTLPixelFormatRGBA8Unorm. Returns null when the
// object can't be created.
Texture2D* MakeFoggedTexture()
{
    auto* texture =
        static_cast<Texture2D*>(CreateObjectOfClass(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->SetName("Checker");
    texture->InitTexture(4, 4, RGBA32, 0, 1, 0);
    // The parity of x + y picks the colour: (0, 0) sums to 0 and is white, (1, 0) sums to 1 and is
    // black. Alpha is 1 in both cases.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            texture->SetPixel(0, x, y, (x + y) % 2 == 0 ? ColorRGBA(1, 1, 1, 1) : ColorRGBA(0, 0, 0, 1));
    // Comes after the last SetPixel, because Apply is the step that takes the written pixels over.
    texture->Apply(false, false);
    return texture;
}

class MetalFoggedScenePlayerTest : public MetalPlayerTest
{
protected:
    DataFolderDescription DescribeBundle() override
    {
        DataFolderDescription description;
        DataFolderScene scene;
        scene.path = "Assets/Scenes/Fogged.scene";
        scene.gameObjects = {{"Main Camera", -1, Vector3f(0.0f, 0.0f, -10.0f), {"Camera"}, true},
                             {"Panels", -1, Vector3f(0.0f, 0.0f, 0.0f), {"MeshFilter", "MeshRenderer"}, true}};
        // Asks the writer for a RenderSettings object in the level; prepareLevelManager below then
        // fills it. The test reads the fog flag back after loading, which shows that the values
        // went through the data file.
        scene.levelManagers = {"RenderSettings"};
        scene.prepareLevelManager = [](Object& manager) {
            if (auto* settings = dynamic_cast<RenderSettings*>(&manager))
            {
                settings->SetFog(true);
                // The mode decides which shader variant the test has to find. With this one it
                // searches the vertex source for fogParams.y multiplied by the depth, so another
                // mode would need other search strings.
                settings->SetFogMode(2);
                settings->SetFogDensity(0.05F);
                settings->SetFogColor(ColorRGBA(0.5F, 0.5F, 0.5F, 1.0F));
            }
        };
        scene.prepareComponent = [](Component& component, const std::function<void(Object&)>& addToFile) {
            // The background colour is left at its default, because this test does not look at the
            // clear.
            if (auto* camera = dynamic_cast<Camera*>(&component))
                camera->SetClearFlags(Camera::kClearSolidColor);
            else if (auto* filter = dynamic_cast<MeshFilter*>(&component))
            {
                if (Mesh* mesh = MakeFoggedMesh())
                {
                    filter->SetSharedMesh(mesh->GetInstanceID());
                    addToFile(*mesh);
                }
            }
            else if (auto* renderer = dynamic_cast<MeshRenderer*>(&component))
            {
                auto* shader = static_cast<Shader*>(
                    CreateObjectOfClass(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
                Texture2D* texture = MakeFoggedTexture();
                // Both objects are needed for the material. If either is missing, neither goes
                // into the file and the renderer gets no material.
                if (shader == nullptr || texture == nullptr)
                    return;
                shader->ResetToDefaults();
                shader->SetScriptText(kMetalFogShader);
                addToFile(*shader);
                addToFile(*texture);
                if (Material* material = Material::CreateWithShader(shader, 0))
                {
                    material->SetName("Fogged");
                    // The name has to match the property in kMetalFogShader, since both passes
                    // look the texture up under it.
                    material->SetTexture(FastPropertyName("_MainTex"), texture);
                    renderer->SetMaterial(PPtr<Material>(material), 0);
                    addToFile(*material);
                }
            }
        };
        description.scenes = {scene};
        return description;
    }

    // Same order as in the other scene fixture: stop observing, drain the queue, drop the held
    // buffers, then shut the player down.
    void TearDown() override
    {
        SetFrameStepObserver(nullptr);
        if (MTLCommandQueue* queue = OrvelGetMetalCommandQueue())
            queue->WaitUntilIdle();
        for (MTLCommandBuffer* buffer : s_FoggedBuffers)
            MetalRelease(buffer);
        s_FoggedBuffers.clear();
        MetalPlayerTest::TearDown();
    }
};
} // namespace

// Renders four fogged frames and checks two things: pipelines, shader libraries and samplers are
// made once and then reused, and each of the two passes applies fog in its own way.
TEST_F(MetalFoggedScenePlayerTest, APassWithMetalProgramsAndAFixedFunctionPassDrawWithCachedStatesAndFog)
{
    // The generated programs live for the process: start from none.
    ReleaseFixedFunctionProgramsMetal();
    // The counter may already have moved in an earlier test of the same process, so the test works
    // with the difference.
    const int generationsBefore = FixedFunctionGenerationsMetal();
    LaunchMetal();
    GfxDeviceMetal* device = MetalGfxDevice();
    ASSERT_NE(device, nullptr);
    ASSERT_NE(GetRenderSettings(), nullptr);
    EXPECT_TRUE(GetRenderSettings()->GetFog()) << "the scene's render settings were loaded";
    SetFrameStepObserver(&NoteFoggedBuffer);
    // Both counts are sampled after each frame and later compared with a list that repeats the
    // first sample. Counts of 2, 2, 2, 2 pass, while 2, 3, 3, 3 would show a pipeline made after
    // the first frame.
    std::vector<size_t> pipelines;
    std::vector<int> compiles;
    for (int i = 0; i < kFoggedFrames; ++i)
    {
        OrvelFrameStep();
        pipelines.push_back(device->PipelineStateCount());
        compiles.push_back(m_Device->LibraryCompiles());
    }
    SetFrameStepObserver(nullptr);
    OrvelGetMetalCommandQueue()->WaitUntilIdle();

    EXPECT_EQ(pipelines, std::vector<size_t>(kFoggedFrames, pipelines.front())) << "no pipeline after the first frame";
    EXPECT_EQ(FixedFunctionGenerationsMetal() - generationsBefore, 1) << "the fixed-function pair, generated once";
    ASSERT_EQ(s_FoggedBuffers.size(), size_t(kFoggedFrames));
    // Sets of pointers, so an object bound again in a later frame counts once. An object made anew
    // per frame would raise the size.
    std::set<const MTLRenderPipelineState*> usedPipelines;
    std::set<const MetalObject*> samplers;
    const MTLTexture* sampled = nullptr;
    for (MTLCommandBuffer* buffer : s_FoggedBuffers)
    {
        ASSERT_NE(buffer, nullptr);
        size_t draws = 0;
        int fogBinds = 0;
        for (const MetalRecordedPass* pass : buffer->Passes())
        {
            draws += pass->CallsOf(MetalCallKind::DrawIndexedPrimitives).size();
            for (const MetalRecordedCall* call : pass->CallsOf(MetalCallKind::SetRenderPipelineState))
                usedPipelines.insert(static_cast<const MTLRenderPipelineState*>(call->object));
            // The fog buffer is recognised by identity and by its vertex slot, 6. One such bind
            // against two draws shows that the fixed-function pass doesn't get its fog from this
            // buffer.
            for (const MetalRecordedCall* call : pass->CallsOf(MetalCallKind::SetVertexBuffer))
                if (call->object == device->FogBuffer() && call->index == 6)
                    ++fogBinds;
            for (const MetalRecordedCall* call : pass->CallsOf(MetalCallKind::SetFragmentSamplerState))
                samplers.insert(call->object);
            // Each match replaces the one before, so after the loop this is the last texture bound
            // at slot 0, the slot that the pass's own fragment program declares for _MainTex.
            for (const MetalRecordedCall* call : pass->CallsOf(MetalCallKind::SetFragmentTexture))
                if (call->index == 0)
                    sampled = static_cast<const MTLTexture*>(call->object);
        }
        EXPECT_EQ(draws, 2u) << "the mesh draws once per pass";
        EXPECT_EQ(fogBinds, 1) << "only the pass with its own programs binds the fog buffer";
    }
    // Compares two independent counts: the pipelines seen in the recorded passes and those the
    // device reported holding. The next check fixes the number at two, one for each pass of the
    // material.
    EXPECT_EQ(usedPipelines.size(), pipelines.front()) << "one pipeline per distinct key, reused every frame";
    EXPECT_EQ(pipelines.front(), 2u);
    // Both flags start out false and are set from a pipeline with the matching entry point, so a
    // missing pipeline fails the test just as a wrong source does.
    bool fogVariant = false;
    bool fixedFunction = false;
    for (const MTLRenderPipelineState* pipeline : usedPipelines)
    {
        const MTLRenderPipelineDescriptor& descriptor = pipeline->Descriptor();
        ASSERT_NE(descriptor.vertexFunction, nullptr);
        const std::string& source = descriptor.vertexFunction->Library()->Source();
        // The vertex entry point tells the two pipelines apart: xlatMtlMain is the name written in
        // kMetalFogShader, and the other name belongs to the generated fixed-function program.
        if (descriptor.vertexFunction->Name() == "xlatMtlMain")
        {
            // The program text in kMetalFogShader has no fog code at all, so finding this
            // expression shows that the pipeline was built from a variant with the fog added. The
            // fragment side is checked the same way for the blend towards the fog colour.
            fogVariant = source.find("_mtl_fog.fogParams.y * _mtl_o.gl_Position.z") != std::string::npos;
            EXPECT_NE(descriptor.fragmentFunction->Library()->Source().find("mix (_mtl_fog.fogColor.rgb"),
                      std::string::npos);
        }
        else if (descriptor.vertexFunction->Name() == "ffpMtlVProgMain")
            fixedFunction = source.find("mtl_u.fogParams.y * mtl_o.screen_pos.z") != std::string::npos;
    }
    EXPECT_TRUE(fogVariant) << "the Metal pass draws with its exponential fog variant";
    EXPECT_TRUE(fixedFunction) << "the fixed-function pass computes its own fog";
    EXPECT_EQ(compiles, std::vector<int>(kFoggedFrames, compiles.front()))
        << "the fog variants and the fixed-function library compile once, in the first frame";
    ASSERT_NE(sampled, nullptr) << "the material's texture is bound";
    EXPECT_EQ(sampled->Width(), 4u);
    EXPECT_EQ(sampled->PixelFormat(), uint32_t(MTLPixelFormatRGBA8Unorm));
    // One sampler serves all the recorded passes and frames. The next line checks the device's own
    // count as well, which would also reveal a sampler that was made but not bound.
    EXPECT_EQ(samplers.size(), 1u) << "one cached sampler";
    EXPECT_EQ(device->SamplerStateCount(), 1u);
    EXPECT_TRUE(MetalRingReuseFaults().empty());
}
