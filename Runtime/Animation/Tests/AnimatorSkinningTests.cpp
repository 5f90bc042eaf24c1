// What skinned renderers get from an Animator through the skinning
// interface: bones matched to skeleton nodes, the avatar's default pose at
// the Animator's transform before any evaluation, the evaluated pose of an
// Animator without transform hierarchy, and the skinning job's matrices.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/PalvicAnimation.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/Animation/TestSupport/AnimatorClassRegistration.h"
#include "Runtime/Animation/TestSupport/AnimatorPuppetRig.h"
#include "Runtime/Animation/TestSupport/PalvicAvatarBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicEvaluationRig.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/Renderer.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"

namespace animatorskinningtest
{

::testing::AssertionResult NearMatrix(const Matrix4x4f& actual, const Matrix4x4f& expected, float tolerance = 1e-4F)
{
    // Compares entry by entry and reports the first one out of range. The test is written as "not
    // within tolerance" so that a NaN, for which every comparison is false, fails too.
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
            return ::testing::AssertionFailure() << "entry " << i << " is " << actual[i] << ", expected " << expected[i];
    return ::testing::AssertionSuccess();
}

// With the defaults for rotation and scale this is a plain translation, which is how the tests
// write a node's local pose.
Matrix4x4f Trs(const Vector3f& t, const Quaternionf& q = Quaternionf::Identity(), const Vector3f& s = Vector3f(1, 1, 1))
{
    Matrix4x4f m;
    m.MakePositionRotationScale(t, q, s);
    return m;
}

// The parent's matrix goes on the left and the child's local matrix on the right, so a chain of
// nodes is built by multiplying from the root down.
Matrix4x4f Times(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f m;
    MultiplyMatrices4x4(a, b, m);
    return m;
}

class AnimatorSkinningTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        RegisterAnimatorSceneClassCallbacks();
        Mesh::RegisterClassCallbacks();
        Renderer::RegisterClassCallbacks();
        SkinnedMeshRenderer::RegisterClassCallbacks();
    }
    void TearDown() override
    {
        // Only meshes put into m_Meshes are destroyed here, ahead of the base fixture's own
        // cleanup.
        for (Mesh* mesh : m_Meshes)
            DestroyObjectImmediate(mesh);
        SceneTest::TearDown();
    }

    static IAnimation& Skinning()
    {
        IAnimation* animation = IAnimation::Get();
        EXPECT_NE(animation, nullptr) << "installed by the Animator's module start";
        return *animation;
    }

    // An avatar named "Rig" of the generic six-node rig (ids 10 to 60,
    // parents -1 0 1 1 3 4, default node i at (i, 2i, 0)).
    Avatar& GenericAvatar()
    {
        Avatar& avatar = Make<Avatar>(kMemAnimation);
        // The name is part of the expected mismatch message, which reads "Avatar(Rig)".
        avatar.SetName("Rig");
        avatar.SetAvatarConstant(palvictest::BuildGenericAvatarConstant(avatar));
        return avatar;
    }

    Avatar& ChainAvatar()
    {
        Avatar& avatar = Make<Avatar>(kMemAnimation);
        animatorpuppetrig::FillChainAvatar(avatar);
        return avatar;
    }

    // Builds a character whose Animator awakes last, after avatar, hierarchy flag and controller
    // are set. Both pointers may be null: without a controller nothing is evaluated, and without
    // an avatar there is no skeleton.
    Animator& NewAnimator(Avatar* avatar, bool hierarchy, RuntimeAnimatorController* controller = nullptr)
    {
        GameObject& gameObject = MakeGameObject("Character");
        Animator& animator = AddComponent<Animator>(gameObject);
        animator.SetAvatar(avatar);
        animator.SetHasTransformHierarchy(hierarchy);
        animator.SetRuntimeAnimatorController(controller);
        animator.AwakeAfterLoad(kAwakeLoadedFromFile);
        return animator;
    }

    std::vector<Mesh*> m_Meshes;
};

