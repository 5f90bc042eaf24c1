#pragma once
// Stand-in for the animation module's IAnimation, as skinned renderers use
// it: every animator answers "no animator" (its bones match no skeleton, it
// has no pose, no bone matrices and no skinning job). Records the calls.
#include <string>
#include <vector>
#include "Runtime/BaseObject/ModuleInterfaces.h"

class FakeAnimation : public IAnimation
{
public:
    FakeAnimation() { IAnimation::Set(this); }
    ~FakeAnimation() override
    {
        if (IAnimation::Get() == this)
            IAnimation::Set(nullptr);
    }
    FakeAnimation(const FakeAnimation&) = delete;
    FakeAnimation& operator=(const FakeAnimation&) = delete;

    bool MatchBonesToSkeleton(Object&, const uint32_t*, int32_t count, int32_t*) override
    {
        calls.push_back("MatchBonesToSkeleton " + std::to_string(count));
        return false;
    }
    const void* QueryAvatarPose(Object&) override
    {
        calls.push_back("QueryAvatarPose");
        return nullptr;
    }
    bool QueryBoneMatrices(Object&, const int32_t*, int32_t count, Matrix4x4f*) override
    {
        calls.push_back("QueryBoneMatrices " + std::to_string(count));
        return false;
    }
    AnimatorSkinJobFunction QuerySkinningJob() override
    {
        calls.push_back("QuerySkinningJob");
        return nullptr;
    }

    std::vector<std::string> calls;
};
