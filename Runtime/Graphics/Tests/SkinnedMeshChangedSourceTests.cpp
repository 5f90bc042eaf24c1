// A skinned renderer whose mesh changes without the renderer being told: read
// again from its file in place, or given more bind poses by a script after
// the bones were matched to an animator's skeleton.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Core/Files.h"
#include "Runtime/Core/TestSupport/TempDirectory.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/TestSupport/FakeAnimation.h"
#include "Runtime/Graphics/Tests/MeshBodyBuilder.h"
#include "Runtime/Graphics/Tests/MeshTestSupport.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/Writers/SerializedFileWriter/SerializedFileWriter.h"
#include "Runtime/Graphics/Tests/TwoBoneQuads.h"

namespace
{
using namespace meshtest;

const uint32_t kChangedSourceSkinnedMask = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal);

// Stands in for the animation module's Animator (class 95) above the renderer.
class ChangedSourceAnimator : public Component
{
    ORVEL_OBJECT_CLASS(ChangedSourceAnimator, Component, 95)
public:
    ChangedSourceAnimator(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<ChangedSourceAnimator>(&ProduceObject<ChangedSourceAnimator>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
};

// An animation module with an evaluated pose whose matrix job reads one
// skeleton index per bone, as the module's own job does.
class PosedAnimation : public FakeAnimation
{
public:
    const void* QueryAvatarPose(Object&) override { return &poseMatrices; }
    AnimatorSkinJobFunction QuerySkinningJob() override { return &Job; }

    std::vector<Matrix4x4f> poseMatrices;

private:
    static void* Job(void* data)
    {
        const AnimatorSkinJob& job = *static_cast<AnimatorSkinJob*>(data);
        const auto& pose = *static_cast<const std::vector<Matrix4x4f>*>(job.pose);
        for (int32_t i = 0; i < job.boneCount; ++i)
            job.skinMatrices[i] = pose.at(static_cast<size_t>(job.skeletonIndices[i]));
        return nullptr;
    }
};

class SkinnedMeshChangedSourceTest : public MeshTest
{
protected:
    SkinnedMeshChangedSourceTest() : m_Folder("skinned-mesh-changed-source") {}

    void RegisterExtraClassCallbacks() override
    {
        MeshTest::RegisterExtraClassCallbacks();
        Renderer::RegisterClassCallbacks();
        SkinnedMeshRenderer::RegisterClassCallbacks();
        ChangedSourceAnimator::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        MeshTest::SetUp();
        SetBaseDirectory(m_Folder.Path());
        m_Manager = CreatePathNamePersistentManager();
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        for (GameObject* gameObject : m_Owners)
            DeleteGameObjectForTest(*gameObject);
        m_Owners.clear();
        if (m_Loaded != nullptr)
            DestroyObjectImmediate(m_Loaded);
        m_Loaded = nullptr;
        MeshTest::TearDown();
        DestroyPersistentManager();
        ClearBaseDirectory();
    }

    // Two quads, each on its own bone, identity bind poses.
    static void FillTwoQuads(Mesh& mesh)
    {
        const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}};
        const std::vector<Vector3f> normals(8, Vector3f(0, 0, 1));
        mesh.SetVertices(vertices, 8);
        mesh.SetNormals(normals.data(), 8);
        skinning_test::SkinTwoQuadsOnTwoBones(mesh);
    }

    Mesh* LoadTwoQuadsFromFile()
    {
        Mesh& source = NewMesh();
        FillTwoQuads(source);
        SerializedFileWriter writer;
        writer.AddObject(1, Mesh::kClassID, MeshBody::From(source).Bytes());
        EXPECT_TRUE(writer.WriteFile(m_Folder.File("skinned.assets")));
        m_Loaded = dynamic_cast<Mesh*>(m_Manager->LoadObject(m_Manager->InstanceIdFromPathAndPathId("skinned.assets", 1)));
        return m_Loaded;
    }

    // A renderer with two bone transforms of its own, or none (the animator's).
    SkinnedMeshRenderer& RendererOn(Mesh& mesh, bool ownBones = true)
    {
        GameObject& owner = MakeGameObject("skinned");
        m_Owners.push_back(&owner);
        SkinnedMeshRenderer& renderer = AddComponent<SkinnedMeshRenderer>(owner);
        std::vector<PPtr<Transform>> bones;
        for (const char* name : {"bone0", "bone1"})
        {
            GameObject& bone = MakeGameObject(name);
            m_Owners.push_back(&bone);
            if (ownBones)
                bones.push_back(PPtr<Transform>(&TransformOf(bone)));
        }
        renderer.SetMesh(&mesh);
        renderer.SetBones(bones);
        renderer.AwakeAfterLoad(kAwakeInstantiated);
        return renderer;
    }