TEST_F(AnimatorSkinningTest, BonesMatchTheSkeletonNodesOfAnAnimatorWithoutHierarchy)
{
    Avatar& avatar = GenericAvatar();
    Animator& hierarchy = NewAnimator(&avatar, true);
    Animator& flat = NewAnimator(&avatar, false);
    Animator& bare = NewAnimator(nullptr, false);
    const std::string mismatch =
        "The input bones do not match the skeleton of the Avatar(Rig).\nPlease check if the Avatar is generated in "
        "optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.";
    struct Case
    {
        const char* what;
        Animator* animator;
        std::vector<uint32_t> bones;
        bool result;
        std::vector<int32_t> indices;
        const char* logged;
    };
    // Bones are given as node ids and come back as skeleton indices: ids 10 to 60 are nodes 0 to
    // 5, so 30 gives 2 and 60 gives 5. An id that isn't found writes -1 and ends the matching,
    // which is why {10, 99, 30} leaves the third entry at 77. An Animator with its hierarchy, or
    // without an avatar, is refused before anything is written or logged.
    const Case cases[] = {
        {"with its hierarchy", &hierarchy, {10, 30}, false, {77, 77}, nullptr},
        {"all found", &flat, {10, 30, 60}, true, {0, 2, 5}, nullptr},
        {"no bones", &flat, {}, true, {}, nullptr},
        {"the last missing", &flat, {20, 40, 99}, false, {1, 3, -1}, mismatch.c_str()},
        {"one missing in the middle", &flat, {10, 99, 30}, false, {0, -1, 77}, mismatch.c_str()},
        {"no avatar: no skeleton", &bare, {10}, false, {77}, nullptr},
    };
    for (const Case& c : cases)
    {
        // 77 is no index of the six-node rig, so an entry still holding it was not written.
        std::vector<int32_t> indices(c.bones.size(), 77);
        // A new capture for each case, so the message counts below belong to that case alone.
        TestSupport::LogCapture log;
        EXPECT_EQ(Skinning().MatchBonesToSkeleton(*c.animator, c.bones.data(), static_cast<int32_t>(c.bones.size()),
                                                  indices.data()),
                  c.result)
            << c.what;
        EXPECT_EQ(indices, c.indices) << c.what;
        if (c.logged == nullptr)
            EXPECT_EQ(log.Count(), 0u) << c.what;
        else
            EXPECT_EQ(log.Messages(), std::vector<std::string>{c.logged}) << c.what << ": once";
    }
}

TEST_F(AnimatorSkinningTest, BeforeAnyEvaluationTheBonesStandInTheDefaultPoseAtTheAnimatorsTransform)
{
    Avatar& avatar = GenericAvatar();
    Animator& animator = NewAnimator(&avatar, false);
    Transform& transform = TransformOf(animator.GetGameObject());
    // The quaternion holds the half angle: a quarter of pi is 45 degrees, which makes a turn of 90
    // degrees about z.
    const Quaternionf turn(0, 0, std::sin(0.25F * 3.14159265F), std::cos(0.25F * 3.14159265F));
    transform.SetPosition(Vector3f(5, 0, 0));
    transform.SetRotation(turn);
    transform.SetLocalScale(Vector3f(2, 2, 2));
    // Confirms the starting point: with no evaluated pose, the matrices below can only come from
    // the avatar's default pose.
    ASSERT_EQ(animator.GetSkeletonPoseIfReady(), nullptr);

    // Results are stored in the order of this list, not by node index, so out[3] belongs to node
    // 4.
    const int32_t indices[] = {0, 1, 2, 4};
    Matrix4x4f out[4];
    ASSERT_TRUE(Skinning().QueryBoneMatrices(animator, indices, 4, out));
    // Parents -1 0 1 1 3: node 4 hangs below 3, which hangs below 1.
    const Matrix4x4f root = Trs(Vector3f(5, 0, 0), turn, Vector3f(2, 2, 2));
    // Node 0 stands at the origin, so its matrix is the Animator's own. Node 1 at (1, 2, 0) is
    // scaled to (2, 4, 0), turned to (-4, 2, 0) and moved by (5, 0, 0), which puts it at (1, 2,
    // 0).
    const Matrix4x4f node1 = Times(root, Trs(Vector3f(1, 2, 0)));
    const Matrix4x4f node2 = Times(node1, Trs(Vector3f(2, 4, 0)));
    // Node 3 isn't asked for, but node 4 hangs below it. The query has to walk through parents
    // that are not in the index list.
    const Matrix4x4f node3 = Times(node1, Trs(Vector3f(3, 6, 0)));
    const Matrix4x4f node4 = Times(node3, Trs(Vector3f(4, 8, 0)));
    EXPECT_TRUE(NearMatrix(out[0], root));
    EXPECT_TRUE(NearMatrix(out[1], node1));
    EXPECT_TRUE(NearMatrix(out[2], node2));
    EXPECT_TRUE(NearMatrix(out[3], node4));

    // Without an avatar there is no skeleton: nothing is written.
    Animator& bare = NewAnimator(nullptr, false);
    Matrix4x4f untouched[1];
    untouched[0].MakeTranslation(Vector3f(7, 7, 7));
    EXPECT_FALSE(Skinning().QueryBoneMatrices(bare, indices, 1, untouched));
    EXPECT_EQ(untouched[0].GetPosition(), Vector3f(7, 7, 7));
}

