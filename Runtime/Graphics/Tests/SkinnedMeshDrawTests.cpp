// Real pixels on the ES 2.0 and ES 3.0 devices: a skinned mesh of two quads, one bone each,
// drawn by its renderer after the frame's skinning pass.
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include <vector>
#include <string>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Core/Files.h"
#include "Runtime/GfxDevice/GfxDeviceGlobals.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/TestSupport/GLESDeviceScope.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Tests/MeshTestSupport.h"
#include "Runtime/Graphics/Tests/TextureDrawSupport.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Writers/SerializedFileWriter/TestSupport/SceneFileBuilder.h"
#include "Runtime/Graphics/Tests/TwoBoneQuads.h"

namespace
{
using namespace meshtest;

// The vertex position is the program's one input besides the matrix, so DrawFrame binds a single
// channel. A constant full red lets the tests compare exact bytes.
const char* const kSolidRed = "!!GLES"
                              "#ifdef VERTEX\n"
                              "attribute vec4 _glesVertex;\n"
                              "uniform highp mat4 glstate_matrix_mvp;\n"
                              "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n"
                              "#endif\n"
                              "#ifdef FRAGMENT\n"
                              "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n"
                              "#endif\n";

// The parameter is the graphics level, 2 or 3, and selects the device that m_Scope starts. A test
// first creates m_Program, which also fills m_Status, then sets up a renderer and calls DrawFrame,
// which reads both. Objects the tests make or load go into m_GameObjects and m_Meshes, so that
// TearDown can destroy them while the device still exists.
class SkinnedMeshDrawTest : public MeshTest, public ::testing::WithParamInterface<int>
{
protected:
    static constexpr int kSize = 64;

    void RegisterExtraClassCallbacks() override
    {
        MeshTest::RegisterExtraClassCallbacks();
        Renderer::RegisterClassCallbacks();
        SkinnedMeshRenderer::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        MeshTest::SetUp();
        // Set before the device starts, so that the device works with the fixture's temporary
        // folder from its first program on.
        SetProgramBinaryCacheBaseFolder(m_CacheFolder.Path());
        // A fatal failure inside Start returns only from Start. The wrapper makes SetUp return as
        // well, before the device is fetched.
        ASSERT_NO_FATAL_FAILURE(m_Scope.Start(kSize, GetParam()));
        m_GL = m_Scope.Device();
    }
    void TearDown() override
    {
        // The renderers give their buffers back to the device that made them.
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectForTest(*gameObject);
        // The lists are emptied after the deletions so that no dangling pointer is left in them
        // when MeshTest::TearDown runs.
        m_GameObjects.clear();
        for (Mesh* mesh : m_Meshes)
            DestroyObjectImmediate(mesh);
        m_Meshes.clear();
        // The program has to go before Stop, because it was created by the device that Stop ends.
        m_Program.reset();
        m_Scope.Stop(&*m_Device);
        m_GL = nullptr;
        SetProgramBinaryCacheBaseFolder("");
        MeshTest::TearDown();
    }

    GameObject& NewGameObject(const char* name)
    {
        // The list holds pointers, so the returned reference stays good when later calls make the
        // list grow. TearDown deletes the object; a test must not delete it itself.
        GameObject& gameObject = MakeGameObject(name);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }

    // Clip-space quads: x -0.75..-0.25 on bone 0 and 0.25..0.75 on bone 1,
    // both y -0.25..0.25.
    Mesh& TwoQuads()
    {
        Mesh& mesh = NewMesh();
        // Vertices 0 to 3 are the left quad and 4 to 7 the right one, each going round from its
        // lower left corner.
        const Vector3f vertices[] = {{-0.75F, -0.25F, 0}, {-0.25F, -0.25F, 0}, {-0.25F, 0.25F, 0}, {-0.75F, 0.25F, 0},
                                     {0.25F, -0.25F, 0},  {0.75F, -0.25F, 0},  {0.75F, 0.25F, 0},  {0.25F, 0.25F, 0}};
        mesh.SetVertices(vertices, 8);
        EXPECT_TRUE(skinning_test::SkinTwoQuadsOnTwoBones(mesh));
        return mesh;
    }

