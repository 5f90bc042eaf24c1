/*
 * Turns an Animator's skeleton pose into matrices for skinned renderers. MatchBonesToSkeleton maps
 * bone name hashes to node indices, and those indices then pick pose nodes, either at once in
 * QueryBoneMatrices or in PalvicSkinningJob, which gets its pose through an untyped pointer. Both
 * paths go through PoseNode and NodeMatrix, so an index outside the pose or a degenerate rotation
 * gives the same result in each. A pose obtained from the Animator is borrowed and not freed here;
 * the default pose built in QueryBoneMatrices is temporary and destroyed there.
 */
#include "Runtime/Animation/PalvicAnimation.h"
#if defined(__SSE__)
#include <xmmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/Utilities.h"

namespace
{
// 1 / sqrt(x) from the processor's estimate refined by two Newton steps.
float ReciprocalSqrt(float x)
{
#if defined(__SSE__)
    float y = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x)));
#elif defined(__ARM_NEON)
    float y = vget_lane_f32(vrsqrte_f32(vdup_n_f32(x)), 0);
#else
    float y = 1.0F / std::sqrt(x);
#endif
    // Each step shrinks the relative error roughly quadratically: for x = 4 an estimate of 0.49
    // becomes about 0.4997, then 0.4999998. x must be positive and finite, which NodeMatrix checks
    // before calling.
    y = y * (1.5F - 0.5F * x * y * y);
    y = y * (1.5F - 0.5F * x * y * y);
    return y;
}

// A pose node as a matrix: its rotation made unit length first.
Matrix4x4f NodeMatrix(const palvic::xform& x)
{
    const palvic::float4& q = x.q;
    const float lengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    Quaternionf rotation = Quaternionf::Identity();
    // A zero, NaN or overflowing length keeps the identity rotation, so the division cannot spread
    // NaN or infinity into the matrix; position and scale still apply.
    if (lengthSquared > 0 && std::isfinite(lengthSquared))
    {
        const float k = ReciprocalSqrt(lengthSquared);
        rotation = Quaternionf(q.x * k, q.y * k, q.z * k, q.w * k);
    }
    Matrix4x4f m;
    m.MakePositionRotationScale(Vector3f(x.t.x, x.t.y, x.t.z), rotation, Vector3f(x.s.x, x.s.y, x.s.z));
    return m;
}

// Anything but an Animator has no pose to give.
Animator* AsAnimator(Object& object)
{
    return object.GetClassID() == Animator::kClassID ? static_cast<Animator*>(&object) : nullptr;
}

// Node i of the pose, or the identity for an index outside it.
palvic::xform PoseNode(const palvic::SkeletonPose& pose, int32_t index)
{
    // The sign is tested before the cast, so -1 for an unmatched bone ends here too.
    if (index < 0 || static_cast<uint32_t>(index) >= pose.m_X.Size())
        return palvic::xform();
    return pose.m_X[static_cast<uint32_t>(index)];
}
} // namespace

const void* PalvicAnimation::QueryAvatarPose(Object& object)
{
    Animator* animator = AsAnimator(object);
    return animator != nullptr ? animator->GetSkeletonPoseIfReady() : nullptr;
}

bool PalvicAnimation::QueryBoneMatrices(Object& object, const int32_t* skeletonIndices, int32_t count,
                                        Matrix4x4f* out)
{
    Animator* animator = AsAnimator(object);
    if (animator == nullptr || count < 0)
        return false;
    // A ready pose is already global and is used as it stands; the rest of the method builds a
    // substitute.
    if (const palvic::SkeletonPose* pose = animator->GetSkeletonPoseIfReady())
    {
        for (int32_t i = 0; i < count; ++i)
            out[i] = NodeMatrix(PoseNode(*pose, skeletonIndices[i]));
        return true;
    }
    // The avatar's own constant is the second choice, for an Animator that cannot supply one.
    // MatchBonesToSkeleton has no such second choice and returns false there.
    const palvic::AvatarConstant* constant = animator->GetAvatarConstantEnsured();
    if (constant == nullptr)
        if (Avatar* avatar = animator->GetAvatar())
            constant = avatar->GetAvatarConstant();
    const palvic::Skeleton* skeleton = constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
    GameObject* gameObject = animator->GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (skeleton == nullptr || transform == nullptr)
        return false;
    // The default pose with its root at the Animator's transform, made global.
    palvic::memory::PalvicAllocator allocator(kMemTempAlloc);
    palvic::SkeletonPose* pose = palvic::CreateSkeletonPose(*skeleton, allocator);
    if (pose == nullptr)
        return false;
    if (const palvic::SkeletonPose* defaults = constant->m_DefaultPose.Get())
        palvic::SkeletonPoseCopy(*defaults, *pose);
    if (pose->m_X.Size() > 0)
    {
        // Node 0 is the root. Its default values are replaced, not combined, and this must come
        // before the global pass so that its descendants follow: with the Animator at (5, 0, 0),
        // unrotated and unscaled, a child at local (1, 2, 0) ends at (6, 2, 0).
        const Vector3f p = transform->GetPosition();
        const Quaternionf q = transform->GetRotation();
        const Vector3f s = transform->GetLossyScale();
        palvic::xform& root = pose->m_X[0];
        root.t = palvic::float4(p.x, p.y, p.z, 0);
        root.q = palvic::float4(q.x, q.y, q.z, q.w);
        root.s = palvic::float4(s.x, s.y, s.z, 1);
    }
    // Input and output are the same pose, so the local values are gone after this call.
    palvic::SkeletonPoseComputeGlobal(*skeleton, *pose, *pose);
    for (int32_t i = 0; i < count; ++i)
        out[i] = NodeMatrix(PoseNode(*pose, skeletonIndices[i]));
    palvic::DestroySkeletonPose(pose, allocator);
    return true;
}