TEST_F(AnimatorSkinningTest, TheSkinningJobGivesPureRotationScaleMatricesForRotationsOfAnyLength)
{
    palvic::memory::PalvicAllocator allocator(kMemAnimation);
    // The allocator above serves both the skeleton and the pose, so it has to outlive them.
    palvic::Skeleton* skeleton = palvictest::SkeletonWithIds({-1, 0}, {10, 20}, allocator);
    palvic::SkeletonPose* pose = palvic::CreateSkeletonPose(*skeleton, allocator);
    // Half a turn about z stored at twice unit length, and a third of a
    // turn about x at a tenth of it.
    const float third = std::sin(3.14159265F / 3);
    pose->m_X[0].t = palvic::float4(1, 2, 3, 0);
    // Twice the unit quaternion (0, 0, 1, 0). The job has to normalize it, or the length would
    // leak into the matrix as scale.
    pose->m_X[0].q = palvic::float4(0, 0, 2, 0);
    pose->m_X[0].s = palvic::float4(3, 3, 3, 1);
    pose->m_X[1].t = palvic::float4(0, 1, 0, 0);
    // The sine and cosine of 60 degrees give a turn of 120 degrees, here shortened to a tenth.
    // This node's scale is left as CreateSkeletonPose set it, and the check below expects 1.
    pose->m_X[1].q = palvic::float4(0.1F * third, 0, 0, 0.1F * 0.5F);
    const int32_t indices[] = {0, 1};
    Matrix4x4f bind[2];
    bind[0].MakeTranslation(Vector3f(-1, 0, 0));
    bind[1] = Matrix4x4f::Identity();
    Matrix4x4f out[2];
    AnimatorSkinJob job{};
    job.pose = pose;
    job.skeletonIndices = indices;
    // The root only shifts by 10 along z, so it shows up in the positions and leaves the axis
    // lengths alone.
    job.rootMatrix.MakeTranslation(Vector3f(0, 0, 10));
    job.boneCount = 2;
    job.bindPoses = bind;
    job.skinMatrices = out;
    ASSERT_NE(Skinning().QuerySkinningJob(), nullptr);
    // The query returns a plain function that takes the job's address. It is called directly here,
    // so the matrices are filled in when it returns.
    Skinning().QuerySkinningJob()(&job);

    const Matrix4x4f node0 = Trs(Vector3f(1, 2, 3), Quaternionf(0, 0, 1, 0), Vector3f(3, 3, 3));
    // Node 1 has node 0 as its parent, yet the expected matrix leaves node 0 out: the job reads
    // each pose entry as already relative to the skeleton's root and doesn't walk the parents.
    const Matrix4x4f node1 = Trs(Vector3f(0, 1, 0), Quaternionf(third, 0, 0, 0.5F));
    // The order is root, node, bind pose. For the origin, the bind pose gives (-1, 0, 0), scale
    // and half turn make it (3, 0, 0), the node moves it to (4, 2, 3) and the root to (4, 2, 13).
    EXPECT_TRUE(NearMatrix(out[0], Times(Times(job.rootMatrix, node0), bind[0]), 1e-5F));
    EXPECT_TRUE(NearMatrix(out[1], Times(job.rootMatrix, node1), 1e-5F));
    for (int axis = 0; axis < 3; ++axis)
    {
        // An axis is as long as the scale only if the rotation was normalized. With z = 2 the
        // usual term 1 - 2zz would be -7 instead of -1, and the x axis would come out as 21
        // instead of 3.
        EXPECT_NEAR(Magnitude(Vector3f(out[0].GetPtr() + 4 * axis)), 3, 1e-5F) << "scale 3, no shear, axis " << axis;
        EXPECT_NEAR(Magnitude(Vector3f(out[1].GetPtr() + 4 * axis)), 1, 1e-5F) << "unit axes " << axis;
    }
    // The pose was made from the skeleton, so it is released first.
    palvic::DestroySkeletonPose(pose, allocator);
    palvic::DestroySkeleton(skeleton, allocator);
}

