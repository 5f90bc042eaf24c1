// Controllers as their users see them: the compiled controller's clips,
// links, names and bindings, the notices its users get, and the override
// controller's clip replacement over a base (or a chain of bases).
#include <gtest/gtest.h>
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Palvic/AnimationSet.h"
#include "Runtime/Animation/Palvic/ControllerConstant.h"
#include "Runtime/Animation/TestSupport/ControllerUserProbe.h"
#include "Runtime/Animation/TestSupport/SetBindingClips.h"
#include "Runtime/BaseObject/GameObjects.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
using namespace setbindingtest;

// Runs compiled controllers and override controllers in a test scene and checks what their users
// can read, and when. The helpers only assemble objects; each test calls AwakeAfterLoad itself,
// because waking is what links clips and registers an override with its base. A change then
// travels from a clip to the controllers that link it, on to overrides based on them, and finally
// to the probes. A probe counts those notices and records, while a notice is being delivered, how
// many layers and clips it can still read, so the order of telling and releasing can be tested.
// Use is called again before a later change so that the probe holds the rebuilt bindings.
class AnimatorControllerTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        AnimationClip::RegisterClassCallbacks();
        RuntimeAnimatorController::RegisterClassCallbacks();
        AnimatorController::RegisterClassCallbacks();
        AnimatorOverrideController::RegisterClassCallbacks();
        ControllerUserProbe::RegisterClassCallbacks();
    }

    // A controller of the two-clip scene's constant playing `clips`.
    AnimatorController& NewController(const std::vector<AnimationClip*>& clips)
    {
        // The constant is built with the controller's own allocator, so each controller gets its
        // own copy. Null pointers in `clips` are kept as list entries, which lets a test describe
        // clips that do not resolve.
        AnimatorController& controller = Make<AnimatorController>(kMemAnimation);
        palvictest::ControllerConstantBuilder builder(controller.GetAllocator());
        controller.SetControllerConstant(builder.Build(m_Scene.Controller()));
        for (AnimationClip* clip : clips)
            controller.GetClipList().PushBack(PPtr<AnimationClip>(clip));
        return controller;
    }
    // Two calls with the same argument give clips with equal contents but different instance ids,
    // and it is the ids that the tests compare.
    AnimationClip& NewClip(bool second = false)
    {
        AnimationClip& clip = Make<AnimationClip>(kMemAnimation);
        if (second)
            m_Scene.FillB(clip);
        else
            m_Scene.FillA(clip);
        return clip;
    }
    // The base is assigned through the returned reference; tests repoint an override in the same
    // way later, even at itself.
    AnimatorOverrideController& NewOverride(RuntimeAnimatorController* base)
    {
        AnimatorOverrideController& override = Make<AnimatorOverrideController>(kMemAnimation);
        override.GetBaseController() = base;
        return override;
    }
    // Entries are appended, so the order of calls is the order in which they are matched. A second
    // entry for the same original and a null replacement are both accepted here.
    static void AddOverride(AnimatorOverrideController& override, AnimationClip* original, AnimationClip* replacement)
    {
        AnimationClipOverride entry;
        entry.m_OriginalClip = original;
        entry.m_OverrideClip = replacement;
        override.GetOverrides().PushBack(entry);
    }
    // Ids instead of pointers: an unresolved entry shows as 0 and keeps its place, so order,
    // repeats and gaps are all compared.
    static std::vector<InstanceID> Ids(const AnimationClipList& clips)
    {
        std::vector<InstanceID> ids;
        for (const PPtr<AnimationClip>& clip : clips)
            ids.push_back(clip.GetInstanceID());
        return ids;
    }

    // Both the controller constant and the clip contents come from this one scene.
    TwoClipScene m_Scene;
};

