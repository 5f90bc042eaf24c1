#pragma once
// Stand-in for the animation module's IAnimation, as skinned renderers use
// it: by default every animator answers "no animator" (its bones match no
// skeleton, it has no pose, no bone matrices and no skinning job). With
// `bonesMatch` set, bone i is skeleton index i and its world matrix is
// `boneMatrices[i]`. Records the calls.
#include <string>
#include <vector>
#include "Runtime/BaseObject/Managers.h"
#include "Runtime/Core/Math.h"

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

    bool MatchBonesToSkeleton(Object&, const uint32_t*, int32_t count, int32_t* indices) override
    {
        calls.push_back("MatchBonesToSkeleton " + std::to_string(count));
        for (int32_t i = 0; bonesMatch && i < count; ++i)
            indices[i] = i;
        return bonesMatch;
    }
    const void* QueryAvatarPose(Object&) override
    {
        calls.push_back("QueryAvatarPose");
        return nullptr;
    }
    bool QueryBoneMatrices(Object&, const int32_t* indices, int32_t count, Matrix4x4f* out) override
    {
        calls.push_back("QueryBoneMatrices " + std::to_string(count));
        if (!bonesMatch)
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= boneMatrices.size())
                return false;
            out[i] = boneMatrices[static_cast<size_t>(indices[i])];
        }
        return true;
    }
    AnimatorSkinJobFunction QuerySkinningJob() override
    {
        calls.push_back("QuerySkinningJob");
        return nullptr;
    }

    bool bonesMatch = false;
    std::vector<Matrix4x4f> boneMatrices;
    std::vector<std::string> calls;
};