    static Vector3f SkinnedPosition(const SkinnedMeshRenderer& renderer, size_t vertex)
    {
        auto* vbo = static_cast<NullVBO*>(renderer.GetSkinnedVBO());
        Vector3f position(0, 0, 0);
        if (vbo != nullptr)
            std::memcpy(&position, vbo->GetStreamData(0) + vertex * vbo->GetStream(0).stride, sizeof(position));
        return position;
    }

    TestSupport::TempDirectory m_Folder;
    PersistentManager* m_Manager = nullptr;
    Mesh* m_Loaded = nullptr;
    std::vector<GameObject*> m_Owners;
};

TEST_F(SkinnedMeshChangedSourceTest, AMeshReadAgainWithMoreVerticesIsSkinnedIntoABufferThatHoldsThem)
{
    Mesh* mesh = LoadTwoQuadsFromFile();
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->GetVertexCount(), 8u);
    SkinnedMeshRenderer& renderer = RendererOn(*mesh);
    ASSERT_TRUE(renderer.SkinSingle(kChangedSourceSkinnedMask));

    // A script keeps only the first quad: the renderer's buffer shrinks with it.
    const uint32_t firstQuad[] = {0, 1, 2, 0, 2, 3};
    mesh->SetTriangles(firstQuad, 6, 0);
    const Vector3f four[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh->SetVertices(four, 4);
    ASSERT_EQ(mesh->GetVertexCount(), 4u);
    ASSERT_TRUE(renderer.SkinSingle(kChangedSourceSkinnedMask));

    // Read from the file again: eight vertices, skinned into the renderer's buffer.
    ASSERT_TRUE(m_Manager->RereadFromFile(mesh));
    ASSERT_EQ(mesh->GetVertexCount(), 8u);
    ASSERT_TRUE(renderer.SkinSingle(kChangedSourceSkinnedMask));
    EXPECT_EQ(SkinnedPosition(renderer, 7), Vector3f(2, 1, 0));
}

TEST_F(SkinnedMeshChangedSourceTest, BindPosesAddedAfterTheBonesWereMatchedAreMatchedAgainBeforeTheFrameSkins)
{
    PosedAnimation animation;
    animation.bonesMatch = true;
    animation.poseMatrices.resize(3);
    animation.poseMatrices[1].MakeTranslation(Vector3f(0, 4, 0));
    Mesh& mesh = NewMesh();
    FillTwoQuads(mesh);
    mesh.GetBoneNameHashes() = {11u, 22u};
    GameObject& root = MakeGameObject("root");
    m_Owners.push_back(&root);
    AddComponent<ChangedSourceAnimator>(root);
    SkinnedMeshRenderer& renderer = RendererOn(mesh, false);
    LinkChildRaw(root, renderer.GetGameObject());
    renderer.OnBecameVisibleHandler();
    std::vector<SkinnedMeshRenderer*> skinned;
    SkinnedMeshRenderer::SkinAllRegistered(SkinnedMeshRenderer::kFramePass, &skinned);
    ASSERT_EQ(skinned.size(), 1u);
    EXPECT_EQ(SkinnedPosition(renderer, 5), Vector3f(3, 4, 0));

    // A script gives the mesh a third bind pose: its bones no longer match
    // their names, and nothing is skinned rather than a third index read.
    const Matrix4x4f poses[3];
    mesh.SetBindposes(poses, 3);
    animation.calls.clear();
    skinned.clear();
    SkinnedMeshRenderer::SkinAllRegistered(SkinnedMeshRenderer::kFramePass, &skinned);
    EXPECT_TRUE(skinned.empty());
    EXPECT_EQ(m_Log.Errors(), std::vector<std::string>{"Bones do not match bindpose."});

    // With the third bone's name (as a mesh read again from its file has it)
    // the bones are matched again, all three.
    mesh.GetBoneNameHashes() = {11u, 22u, 33u};
    animation.calls.clear();
    skinned.clear();
    SkinnedMeshRenderer::SkinAllRegistered(SkinnedMeshRenderer::kFramePass, &skinned);
    EXPECT_EQ(skinned.size(), 1u);
    EXPECT_EQ(animation.calls, std::vector<std::string>{"MatchBonesToSkeleton 3"});
    EXPECT_EQ(SkinnedPosition(renderer, 5), Vector3f(3, 4, 0));
    renderer.OnBecameInvisibleHandler();
}
} // namespace
