// Curves that hold one value in every clip of a controller are kept apart
// from the varying ones, and an Animator whose scene already holds that
// value neither samples nor writes them. One whose scene holds another value
// must still be given the held value: a bone of a character playing such a
// clip, read from a data file or made here, stands at the clip's held place,
// turn or size after a frame, with and without a transform hierarchy.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorManager.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/TestSupport/AnimatorClassRegistration.h"
#include "Runtime/Animation/TestSupport/ClipLoadFixture.h"
#include "Runtime/Animation/TestSupport/PalvicAvatarBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicControllerBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicEvaluationRig.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/BaseObject/TestSupport/FakeTimeManager.h"
#include "Runtime/Core/Jobs/JobScheduler.h"

namespace animatorconstantcurvetest
{
using setbindingtest::Crc;
using setbindingtest::SetTransformCurve;

enum HeldChannel : uint32_t
{
    kHeldPosition = 1,
    kHeldRotation = 2,
    kHeldScale = 3
};

struct HeldCurveCase
{
    const char* name;
    HeldChannel channel;
    std::vector<float> held; // the value of the held curves of "Hips"
    bool varying;            // the clip also streams the scale of "Tail"
    bool hierarchy;          // the Animator's m_HasTransformHierarchy
    bool fromFile;           // clip, controller and avatar read from a data file
};

class AnimatorConstantCurveTest : public ClipLoadFixture
{
protected:
    AnimatorConstantCurveTest() : ClipLoadFixture("animator-constant-curves") {}
    void RegisterExtraClassCallbacks() override { RegisterAnimatorSceneClassCallbacks(); }
    void SetUp() override
    {
        ClipLoadFixture::SetUp();
        m_Clock.SetDeltaTime(0.1F);
    }
    void TearDown() override
    {
        ClipLoadFixture::TearDown();
        StopJobScheduler();
    }

    static void Frame(float delta)
    {
        const DynamicArray<Animator*>& list = AnimatorManager::Get()->GetNormalList();
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), true, false, delta, delta);
        AnimatorManager::UpdateAnimators(list.begin(), list.Size(), false, true, delta, delta);
    }

    // Root and Hips (node 1, at (1, 2, 0) unturned in the avatar's pose),
    // Hips named by its own name so that it is an exposed transform.
    static palvic::AvatarConstant* BuildHipsAvatar(Avatar& avatar)
    {
        palvic::memory::Allocator& allocator = avatar.GetAllocator();
        palvic::Skeleton* skeleton = palvictest::SkeletonWithIds({-1, 0}, {0, Crc("Hips")}, allocator);
        palvic::AvatarConstant* constant = palvic::CreateAvatarConstant(
            skeleton, palvictest::PoseOf(*skeleton, allocator), palvictest::PoseOf(*skeleton, allocator), nullptr,
            nullptr, -1, palvic::xform(), allocator);
        constant->m_SkeletonNameIDArray.m_Count = 2;
        auto* names = static_cast<uint32_t*>(allocator.Allocate(8, 4));
        names[0] = Crc("Character");
        names[1] = Crc("Hips");
        constant->m_SkeletonNameIDArray.m_Data.Set(names);
        return constant;
    }

    struct HeldCurveAssets
    {
        AnimatorController* controller = nullptr;
        Avatar* avatar = nullptr;
    };

    // Per case a controller of one state playing a clip that holds the
    // channel of "Hips" (and streams the scale of "Tail" when asked), and an
    // avatar. The assets of the cases that ask for it are written into
    // "sharedassets1.assets" together and read back from there.
    std::vector<HeldCurveAssets> MakeAssets(const std::vector<HeldCurveCase>& cases)
    {
        std::vector<HeldCurveAssets> made;
        std::vector<Object*> stored;
        for (const HeldCurveCase& c : cases)
        {
            AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
            clip.SetName(c.name);
            std::vector<GenericBinding> bindings;
            if (c.varying)
                bindings.push_back(SetTransformCurve(Crc("Tail"), kHeldScale));
            bindings.push_back(SetTransformCurve(Crc("Hips"), c.channel));
            setbindingtest::FillSetClip(clip, c.varying ? 3 : 0, 0, c.held, bindings);
            AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
            controller.SetName(c.name);
            palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
            controller.SetControllerConstant(builder.Build(palvictest::StatesPlayingClips({0})));
            controller.GetClipList().PushBack(PPtr<AnimationClip>(&clip));
            Avatar& avatar = Make<Avatar>(kMemAnimation);
            avatar.SetName(c.name);
            avatar.SetAvatarConstant(BuildHipsAvatar(avatar));
            made.push_back({&controller, &avatar});
            if (c.fromFile)
                stored.insert(stored.end(), {&clip, &controller, &avatar});
            else
                controller.AwakeAfterLoad(kAwakeLoadedFromFile);
        }
        const std::vector<Object*> loaded = WriteAndLoadAs<Object>(stored, true);
        for (Object* asset : loaded)
        {
            EXPECT_NE(asset, nullptr);
            if (asset != nullptr)
                asset->AwakeAfterLoad(kAwakeIntegrated);
        }
        size_t next = 0;
        for (size_t i = 0; i < cases.size(); ++i)
        {
            if (!cases[i].fromFile)
                continue;
            // The clip, then the controller and the avatar read back.
            made[i] = {};
            if (next + 2 < loaded.size())
                made[i] = {dynamic_cast<AnimatorController*>(loaded[next + 1]),
                           dynamic_cast<Avatar*>(loaded[next + 2])};
            next += 3;
        }
        return made;
    }

    // The held channel of "Hips" as the frame left it: the transform's with a
    // hierarchy, the evaluated pose's without one.
    static std::vector<float> HipsChannel(const HeldCurveCase& c, Transform& hips, const Animator& animator)
    {
        if (c.hierarchy)
        {
            const Vector3f p = hips.GetLocalPosition();
            const Quaternionf q = hips.GetLocalRotation();
            const Vector3f s = hips.GetLocalScale();
            return c.channel == kHeldPosition   ? std::vector<float>{p.x, p.y, p.z}
                   : c.channel == kHeldRotation ? std::vector<float>{q.x, q.y, q.z, q.w}
                                                : std::vector<float>{s.x, s.y, s.z};
        }
        const palvic::SkeletonPose* pose = animator.GetSkeletonPoseIfReady();
        if (pose == nullptr || pose->m_X.Size() < 2)
            return {};
        const palvic::xform& x = pose->m_X[1];
        return c.channel == kHeldPosition   ? std::vector<float>{x.t.x, x.t.y, x.t.z}
               : c.channel == kHeldRotation ? std::vector<float>{x.q.x, x.q.y, x.q.z, x.q.w}
                                            : std::vector<float>{x.s.x, x.s.y, x.s.z};
    }

    FakeTimeManager m_Clock;
};