TEST_F(AnimatorControllerTest, AwakeLinksEveryListedClipAndBuildsTheBindingsOnce)
{
    AnimationClip& a = NewClip();
    AnimationClip& b = NewClip(true);
    // With the empty pointer pushed below, the list has five entries, of which three resolve: a, b
    // and a again. Hence a clip count of 5 but only 3 links.
    AnimatorController& controller = NewController({&a, &b, &a, nullptr});
    controller.GetClipList().PushBack(PPtr<AnimationClip>());
    EXPECT_EQ(controller.GetAnimationSetBindings(), nullptr) << "built at load";
    ControllerUserProbe& user = Make<ControllerUserProbe>();
    // The probe is attached before the awake, so that a message sent by it would be counted.
    user.Use(controller);

    controller.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(user.notices, 0) << "the awake sends no message";
    AnimationSetBindings* bindings = controller.GetAnimationSetBindings();
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(bindings->animationSet->m_ClipCount, 5u) << "unresolved clips stay listed";
    EXPECT_EQ(controller.GetClipLinks().Size(), 3u) << "a clip listed twice is linked twice; unresolved ones not";
    // Each link adds its own entry to the clip's user list, so the one controller appears twice
    // here.
    EXPECT_EQ(a.GetUserList().Size(), 2u);
    EXPECT_EQ(Ids(controller.GetAnimationClips()),
              (std::vector<InstanceID>{a.GetInstanceID(), b.GetInstanceID(), a.GetInstanceID(), 0, 0}));
    // A plain controller asks to link exactly the clips it lists, gaps included; an override
    // controller gives a different answer to this question.
    EXPECT_EQ(Ids(controller.GetClipsToLink()), Ids(controller.GetAnimationClips()));

    // The links must not double to 6 either, or a later clip change would reach the controller
    // through stale extra entries.
    controller.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(controller.GetAnimationSetBindings(), bindings) << "a second awake builds nothing";
    EXPECT_EQ(user.notices, 0);
    EXPECT_EQ(controller.GetClipLinks().Size(), 3u);

    controller.GetStringTable()[7] = "Base Layer";
    EXPECT_EQ(controller.StringFromID(7), "Base Layer");
    // An id missing from the table gives an empty string, not a failure.
    EXPECT_EQ(controller.StringFromID(8), "");

    AnimatorController& empty = Make<AnimatorController>(kMemAnimation);
    empty.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(empty.GetControllerConstant(), nullptr);
    EXPECT_EQ(empty.GetAnimationSetBindings(), nullptr) << "no constant, nothing to build";
}

TEST_F(AnimatorControllerTest, AClipChangeReachesUsersAndTheBindingsAreBuiltAfresh)
{
    AnimationClip& a = NewClip();
    AnimationClip& b = NewClip(true);
    AnimatorController& controller = NewController({&a, &b});
    controller.AwakeAfterLoad(kAwakeLoadedFromFile);
    ControllerUserProbe& first = Make<ControllerUserProbe>();
    ControllerUserProbe& second = Make<ControllerUserProbe>();
    first.Use(controller);
    second.Use(controller);

    // Waking a clip again stands for a change to it. The message runs through the clip's user list
    // to the controller and from there to both probes, one notice each.
    a.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(first.notices, 1);
    EXPECT_EQ(second.notices, 1);
    // The count is taken inside the notice, so the old bindings may be released only after the
    // users have been told.
    EXPECT_EQ(first.clipReads.back(), 2) << "the bindings still readable when users hear of it";
    AnimationSetBindings* rebuilt = controller.GetAnimationSetBindings();
    ASSERT_NE(rebuilt, nullptr) << "built again on request";
    // The new set has to point at the runtime clip that `a` has now, since one copied from the old
    // bindings could be out of date.
    EXPECT_EQ(rebuilt->animationSet->m_Clips[0].m_Clip, a.GetRuntimeClip());
    first.Use(controller);

    // A destroyed clip: its muscle clip leaves the set with it.
    DestroyObjectImmediate(&b);
    EXPECT_EQ(first.notices, 2);
    AnimationSetBindings* afterDestroy = controller.GetAnimationSetBindings();
    ASSERT_NE(afterDestroy, nullptr);
    // The slot of the destroyed clip stays, with nothing in it, so the indices of the other clips
    // do not shift: the count is still 2 while only one link is left.
    EXPECT_EQ(afterDestroy->animationSet->m_Clips[1].m_Clip, nullptr);
    EXPECT_EQ(afterDestroy->animationSet->m_ClipCount, 2u);
    EXPECT_EQ(afterDestroy->floatBindingCount, 3u) << "clip A's bindings only";
    EXPECT_EQ(controller.GetClipLinks().Size(), 1u);
    EXPECT_NE(controller.GetControllerConstant(), nullptr) << "the constant stays";
}

