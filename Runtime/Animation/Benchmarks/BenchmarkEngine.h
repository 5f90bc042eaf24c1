#pragma once
// The engine with the scene classes, the clip animation classes and the
// Animator with its assets, started once for every benchmark of this program.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/Core/Utilities.h"

inline void StartAnimationBenchmarkEngineOnce()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    RuntimeInitialize();
    EditorExtension::RegisterClassCallbacks();
    GameObject::RegisterClassCallbacks();
    Component::RegisterClassCallbacks();
    Transform::RegisterClassCallbacks();
    AnimationClip::RegisterClassCallbacks();
    Animation::RegisterClassCallbacks();
    NamedObject::RegisterClassCallbacks();
    RuntimeAnimatorController::RegisterClassCallbacks();
    AnimatorController::RegisterClassCallbacks();
    Avatar::RegisterClassCallbacks();
    Animator::RegisterClassCallbacks();
    CallAllClassRegistrations();
    BuildMessageRegistry();
    CallAllClassInits();
    CallAllClassPostInits();
    BuildMessageHandlerTables();
}
