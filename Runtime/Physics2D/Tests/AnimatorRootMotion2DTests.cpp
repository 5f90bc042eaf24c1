// Root motion an Animator hands to a 2D body: the body takes the record the
// Animator sends ("OnAnimatorMoveBuiltin") and the Animator leaves the
// transform alone; without a body the Animator places the transform.
#include <cmath>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/TestSupport/AnimatorWalkerRig.h"
#include "Runtime/Physics2D/Tests/Physics2DTestFixture.h"

namespace animatorrootmotion2dtest
{
// Adds the animation classes to the physics fixture and drives animators by hand. Frame runs no
// physics step, so a test can see what an animator handed over before the simulation moves the
// body.
class AnimatorRootMotion2DTest : public Physics2DTest
{
protected:
    void RegisterMoreClasses() override
    {
        AnimationClip::RegisterClassCallbacks();
        RuntimeAnimatorController::RegisterClassCallbacks();
        AnimatorController::RegisterClassCallbacks();
        Avatar::RegisterClassCallbacks();
        Animator::RegisterClassCallbacks();
    }

    // The humanoid walker, turned a quarter about y so that it walks along +x.
    Animator& AddWalker(GameObject& gameObject)
    {
        AnimationClip& walk = Make<AnimationClip>(kMemAnimation);
        animatorwalkerrig::FillWalkClip(walk);
        AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
        animatorwalkerrig::FillWalkController(controller, walk);
        Avatar& avatar = Make<Avatar>(kMemAnimation);
        animatorwalkerrig::FillHumanoidAvatar(avatar);
        // A quaternion takes half the turn: a quarter turn is pi/2, so this is pi/4, and sine and
        // cosine are both about 0.707.
        const float half = 0.25F * 3.14159265F;
        TransformOf(gameObject).SetRotation(Quaternionf(0, std::sin(half), 0, std::cos(half)));
        Animator& animator = AddComponent<Animator>(gameObject);
        animator.SetAvatar(&avatar);
        animator.SetRuntimeAnimatorController(&controller);
        // Called by hand once the avatar and controller are set, so that the awake finds both; the
        // test then checks IsReady.
        animator.AwakeAfterLoad(kAwakeLoadedFromFile);
        return animator;
    }

    static void Frame(float delta)
    {
        const DynamicArray<Animator*>& list = AnimatorManager::Get()->GetNormalList();
        // The first pass covers the whole list before the second begins, with the two flags
        // swapped.
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), true, false, delta, delta);
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), false, true, delta, delta);
    }
};

// Two walkers play the same motion for one frame, one with a body and one without, so the free one
// shows where the transform would have gone.
TEST_F(AnimatorRootMotion2DTest, ABodyTakingTheRootMotionKeepsTheAnimatorFromSettingTheTransform)
{
    // Without gravity the root motion is the only source of the velocity checked below.
    m_Settings->SetGravity(Vector2f(0.0f, 0.0f));
    // The inverse of the 0.05 second frame used below: 1 / 0.05 = 20.
    m_Clock.SetFrameInverseDelta(20.0f);
    Rigidbody2D* body = nullptr;
    GameObject& ridden = MakeBodyObject("Ridden", Vector3f(0, 0, 0), &body);
    Animator& rider = AddWalker(ridden);
    GameObject& free = MakeGameObject("Free");
    Animator& walker = AddWalker(free);
    ASSERT_TRUE(rider.IsReady());
    ASSERT_TRUE(walker.IsReady());

    Frame(0.05F);
    // The expected travel of one frame: the clip's 1 unit per second, scaled by the rig's human
    // scale, over 0.05 seconds.
    const float step = 0.05F * animatorwalkerrig::kHumanScale;
    EXPECT_NEAR(rider.deltaPosition.x, step, 1e-4F);
    // The travel comes back as a speed, distance times inverse frame time, so step * 20 equals
    // kHumanScale.
    EXPECT_NEAR(body->GetBody()->GetLinearVelocity().x, step * 20.0f, 1e-3f) << "the body moves itself";
    EXPECT_NEAR(TransformOf(ridden).GetPosition().x, 0, 1e-6F) << "the Animator did not place the transform";
    EXPECT_NEAR(TransformOf(free).GetPosition().x, step, 1e-4F) << "without a body the Animator places it";
}
} // namespace animatorrootmotion2dtest