AnimatorSkinJobFunction PalvicAnimation::QuerySkinningJob()
{
    return &PalvicSkinningJob;
}

bool PalvicAnimation::MatchBonesToSkeleton(Object& object, const uint32_t* boneNameHashes, int32_t count,
                                           int32_t* skeletonIndices)
{
    Animator* animator = AsAnimator(object);
    if (animator == nullptr || animator->GetHasTransformHierarchy())
        return false;
    const palvic::AvatarConstant* constant = animator->GetAvatarConstantEnsured();
    const palvic::Skeleton* skeleton = constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
    if (skeleton == nullptr)
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        // The result is stored before it is tested. With three hashes and the second unknown, the
        // array gets an index, then -1, and its third entry keeps its old content; use the array
        // only after true.
        skeletonIndices[i] = palvic::SkeletonFindNode(*skeleton, boneNameHashes[i]);
        if (skeletonIndices[i] != -1)
            continue;
        Avatar* avatar = animator->GetAvatar();
        ErrorStringObject(
            FormatString("The input bones do not match the skeleton of the Avatar(%s).\n"
                         "Please check if the Avatar is generated in optimized mode, or if the Avatar is valid for "
                         "the attached SkinnedMeshRenderer.",
                         avatar != nullptr ? avatar->GetName() : ""),
            avatar != nullptr ? avatar->GetInstanceID() : 0);
        return false;
    }
    return true;
}

void* PalvicSkinningJob(void* animatorSkinJob)
{
    AnimatorSkinJob& job = *static_cast<AnimatorSkinJob*>(animatorSkinJob);
    // The cast is unchecked: job.pose must point to a palvic::SkeletonPose that stays alive and
    // unchanged until the job ends.
    const auto& pose = *static_cast<const palvic::SkeletonPose*>(job.pose);
    for (int32_t i = 0; i < job.boneCount; ++i)
        job.skinMatrices[i] = NodeMatrix(PoseNode(pose, job.skeletonIndices[i]));
    // skinMatrices now holds the bone matrices and is both input and output of the multiplication,
    // so no scratch buffer is needed. Without bind poses the result is just root matrix x bone
    // matrix.
    if (job.bindPoses != nullptr)
        MultiplyMatrixArrayWithBase(job.rootMatrix, job.skinMatrices, job.bindPoses, job.skinMatrices, job.boneCount);
    else
        for (int32_t i = 0; i < job.boneCount; ++i)
            MultiplyMatrices4x4(job.rootMatrix, job.skinMatrices[i], job.skinMatrices[i]);
    return nullptr;
}

// Stateless, so one instance for the process: a player that ends before the
// class clean-up (bad data at start-up) leaves nothing allocated behind.
PalvicAnimation& ProcessPalvicAnimation()
{
    static PalvicAnimation s_Animation;
    return s_Animation;
}

void InstallPalvicAnimation()
{
    // An interface that is already set stays, so a repeated call changes nothing.
    if (IAnimation::Get() == nullptr)
        IAnimation::Set(&ProcessPalvicAnimation());
}

void UninstallPalvicAnimation()
{
    // Clears the interface only if it is this instance; one installed by other code is left in
    // place.
    if (IAnimation::Get() == &ProcessPalvicAnimation())
        IAnimation::Set(nullptr);
}