TEST_F(AnimatorSkinningTest, ASkinnedRendererUnderAnAnimatorWithoutHierarchyTakesItsBonesFromTheEvaluatedPose)
{
    // The puppet's clip moves node 30 from (0, 1, 2) to (1, 2, 3) over its second.
    AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
    animatorpuppetrig::FillPuppetClip(clip);
    AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
    animatorpuppetrig::FillPuppetController(controller, clip);
    controller.AwakeAfterLoad(kAwakeLoadedFromFile);
    Avatar& avatar = ChainAvatar();
    Animator& animator = NewAnimator(&avatar, false, &controller);
    ASSERT_TRUE(animator.IsReady());

    Mesh& mesh = Make<Mesh>();
    m_Meshes.push_back(&mesh);
    animatorpuppetrig::FillPuppetMesh(mesh);
    GameObject& skin = MakeGameObject("Skin");
    LinkChildRaw(animator.GetGameObject(), skin);
    SkinnedMeshRenderer& renderer = AddComponent<SkinnedMeshRenderer>(skin);
    renderer.SetMesh(&mesh);
    renderer.AwakeAfterLoad(kAwakeInstantiated);
    // Exposed: a transform right below the Animator named like a node.
    GameObject& hand = MakeGameObject("Hand");
    LinkChildRaw(animator.GetGameObject(), hand);
    // Placed far from any node, so that a later position of (1, 2, 0) can only have been written
    // by the Animator.
    TransformOf(hand).SetPosition(Vector3f(9, 9, 9));
    // The skin and the hand were linked after the first IsReady. The state made then is dropped,
    // so that the next IsReady builds it again with both of them below the Animator.
    animator.ClearEvaluationState();
    ASSERT_TRUE(animator.IsReady());

    // Identity bind poses and root: the skin matrices are the bone matrices.
    Matrix4x4f bones[2];
    ASSERT_TRUE(renderer.GetSkinMatrices(Matrix4x4f::Identity(), bones, 2));
    EXPECT_EQ(bones[0].GetPosition(), Vector3f(1, 2, 0)) << "the default pose before the first evaluation";
    // Node 30's default offset is (2, 4, 0) and its parent stands at (1, 2, 0), which adds up to
    // (3, 6, 0). The clip's start value (0, 1, 2) plays no part yet.
    EXPECT_EQ(bones[1].GetPosition(), Vector3f(3, 6, 0));

    const DynamicArray<Animator*>& list = AnimatorManager::Get()->GetNormalList();
    // Both passes run in a single call here. The step of 0.5 takes the clip half way through its
    // second.
    AnimatorManager::UpdateAnimators(list.begin(), list.Size(), true, true, 0.5F, 0.5F);
    ASSERT_NE(animator.GetSkeletonPoseIfReady(), nullptr);
    ASSERT_TRUE(renderer.GetSkinMatrices(Matrix4x4f::Identity(), bones, 2));
    EXPECT_TRUE(NearMatrix(bones[0], Trs(Vector3f(1, 2, 0))));
    // Half way from (0, 1, 2) to (1, 2, 3) is (0.5, 1.5, 2.5); with the parent's (1, 2, 0) on top,
    // that is (1.5, 3.5, 2.5).
    EXPECT_TRUE(NearMatrix(bones[1], Trs(Vector3f(1.5F, 3.5F, 2.5F)))) << "node 30 half way, below the hand";
    const Vector3f exposed = TransformOf(hand).GetPosition();
    EXPECT_NEAR(exposed.x, 1, 1e-5F) << "the exposed transform follows its node";
    EXPECT_NEAR(exposed.y, 2, 1e-5F);
    EXPECT_NEAR(exposed.z, 0, 1e-5F);

    // The skinning job over the same pose gives the same matrices.
    const void* pose = Skinning().QueryAvatarPose(animator);
    // The interface hands out the Animator's own pose, not a copy, so the pointer is good only as
    // long as the evaluation state is.
    ASSERT_EQ(pose, animator.GetSkeletonPoseIfReady());
    // The mesh's two bones are nodes 1 and 2 of the chain, the hand and the node below it.
    const int32_t indices[] = {1, 2};
    Matrix4x4f skinned[2];
    AnimatorSkinJob job{pose, indices, Matrix4x4f::Identity(), 2, mesh.GetBindposes().data(), skinned};
    Skinning().QuerySkinningJob()(&job);
    EXPECT_TRUE(NearMatrix(skinned[1], bones[1]));

    // A cleared state lets the renderer go: the pose is gone.
    animator.ClearEvaluationState();
    // From here on the pose pointer taken above must not be used; a caller has to query again and
    // be ready for null.
    EXPECT_EQ(Skinning().QueryAvatarPose(animator), nullptr);
}
} // namespace animatorskinningtest
