// The trim of trailing constant transform bindings when a set holds a
// transform binding of a channel without a slot: such a binding has one
// constant value in the set, so the scene values of the bindings after it
// are compared with their own constants.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorSceneBindings.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/TestSupport/PalvicCountingAllocator.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"

namespace
{
using setbindingtest::Crc;
using setbindingtest::SetTransformCurve;

class ConstantTrimWithSlotlessChannelTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override { AnimationClip::RegisterClassCallbacks(); }
    void SetUp() override
    {
        SceneTest::SetUp();
        EnsureAnimationBindingRegistry();
        m_Model = MakeGameObject("Model").GetTransform();
        m_Hips = MakeGameObject("Hips").GetTransform();
        m_Hips->SetParent(m_Model);
    }
    void TearDown() override
    {
        DestroyAnimationSetBindings(m_Set, m_SetMemory);
        palvic::DestroyAvatarConstant(m_Avatar, m_AvatarMemory);
        SceneTest::TearDown();
    }

    // One clip: the root's position streamed; then constant: a binding of
    // channel 0 at a path not in the scene (5), the scale of "Hips"
    // (1 1 1) and the scale of "Cape", not in the scene (2 3 4). The set
    // orders them so (channel, then path hash), with "Hips" before "Cape".
    const AnimationSetBindings& MakeSet()
    {
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        setbindingtest::FillSetClip(clip, 3, 0, {5, 1, 1, 1, 2, 3, 4},
                                    {SetTransformCurve(0, 1), SetTransformCurve(Crc("Nowhere"), 0),
                                     SetTransformCurve(Crc("Hips"), 3), SetTransformCurve(Crc("Cape"), 3)});
        palvictest::ControllerConstantBuilder builder(m_ConstantMemory);
        m_Controller = builder.Build(setbindingtest::OneLayerController());
        AnimationClipList list;
        list.PushBack(PPtr<AnimationClip>(&clip));
        m_Set = CreateAnimationSetBindings(m_Controller, list, m_SetMemory);
        EXPECT_NE(m_Set, nullptr);
        m_Avatar = palvic::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, palvic::xform(),
                                                m_AvatarMemory);
        EXPECT_NE(m_Avatar, nullptr);
        return *m_Set;
    }

    palvic::memory::ChainedAllocator m_ConstantMemory{4096};
    palvic::memory::PalvicAllocator m_SetMemory{kMemAnimation};
    palvic::memory::PalvicAllocator m_AvatarMemory{kMemAnimation};
    palvictest::CountingAllocator m_Memory;
    palvic::ControllerConstant* m_Controller = nullptr;
    palvic::AvatarConstant* m_Avatar = nullptr;
    AnimationSetBindings* m_Set = nullptr;
    Transform* m_Model = nullptr;
    Transform* m_Hips = nullptr;
};

TEST_F(ConstantTrimWithSlotlessChannelTest, AConstantScaleIsKeptExactlyWhenTheSceneDiffersFromIt)
{
    const AnimationSetBindings& set = MakeSet();
    ASSERT_EQ(set.transformBindingCount, 4u);
    ASSERT_EQ(set.varyingTransformCount, 1);
    ASSERT_EQ(set.transformBindings[1].channel, 0u);
    ASSERT_EQ(set.transformBindings[2].path, Crc("Hips"));
    ASSERT_EQ(set.transformBindings[3].path, Crc("Cape"));
    ASSERT_EQ(std::vector<float>(set.constantValues, set.constantValues + set.constantValueCount),
              std::vector<float>({5, 1, 1, 1, 2, 3, 4}));

    struct Case
    {
        Vector3f sceneScale;
        uint32_t written;
        const char* why;
    };
    const Case cases[] = {
        {Vector3f(1, 1, 1), 1, "the scene holds the constant: every constant binding is dropped"},
        // (1 2 3) is no constant of "Hips", only the run of values two places on.
        {Vector3f(1, 2, 3), 3, "the scene differs: the scale of Hips and every binding before it stay"},
    };
    for (const Case& c : cases)
    {
        m_Hips->SetLocalScale(c.sceneScale);
        AnimatorSceneBindings* bindings =
            BindAnimationSetToHierarchy(set, *m_Model, *m_Avatar, *m_Controller, true, m_Memory);
        ASSERT_NE(bindings, nullptr) << c.why;
        EXPECT_EQ(bindings->transformCount, c.written) << c.why;
        if (bindings->transformCount == 3)
        {
            EXPECT_EQ(bindings->transforms[2].object, m_Hips) << c.why;
            EXPECT_EQ(bindings->transforms[1].object, nullptr) << "a channel without a slot binds nothing";
        }
        EXPECT_EQ(bindings->valueBindings->values->m_ValueArray.Size(),
                  set.animationSet->m_Values->m_ValueArray.Size() - (set.transformBindingCount - c.written))
            << c.why;
        DestroyAnimatorSceneBindings(bindings, m_Memory);
    }
    EXPECT_EQ(m_Memory.Live(), 0u);
}
} // namespace
