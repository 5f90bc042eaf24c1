// The order in which an Animator's frame hands its evaluated values to the
// scene: the float fields first (with their change notices), then the
// object references.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/TestSupport/AnimatorClassRegistration.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicEvaluationRig.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Jobs/JobScheduler.h"

namespace animatorvalueapplyordertest
{
using setbindingtest::Crc;

// Plays one clip that drives a float and an object reference on the same component, and checks
// from a shared log that the float's notice is recorded before the reference write. The probe
// component and the reference binding both append to the log returned here. The fixture registers
// the binding before a clip is built against its custom type. Frame then runs the manager over the
// animators in two passes, and the test clears the log before each frame, so the comparison covers
// one frame at a time.
std::vector<std::string>& ApplyOrderLog()
{
    static std::vector<std::string> log;
    return log;
}

// A component with one animated float that notes the animation notices it gets.
class ApplyOrderProbe : public Component
{
    ORVEL_OBJECT_CLASS(ApplyOrderProbe, Component, 229)
    ORVEL_OBJECT_TRANSFERS()
public:
    ApplyOrderProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterClass() { RegisterObjectClass<ApplyOrderProbe>(&ProduceObject<ApplyOrderProbe>, false); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, nullptr, nullptr, nullptr); }
    void AwakeAfterLoad(AwakeMode mode) override
    {
        // Awakes in other modes, such as the one after a load, stay out of the log, so an entry
        // stands for an animation write.
        if (mode == kAwakeAfterAnimation)
            ApplyOrderLog().push_back("float notice");
    }

    float m_Level = 0;

private:
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // The test's float curve names this field by the Crc of the same string, so the two
        // spellings have to change together.
        transfer.Transfer(m_Level, "m_Level");
    }
};

// A custom reference binding that notes every reference written through it.
class ApplyOrderReferenceBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundBinding&) const override { return 0; }
    void SetFloatValue(const BoundBinding&, float) const override {}
    // The instance ID is dropped: the test checks when a reference is written, not which one.
    void SetPPtrValue(const BoundBinding&, InstanceID) const override { ApplyOrderLog().push_back("reference"); }
    InstanceID GetPPtrValue(const BoundBinding&) const override { return 0; }
    bool GenerateBinding(const std::string&, bool, GenericBinding&) const override { return false; }
    // Gives the same class ID for whatever object it is handed and leaves the BoundBinding as it
    // came, so the setters here must not rely on its contents.
    int32_t BindValue(Object&, const GenericBinding&, BoundBinding&) const override { return ApplyOrderProbe::kClassID; }
};

// A slot no engine binding takes.
constexpr uint8_t kApplyOrderCustomType = 19;

// Owns the clock and the reference binding as members. The registry is given the address of the
// binding, so TearDown has to take it out before the fixture is destroyed.
class AnimatorValueApplyOrderTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        RegisterAnimatorSceneClassCallbacks();
        ApplyOrderProbe::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        // The same step that the test passes to Frame, so the clock and the explicit deltas agree.
        m_Clock.SetDeltaTime(0.1F);
        AnimationBindingRegistry& registry = EnsureAnimationBindingRegistry();
        // The slot has to be free. A failed assertion leaves SetUp here, before the binding is
        // registered.
        ASSERT_EQ(registry.GetCustomBinding(kApplyOrderCustomType), nullptr);
        registry.RegisterBinding(ApplyOrderProbe::kClassID, kApplyOrderCustomType, &m_ReferenceBinding);
        ApplyOrderLog().clear();
    }
    void TearDown() override
    {
        if (AnimationBindingRegistry* registry = GetAnimationBindingRegistry())
            registry->UnregisterBinding(&m_ReferenceBinding);
        SceneTest::TearDown();
        // Comes after the scene's teardown, so the scheduler is still there while the scene's
        // objects are destroyed.
        StopJobScheduler();
    }

    static void Frame(float delta)
    {
        const DynamicArray<Animator*>& list = AnimatorManager::Get()->GetNormalList();
        // Both calls take the same list and deltas with the two flags swapped; together they make
        // up one frame.
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), true, false, delta, delta);
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), false, true, delta, delta);
    }

    FakeTimeManager m_Clock;
    ApplyOrderReferenceBinding m_ReferenceBinding;
};

TEST_F(AnimatorValueApplyOrderTest, FloatsAndTheirNoticesComeBeforeTheReferences)
{
    // One clip: the probe's float rising from 0, and a reference curve of the probe's class.
    AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
    // The class and custom type match the pair registered in SetUp, which is what leads this curve
    // to m_ReferenceBinding.
    GenericBinding reference = setbindingtest::SetReferenceCurve(ApplyOrderProbe::kClassID, 1, kApplyOrderCustomType);
    setbindingtest::FillSetClip(clip, 2, 0, {},
                                {setbindingtest::SetFloatCurve(ApplyOrderProbe::kClassID, Crc("m_Level")), reference});
    // The clip itself serves as the object to refer to. The binding ignores the value, so which
    // object stands here does not affect the result.
    clip.m_ClipBindingConstant.pptrCurveMapping.PushBack(PPtr<Object>(&clip));
    clip.m_ClipBindingConstant.pptrCurveMapping.PushBack(PPtr<Object>(&clip));
    AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
    palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
    // State data names its clip by index: the 0 here is the place the clip takes in the clip list
    // on the next line. Both are in place before the controller's awake.
    controller.SetControllerConstant(builder.Build(palvictest::StatesPlayingClips({0})));
    controller.GetClipList().PushBack(PPtr<AnimationClip>(&clip));
    controller.AwakeAfterLoad(kAwakeLoadedFromFile);

    GameObject& character = MakeGameObject("Character");
    ApplyOrderProbe& probe = AddComponent<ApplyOrderProbe>(character);
    Animator& animator = AddComponent<Animator>(character);
    animator.SetRuntimeAnimatorController(&controller);
    animator.AwakeAfterLoad(kAwakeLoadedFromFile);
    ASSERT_TRUE(animator.IsReady());

    float previous = probe.m_Level;
    for (int frame = 1; frame <= 3; ++frame)
    {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        ApplyOrderLog().clear();
        Frame(0.1F);
        // The comparison is strict because the curve rises: a frame that skipped the write would
        // leave the level equal to the previous one and fail.
        EXPECT_GT(probe.m_Level, previous) << "the float was written";
        previous = probe.m_Level;
        // Comparing the whole log fixes the count as well as the order, so a second notice or a
        // missing reference fails too.
        EXPECT_EQ(ApplyOrderLog(), (std::vector<std::string>{"float notice", "reference"}));
    }
    DestroyObjectImmediate(&character);
}
} // namespace animatorvalueapplyordertest
