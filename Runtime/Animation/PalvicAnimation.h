#pragma once
#include "Runtime/BaseObject/Managers.h"

// What skinned renderers ask of an Animator whose avatar has no transform
// hierarchy: their bones matched to skeleton nodes, the evaluated global
// pose, bone matrices straight from it (or from the avatar's default pose
// before the first evaluation), and the job that turns the pose into the
// skin matrices of one renderer. Installed as the IAnimation interface by
// the Animator's module start. Main thread, except the job.
class PalvicAnimation : public IAnimation
{
public:
    const void* QueryAvatarPose(Object& animator) override;
    bool QueryBoneMatrices(Object& animator, const int32_t* skeletonIndices, int32_t count, Matrix4x4f* out) override;
    AnimatorSkinJobFunction QuerySkinningJob() override;
    // False without writing for an Animator with its hierarchy; otherwise
    // the first skeleton node of each bone hash, up to and including the
    // first one missing (-1), which is reported.
    bool MatchBonesToSkeleton(Object& animator, const uint32_t* boneNameHashes, int32_t count,
                              int32_t* skeletonIndices) override;
};

void InstallPalvicAnimation();
void UninstallPalvicAnimation();

// The skin matrices of one renderer: root matrix x bone pose x bind pose.
// Touches no engine object, allocates nothing.
void* PalvicSkinningJob(void* animatorSkinJob);