TEST_F(AnimatorConstantCurveTest, AHeldCurveWhoseValueTheSceneLacksIsAppliedAfterAFrame)
{
    // Hips stands at (0, 0.5, 0), unturned, at size 1 in the scene, and at
    // (1, 2, 0), unturned, at size 1 in the avatar's pose: every held value
    // below differs from both.
    const float half = std::sqrt(0.5F);
    const std::vector<float> place = {0, 3, 0.25F};
    const std::vector<float> turn = {0, half, 0, half};
    const std::vector<float> size = {2, 2, 2};
    const std::vector<HeldCurveCase> cases = {
        {"file, hierarchy, place", kHeldPosition, place, false, true, true},
        {"file, hierarchy, turn", kHeldRotation, turn, false, true, true},
        {"file, hierarchy, size", kHeldScale, size, false, true, true},
        {"file, hierarchy, place beside a streamed curve", kHeldPosition, place, true, true, true},
        {"file, no hierarchy, place", kHeldPosition, place, false, false, true},
        {"file, no hierarchy, turn beside a streamed curve", kHeldRotation, turn, true, false, true},
        {"made here, hierarchy, turn beside a streamed curve", kHeldRotation, turn, true, true, false},
        {"made here, hierarchy, size", kHeldScale, size, false, true, false},
        {"made here, no hierarchy, size beside a streamed curve", kHeldScale, size, true, false, false},
    };
    const std::vector<HeldCurveAssets> assets = MakeAssets(cases);
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const HeldCurveCase& c = cases[i];
        SCOPED_TRACE(c.name);
        ASSERT_NE(assets[i].controller, nullptr);
        ASSERT_NE(assets[i].avatar, nullptr);
        ASSERT_NE(assets[i].controller->GetAnimationSetBindings(), nullptr);
        GameObject& character = MakeGameObject("Character");
        GameObject& hips = MakeGameObject("Hips");
        LinkChildRaw(character, hips);
        TransformOf(hips).SetLocalPosition(Vector3f(0, 0.5F, 0));
        Animator& animator = AddComponent<Animator>(character);
        if (!c.hierarchy)
            animator.SetAvatar(assets[i].avatar);
        animator.SetHasTransformHierarchy(c.hierarchy);
        animator.SetRuntimeAnimatorController(assets[i].controller);
        animator.AwakeAfterLoad(kAwakeLoadedFromFile);
        ASSERT_TRUE(animator.IsReady());

        Frame(0.1F);
        const std::vector<float> actual = HipsChannel(c, TransformOf(hips), animator);
        ASSERT_EQ(actual.size(), c.held.size());
        for (size_t k = 0; k < actual.size(); ++k)
        {
            EXPECT_NEAR(actual[k], c.held[k], 1e-5F) << "component " << k;
        }
        DestroyGameObjectHierarchyImmediate(character);
    }
}
} // namespace animatorconstantcurvetest
