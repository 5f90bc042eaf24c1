// How many clips an Animator's layer samples at once: during a cross-fade
// both states' blend trees play whole, however many of their clips blend.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/TestSupport/AnimatorClassRegistration.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/Animation/TestSupport/TwoClipSceneAnimatorFixture.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Jobs/JobScheduler.h"

namespace animatorleafcapacitytest
{
using setbindingtest::Crc;

// Events fired through the clip's dispatcher, by function name.
std::vector<std::string>& LeafCapacityEvents()
{
    static std::vector<std::string> events;
    return events;
}

void RecordLeafCapacityEvent(AnimationEvent& event, AnimationState*, Object*)
{
    LeafCapacityEvents().push_back(event.functionName.c_str());
}

class AnimatorLeafCapacityTest : public TwoClipSceneAnimatorTest
{
protected:
    void SetUp() override
    {
        TwoClipSceneAnimatorTest::SetUp();
        AnimationClip::SetEventDispatcher(&RecordLeafCapacityEvent);
        LeafCapacityEvents().clear();
    }
    void TearDown() override
    {
        AnimationClip::SetEventDispatcher(nullptr);
        TwoClipSceneAnimatorTest::TearDown();
    }

    // States "From" and "To", each a one-dimensional blend over the same
    // `copies` copies of clip A of the two-clip scene, all at threshold 0 (so
    // every copy takes an equal share); each copy has an event "Step" at
    // 0.05 s. From fades into To over 0.5 s at a tenth of its time.
    AnimatorController& FadeController(uint32_t copies)
    {
        AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
        std::vector<uint32_t> ids;
        for (uint32_t k = 0; k < copies; ++k)
        {
            AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
            m_Scene.FillA(clip);
            AnimationEvent event;
            event.time = 0.05F;
            event.functionName = "Step";
            clip.m_Events.PushBack(event);
            controller.GetClipList().PushBack(PPtr<AnimationClip>(&clip));
            ids.push_back(500 + k);
        }
        palvictest::ControllerSpec spec;
        spec.layers.resize(1);
        spec.machines.resize(1);
        for (uint32_t s = 0; s < 2; ++s)
        {
            palvictest::BlendTreeSpec tree = palvictest::BlendOverClipsSpec(0, ids, Crc("Blend"));
            tree[0].thresholds.assign(copies, 0.0F);
            palvictest::StateSpec state = palvictest::StatePlayingSpec(s + 1, {tree});
            state.loop = true;
            spec.machines[0].states.push_back(state);
        }
        palvictest::TransitionSpec fade;
        fade.destination = 1;
        fade.duration = 0.5F;
        fade.conditions = {{5, 0, 0, 0.1F}};
        spec.machines[0].states[0].transitions.push_back(fade);
        spec.parameters = {{Crc("Blend"), palvic::kFloatType, false, 0, 0}};
        palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
        controller.SetControllerConstant(builder.Build(spec));
        controller.AwakeAfterLoad(kAwakeLoadedFromFile);
        return controller;
    }
};

// Copies of one clip blend to that clip, so a fade between trees of two,
// four or nine copies gives the pose of the fade between single clips, and
// every copy fires its event twice: in From at the start, and in To in the
// middle of the fade.
TEST_F(AnimatorLeafCapacityTest, AFadeBetweenTreesOfEqualThresholdsSamplesEveryClipOfBoth)
{
    Transform& single = NewCharacter(FadeController(1));
    const uint32_t copies[] = {2, 4, 9};
    std::vector<Transform*> trees;
    for (uint32_t count : copies)
        trees.push_back(&NewCharacter(FadeController(count)));
    for (int frame = 0; frame < 5; ++frame)
    {
        Frame(0.07F);
        const Vector3f expected = single.GetLocalPosition();
        for (size_t c = 0; c < trees.size(); ++c)
        {
            const Vector3f p = trees[c]->GetLocalPosition();
            EXPECT_NEAR(p.x, expected.x, 1e-5F) << copies[c] << " copies, frame " << frame;
            EXPECT_NEAR(p.y, expected.y, 1e-5F) << copies[c] << " copies, frame " << frame;
            EXPECT_NEAR(p.z, expected.z, 1e-5F) << copies[c] << " copies, frame " << frame;
        }
    }
    EXPECT_EQ(LeafCapacityEvents().size(), 2 * (1u + 2u + 4u + 9u)) << "each copy in each state once";
}
} // namespace animatorleafcapacitytest
