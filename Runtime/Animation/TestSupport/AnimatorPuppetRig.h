#pragma once
// A puppet for Animator tests without transform hierarchy: a chain avatar
// of three nodes (ids 10, the path "Hand", 30; names "Root", "Hand",
// "Tip"; node i at (i, 2i, 0); no root-motion bone), a clip moving node 30
// from (0, 1, 2) to (1, 2, 3) over its second, a one-state controller
// playing it, and a mesh skinned to "Hand" and node 30 with identity bind
// poses. The caller makes the objects; these fill them.
#include <cstdint>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/TestSupport/PalvicAvatarBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicEvaluationRig.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Graphics/Mesh/Mesh.h"

namespace animatorpuppetrig
{
inline void FillChainAvatar(Avatar& avatar)
{
    using setbindingtest::Crc;
    avatar.SetName("Chain");
    palvic::memory::Allocator& allocator = avatar.GetAllocator();
    palvic::Skeleton* skeleton = palvictest::SkeletonWithIds({-1, 0, 1}, {10, Crc("Hand"), 30}, allocator);
    palvic::AvatarConstant* constant =
        palvic::CreateAvatarConstant(skeleton, palvictest::PoseOf(*skeleton, allocator),
                                     palvictest::PoseOf(*skeleton, allocator), nullptr, nullptr, -1, palvic::xform(),
                                     allocator);
    // The nodes' own names: what finds them without a hierarchy.
    constant->m_SkeletonNameIDArray.m_Count = 3;
    auto* names = static_cast<uint32_t*>(allocator.Allocate(12, 4));
    names[0] = Crc("Root");
    names[1] = Crc("Hand");
    names[2] = Crc("Tip");
    constant->m_SkeletonNameIDArray.m_Data.Set(names);
    avatar.SetAvatarConstant(constant);
}

inline void FillPuppetClip(AnimationClip& clip)
{
    clip.SetName("Reach");
    setbindingtest::FillSetClip(clip, 3, 0, {}, {setbindingtest::SetTransformCurve(30, 1)});
}

// The clip goes into the controller's list; the caller awakes the controller.
inline void FillPuppetController(AnimatorController& controller, AnimationClip& clip)
{
    controller.SetName("Puppet");
    palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
    controller.SetControllerConstant(builder.Build(palvictest::StatesPlayingClips({0})));
    controller.GetClipList().PushBack(PPtr<AnimationClip>(&clip));
}

inline void FillPuppetMesh(Mesh& mesh)
{
    const Matrix4x4f bindposes[2];
    mesh.SetBindposes(bindposes, 2);
    mesh.GetBoneNameHashes() = {setbindingtest::Crc("Hand"), 30u};
}
} // namespace animatorpuppetrig
