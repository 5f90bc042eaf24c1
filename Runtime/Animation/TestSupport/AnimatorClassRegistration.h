#pragma once
// The classes every Animator scene is made of: clips, controllers, the avatar
// and the component, after their named-object base. Fixtures add the
// renderers and probes their own scenes use.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseObject/Objects.h"

inline void RegisterAnimatorSceneClassCallbacks()
{
    NamedObject::RegisterClassCallbacks();
    AnimationClip::RegisterClassCallbacks();
    RuntimeAnimatorController::RegisterClassCallbacks();
    AnimatorController::RegisterClassCallbacks();
    Avatar::RegisterClassCallbacks();
    Animator::RegisterClassCallbacks();
}
