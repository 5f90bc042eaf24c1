/*
 * Drives skinned renderers over small meshes and checks the vertices, bounds, list lengths and log
 * lines that result. Most tests build an eight-vertex mesh with TwoQuadsOnTwoBones, attach it
 * through MakeRig, move bones, skin with SkinSingle, Render or SkinAllRegistered, and read the
 * buffer back with SkinnedPositions. The skin list, the update queue and the quality level are
 * static, so they are shared between renderers and outlast a single test. For that reason the
 * fixture restores the quality level and deletes its game objects before the mesh fixture is torn
 * down.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <zlib.h>
#include <cstring>
#include <vector>
#include "Runtime/Core/TestSupport/LogReaction.h"
#include "Runtime/Graphics/Mesh/BlendshapePropertyBinding.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshDeform.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/TestSupport/FakeAnimation.h"
#include "Runtime/Graphics/TestSupport/RecordingClothPhysics.h"
#include "Runtime/Graphics/Tests/MeshTestSupport.h"
#include "Runtime/Graphics/Tests/TwoBoneQuads.h"

namespace
{
using namespace meshtest;

// Stands in for the animation module's Animator (class 95) on a game object.
class AnimatorStandIn : public Component
{
    ORVEL_OBJECT_CLASS(AnimatorStandIn, Component, 95)
public:
    AnimatorStandIn(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<AnimatorStandIn>(&ProduceObject<AnimatorStandIn>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
};

// Colour is left out on purpose: a mesh that keeps its colours in the same stream then has a
// channel the deformation does not handle.
const uint32_t kSkinnedStreamMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal);

class SkinnedMeshRendererTest : public MeshTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        MeshTest::RegisterExtraClassCallbacks();
        Renderer::RegisterClassCallbacks();
        SkinnedMeshRenderer::RegisterClassCallbacks();
        AnimatorStandIn::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        MeshTest::SetUp();
        m_SavedQuality = SkinnedMeshRenderer::GetQualityBonesPerVertex();
    }
    // Undoes SetUp in reverse. The quality level is static and would leak into later tests, and
    // the game objects must go while the base fixture's engine state still exists.
    void TearDown() override
    {
        SkinnedMeshRenderer::SetQualityBonesPerVertex(m_SavedQuality);
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectForTest(*gameObject);
        m_GameObjects.clear();
        MeshTest::TearDown();
    }

    // Recorded objects are deleted in TearDown, so a test that destroys one itself has to take it
    // out of m_GameObjects first.
    GameObject& NewGameObject(const char* name)
    {
        GameObject& gameObject = MakeGameObject(name);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }

    // Two unit quads side by side (x 0..1 and 2..3), vertices 0-3 on bone 0
    // and 4-7 on bone 1, identity bind poses, normals along +z.
    Mesh& TwoQuadsOnTwoBones()
    {
        Mesh& mesh = NewMesh();
        const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}};
        const std::vector<Vector3f> normals(8, Vector3f(0, 0, 1));
        // The skinning has no use for colours; they give the mesh a channel outside the skinned
        // set, which the stream layout tests rely on.
        const std::vector<ColorRGBA> colors(8, ColorRGBA(1, 0, 0, 1));
        mesh.SetVertices(vertices, 8);
        mesh.SetNormals(normals.data(), 8);
        mesh.SetColors(colors.data(), 8);
        // An EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
        // function that returns a reference.
        EXPECT_TRUE(skinning_test::SkinTwoQuadsOnTwoBones(mesh));
        return mesh;
    }

    // Plain pointers that own nothing. Both bones are set even when the renderer was given fewer
    // of them.
    struct Rig
    {
        SkinnedMeshRenderer* renderer;
        Transform* bones[2];
    };

    // A renderer at the origin with two bone game objects at the origin.
    Rig MakeRig(Mesh& mesh, int boneCount = 2)
    {
        GameObject& owner = NewGameObject("skinned");
        Rig rig{};
        rig.renderer = &AddComponent<SkinnedMeshRenderer>(owner);
        std::vector<PPtr<Transform>> bones;
        for (int b = 0; b < 2; ++b)
        {
            rig.bones[b] = &TransformOf(NewGameObject(b == 0 ? "bone0" : "bone1"));
            // Both bone objects exist in each rig, but the renderer gets only the first boneCount:
            // 2 matches the bind poses, 1 is a list that is too short, and 0 leaves the renderer
            // to look for an animator.
            if (b < boneCount)
                bones.push_back(PPtr<Transform>(rig.bones[b]));
        }
        // Mesh and bones are in place before the awake call, as they would be for a renderer
        // copied with its data.
        rig.renderer->SetMesh(&mesh);
        rig.renderer->SetBones(bones);
        rig.renderer->AwakeAfterLoad(kAwakeInstantiated);
        return rig;
    }

    // Positions of the renderer's deformed stream.
    static std::vector<Vector3f> SkinnedPositions(const SkinnedMeshRenderer& renderer)
    {
        // Stays empty when the renderer has no skinned buffer, so callers check for a size of 8
        // before they index the result.
        std::vector<Vector3f> positions;
        auto* vbo = static_cast<NullVBO*>(renderer.GetSkinnedVBO());
        if (vbo == nullptr)
            return positions;
        const StreamInfo& stream = vbo->GetStream(0);
        const uint8_t* data = vbo->GetStreamData(0);
        // The count is fixed, so this fits only the eight-vertex meshes. Each position is read
        // from the start of its vertex: with float positions and normals the stride is 24 bytes,
        // and vertex 5 starts at byte 120.
        for (size_t v = 0; v < 8; ++v)
        {
            Vector3f p;
            std::memcpy(&p, data + v * stream.stride, sizeof(p));
            positions.push_back(p);
        }
        return positions;
    }

    // A placeholder until SetUp stores the level in force.
    int m_SavedQuality = 4;
    std::vector<GameObject*> m_GameObjects;
};

TEST_F(SkinnedMeshRendererTest, MovingOneBoneMovesOnlyItsQuad)
{
    Mesh& mesh = TwoQuadsOnTwoBones();
    Rig rig = MakeRig(mesh);
    ASSERT_TRUE(rig.renderer->SkinSingle(kSkinnedStreamMask));
    std::vector<Vector3f> before = SkinnedPositions(*rig.renderer);
    ASSERT_EQ(before.size(), 8u);
    EXPECT_EQ(before[5], Vector3f(3, 0, 0));

    // Bind poses are identity and the renderer sits at the origin, so a bone's translation is
    // added to its vertices unchanged: vertex 5 goes from (3, 0, 0) to (3, 5, 0).
    rig.bones[1]->SetPosition(Vector3f(0, 5, 0));
    ASSERT_TRUE(rig.renderer->SkinSingle(kSkinnedStreamMask));
    const std::vector<Vector3f> after = SkinnedPositions(*rig.renderer);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(after[v], before[v]) << "vertex " << v << " of the still quad";
    for (int v = 4; v < 8; ++v)
        EXPECT_EQ(after[v], before[v] + Vector3f(0, 5, 0)) << "vertex " << v << " of the moved quad";
    // The skinned stream holds positions and normals; colours live in the
    // other stream, so nothing is logged.
    EXPECT_EQ(m_Log.Errors(), std::vector<std::string>{});
}

TEST_F(SkinnedMeshRendererTest, OtherChannelsInTheSkinnedStreamAreReportedAndKept)
{
    Mesh& mesh = TwoQuadsOnTwoBones();
    // One interleaved stream: the colour sits between the skinned channels.
    mesh.ResizeVertexData(8, mesh.GetPresentChannels(), kVertexStreamsAllInOne, GetVertexFormatSet(0));
    Rig rig = MakeRig(mesh);
    // Vertex 1 belongs to bone 0, so it should move from (1, 0, 0) to (1, 0, 2) even though the
    // stream is reported.
    rig.bones[0]->SetPosition(Vector3f(0, 0, 2));
    ASSERT_TRUE(rig.renderer->SkinSingle(kSkinnedStreamMask));
    EXPECT_EQ(m_Log.Errors(), std::vector<std::string>{
                                   "Skinned mesh stream should contain only positions, normals and tangents. channelMask was 7"});
    EXPECT_EQ(SkinnedPositions(*rig.renderer)[1], Vector3f(1, 0, 2));
    auto* vbo = static_cast<NullVBO*>(rig.renderer->GetSkinnedVBO());
    const ChannelInfo& color = mesh.GetVertexData().GetChannel(kShaderChannelColor);
    uint32_t packed;
    // Vertex 1's colour is read from both buffers at the same stride and offset, and compared as
    // four raw bytes. Skinning that wrote over the gaps between its channels would show up here.
    std::memcpy(&packed, vbo->GetStreamData(0) + vbo->GetStream(0).stride * 1 + color.offset, 4);
    uint32_t source;
    std::memcpy(&source, mesh.GetVertexData().GetDataPtr() + mesh.GetVertexData().GetStream(0).stride * 1 + color.offset, 4);
    EXPECT_EQ(packed, source) << "the colour bytes stay as in the source";
}

TEST_F(SkinnedMeshRendererTest, ABoneListShorterThanTheBindPosesIsNotSkinned)
{
    Mesh& mesh = TwoQuadsOnTwoBones();
    Rig rig = MakeRig(mesh, 1);
    EXPECT_FALSE(rig.renderer->SkinSingle(kSkinnedStreamMask));
    // The same renderer recovers as soon as its list covers both bind poses, so the refusal leaves
    // no lasting state behind.
    std::vector<PPtr<Transform>> both = {PPtr<Transform>(rig.bones[0]), PPtr<Transform>(rig.bones[1])};
    rig.renderer->SetBones(both);
    EXPECT_TRUE(rig.renderer->SkinSingle(kSkinnedStreamMask));
}

TEST_F(SkinnedMeshRendererTest, InfluencesBeyondTheBindPosesAreRefused)
{
    // An index past the bind poses, or a negative one (weights set by a
    // script), even in a slot without weight: no skin matrix is read for it.
    struct Case
    {
        const char* what;
        int bindPoses;
        int vertex, slot, boneIndex;
    };
    // With one bind pose, index 1 is the smallest one out of range. The last case puts -7 in slot
    // 3 of vertex 2, where it carries no weight but must still be refused.
    for (const Case& c : {Case{"index 1 with one bind pose", 1, 5, 0, 1}, Case{"a negative index", 2, 5, 0, -1},
                          Case{"a negative index without weight", 2, 2, 3, -7}})
    {
        m_Log.Clear();
        Mesh& mesh = TwoQuadsOnTwoBones();
        const Matrix4x4f poses[2];
        mesh.SetBindposes(poses, static_cast<size_t>(c.bindPoses));
        std::vector<BoneInfluence> skin = mesh.GetSkin();
        skin[static_cast<size_t>(c.vertex)].boneIndex[c.slot] = c.boneIndex;
        // The mesh accepts such influences, so it is left to the skinning to catch them.
        ASSERT_TRUE(mesh.SetBoneWeights(skin.data(), skin.size()));
        // A lower quality uses fewer slots per vertex, yet the answer must not depend on whether
        // the bad slot would have been used.
        for (int quality : {1, 2, 4})
        {
            SkinnedMeshRenderer::SetQualityBonesPerVertex(quality);
            Rig rig = MakeRig(mesh);
            EXPECT_FALSE(rig.renderer->SkinSingle(kSkinnedStreamMask)) << c.what << ", quality " << quality;
            // Visibility puts the renderer on the skin list, so the frame pass meets the same
            // influences as the direct call.
            rig.renderer->OnBecameVisibleHandler();
            std::vector<SkinnedMeshRenderer*> skinned;
            SkinnedMeshRenderer::SkinAllRegistered(SkinnedMeshRenderer::kFramePass, &skinned);
            EXPECT_TRUE(skinned.empty()) << c.what << ", quality " << quality;
            // Taken off the list again; otherwise the next round's frame pass would try this
            // renderer too and log extra errors.
            rig.renderer->OnBecameInvisibleHandler();
        }
        // Three qualities with two attempts each, SkinSingle and the frame pass, make the six
        // messages.
        EXPECT_EQ(m_Log.Errors(), std::vector<std::string>(6, "Bone influences do not match bones.")) << c.what;
    }
}

TEST_F(SkinnedMeshRendererTest, WithoutBonesTheAnimatorIsAskedAndAnAbsentOneSkinsNothing)
{
    FakeAnimation animation;
    Mesh& mesh = TwoQuadsOnTwoBones();
    mesh.GetBoneNameHashes() = {11u, 22u};
    // Passing 0 leaves the renderer without bones of its own, which sends it to look for an
    // animator.
    Rig rig = MakeRig(mesh, 0);
    EXPECT_FALSE(rig.renderer->SkinSingle(kSkinnedStreamMask));
    // No animator above the renderer: the animation module is never asked.
    EXPECT_TRUE(animation.calls.empty());

    // One name hash against two bind poses cannot be mapped. The log holds just this message, so
    // the earlier attempt without an animator failed silently.
    mesh.GetBoneNameHashes() = {11u};
    rig.renderer->BuildBoneMapping();
    EXPECT_EQ(m_Log.Errors(), std::vector<std::string>{"Bones do not match bindpose."});
}

TEST_F(SkinnedMeshRendererTest, BlendShapeWeightsAreStoredOnlyForChannelsTheMeshHas)
{
    Mesh& mesh = TwoQuadsOnTwoBones();
    mesh.AddBlendShapeChannel("smile");
    mesh.AddBlendShapeChannel("frown");
    Rig rig = MakeRig(mesh);
    EXPECT_EQ(rig.renderer->GetBlendShapeCount(), 2);
    rig.renderer->SetBlendShapeWeight(1, 40.0F);
    EXPECT_EQ(rig.renderer->GetBlendShapeWeight(1), 40.0F);
    EXPECT_EQ(rig.renderer->GetBlendShapeWeight(0), 0.0F);
    // With two channels the valid indices are 0 and 1. Index 2 is the first past the end: it is
    // logged and not stored, and reading it afterwards gives 0.
    rig.renderer->SetBlendShapeWeight(2, 10.0F);
    EXPECT_EQ(m_Log.Errors(), std::vector<std::string>{"Array index (2) is out of bounds (size=2)"});
    EXPECT_EQ(rig.renderer->GetBlendShapeWeight(2), 0.0F);
    EXPECT_EQ(rig.renderer->GetBlendShapeWeight(-1), 0.0F);
}

// A blend-shape-only mesh (no skin): frames at 50 and 100 move vertex 2.
TEST_F(SkinnedMeshRendererTest, BlendShapesDeformTheDrawnVertices)
{
    Mesh& mesh = Quad();
    BlendShapeData shapes;
    BlendShapeVertex up;
    up.index = 2;
    up.vertex = Vector3f(0, 2, 0);
    // Starts as a copy so that both frames move the same vertex; only the offset differs.
    BlendShapeVertex right = up;
    right.vertex = Vector3f(4, 0, 0);
    shapes.vertices = {up, right};
    MeshBlendShape frame0;
    // Each frame owns a range of the shared vertex list: frame0 takes entry 0 (up) and frame1
    // entry 1 (right).
    frame0.firstVertex = 0;
    frame0.vertexCount = 1;
    MeshBlendShape frame1 = frame0;
    frame1.firstVertex = 1;
    shapes.shapes = {frame0, frame1};
    MeshBlendShapeChannel channel;
    channel.name = "reach";
    channel.frameCount = 2;
    shapes.channels = {channel};
    // One full weight per frame, in frame order; the blend runs between neighbouring values.
    shapes.fullWeights = {50.0F, 100.0F};
    mesh.SetBlendShapeData(shapes);
    mesh.ResizeVertices(4, mesh.GetPresentChannels());

    GameObject& owner = NewGameObject("shaped");
    SkinnedMeshRenderer& renderer = AddComponent<SkinnedMeshRenderer>(owner);
    renderer.SetMesh(&mesh);
    renderer.AwakeAfterLoad(kAwakeInstantiated);
    struct Case
    {
        float weight;
        Vector3f expected;
    };
    // Vertex 2 rests at (1, 1, 0). Weight 75 lies halfway between the frames, so half of (0, 2, 0)
    // plus half of (4, 0, 0) gives (3, 2, 0). Weight 25 applies half of the first frame, giving
    // (1, 2, 0). Weight 150 stops at the last frame, giving (5, 1, 0) instead of extrapolating.
    for (const Case& c : {Case{75.0F, {3, 2, 0}}, Case{25.0F, {1, 2, 0}}, Case{150.0F, {5, 1, 0}}, Case{0.0F, {1, 1, 0}}})
    {
        renderer.SetBlendShapeWeight(0, c.weight);
        ASSERT_TRUE(renderer.SkinSingle(1u << kShaderChannelVertex));
        auto* vbo = static_cast<NullVBO*>(renderer.GetSkinnedVBO());
        Vector3f p;
        // Read by hand, since SkinnedPositions expects eight vertices and this quad has four.
        std::memcpy(&p, vbo->GetStreamData(0) + vbo->GetStream(0).stride * 2, sizeof(p));
        EXPECT_EQ(p, c.expected) << "weight " << c.weight;
    }
    EXPECT_EQ(m_Log.Errors(), std::vector<std::string>{});
}

TEST_F(SkinnedMeshRendererTest, AMeshWithoutSkinOrShapesIsNotDrawn)
{
    Mesh& mesh = Quad();
    GameObject& owner = NewGameObject("plain");
    SkinnedMeshRenderer& renderer = AddComponent<SkinnedMeshRenderer>(owner);
    renderer.SetMesh(&mesh);
    renderer.AwakeAfterLoad(kAwakeInstantiated);
    ChannelAssigns channels;
    // The draw is turned down with a message before a skinned buffer is created.
    renderer.Render(0, channels);
    EXPECT_EQ(m_Log.Errors(), std::vector<std::string>{"SkinnedMeshRenderer requires a mesh with skinning or blendshape information."});
    EXPECT_EQ(renderer.GetSkinnedVBO(), nullptr);
}

TEST_F(SkinnedMeshRendererTest, ADestroyedMeshIsForgottenAndNeitherSkinnedNorDrawn)
{
    Mesh& mesh = TwoQuadsOnTwoBones();
    Rig rig = MakeRig(mesh);
    // Joining the skin list matters here: the static list still holds the renderer when its mesh
    // disappears.
    rig.renderer->OnBecameVisibleHandler();
    ASSERT_TRUE(rig.renderer->SkinSingle(kSkinnedStreamMask));
    ASSERT_EQ(rig.renderer->GetCachedMesh(), &mesh);
    ASSERT_EQ(SkinnedMeshRenderer::GetSkinListLength(), 1u);

    // Destroyed from code: the mesh's destruction sends no delete notice.
    DestroyObjectImmediate(&mesh);
    // The base fixture's list would otherwise keep a dangling pointer. The search compares
    // addresses only and does not read the destroyed mesh.
    m_Meshes.erase(std::find(m_Meshes.begin(), m_Meshes.end(), &mesh));
    EXPECT_EQ(rig.renderer->GetCachedMesh(), nullptr);
    EXPECT_EQ(rig.renderer->GetBlendShapeCount(), 0);
    std::vector<SkinnedMeshRenderer*> skinned;
    SkinnedMeshRenderer::SkinAllRegistered(SkinnedMeshRenderer::kFramePass, &skinned);
    EXPECT_TRUE(skinned.empty()) << "nothing left to skin";
    EXPECT_FALSE(rig.renderer->SkinSingle(kSkinnedStreamMask));
    // Drawing, marking dirty and refreshing bounds are further ways to reach the mesh through the
    // renderer. With the mesh gone they must do nothing and log nothing.
    ChannelAssigns channels;
    rig.renderer->Render(0, channels);
    rig.renderer->MarkTransformDirty();
    rig.renderer->RefreshTransformAndBounds();
    EXPECT_TRUE(m_Log.Errors().empty());

    Mesh& next = TwoQuadsOnTwoBones();
    rig.renderer->SetMesh(&next);
    EXPECT_EQ(rig.renderer->GetCachedMesh(), &next);
    EXPECT_TRUE(rig.renderer->SkinSingle(kSkinnedStreamMask)) << "a new mesh skins again";
}

// Passes a count of zero with a valid pointer. It returns void both to fit the change callback and
// to allow ASSERT_TRUE, which on failure leaves this helper but not the calling test.
void DropAllIndicesOfTheSkinnedMesh(Mesh& mesh)
{
    const uint32_t none = 0;
    ASSERT_TRUE(mesh.SetTriangles(&none, 0, 0));
}

// The renderer's buffer is filled from the mesh only while the mesh has
// indices; a mesh that lost them keeps the buffer of its old layout, which
// must not be skinned into with the new one.
TEST_F(SkinnedMeshRendererTest, AMeshWithoutIndicesIsNotSkinnedIntoABufferOfAnotherLayout)
{
    // The same quads as TwoQuadsOnTwoBones, without normals or colours. Adding float normals later
    // therefore widens the skinned stride from 12 to 24 bytes.
    const Vector3f positions[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}};
    struct Case
    {
        const char* name;
        // When true, the renderer skins once and so has a filled buffer before the mesh changes;
        // when false, the mesh changes before the renderer first sees it.
        bool skinFirst;
        void (*change)(Mesh&);
    };
    const Case cases[] = {
        {"indices dropped, then normals widen the stride", true,
         [](Mesh& mesh) {
             DropAllIndicesOfTheSkinnedMesh(mesh);
             const std::vector<Vector3f> up(8, Vector3f(0, 0, 1));
             mesh.SetNormals(up.data(), up.size());
         }},
        {"indices dropped, layout kept", true, &DropAllIndicesOfTheSkinnedMesh},
        {"never had indices", false, &DropAllIndicesOfTheSkinnedMesh},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh& mesh = NewMesh();
        mesh.SetVertices(positions, 8);
        ASSERT_TRUE(skinning_test::SkinTwoQuadsOnTwoBones(mesh));
        if (!c.skinFirst)
            c.change(mesh);
        Rig rig = MakeRig(mesh);
        if (c.skinFirst)
        {
            ASSERT_TRUE(rig.renderer->SkinSingle(kSkinnedStreamMask));
            c.change(mesh);
        }
        // A moved bone gives the skinning something to write, so the refusal below is not
        // explained by an unchanged pose.
        rig.bones[1]->SetPosition(Vector3f(0, 5, 0));
        EXPECT_FALSE(rig.renderer->SkinSingle(kSkinnedStreamMask)) << "nothing to draw, and the buffer is not the mesh's";
        ChannelAssigns channels;
        rig.renderer->Render(0, channels);

        // With indices again the buffer is refilled and skinned.
        const uint32_t triangles[] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
        // Restoring the indices is enough; the renderer needs no new SetMesh call to pick up the
        // current layout.
        ASSERT_TRUE(mesh.SetTriangles(triangles, 12, 0));
        ASSERT_TRUE(rig.renderer->SkinSingle(kSkinnedStreamMask));
        const std::vector<Vector3f> skinned = SkinnedPositions(*rig.renderer);
        ASSERT_EQ(skinned.size(), 8u);
        EXPECT_EQ(skinned[1], Vector3f(1, 0, 0));
        // (3, 0, 0) plus the bone's (0, 5, 0). A buffer still using the old stride would put
        // vertex 5 at the wrong bytes.
        EXPECT_EQ(skinned[5], Vector3f(3, 5, 0));
        EXPECT_EQ(static_cast<NullVBO*>(rig.renderer->GetSkinnedVBO())->GetStream(0).stride,
                  mesh.GetVertexData().GetStream(0).stride);
        rig.renderer->SetMesh(nullptr);
    }
    EXPECT_EQ(m_Log.Errors(), std::vector<std::string>{});
}

TEST_F(SkinnedMeshRendererTest, QualityAboveOneBoneMarksTheDrawingTransformNonUniform)
{
    Mesh& mesh = TwoQuadsOnTwoBones();
    Rig rig = MakeRig(mesh);
    struct Case
    {
        int quality;
        int levelBones;
        bool nonUniform;
    };
    // A renderer quality other than 0 wins over the level: 1 stays uniform under a level of 4, and
    // 2 is non-uniform under a level of 1. Quality 0 defers to the level, so there the result
    // follows levelBones.
    const Case cases[] = {{1, 4, false}, {2, 1, true}, {4, 1, true}, {0, 1, false}, {0, 2, true}};
    for (const Case& c : cases)
    {
        SkinnedMeshRenderer::SetQualityBonesPerVertex(c.levelBones);
        rig.renderer->SetQuality(c.quality);
        rig.renderer->RefreshTransformAndBounds();
        EXPECT_EQ((rig.renderer->GetTransformInfo().transformType & kNonUniformScaleTransform) != 0, c.nonUniform)
            << "quality " << c.quality << ", level " << c.levelBones;
    }
}

TEST_F(SkinnedMeshRendererTest, BoundsComeFromTheBonesOnceUnlessUpdatedOffscreen)
{
    Mesh& mesh = TwoQuadsOnTwoBones();
    Rig rig = MakeRig(mesh);
    rig.bones[1]->SetPosition(Vector3f(0, 10, 0));
    rig.renderer->RefreshTransformAndBounds();
    EXPECT_FALSE(rig.renderer->IsAABBDirty());
    // Quad 0 spans y 0 to 1 and quad 1, moved by its bone, spans y 10 to 11, so the box reaches
    // from (0, 0, 0) to (3, 11, 0).
    AABB expected(MinMaxBox(Vector3f(0, 0, 0), Vector3f(3, 11, 0)));
    EXPECT_EQ(rig.renderer->GetLocalAABB(), expected);

    // Computed once: moving the bone again leaves the box.
    rig.bones[1]->SetPosition(Vector3f(0, 20, 0));
    rig.renderer->RefreshTransformAndBounds();
    EXPECT_EQ(rig.renderer->GetLocalAABB(), expected);
    // The renderer is at the origin, so its world box equals the local one.
    EXPECT_EQ(rig.renderer->GetTransformInfo().worldAABB, expected);

    // With this on, the box is taken from the current pose again: the bone at y 20 lifts the top
    // to 21.
    rig.renderer->SetUpdateWhenOffscreen(true);
    rig.renderer->RefreshTransformAndBounds();
    EXPECT_EQ(rig.renderer->GetTransformInfo().worldAABB, AABB(MinMaxBox(Vector3f(0, 0, 0), Vector3f(3, 21, 0))));
}

TEST_F(SkinnedMeshRendererTest, VisibleRenderersJoinTheSkinListAndTheFramePassSkinsThem)
{
    Mesh& mesh = TwoQuadsOnTwoBones();
    Rig first = MakeRig(mesh);
    Rig second = MakeRig(mesh);
    // Creating and waking a renderer does not list it; becoming visible does.
    EXPECT_EQ(SkinnedMeshRenderer::GetSkinListLength(), 0u);
    first.renderer->OnBecameVisibleHandler();
    second.renderer->OnBecameVisibleHandler();
    EXPECT_TRUE(first.renderer->WillSkinOnNextDraw());
    EXPECT_EQ(SkinnedMeshRenderer::GetSkinListLength(), 2u);

    first.bones[0]->SetPosition(Vector3f(0, 0, 7));
    std::vector<SkinnedMeshRenderer*> skinned;
    SkinnedMeshRenderer::SkinAllRegistered(SkinnedMeshRenderer::kFramePass, &skinned);
    EXPECT_EQ(skinned.size(), 2u);
    // The pass clears the pending skinning but keeps both renderers listed, ready for the next
    // frame.
    EXPECT_FALSE(first.renderer->WillSkinOnNextDraw());
    EXPECT_EQ(SkinnedMeshRenderer::GetSkinListLength(), 2u);

    second.renderer->OnBecameInvisibleHandler();
    EXPECT_EQ(SkinnedMeshRenderer::GetSkinListLength(), 1u);
    first.renderer->SetEnabled(false);
    // Being disabled outweighs the argument: the renderer is dropped although true is passed.
    first.renderer->UpdateSkinListMembership(true);
    EXPECT_EQ(SkinnedMeshRenderer::GetSkinListLength(), 0u);
}

TEST_F(SkinnedMeshRendererTest, TheClothPassFeedsClothsWithVerticesAroundTheRootPosition)
{
    RecordingClothPhysics physics(8);
    Mesh& mesh = TwoQuadsOnTwoBones();
    Rig rig = MakeRig(mesh);
    // The owner and both bones share the x offset of 10. Vertex 5 ends at (13, 3, 0) in the world,
    // and taking away the root position (10, 0, 0) leaves the (3, 3, 0) expected in the feed.
    TransformOf(rig.renderer->GetGameObject()).SetPosition(Vector3f(10, 0, 0));
    rig.bones[0]->SetPosition(Vector3f(10, 0, 0));
    rig.bones[1]->SetPosition(Vector3f(10, 3, 0));
    // Only the address is used, as a handle to recognise in the recorded feed.
    int cloth = 0;
    rig.renderer->SetCloth(&cloth);
    rig.renderer->OnBecameVisibleHandler();

    std::vector<SkinnedMeshRenderer*> skinned;
    SkinnedMeshRenderer::SkinAllRegistered(SkinnedMeshRenderer::kFramePass, &skinned);
    EXPECT_TRUE(skinned.empty()) << "a renderer feeding a cloth is skinned in the cloth pass";
    SkinnedMeshRenderer::SkinAllRegistered(SkinnedMeshRenderer::kClothPass, &skinned);
    ASSERT_EQ(skinned.size(), 1u);
    ASSERT_EQ(physics.feeds.size(), 1u);
    EXPECT_EQ(physics.feeds[0].cloth, &cloth);
    EXPECT_TRUE(physics.feeds[0].hadNormals);
    EXPECT_FALSE(physics.feeds[0].hadTangents);
    EXPECT_EQ(physics.feeds[0].positions[1], Vector3f(1, 0, 0));
    EXPECT_EQ(physics.feeds[0].positions[5], Vector3f(3, 3, 0));

    // The list filled by the cloth pass is what the upload works on, so the pass has to run first.
    // The renderer's buffer is read only after it.
    SkinnedMeshRenderer::UploadSkinnedVertices(skinned);
    EXPECT_EQ(SkinnedPositions(*rig.renderer)[5], Vector3f(3, 3, 0));
}

// Curves name weights as "blendShape.<channel>", hashed with zlib's crc32.
TEST_F(SkinnedMeshRendererTest, BlendShapeCurvesBindByTheNameHash)
{
    Mesh& mesh = TwoQuadsOnTwoBones();
    BlendShapeData shapes;
    for (const char* name : {"blink", "smile", "frown"})
    {
        MeshBlendShapeChannel channel;
        channel.name = name;
        // Hashed with zlib directly and not through NameHash, so that agreement below checks the
        // binding against an independent result.
        channel.nameHash = static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(name), static_cast<uInt>(std::strlen(name))));
        shapes.channels.push_back(channel);
    }
    mesh.SetBlendShapeData(shapes);
    Rig rig = MakeRig(mesh);
    EXPECT_EQ(BlendShapeBinding::NameHash("123456789"), 0xCBF43926u) << "the standard CRC-32 check value";
    EXPECT_EQ(BlendShapeBinding::NameHash(""), 0u);

    uint32_t attribute = 0;
    EXPECT_FALSE(BlendShapeBinding::MakeAttribute("blendShape.smile", true, attribute)) << "object references do not bind";
    EXPECT_FALSE(BlendShapeBinding::MakeAttribute("material.smile", false, attribute));
    ASSERT_TRUE(BlendShapeBinding::MakeAttribute("blendShape.smile", false, attribute));
    // The hash covers the channel name alone, without the "blendShape." prefix.
    EXPECT_EQ(attribute, shapes.channels[1].nameHash);
    EXPECT_EQ(BlendShapeBinding::FindChannel(*rig.renderer, attribute), 1);
    BlendShapeBinding::WriteWeight(rig.renderer, 1, 30.0F);
    EXPECT_EQ(rig.renderer->GetBlendShapeWeight(1), 30.0F);
    EXPECT_EQ(BlendShapeBinding::ReadWeight(rig.renderer, 1), 30.0F);

    // Renamed in the mesh: the same curve no longer binds.
    shapes.channels[1].name = "grin";
    // Name and hash change together, and the curve keeps the hash of "smile", so no channel
    // matches it any more.
    shapes.channels[1].nameHash = BlendShapeBinding::NameHash("grin");
    mesh.SetBlendShapeData(shapes);
    EXPECT_EQ(BlendShapeBinding::FindChannel(*rig.renderer, attribute), -1);
    // A component that is not a skinned renderer has no channels, so the lookup gives -1 as well.
    EXPECT_EQ(BlendShapeBinding::FindChannel(TransformOf(rig.renderer->GetGameObject()), attribute), -1);

    struct PathCase
    {
        const char* path;
        const char* attribute;
    };
    // The mesh has three channels, so index 2 is the last that maps to a name. Index 3, a negative
    // or missing index and a path into another array all give an empty name.
    const PathCase paths[] = {
        {"m_BlendShapeWeights.Array.data[0]", "blendShape.blink"},
        {"m_BlendShapeWeights.Array.data[2]", "blendShape.frown"},
        {"m_BlendShapeWeights.Array.data[3]", ""},
        {"m_BlendShapeWeights.Array.data[-1]", ""},
        {"m_BlendShapeWeights.Array.data[]", ""},
        {"m_Materials.Array.data[0]", ""},
    };
    for (const PathCase& c : paths)
        EXPECT_EQ(BlendShapeBinding::SerializedPathToAttributeName(*rig.renderer, c.path), c.attribute) << c.path;
    // The way back takes no renderer and so cannot check the range: index 3 still yields a path.
    EXPECT_EQ(BlendShapeBinding::BoundIndexToSerializedPath(3), "m_BlendShapeWeights.Array.data[3]");
}
} // namespace

namespace
{
// Bones move without telling the renderer: one with a root bone queues
// itself again at every drain, for the next one.
TEST_F(SkinnedMeshRendererTest, ARootBoneKeepsTheRendererQueuedForEveryDrain)
{
    Mesh& mesh = TwoQuadsOnTwoBones();
    Rig rig = MakeRig(mesh);
    rig.renderer->SetRootBone(rig.bones[0]);
    // Empties whatever the setup queued, so that the lengths counted below come from this renderer
    // alone.
    Renderer::UpdateQueuedRenderers();
    rig.renderer->SetUpdateQueued(true);
    for (int drain = 0; drain < 3; ++drain)
    {
        Renderer::UpdateQueuedRenderers();
        EXPECT_TRUE(rig.renderer->IsUpdateQueued()) << "drain " << drain;
        // Exactly one entry: the renderer is queued again for the next drain, neither twice nor
        // within the drain that is running.
        EXPECT_EQ(Renderer::GetUpdateQueueLength(), 1u);
    }
    // Without a root bone the next drain still handles the waiting entry, but nothing puts it
    // back.
    rig.renderer->SetRootBone(nullptr);
    Renderer::UpdateQueuedRenderers();
    EXPECT_FALSE(rig.renderer->IsUpdateQueued());
}
} // namespace

namespace
{
// Without bones of its own the renderer takes them from the animator above
// it, matched once by bone name hashes, until the animator's skeleton changes.
TEST_F(SkinnedMeshRendererTest, AnAnimatorAboveSuppliesTheBonesUntilItsSkeletonChanges)
{
    FakeAnimation animation;
    animation.bonesMatch = true;
    animation.boneMatrices.resize(2);
    // Only bone 1 is moved, so vertex 5 is expected at (3, 0, 0) plus (0, 4, 0).
    animation.boneMatrices[1].MakeTranslation(Vector3f(0, 4, 0));
    Mesh& mesh = TwoQuadsOnTwoBones();
    mesh.GetBoneNameHashes() = {11u, 22u};
    GameObject& root = NewGameObject("root");
    AnimatorStandIn& animator = AddComponent<AnimatorStandIn>(root);
    Rig rig = MakeRig(mesh, 0);
    // Places the renderer's object below the animator's; the search goes upwards and would not
    // find it otherwise.
    LinkChildRaw(root, rig.renderer->GetGameObject());

    ASSERT_TRUE(rig.renderer->SkinSingle(kSkinnedStreamMask));
    EXPECT_EQ(SkinnedPositions(*rig.renderer)[5], Vector3f(3, 4, 0));
    // Matching has to come before the query, since it maps the mesh's two bones to the skeleton.
    EXPECT_EQ(animation.calls, (std::vector<std::string>{"MatchBonesToSkeleton 2", "QueryBoneMatrices 2"}));

    animation.calls.clear();
    ASSERT_TRUE(rig.renderer->SkinSingle(kSkinnedStreamMask));
    // An unrelated event must not drop the mapping. The matrices are still queried for each
    // skinning, because the pose can change while the skeleton does not.
    animator.InvokeEvent(1);
    ASSERT_TRUE(rig.renderer->SkinSingle(kSkinnedStreamMask));
    EXPECT_EQ(animation.calls, (std::vector<std::string>{"QueryBoneMatrices 2", "QueryBoneMatrices 2"})) << "the mapping is kept";

    animation.calls.clear();
    animator.InvokeEvent(SkinnedMeshRenderer::kAnimatorSkeletonChangedEvent);
    ASSERT_TRUE(rig.renderer->SkinSingle(kSkinnedStreamMask));
    EXPECT_EQ(animation.calls, (std::vector<std::string>{"MatchBonesToSkeleton 2", "QueryBoneMatrices 2"}));

    // An animator whose skeleton lacks the bones: nothing is skinned.
    animation.bonesMatch = false;
    // The event is needed for the change to be noticed: with the old mapping kept, the renderer
    // would not ask for a match again.
    animator.InvokeEvent(SkinnedMeshRenderer::kAnimatorSkeletonChangedEvent);
    EXPECT_FALSE(rig.renderer->SkinSingle(kSkinnedStreamMask));
}
} // namespace

namespace
{
// The deformation reads positions, normals and tangents as floats in place:
// a stream with half-float normals is refused, not read past its stride.
TEST_F(SkinnedMeshRendererTest, CompressedSkinnedChannelsAreRefused)
{
    Mesh& mesh = TwoQuadsOnTwoBones();
    mesh.ResizeVertexData(8, mesh.GetPresentChannels(), kVertexStreamsSplit, GetVertexFormatSet(1));
    // Confirms that this format set really stores half-float normals, so the refusal below is
    // tested for the intended reason.
    ASSERT_EQ(mesh.GetVertexData().GetChannel(kShaderChannelNormal).format, kVertexFormatHalf);
    Rig rig = MakeRig(mesh);
    // Counted first so that messages from the setup do not matter; the attempt must add exactly
    // one.
    const size_t before = m_Log.Errors().size();
    EXPECT_FALSE(rig.renderer->SkinSingle(kSkinnedStreamMask));
    const std::vector<std::string> errors = m_Log.Errors();
    ASSERT_EQ(errors.size(), before + 1);
    EXPECT_EQ(errors.back(), "Skinned mesh positions, normals and tangents must be floats in one stream.");
}
// A script log handler runs inside the engine's logging and may destroy the
// renderer that logged while skinning, or its game object: neither its draw
// nor the frame's walk of the renderers touches it again, and
// the next frame skins the others.
TEST_F(SkinnedMeshRendererTest, ARendererALogHandlerDestroysWhileSkinningIsNotTouchedAgain)
{
    const char* const streamError = "Skinned mesh stream should contain only positions, normals and tangents.";
    const char* const influenceError = "Bone influences do not match bones.";
    struct Case
    {
        const char* what;
        bool framePass;
        bool interleaved; // else an influence past the bind poses
        bool wholeGameObject;
    };
    const Case cases[] = {
        {"interleaved stream, skinned by its draw, the renderer", false, true, false},
        {"interleaved stream, skinned by its draw, the game object", false, true, true},
        {"interleaved stream, frame pass, the game object", true, true, true},
        {"bad influence, frame pass, the renderer", true, false, false},
        {"bad influence, frame pass, the game object", true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Mesh& mesh = TwoQuadsOnTwoBones();
        if (c.interleaved)
        {
            mesh.ResizeVertexData(8, mesh.GetPresentChannels(), kVertexStreamsAllInOne, GetVertexFormatSet(0));
        }
        else
        {
            // A single bind pose leaves vertices 4 to 7 pointing at bone 1, which is out of range.
            const Matrix4x4f poses[1];
            mesh.SetBindposes(poses, 1);
        }
        Rig rig = MakeRig(mesh);
        // Has its own valid mesh, so its skinning cannot be stopped by the other renderer's fault.
        Rig healthy = MakeRig(TwoQuadsOnTwoBones());
        SkinnedMeshRenderer* renderer = rig.renderer;
        GameObject* owner = &renderer->GetGameObject();
        // Taken while the renderer is alive. After the handler has run, its pointer may only be
        // compared, and the ID is what shows that the object is gone.
        const InstanceID id = renderer->GetInstanceID();
        renderer->OnBecameVisibleHandler();
        healthy.renderer->OnBecameVisibleHandler();
        const char* const error = c.interleaved ? streamError : influenceError;
        // Cleared after the setup, so the count further down covers this one skinning attempt.
        m_Log.Clear();
        {
            // Lives only in this block, so the handler is gone before the second frame pass.
            TestSupport::LogReaction reaction(kLogKindError, error, [&] {
                if (c.wholeGameObject)
                {
                    // Forgotten before it is destroyed, or TearDown would delete it a second time.
                    // When only the renderer is destroyed, its game object stays recorded and is
                    // deleted there as usual.
                    m_GameObjects.erase(std::find(m_GameObjects.begin(), m_GameObjects.end(), owner));
                    DestroyObjectImmediate(owner);
                }
                else
                {
                    DestroyObjectImmediate(renderer);
                }
            });
            std::vector<SkinnedMeshRenderer*> skinned;
            if (c.framePass)
            {
                SkinnedMeshRenderer::SkinAllRegistered(SkinnedMeshRenderer::kFramePass, &skinned);
            }
            else
            {
                // The first draw skins the renderer on the spot.
                ChannelAssigns channels;
                renderer->Render(0, channels);
            }
            EXPECT_TRUE(reaction.Ran());
            EXPECT_EQ(std::find(skinned.begin(), skinned.end(), renderer), skinned.end());
        }
        EXPECT_EQ(FindLiveObject(id), nullptr);
        // A second message would mean that the renderer was skinned again after its destruction.
        EXPECT_EQ(m_Log.CountContaining(error), 1u);
        std::vector<SkinnedMeshRenderer*> skinned;
        SkinnedMeshRenderer::SkinAllRegistered(SkinnedMeshRenderer::kFramePass, &skinned);
        EXPECT_EQ(skinned, std::vector<SkinnedMeshRenderer*>{healthy.renderer}) << "the next frame skins the other";
        // Leaves the static list empty for the next case, which expects to find only its own
        // healthy renderer.
        healthy.renderer->OnBecameInvisibleHandler();
    }
}

} // namespace