    // One frame: the skinning pass, then the renderer's draw; the read-back.
    std::vector<uint8_t> DrawFrame(SkinnedMeshRenderer& renderer, int& drawCalls)
    {
        // Skinning runs before the draw, so bone moves, quality changes and the GPU setting made
        // since the last call show up in this frame.
        SkinnedMeshRenderer::SkinAllRegistered(SkinnedMeshRenderer::kFramePass);
        // The 16 extra bytes keep the buffer non-empty even for a program without parameter
        // values. The programs struct only points into it, so it has to outlive the Render call.
        std::vector<uint8_t> values(static_cast<size_t>(m_Status.GetParameters().GetValuesSize()) + 16, 0);
        GpuShaderPrograms programs;
        // Only the vertex slot is filled: the one program text carries both the vertex and the
        // fragment stage.
        programs.programs[kShaderVertex] = m_Program.get();
        programs.params[kShaderVertex] = &m_Status.GetParameters();
        programs.values[kShaderVertex] = values.data();
        m_GL->SetViewport(GfxIntRect{0, 0, kSize, kSize});
        m_GL->BeginFrame();
        // The background's red byte is 0, so every red pixel in the read-back comes from the mesh.
        m_GL->Clear(1, ColorRGBA(0, 0, 0, 1), 1.0F, 0); // colour
        m_GL->SetShadersRenderThread(programs);
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, kVertexCompVertex);
        // The device's counter keeps running, so the draw is measured as a difference. Only Render
        // lies between the two readings, which keeps the skinning pass and the clear out of the
        // number.
        const int before = m_GL->GetStats().drawCalls;
        renderer.Render(0, channels);
        drawCalls = m_GL->GetStats().drawCalls - before;
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        // Read inside the frame, since the colour buffer's content need not survive the end of the
        // frame.
        EXPECT_TRUE(m_GL->CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        m_GL->EndFrame();
        return pixels;
    }

    void ExpectGpuFrameMatchesProcessorFrame(SkinnedMeshRenderer& renderer);

    static bool IsRed(const std::vector<uint8_t>& pixels, int x, int y)
    {
        // Four bytes per pixel, rows counted from the bottom of the view: pixel (48, 52) starts at
        // (52 * 64 + 48) * 4 = 13504. Alpha is not looked at.
        const size_t at = (static_cast<size_t>(y) * kSize + x) * 4;
        return pixels[at] == 255 && pixels[at + 1] == 0 && pixels[at + 2] == 0;
    }