// Users can hold pointers into the constant and the bindings, so destruction has to tell them
// before it releases either. The recorded counts show that order: 2 layers and 1 clip at the first
// notice, then -1 for both at the second, when there is nothing left to read.
TEST_F(AnimatorControllerTest, DestructionTellsUsersWhileTheConstantStillExists)
{
    AnimationClip& a = NewClip();
    AnimatorController& controller = NewController({&a});
    controller.AwakeAfterLoad(kAwakeLoadedFromFile);
    ControllerUserProbe& user = Make<ControllerUserProbe>();
    user.Use(controller);
    DestroyObjectImmediate(&controller);
    EXPECT_EQ(user.notices, 2) << "from the controller's own part and from the shared part";
    // The first read both while they were there; by the second nothing was held.
    EXPECT_EQ(user.layerReads, (std::vector<int>{2, -1}));
    EXPECT_EQ(user.clipReads, (std::vector<int>{1, -1}));
    EXPECT_EQ(a.GetUserList().Size(), 0u) << "the clip link went with the controller";
}

TEST_F(AnimatorControllerTest, OverridesReplaceClipsByTheFirstMatchingEntry)
{
    AnimationClip& a = NewClip();
    AnimationClip& b = NewClip(true);
    AnimationClip& replacementA = NewClip(true);
    AnimationClip& other = NewClip();
    AnimationClip& inner = NewClip();
    // Listing `a` twice shows that replacement works by clip and not by position: a, b, a becomes
    // replacementA, b, replacementA.
    AnimatorController& base = NewController({&a, &b, &a});
    base.AwakeAfterLoad(kAwakeLoadedFromFile);

    AnimatorOverrideController& override = NewOverride(&base);
    AddOverride(override, &a, &replacementA);
    // This entry never takes effect, because the search stops at the entry above it.
    AddOverride(override, &a, &other);
    AddOverride(override, &b, nullptr);
    override.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_TRUE(override.IsRegisteredWithBase());
    EXPECT_EQ(override.GetControllerConstant(), base.GetControllerConstant());
    // The name is added after the override has woken and is still found through it, so the lookup
    // goes to the base and is not answered from a copy.
    base.GetStringTable()[3] = "Run";
    EXPECT_EQ(override.StringFromID(3), "Run");
    EXPECT_EQ(Ids(override.GetAnimationClips()),
              (std::vector<InstanceID>{replacementA.GetInstanceID(), b.GetInstanceID(), replacementA.GetInstanceID()}))
        << "the first entry applies at both places; an empty override keeps the original";
    // Only the replacements are to be linked, so b, which has none, leaves a 0 in its place.
    // Changes to an original clip arrive through the base, which links it already.
    EXPECT_EQ(Ids(override.GetClipsToLink()),
              (std::vector<InstanceID>{replacementA.GetInstanceID(), 0, replacementA.GetInstanceID()}));

    AnimationSetBindings* bindings = override.GetAnimationSetBindings();
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(bindings->animationSet->m_Clips[0].m_Clip, replacementA.GetRuntimeClip());
    EXPECT_EQ(bindings->animationSet->m_Clips[1].m_Clip, b.GetRuntimeClip());
    EXPECT_EQ(override.GetClipLinks().Size(), 2u) << "the overridden-by-nothing clip is followed by neither";
    EXPECT_EQ(b.GetUserList().Size(), 1u) << "only the base follows b";
    EXPECT_EQ(override.GetAnimationSetBindings(), bindings) << "built once";

    // An override of the override: the inner entries first.
    AnimatorOverrideController& outer = NewOverride(&override);
    // Never matches: the inner override has already turned each `a` into replacementA before the
    // outer entries are looked at. The next entry does match, giving other, b, other.
    AddOverride(outer, &a, &inner);
    AddOverride(outer, &replacementA, &other);
    // The outer override has not been woken, yet it answers, since the list is worked out from its
    // base on request.
    EXPECT_EQ(Ids(outer.GetAnimationClips()),
              (std::vector<InstanceID>{other.GetInstanceID(), b.GetInstanceID(), other.GetInstanceID()}));
    EXPECT_EQ(outer.GetControllerConstant(), base.GetControllerConstant());
}

