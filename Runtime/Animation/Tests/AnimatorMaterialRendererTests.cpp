// The renderers whose material properties an Animator's clips drive: the
// Animator clears their property blocks when it is deactivated, and a
// renderer destroyed before that must not be reached through the list.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/TestSupport/AnimatorClassRegistration.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicEvaluationRig.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/Core/Shaders.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"

namespace animatormaterialrenderertest
{
using setbindingtest::Crc;

// A renderer's material property binding, and its attribute for a float
// property: the name's 28-bit CRC with the float kind in the top two bits.
constexpr uint8_t kMaterialPropertyBinding = 22;
uint32_t FloatPropertyAttribute(const char* property)
{
    // Named once, so that binding the curve finds the property's id.
    const FastPropertyName known(property);
    static_cast<void>(known);
    return (CRC28OfString(property) & 0x0FFFFFFFu) | 0x80000000u;
}

class AnimatorMaterialRendererTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        RegisterAnimatorSceneClassCallbacks();
        Mesh::RegisterClassCallbacks();
        Renderer::RegisterClassCallbacks();
        MeshRenderer::RegisterClassCallbacks();
    }

    // A one-state controller whose clip drives "material._Glossiness" of the
    // renderer on "Body" and of the one on "Body/Visor".
    AnimatorController& GlossController()
    {
        const uint32_t gloss = FloatPropertyAttribute("_Glossiness");
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        setbindingtest::FillSetClip(
            clip, 2, 0, {},
            {setbindingtest::SetFloatCurve(MeshRenderer::kClassID, gloss, kMaterialPropertyBinding, Crc("Body")),
             setbindingtest::SetFloatCurve(MeshRenderer::kClassID, gloss, kMaterialPropertyBinding, Crc("Body/Visor"))});
        AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
        palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
        controller.SetControllerConstant(builder.Build(palvictest::StatesPlayingClips({0})));
        controller.GetClipList().PushBack(PPtr<AnimationClip>(&clip));
        controller.AwakeAfterLoad(kAwakeLoadedFromFile);
        return controller;
    }

    // "Character" > "Body" > "Visor", a renderer on each of the last two.
    Animator& NewCharacter(AnimatorController& controller)
    {
        GameObject& character = MakeGameObject("Character");
        GameObject& body = MakeGameObject("Body");
        GameObject& visor = MakeGameObject("Visor");
        LinkChildRaw(character, body);
        LinkChildRaw(body, visor);
        m_Body = &AddComponent<MeshRenderer>(body);
        m_Visor = &AddComponent<MeshRenderer>(visor);
        Animator& animator = AddComponent<Animator>(character);
        animator.SetRuntimeAnimatorController(&controller);
        animator.AwakeAfterLoad(kAwakeLoadedFromFile);
        return animator;
    }

    MeshRenderer* m_Body = nullptr;
    MeshRenderer* m_Visor = nullptr;
};

TEST_F(AnimatorMaterialRendererTest, EachDrivenRendererIsListedOnceAndOneDestroyedIsPassedOver)
{
    AnimatorController& controller = GlossController();
    Animator& animator = NewCharacter(controller);
    ASSERT_TRUE(animator.IsReady());
    const std::vector<Renderer*> both{m_Body, m_Visor};
    EXPECT_EQ(std::vector<Renderer*>(animator.GetMaterialRenderers().begin(), animator.GetMaterialRenderers().end()),
              both);

    // Rebuilt after a change notice: still each renderer once.
    animator.ClearEvaluationState();
    ASSERT_TRUE(animator.IsReady());
    EXPECT_EQ(std::vector<Renderer*>(animator.GetMaterialRenderers().begin(), animator.GetMaterialRenderers().end()),
              both);

    // A renderer destroyed while listed leaves an empty entry; deactivating
    // clears the block of the one still there and reaches nothing else.
    m_Visor->GetOrCreatePropertyBlock();
    DestroyObjectImmediate(m_Body);
    ASSERT_EQ(animator.GetMaterialRenderers().Size(), 2u);
    EXPECT_EQ(animator.GetMaterialRenderers()[0], nullptr);
    EXPECT_EQ(animator.GetMaterialRenderers()[1], m_Visor);
    animator.GetGameObject().Deactivate(kDeactivateWithGameObject);
    EXPECT_TRUE(animator.GetMaterialRenderers().Empty());
    EXPECT_EQ(m_Visor->GetPropertyBlock(), nullptr);

    // Its callback was taken back: the renderer going later calls no freed Animator.
    DestroyObjectImmediate(&animator);
    DestroyObjectImmediate(m_Visor);
}
} // namespace animatormaterialrenderertest
