#pragma once
// A scene fixture for Animators playing the two-clip scene of
// SetBindingClips.h through the manager's passes, with the job scheduler
// running on the calling thread only.
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/TestSupport/AnimatorClassRegistration.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Jobs/JobScheduler.h"

class TwoClipSceneAnimatorTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override { RegisterAnimatorSceneClassCallbacks(); }
    void SetUp() override
    {
        SceneTest::SetUp();
        StartJobSchedulerWithWorkers(0);
    }
    void TearDown() override
    {
        SceneTest::TearDown();
        StopJobScheduler();
    }

    // One frame of every Animator on the normal list: the evaluation pass,
    // then the pass that writes the values.
    static void Frame(float delta)
    {
        const DynamicArray<Animator*>& list = AnimatorManager::Get()->GetNormalList();
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), true, false, delta, delta);
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), false, true, delta, delta);
    }

    // Character > Hips, the Animator on Character; returns Hips.
    Transform& NewCharacter(AnimatorController& controller)
    {
        GameObject& character = MakeGameObject("Character");
        GameObject& hips = MakeGameObject("Hips");
        LinkChildRaw(character, hips);
        Animator& animator = AddComponent<Animator>(character);
        animator.SetRuntimeAnimatorController(&controller);
        animator.AwakeAfterLoad(kAwakeLoadedFromFile);
        return TransformOf(hips);
    }

    setbindingtest::TwoClipScene m_Scene;
};