TEST_F(AnimatorControllerTest, AnOverrideTellsItsUsersBeforeItsBindingsGo)
{
    AnimationClip& a = NewClip();
    AnimationClip& replacement = NewClip(true);
    AnimatorController& base = NewController({&a});
    base.AwakeAfterLoad(kAwakeLoadedFromFile);
    AnimatorOverrideController& override = NewOverride(&base);
    AddOverride(override, &a, &replacement);
    override.AwakeAfterLoad(kAwakeLoadedFromFile);
    ControllerUserProbe& user = Make<ControllerUserProbe>();
    user.Use(override);
    ASSERT_EQ(user.notices, 0);

    // The replacement clip changes: the held bindings are still readable
    // when the notice comes, and new ones are built on request.
    replacement.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(user.notices, 1);
    EXPECT_EQ(user.clipReads.back(), 1);
    // Takes up the rebuilt bindings, so that the next notice again has something to read.
    user.Use(override);
    ASSERT_NE(override.GetAnimationSetBindings(), nullptr);
    // The base changes (its clip does): the notice comes through the base.
    a.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(user.notices, 2);
    EXPECT_EQ(user.clipReads.back(), 1);
    // And when the base goes.
    user.Use(override);
    DestroyObjectImmediate(&base);
    // Destroying a controller gives a direct user two notices, but the user of an override hears
    // of its base going only once.
    EXPECT_EQ(user.notices, 3);
    EXPECT_EQ(user.clipReads.back(), 1);
    EXPECT_FALSE(override.IsRegisteredWithBase());
    EXPECT_EQ(override.GetAnimationSetBindings(), nullptr) << "no base, no bindings";
}

TEST_F(AnimatorControllerTest, ADestroyedOverrideTellsItsUsersBeforeItsBindingsGo)
{
    AnimationClip& a = NewClip();
    AnimatorController& base = NewController({&a});
    base.AwakeAfterLoad(kAwakeLoadedFromFile);
    // No entries are added, so the single clip read at the notice is the base's own, held in the
    // override's bindings.
    AnimatorOverrideController& override = NewOverride(&base);
    override.AwakeAfterLoad(kAwakeLoadedFromFile);
    ControllerUserProbe& user = Make<ControllerUserProbe>();
    user.Use(override);
    DestroyObjectImmediate(&override);
    // Stops the test here if no notice came, because front() on an empty vector is undefined.
    ASSERT_FALSE(user.clipReads.empty());
    EXPECT_EQ(user.clipReads.front(), 1) << "the bindings were still readable at the first notice";
    // The base outlives the override, so an entry left in its user list would point at a destroyed
    // object at the next change.
    EXPECT_EQ(base.GetUserList().Size(), 0u) << "the override left its base";
}

// An override based on another plays the innermost base's constant: when
// that base goes, the notice passes through the inner override (which built
// no bindings of its own) to the outer one and its users, while the constant
// is still readable.
TEST_F(AnimatorControllerTest, ABaseGoingReachesTheUsersOfAnOverrideOfAnOverride)
{
    AnimationClip& a = NewClip();
    AnimationClip& replacement = NewClip(true);
    AnimatorController& base = NewController({&a});
    base.AwakeAfterLoad(kAwakeLoadedFromFile);
    // Read beforehand, as the base can no longer be asked once it is destroyed.
    const int layers = static_cast<int>(base.GetControllerConstant()->m_LayerArray.Size());
    AnimatorOverrideController& inner = NewOverride(&base);
    inner.AwakeAfterLoad(kAwakeLoadedFromFile);
    AnimatorOverrideController& outer = NewOverride(&inner);
    AddOverride(outer, &a, &replacement);
    outer.AwakeAfterLoad(kAwakeLoadedFromFile);
    ControllerUserProbe& user = Make<ControllerUserProbe>();
    user.Use(outer);
    // Makes sure the outer override holds bindings before the base goes, otherwise the clip count
    // at the notice would prove nothing.
    ASSERT_NE(outer.GetAnimationSetBindings(), nullptr);
    ASSERT_EQ(outer.GetControllerConstant(), base.GetControllerConstant());

    DestroyObjectImmediate(&base);
    // The number of notices is left open; what matters is that the first one comes while
    // everything can still be read.
    ASSERT_GE(user.notices, 1) << "the outer override's user let go of the base's constant";
    EXPECT_EQ(user.layerReads.front(), layers) << "the constant was still readable at the first notice";
    EXPECT_EQ(user.clipReads.front(), 1) << "so were the outer override's bindings";
    // The outer override still has the inner one as its base, but the chain now ends there without
    // a constant.
    EXPECT_EQ(outer.GetControllerConstant(), nullptr);
    EXPECT_EQ(outer.GetAnimationSetBindings(), nullptr);
}