    GLESDeviceScope m_Scope;
    TestSupport::TempDirectory m_CacheFolder{"orvel-skinned-draw"};
    // Borrowed from m_Scope, and valid only between SetUp and TearDown.
    GfxDeviceGLES20* m_GL = nullptr;
    // Filled by CreateGpuProgram. DrawFrame hands out a pointer to its parameters, so it is kept
    // as long as the program.
    GpuProgramCreateStatus m_Status;
    std::unique_ptr<GpuProgram> m_Program;
    std::vector<GameObject*> m_GameObjects;
};

TEST_P(SkinnedMeshDrawTest, TwoBonesInOneDrawCallAndAMovedBoneMovesOnlyItsQuad)
{
    m_Program.reset(m_GL->CreateGpuProgram(texturetest::ProgramTextForLevel(kSolidRed, GetParam()).c_str(), m_Status));
    ASSERT_NE(m_Program, nullptr);
    ASSERT_TRUE(m_Program->IsSupported());

    Mesh& mesh = TwoQuads();
    GameObject& owner = NewGameObject("skinned");
    SkinnedMeshRenderer& renderer = AddComponent<SkinnedMeshRenderer>(owner);
    Transform* bones[2] = {&TransformOf(NewGameObject("bone0")), &TransformOf(NewGameObject("bone1"))};
    renderer.SetMesh(&mesh);
    // The place in this list is the bone index that the vertices name, so swapping the two would
    // swap the quads' bones.
    renderer.SetBones({PPtr<Transform>(bones[0]), PPtr<Transform>(bones[1])});
    renderer.AwakeAfterLoad(kAwakeInstantiated);
    // The test runs no culling, so it reports the renderer as visible itself.
    renderer.OnBecameVisibleHandler();

    // Quad centres at pixels (16, 32) and (48, 32); quads span rows 24..39.
    int drawCalls = 0;
    // A clip coordinate c lands on pixel (c + 1) * 32: the left centre, x -0.5, on 16, and the
    // edges y -0.25 and 0.25 on 24 and 40.
    std::vector<uint8_t> pixels = DrawFrame(renderer, drawCalls);
    EXPECT_EQ(drawCalls, 1);
    EXPECT_TRUE(IsRed(pixels, 16, 32));
    EXPECT_TRUE(IsRed(pixels, 48, 32));
    // This spot is empty now and red after the move, while (48, 32) goes the other way, so neither
    // check can pass on an unchanged picture.
    EXPECT_FALSE(IsRed(pixels, 48, 52));
    EXPECT_FALSE(IsRed(pixels, 32, 32)) << "between the quads";

    // Bone 1 up by half the view: its quad spans rows 40..55 now.
    bones[1]->SetPosition(Vector3f(0, 0.5F, 0));
    // Half a clip unit is 16 pixels, which takes rows 24..39 to 40..55. The renderer is not
    // awakened again; the skinning pass alone has to notice the moved transform.
    pixels = DrawFrame(renderer, drawCalls);
    EXPECT_EQ(drawCalls, 1);
    EXPECT_TRUE(IsRed(pixels, 16, 32)) << "the quad on the still bone stays";
    EXPECT_FALSE(IsRed(pixels, 48, 32)) << "the moved quad left its place";
    EXPECT_TRUE(IsRed(pixels, 48, 52)) << "and shows above it";
    EXPECT_FALSE(IsRed(pixels, 16, 52));
}

namespace
{
int& SkinnedDrawFeedbackPasses()
{
    // The count lives outside the counter object because the replacement GL function is a plain
    // function pointer, made from a lambda that can capture nothing.
    static int passes = 0;
    return passes;
}

// A strip of six quads over two bones, every vertex with four influences
// whose weights shift from the first bone to the second along the strip.
void FillFourInfluenceStrip(Mesh& mesh)
{
    std::vector<Vector3f> vertices;
    std::vector<BoneInfluence> skin;
    // Seven columns of two vertices: column c adds vertex 2c at the bottom and 2c + 1 at the top,
    // 14 in all. The triangle indices below rely on this order.
    for (int column = 0; column <= 6; ++column)
    {
        const float t = column / 6.0F;
        for (float y : {-0.15F, 0.15F})
        {
            vertices.emplace_back(-0.6F + 1.2F * t, y, 0.0F);
            BoneInfluence influence;
            // Influences 0 and 2 share bone 0, and 1 and 3 share bone 1. The four always add up to
            // 1: at column 3, t is 0.5 and they are 0.3, 0.3, 0.2 and 0.2, half for each bone.
            influence.weight[0] = 0.6F * (1 - t);
            influence.weight[1] = 0.6F * t;
            influence.weight[2] = 0.4F * (1 - t);
            influence.weight[3] = 0.4F * t;
            influence.boneIndex[0] = 0;
            influence.boneIndex[1] = 1;
            influence.boneIndex[2] = 0;
            influence.boneIndex[3] = 1;
            skin.push_back(influence);
        }
    }
    mesh.SetVertices(vertices.data(), vertices.size());
    std::vector<uint32_t> triangles;
    // Quad q lies between columns q and q + 1. Quad 0 gives 0, 2, 3 and 0, 3, 1; quad 5 gives 10,
    // 12, 13 and 10, 13, 11, ending at the last vertex.
    for (uint32_t q = 0; q < 6; ++q)
        triangles.insert(triangles.end(), {2 * q, 2 * q + 2, 2 * q + 3, 2 * q, 2 * q + 3, 2 * q + 1});
    mesh.SetTriangles(triangles.data(), triangles.size(), 0);
    EXPECT_TRUE(mesh.SetBoneWeights(skin.data(), skin.size()));
    // One bind pose for each bone index used above, left as the default constructor makes it.
    const Matrix4x4f poses[2];
    mesh.SetBindposes(poses, 2);
}

// The strip's bones: the first a little down and left, the second up, right and turned.
void PoseStripBones(Transform& first, Transform& second)
{
    // The two poses must differ, or the split of the weights would not show in the picture. The
    // turn is about z, which keeps the strip in its own plane.
    first.SetPosition(Vector3f(-0.05F, -0.1F, 0));
    second.SetPosition(Vector3f(0.1F, 0.2F, 0));
    second.SetLocalEulerAngles(Vector3f(0, 0, 25));
}

// Counts the transform-feedback passes while it lives.
class SkinnedDrawFeedbackCounter
{
public:
    // The whole function table is copied before the entry is replaced, and the destructor puts it
    // back. Only one counter may live at a time: RealBegin is shared, so a second one would store
    // the first one's wrapper there, and the wrapper would then call itself.
    SkinnedDrawFeedbackCounter() : m_Real(GetGL())
    {
        RealBegin() = m_Real.BeginTransformFeedback;
        // A null entry point is left null, so code that tests for it sees no change and the count
        // stays 0.
        if (RealBegin() != nullptr)
            GetGL().BeginTransformFeedback = [](GLenum mode) {
                ++SkinnedDrawFeedbackPasses();
                // The call is passed on, so a counted pass still runs and its result can be drawn.
                RealBegin()(mode);
            };
        // The count is static and outlives each counter, so every new one starts it at zero.
        SkinnedDrawFeedbackPasses() = 0;
    }
    ~SkinnedDrawFeedbackCounter() { GetGL() = m_Real; }
    // A copy would write the saved table back a second time, at a moment of its own.
    SkinnedDrawFeedbackCounter(const SkinnedDrawFeedbackCounter&) = delete;
    SkinnedDrawFeedbackCounter& operator=(const SkinnedDrawFeedbackCounter&) = delete;

private:
    // Static because the capture-free lambda cannot reach m_Real of the object.
    static PFNGLBEGINTRANSFORMFEEDBACKPROC& RealBegin()
    {
        static PFNGLBEGINTRANSFORMFEEDBACKPROC begin = nullptr;
        return begin;
    }
    GLESFunctions m_Real;
};
} // namespace

// The frames of a skinned renderer with the player setting's GPU skinning
// off and on: the ES 3.0 device skins by transform feedback, once per
// renderer per frame, and the frame matches the one the processor
// skinned; the ES 2.0 device stays on the processor.
void SkinnedMeshDrawTest::ExpectGpuFrameMatchesProcessorFrame(SkinnedMeshRenderer& renderer)
{
    SkinnedDrawFeedbackCounter counter;
    int drawCalls = 0;
    SkinnedMeshRenderer::SetGPUSkinningAllowed(false);
    // The reference picture. No feedback pass may be counted up to here.
    const std::vector<uint8_t> processor = DrawFrame(renderer, drawCalls);
    EXPECT_EQ(SkinnedDrawFeedbackPasses(), 0);
    SkinnedMeshRenderer::SetGPUSkinningAllowed(true);
    const std::vector<uint8_t> gpu = DrawFrame(renderer, drawCalls);
    // The count adds up over frames, so one pass per frame reads 1 here and 2 after the next. The
    // third frame is drawn only for its count; its pixels are dropped.
    const int feedbackPassesOfAFrame = SkinnedDrawFeedbackPasses();
    DrawFrame(renderer, drawCalls);
    const int feedbackPassesOfTwoFrames = SkinnedDrawFeedbackPasses();
    // The setting is static and would otherwise carry over into whatever is drawn next.
    SkinnedMeshRenderer::SetGPUSkinningAllowed(false);

    int red = 0, differing = 0;
    // The red count guards against two empty frames that agree. Unposed, the strip covers about 38
    // by 10 pixels, some 370, so a limit of 200 leaves room for the bent pose.
    for (size_t i = 0; i < processor.size(); i += 4)
    {
        red += processor[i] == 255 ? 1 : 0;
        // A step of 1 per channel is allowed for rounding. The bytes are widened to int before the
        // subtraction, so a negative difference does not wrap.
        for (size_t c = 0; c < 4; ++c)
            differing += std::abs(processor[i + c] - gpu[i + c]) > 1 ? 1 : 0;
    }
    EXPECT_GT(red, 200) << "the strip was drawn";
    EXPECT_EQ(differing, 0) << "the skinned frames differ";
    if (GetParam() == 3)
    {
        EXPECT_EQ(feedbackPassesOfAFrame, 1) << "one transform-feedback pass per renderer per frame";
        EXPECT_EQ(feedbackPassesOfTwoFrames, 2);
    }
    else
    {
        EXPECT_EQ(feedbackPassesOfTwoFrames, 0) << "the ES 2.0 device has no GPU skinning";
    }
}

TEST_P(SkinnedMeshDrawTest, GpuSkinningDrawsTheFrameTheProcessorDrawsAndBlendShapesStayOnTheProcessor)
{
    m_Program.reset(m_GL->CreateGpuProgram(texturetest::ProgramTextForLevel(kSolidRed, GetParam()).c_str(), m_Status));
    ASSERT_NE(m_Program, nullptr);
    Mesh& mesh = NewMesh();
    FillFourInfluenceStrip(mesh);
    GameObject& owner = NewGameObject("skinned");
    SkinnedMeshRenderer& renderer = AddComponent<SkinnedMeshRenderer>(owner);
    Transform* bones[2] = {&TransformOf(NewGameObject("bone0")), &TransformOf(NewGameObject("bone1"))};
    PoseStripBones(*bones[0], *bones[1]);
    renderer.SetMesh(&mesh);
    renderer.SetBones({PPtr<Transform>(bones[0]), PPtr<Transform>(bones[1])});
    renderer.AwakeAfterLoad(kAwakeInstantiated);
    renderer.OnBecameVisibleHandler();
    ExpectGpuFrameMatchesProcessorFrame(renderer);

    // A blend shape with weight keeps the mesh on the processor.
    BlendShapeData shapes;
    BlendShapeVertex lift;
    // The shape moves vertex 0 alone. Its frame covers one entry of shapes.vertices, starting at
    // 0, and the channel has that single frame.
    lift.index = 0;
    lift.vertex = Vector3f(0, 0.01F, 0);
    shapes.vertices = {lift};
    MeshBlendShape frame;
    frame.firstVertex = 0;
    frame.vertexCount = 1;
    shapes.shapes = {frame};
    MeshBlendShapeChannel channel;
    channel.name = "lift";
    channel.frameCount = 1;
    shapes.channels = {channel};
    // One full weight for the one frame: the weight of 50 set below is half of it.
    shapes.fullWeights = {100.0F};
    mesh.SetBlendShapeData(shapes);
    // Awakened again because the mesh gained its channel after the renderer's first awakening.
    renderer.AwakeAfterLoad(kAwakeInstantiated);
    renderer.SetBlendShapeWeight(0, 50.0F);
    // Created only now: the counter inside ExpectGpuFrameMatchesProcessorFrame has ended, and two
    // must not overlap.
    SkinnedDrawFeedbackCounter counter;
    SkinnedMeshRenderer::SetGPUSkinningAllowed(true);
    int drawCalls = 0;
    DrawFrame(renderer, drawCalls);
    SkinnedMeshRenderer::SetGPUSkinningAllowed(false);
    EXPECT_EQ(SkinnedDrawFeedbackPasses(), 0) << "blend shapes are applied on the processor";
}

// The bones per vertex change with the renderer's quality while its mesh
// stays: the GPU skin follows, as the processor's does.
TEST_P(SkinnedMeshDrawTest, TheGpuSkinFollowsAChangeOfBonesPerVertex)
{
    m_Program.reset(m_GL->CreateGpuProgram(texturetest::ProgramTextForLevel(kSolidRed, GetParam()).c_str(), m_Status));
    ASSERT_NE(m_Program, nullptr);
    Mesh& mesh = NewMesh();
    FillFourInfluenceStrip(mesh);
    GameObject& owner = NewGameObject("skinned");
    SkinnedMeshRenderer& renderer = AddComponent<SkinnedMeshRenderer>(owner);
    Transform* bones[2] = {&TransformOf(NewGameObject("bone0")), &TransformOf(NewGameObject("bone1"))};
    PoseStripBones(*bones[0], *bones[1]);
    renderer.SetMesh(&mesh);
    renderer.SetBones({PPtr<Transform>(bones[0]), PPtr<Transform>(bones[1])});
    renderer.AwakeAfterLoad(kAwakeInstantiated);
    renderer.OnBecameVisibleHandler();

    int drawCalls = 0;
    // The quality given here is the number of bones per vertex, 4 or 1. GPU skinning is switched
    // off again after each frame, so an assertion that ends the test early leaves it off.
    auto frame = [&](bool gpu, int quality) {
        SkinnedMeshRenderer::SetGPUSkinningAllowed(gpu);
        renderer.SetQuality(quality);
        std::vector<uint8_t> pixels = DrawFrame(renderer, drawCalls);
        SkinnedMeshRenderer::SetGPUSkinningAllowed(false);
        return pixels;
    };
    // Counts bytes, not pixels. Both pictures come from DrawFrame and so have the same size, which
    // the loop over the first one needs.
    auto differing = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int count = 0;
        for (size_t i = 0; i < a.size(); ++i)
            count += std::abs(a[i] - b[i]) > 1 ? 1 : 0;
        return count;
    };
    const std::vector<uint8_t> processorFour = frame(false, 4);
    const std::vector<uint8_t> processorOne = frame(false, 1);
    // Without a visible difference between four bones and one, the comparisons below could not
    // tell a stale GPU skin from a current one.
    ASSERT_GT(differing(processorFour, processorOne), 0) << "one bone per vertex draws another strip";
    const std::vector<uint8_t> gpuFour = frame(true, 4);
    const std::vector<uint8_t> gpuOne = frame(true, 1);
    // Going from four to one and back covers both directions: skin data kept from the earlier
    // count would show in one of the last two frames.
    const std::vector<uint8_t> gpuFourAgain = frame(true, 4);
    EXPECT_EQ(differing(gpuFour, processorFour), 0);
    EXPECT_EQ(differing(gpuOne, processorOne), 0) << "down to one bone per vertex";
    EXPECT_EQ(differing(gpuFourAgain, processorFour), 0) << "back to four";
}

