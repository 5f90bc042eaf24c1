// Fuzz entry point of an avatar's serialized body: the input is read as the
// avatar's fields (its stored size, the compiled constant and its string
// table), woken and checked as after loading, given the evaluation blocks an
// Animator makes for it, with its poses taken to world space, and written
// back and read again into a second avatar. Hostile bytes must give logged
// errors only.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Palvic/AvatarBlocks.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/FuzzObjectModel.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"

namespace
{
bool StartEngine()
{
    FuzzSupport::StartObjectModel({&Avatar::RegisterClassCallbacks});
    return true;
}

Avatar* ReadAvatar(const std::vector<uint8_t>& bytes)
{
    auto* avatar = static_cast<Avatar*>(CreateObjectOfClass(Avatar::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (avatar == nullptr)
        return nullptr;
    ReadBytes(bytes, kSerializeForFile, [&](BinaryReadTransfer& transfer) { avatar->ReadObjectData(transfer); });
    avatar->AwakeAfterLoad(kAwakeLoadedFromFile);
    avatar->CheckConsistency();
    return avatar;
}

// A skeleton pose of the skeleton's own node count, taken to world space.
void ComputeGlobalPose(const palvic::Skeleton* skeleton, const palvic::SkeletonPose* pose,
                       palvic::memory::Allocator& allocator)
{
    if (skeleton == nullptr || pose == nullptr || pose->m_X.Size() != skeleton->m_Count)
        return;
    palvic::SkeletonPose* global = palvic::CreateSkeletonPose(*skeleton, allocator);
    if (global == nullptr)
        return;
    palvic::SkeletonPoseComputeGlobal(*skeleton, *pose, *global);
    palvic::DestroySkeletonPose(global, allocator);
}

// What an Animator makes for its avatar, as its evaluation state.
void MakeEvaluationBlocks(const palvic::AvatarConstant& constant)
{
    palvic::memory::ChainedAllocator arena(16 * 1024);
    for (bool hasTransformHierarchy : {true, false})
    {
        palvic::AvatarInput* input = palvic::CreateAvatarInput(constant, arena);
        palvic::AvatarMemory* memory = palvic::CreateAvatarMemory(constant, arena);
        palvic::AvatarOutput* output = palvic::CreateAvatarOutput(constant, hasTransformHierarchy, arena);
        palvic::AvatarWorkspace* workspace = palvic::CreateAvatarWorkspace(constant, arena);
        palvic::DestroyAvatarWorkspace(workspace, arena);
        palvic::DestroyAvatarOutput(output, arena);
        palvic::DestroyAvatarMemory(memory, arena);
        palvic::DestroyAvatarInput(input, arena);
    }
    ComputeGlobalPose(constant.m_AvatarSkeleton.Get(), constant.m_DefaultPose.Get(), arena);
    ComputeGlobalPose(constant.m_AvatarSkeleton.Get(), constant.m_AvatarSkeletonPose.Get(), arena);
    if (const palvic::Human* human = constant.m_Human.Get())
        ComputeGlobalPose(human->m_Skeleton.Get(), human->m_SkeletonPose.Get(), arena);
    ComputeGlobalPose(constant.m_RootMotionSkeleton.Get(), constant.m_RootMotionSkeletonPose.Get(), arena);
    arena.Reset();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartEngine();
    (void)started;
    if (size > (1u << 20))
        return 0;
    Avatar* avatar = ReadAvatar(std::vector<uint8_t>(data, data + size));
    if (avatar == nullptr)
        return 0;
    avatar->IsHuman();
    if (const palvic::AvatarConstant* constant = avatar->GetAvatarConstant())
        MakeEvaluationBlocks(*constant);

    const std::vector<uint8_t> written =
        WriteBytes(kSerializeForFile, [&](BinaryWriteTransfer& transfer) { avatar->WriteObjectData(transfer); });
    DeleteObject(avatar);
    if (Avatar* again = ReadAvatar(written))
        DeleteObject(again);
    return 0;
}
