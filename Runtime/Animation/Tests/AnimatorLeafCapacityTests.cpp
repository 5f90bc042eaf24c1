// How many clips an Animator's layer samples at once: during a cross-fade
// both states' blend trees play whole, however many of their clips blend.
#include <gtest/gtest.h>
#include <iterator>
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

    // States "From" and "To", each a one-dimensional blend on "Blend" over
    // the same `copies` copies of clip A of the two-clip scene, at thresholds
    // 0, step, 2 step ... (a step of 0 gives every copy an equal share); each
    // copy has an event "Step" at 0.05 s. From fades into To over 0.5 s at a
    // tenth of its time. The controller's parameters are `parameters`, by
    // default a float "Blend" at 0.
    AnimatorController& FadeController(uint32_t copies, float step = 0,
                                       const std::vector<palvictest::ParameterSpec>* parameters = nullptr)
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
            for (uint32_t k = 0; k < copies; ++k)
                tree[0].thresholds[k] = step * static_cast<float>(k);
            palvictest::StateSpec state = palvictest::StatePlayingSpec(s + 1, {tree});
            state.loop = true;
            spec.machines[0].states.push_back(state);
        }
        palvictest::TransitionSpec fade;
        fade.destination = 1;
        fade.duration = 0.5F;
        fade.conditions = {{5, 0, 0, 0.1F}};
        spec.machines[0].states[0].transitions.push_back(fade);
        if (parameters != nullptr)
            spec.parameters = *parameters;
        else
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

// A one-dimensional node whose parameter the controller lacks, or has as
// another type than float, shares its weight evenly over all its children,
// however far apart their thresholds: a fade between two such trees samples
// every copy of both, so the pose is the pose of the fade between single
// clips and every copy fires its event in both states.
TEST_F(AnimatorLeafCapacityTest, AFadeBetweenTreesOfAnUnreadableParameterSamplesEveryClipOfBoth)
{
    struct Case
    {
        const char* what;
        std::vector<palvictest::ParameterSpec> parameters;
    };
    const Case cases[] = {
        {"no parameter of that name", {{Crc("Other"), palvic::kFloatType, false, 0, 0}}},
        {"an int parameter of that name", {{Crc("Blend"), palvic::kIntType, false, 0, 0}}},
        {"no parameters at all", {}},
    };
    const uint32_t copies[] = {3, 9};
    Transform& single = NewCharacter(FadeController(1));
    std::vector<Transform*> trees;
    std::vector<std::string> names;
    for (const Case& c : cases)
    {
        for (uint32_t count : copies)
        {
            trees.push_back(&NewCharacter(FadeController(count, 1.0F, &c.parameters)));
            names.push_back(std::string(c.what) + ", " + std::to_string(count) + " copies");
        }
    }
    for (int frame = 0; frame < 5; ++frame)
    {
        Frame(0.07F);
        const Vector3f expected = single.GetLocalPosition();
        for (size_t t = 0; t < trees.size(); ++t)
        {
            const Vector3f p = trees[t]->GetLocalPosition();
            EXPECT_NEAR(p.x, expected.x, 1e-5F) << names[t] << ", frame " << frame;
            EXPECT_NEAR(p.y, expected.y, 1e-5F) << names[t] << ", frame " << frame;
            EXPECT_NEAR(p.z, expected.z, 1e-5F) << names[t] << ", frame " << frame;
        }
    }
    const size_t perCase = 2 * (3u + 9u);
    EXPECT_EQ(LeafCapacityEvents().size(), 2u + std::size(cases) * perCase) << "each copy in each state once";
}
} // namespace animatorleafcapacitytest