// Damaged data can make a chain of overrides come back to itself: each
// answers as one without a base, and the loop is reported once, instead of
// the chain being followed until the stack runs out.
TEST_F(AnimatorControllerTest, AChainOfOverridesThatComesBackToItselfAnswersEmpty)
{
    AnimationClip& a = NewClip();
    AnimationClip& replacement = NewClip(true);
    AnimatorController& base = NewController({&a});
    AnimatorOverrideController& first = NewOverride(&base);
    AnimatorOverrideController& second = NewOverride(&first);
    AddOverride(second, &a, &replacement);
    // Closes the loop: first leads to second, and second back to first. `base` is then out of
    // reach for both.
    first.GetBaseController() = &second;
    AnimatorOverrideController& itself = NewOverride(nullptr);
    itself.GetBaseController() = &itself;

    // Capturing starts after the chains are built, so only the questions below are counted.
    TestSupport::LogCapture log;
    for (AnimatorOverrideController* override : {&first, &second, &itself})
    {
        EXPECT_EQ(override->GetControllerConstant(), nullptr);
        EXPECT_TRUE(override->GetAnimationClips().Empty());
        EXPECT_TRUE(override->GetClipsToLink().Empty());
        EXPECT_EQ(override->StringFromID(1), "");
        EXPECT_EQ(override->GetAnimationSetBindings(), nullptr);
        EXPECT_EQ(override->GetControllerConstant(), nullptr) << "asked again";
    }
    // Six questions to each of three controllers make 18 calls but only 3 messages, so a
    // controller remembers that it has reported the loop.
    EXPECT_EQ(log.Count(), 3u) << "each controller that found itself again says so once";
    for (const TestSupport::LoggedEntry& entry : log.Entries())
        EXPECT_NE(entry.message.find("is its own base through its chain of controllers"), std::string::npos)
            << entry.message;

    // Mended, the chain answers again; asking for bindings without a
    // constant emptied the entries, as it does without a base.
    first.GetBaseController() = &base;
    // Nothing has to be woken or reset after the repair: being caught in a loop is found anew at
    // each question and not kept as a state.
    EXPECT_EQ(second.GetControllerConstant(), base.GetControllerConstant());
    // The original clip comes back because the entry was dropped during the loop; once it is added
    // again, the replacement applies.
    EXPECT_EQ(Ids(second.GetAnimationClips()), std::vector<InstanceID>{a.GetInstanceID()});
    AddOverride(second, &a, &replacement);
    EXPECT_EQ(Ids(second.GetAnimationClips()), std::vector<InstanceID>{replacement.GetInstanceID()});
    EXPECT_NE(second.GetAnimationSetBindings(), nullptr);
}

TEST_F(AnimatorControllerTest, WithoutABaseAnOverrideAnswersEmptyAndDropsItsEntries)
{
    AnimationClip& a = NewClip();
    AnimationClip& replacement = NewClip(true);
    AnimatorOverrideController& override = NewOverride(nullptr);
    AddOverride(override, &a, &replacement);
    ControllerUserProbe& user = Make<ControllerUserProbe>();
    // Use asks for the bindings, and that request alone is enough to drop the entries when there
    // is no constant to build from.
    user.Use(override);
    EXPECT_TRUE(override.GetOverrides().Empty()) << "asking for the bindings empties the entries";
    override.AwakeAfterLoad(kAwakeLoadedFromFile);
    // This differs from a plain controller, whose awake sends nothing.
    EXPECT_EQ(user.notices, 1) << "awake tells the users with or without a base";
    EXPECT_FALSE(override.IsRegisteredWithBase());
    EXPECT_EQ(override.GetControllerConstant(), nullptr);
    EXPECT_TRUE(override.GetAnimationClips().Empty());
    EXPECT_TRUE(override.GetClipsToLink().Empty());
    EXPECT_EQ(override.StringFromID(1), "");
    EXPECT_EQ(override.GetAnimationSetBindings(), nullptr);
    EXPECT_TRUE(override.GetOverrides().Empty()) << "the entries are emptied";

    // A base without a constant: clips come from the base, bindings do not.
    AnimatorController& bare = Make<AnimatorController>(kMemAnimation);
    bare.GetClipList().PushBack(PPtr<AnimationClip>(&a));
    AnimatorOverrideController& overBare = NewOverride(&bare);
    AddOverride(overBare, &a, &replacement);
    // The clip list has to be checked before the bindings are asked for, since that request drops
    // the entry which makes the replacement.
    EXPECT_EQ(Ids(overBare.GetAnimationClips()), std::vector<InstanceID>{replacement.GetInstanceID()});
    EXPECT_EQ(overBare.GetAnimationSetBindings(), nullptr);
    EXPECT_TRUE(overBare.GetOverrides().Empty());
}
} // namespace
