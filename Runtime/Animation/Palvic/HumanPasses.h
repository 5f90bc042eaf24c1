#pragma once
#include "Runtime/Animation/Palvic/AvatarBlocks.h"

// The humanoid passes after a controller evaluation: the evaluated body and
// goal poses placed in avatar space with the feet stabilised, the look-at
// and limb goals solved on the human skeleton, and the human skeleton
// written onto the avatar skeleton. Each does nothing for a rig without a
// human (or a human without skeleton).
namespace palvic
{
struct AvatarConstant;
struct ControllerConstant;

// The goal pose becomes the body pose in avatar space (goals and muscles
// from the goal pose when more than one layer moved them); the feet are
// stabilised when the state machines asked for IK on the feet. Nothing
// without a controller.
void EvaluateAvatarIK(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output,
                      AvatarMemory& memory, AvatarWorkspace& workspace, const ControllerConstant* controller);
// One foot goal pulled at full weight toward the foot's last place: with
// feet stabilisation it follows its animated goal only as fast as the body
// and the fastest foot of the clips move (not at all while time stands
// still), then it is spread by the human's feet spacing.
void StabilizeFoot(bool left, const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory,
                   AvatarWorkspace& workspace, AvatarOutput& output);
// Look-at and goals solved when any weight asks for it; the feet stored for
// the next evaluation; every IK weight back to 0. Nothing without a
// controller.
void RunIKPass(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output, AvatarMemory& memory,
               AvatarWorkspace& workspace, const ControllerConstant* controller);
// The output skeleton pose: the avatar's pose with its root at the avatar
// transform and the human skeleton's nodes (twist fixed) in their places.
void RetargetToAvatarSkeleton(const AvatarConstant& avatar, const AvatarInput& input, AvatarOutput& output,
                              AvatarMemory& memory, AvatarWorkspace& workspace, const ControllerConstant* controller);
} // namespace palvic