// The same renderer as the player meets it: written into a scene file with
// its mesh and bones and loaded back through the PersistentManager.
TEST_P(SkinnedMeshDrawTest, ASkinnedRendererFromASceneFileDrawsTheSameOnTheGpu)
{
    m_Program.reset(m_GL->CreateGpuProgram(texturetest::ProgramTextForLevel(kSolidRed, GetParam()).c_str(), m_Status));
    ASSERT_NE(m_Program, nullptr);
    TestSupport::TempDirectory folder("skinned-draw-scene");
    // The scene is loaded by its bare name, so the base directory has to be the folder it is
    // written to.
    SetBaseDirectory(folder.Path());
    PersistentManager* files = CreatePathNamePersistentManager();
    ASSERT_NE(files, nullptr);
    {
        // The builder's scope ends before the load, and nothing below uses its objects.
        SceneFileBuilder scene;
        Mesh* mesh = SceneFileBuilder::Make<Mesh>();
        ASSERT_NE(mesh, nullptr);
        FillFourInfluenceStrip(*mesh);
        scene.Add(scene.Keep(*mesh));
        GameObject& owner = scene.MakeGameObject("skinned");
        GameObject& bone0 = scene.MakeGameObject("bone0");
        GameObject& bone1 = scene.MakeGameObject("bone1");
        PoseStripBones(*bone0.GetTransform(), *bone1.GetTransform());
        auto& renderer = scene.AddComponent<SkinnedMeshRenderer>(owner);
        renderer.SetMesh(mesh);
        renderer.SetBones({PPtr<Transform>(bone0.GetTransform()), PPtr<Transform>(bone1.GetTransform())});
        ASSERT_TRUE(scene.Write(folder.File("skinned.scene")));
    }
    std::vector<int32_t> pathIds;
    std::vector<InstanceID> ids;
    // False means success here, unlike Write above. The ids of the file's objects are collected in
    // ids.
    ASSERT_FALSE(files->LoadFileOnLoadingThread("skinned.scene", pathIds, ids, -1, true, nullptr));
    AwakeAfterLoadQueue queue(kMemTempAlloc);
    // Loading goes in steps: the objects are read, moved into the queue, then awakened. The file
    // can be unloaded after that, as the objects are looked up by id below.
    files->ExtractIntegrationQueue(queue);
    files->AwakeIntegrationQueue(queue);
    files->UnloadFile("skinned.scene");
    SkinnedMeshRenderer* loaded = nullptr;
    for (InstanceID id : ids)
    {
        // An id without an object gives null, which every cast below turns into null, so it is
        // passed over.
        Object* object = ObjectFromInstanceId(id);
        if (auto* gameObject = dynamic_cast<GameObject*>(object))
            m_GameObjects.push_back(gameObject);
        else if (auto* mesh = dynamic_cast<Mesh*>(object))
            m_Meshes.push_back(mesh);
        // The renderer goes into no list: it is a component and goes with its game object in
        // TearDown.
        if (auto* renderer = dynamic_cast<SkinnedMeshRenderer*>(object))
            loaded = renderer;
    }
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetMesh(), nullptr) << "the renderer found its mesh in the file";
    // No AwakeAfterLoad by hand this time, since the queue has done it; only the visibility is
    // missing.
    loaded->OnBecameVisibleHandler();
    ExpectGpuFrameMatchesProcessorFrame(*loaded);
    DestroyPersistentManager();
    ClearBaseDirectory();
}

// Level 2 is the ES 2.0 device, level 3 the ES 3.0 device: the same pixels from both.
INSTANTIATE_TEST_SUITE_P(GraphicsLevels, SkinnedMeshDrawTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });
} // namespace
