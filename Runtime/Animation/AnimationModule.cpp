#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/ClipAnimationScriptCalls.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorScriptCalls.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/BaseObject/Managers.h"

namespace
{
void RegisterAnimationClasses()
{
    // The classes below (and those of other modules) register their custom
    // bindings from their class initialisation, which comes after this step.
    EnsureAnimationBindingRegistry();
    Animation::RegisterClassCallbacks();
    Animation::RegisterFieldRenames();
    AnimationClip::RegisterClassCallbacks();
    // Recorded with the class hand-over too, so data read before the class
    // initialisation already finds the clip's former field names.
    AnimationClip::InitializeClass();
    AnimationClip::SetEventDispatcher(&FireAnimationEvent);
    RuntimeAnimatorController::RegisterClassCallbacks();
    AnimatorController::RegisterClassCallbacks();
    Animator::RegisterClassCallbacks();
    Animator::RegisterFieldRenames();
    Avatar::RegisterClassCallbacks();
    Motion::RegisterClassCallbacks();
    AnimatorOverrideController::RegisterClassCallbacks();
}

// The module's script calls: the clip animation's and the Animator's.
void RegisterAnimationInternalCalls()
{
    RegisterClipAnimationInternalCalls();
    RegisterAnimatorInternalCalls();
}
} // namespace

void RegisterAnimationModule()
{
    ModuleRegistry::AddModule(&RegisterAnimationClasses, &RegisterAnimationInternalCalls);
}
