// Transitions on the kit's player bench: starting, ending and stopping
// element animations on a main subject and sub-subjects (real objects with
// real sprites, texts and materials, and a script counting the change
// messages), the kit's animator pumped by player frames on the kit's
// animation clock, the start and end delegates, and copying elements
// between transitions and groups.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "ScriptAPI/RenderingClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "TouchUI/Animation/AnimationKinds.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/TestSupport/EngineMeshContents.h"
#include "TouchUI/Tests/AnimationPlayerBench.h"

namespace KitoTransitionTests
{
namespace
{
using namespace kit_test;
using OrvelEngine::Color;
using OrvelEngine::Vector3;

// Appends S for each start and E for each end, so one string comparison checks both how often the
// delegates ran and in what order. The delegates carry a plain pointer to the log, so it must stay
// at its address while a watched transition can still call it.
struct TransitionLog
{
    std::string text;
    static void Started(void* self, KitoTransition*) { static_cast<TransitionLog*>(self)->text += "S"; }
    static void Ended(void* self, KitoTransition*) { static_cast<TransitionLog*>(self)->text += "E"; }
    void Watch(KitoTransition& t)
    {
        t.AddTransitionStartDelegate({this, &Started});
        t.AddTransitionEndDelegate({this, &Ended});
    }
};

using kit_player::AnimatedObject;

// Runs each test with one transition that is already watched by the log. The letters are not
// cleared between steps, so a later expectation such as "SESE" includes the runs before it.
class KitoTransitionTest : public kit_player::AnimationPlayerBench
{
protected:
    KitoTransitionTest() : AnimationPlayerBench("transitions") {}

    KitoTransition transition{"enter"};
    TransitionLog log;

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartAnimationBench({}));
        log.Watch(transition);
    }
    void TearDown() override
    {
        // The transition lets go of its running animations while they are
        // still there: the engine's stop frees every animation.
        transition.Finalize();
        StopAnimationBench();
    }

    // Sets only the duration and leaves the other settings as AddElement made them. The transition
    // keeps the record, and the returned pointer is for adjusting it before Start.
    AnimationParams* Element(AnimationKind kind, float duration)
    {
        AnimationParams* p = transition.AddElement(kind);
        p->duration = duration;
        return p;
    }
};

// Covers a subject that was never set and one already destroyed when it is set. In both cases not
// even the start delegate may run, and no animation may be left with the runner.
TEST_F(KitoTransitionTest, WithoutASubjectStartDoesNothing)
{
    Element(AnimationKind::Slide, 1.0F);
    transition.Start();
    EXPECT_EQ(log.text, "");
    AnimatedObject& gone = NewObject("gone");
    OrvelEngine::Object::DestroyImmediate(Durnex::Ref<OrvelEngine::Object>(gone.object));
    transition.set_MainSubject(gone.AsGameObject());
    transition.Start();
    EXPECT_EQ(log.text, "");
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
}

// No frame is pumped here, so both letters must come from inside Start itself. A caller waiting
// for the end delegate is therefore answered even when there is nothing to animate.
TEST_F(KitoTransitionTest, WithNothingUsableItStartsAndEndsInsideStart)
{
    AnimatedObject& plain = NewObject("plain");
    transition.set_MainSubject(plain.AsGameObject());
    transition.Start();
    EXPECT_EQ(log.text, "SE");
    // A sprite fade on an object without a sprite: skipped, its object pooled.
    Element(AnimationKind::SpriteTint, 1.0F);
    transition.Start();
    EXPECT_EQ(log.text, "SESE");
    EXPECT_EQ(AnimationRunner::get_pool(AnimationKind::SpriteTint)->get_Count(), 1);
    EXPECT_FALSE(transition.HasRunningAnimations());
}

// The two elements differ on purpose: the By slide is relative and must not lose the rest of its
// change when interrupted, while the tint has a fixed target and can go on from any colour.
TEST_F(KitoTransitionTest, ARestartStopsTheOldRunByJumpingToItsEndAndEndsItBeforeTheNewStart)
{
    AnimatedObject& box = NewObject("box", true);
    transition.set_MainSubject(box.AsGameObject());
    AnimationParams* by = Element(AnimationKind::Slide, 1.0F);
    by->mode = AnimationMode::By;
    by->vector1 = Vector3{10, 0, 0};
    AnimationParams* to = Element(AnimationKind::SpriteTint, 1.0F);
    to->colour1 = Color{0, 0, 0, 1};
    transition.Start();
    EXPECT_EQ(log.text, "S");
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    EXPECT_NEAR(box.Position().x, 5.0F, 1e-4F);
    // The slide is at 5 of 10 here. Restarting first completes it to 10 and reports E, then the
    // new run reports S and adds another 10, which gives the 20 checked at the end.
    transition.Start();
    EXPECT_EQ(log.text, "SES");
    // By completed its change; the colour stayed where it was and starts
    // over from there.
    EXPECT_NEAR(box.Position().x, 10.0F, 1e-4F);
    EXPECT_NEAR(box.sprite->color.r, 0.5F, 1e-4F);
    // One and a half seconds is longer than both one-second elements, so the second run finishes
    // within this single frame. The tint goes from 0.5 to exactly 0.
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.5F));
    EXPECT_EQ(log.text, "SESE");
    EXPECT_NEAR(box.Position().x, 20.0F, 1e-4F);
    EXPECT_EQ(box.sprite->color.r, 0.0F);
}

TEST_F(KitoTransitionTest, SubSubjectsReceiveOnlyTheColourAndAlphaFades)
{
    AnimatedObject& main = NewObject("main", true);
    AnimatedObject& sub = NewObject("sub", true, true);
    // The sub-subject has a sprite, a text and a material of its own, so every fade finds
    // something to work on. The separate material also lets the check below tell its animations
    // from those of the main subject.
    sub.sprite->GetComponent<OrvelEngine::MeshRenderer>()->set_sharedMaterial(
        Durnex::Ref<OrvelEngine::Material>(NewEngineMaterial(4, 4)));
    transition.set_MainSubject(main.AsGameObject());
    transition.AddSubSubject(sub.AsGameObject());
    for (int k = 0; k < kAnimationKindCount; ++k)
        if (k != static_cast<int>(AnimationKind::ClipPlay))
            Element(static_cast<AnimationKind>(k), 1.0F);
    transition.Start();
    // GetSubject does not return the same sort of object for every kind, so the set holds each
    // object of the sub-subject that an animation could name: the game object, sprite, text and
    // material.
    const std::set<const void*> subParts{sub.AsGameObject(), sub.sprite, sub.text,
                                         sub.sprite->GetComponent<OrvelEngine::MeshRenderer>()->get_sharedMaterial().Get()};
    int onSub = 0;
    for (KitoAnimation* a = AnimationRunner::get_active()->get_Head(); a != nullptr; a = a->get_next())
    {
        const void* subject = a->GetSubject();
        if (subParts.count(subject) != 0)
        {
            ++onSub;
            const int k = static_cast<int>(a->kind);
            // Kinds are compared by their position in the enum, so reordering AnimationKind means
            // changing these numbers. This check catches a kind that must not reach a sub-subject,
            // and the count after the loop catches one that failed to.
            EXPECT_TRUE(k == 1 || k == 2 || k == 3 || k == 18 || k == 19) << k;
        }
    }
    EXPECT_EQ(onSub, 5);
    EXPECT_EQ(sub.Position().x, 0.0F);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    // The slide and the other elements ran on the main subject in the same frame, so its counter
    // shows that position messages were being sent and that zero on the sub-subject is a real
    // result.
    EXPECT_EQ(sub.counter->positions, 0);
    EXPECT_GT(main.counter->positions, 0);

    // The main subject is not in the sub-subject list, so removing it must leave the one entry
    // alone.
    transition.RemoveSubSubject(main.AsGameObject());
    EXPECT_EQ(transition.get_SubSubjects()->get_Count(), 1);
    transition.RemoveSubSubject(sub.AsGameObject());
    EXPECT_EQ(transition.get_SubSubjects()->get_Count(), 0);
}

TEST_F(KitoTransitionTest, ALoopingElementOutlivesTheEndAndReportsItAgainWhenStopped)
{
    AnimatedObject& box = NewObject("box", true);
    transition.set_MainSubject(box.AsGameObject());
    // A negative duration makes the element loop, so it never finishes by itself and must not hold
    // back the end of the transition.
    AnimationParams* loop = Element(AnimationKind::Slide, -0.5F);
    loop->mode = AnimationMode::By;
    loop->vector1 = Vector3{1, 0, 0};
    Element(AnimationKind::SpriteTint, 1.0F);
    transition.Start();
    EXPECT_TRUE(transition.IsRunning());
    // Four frames of 0.2 s reach 0.8 s, short of the one-second tint, so only S is logged. The
    // next 0.25 s passes 1 s and the tint's finish brings the E.
    for (int i = 0; i < 4; ++i)
        ASSERT_NO_FATAL_FAILURE(FrameAfter(0.2F));
    EXPECT_EQ(log.text, "S");
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    EXPECT_EQ(log.text, "SE");
    // The two queries part here: IsRunning turns false once the end was reported, while
    // HasRunningAnimations stays true as long as the loop is alive. Code that must know whether
    // anything still moves needs the second.
    EXPECT_FALSE(transition.IsRunning());
    EXPECT_TRUE(transition.HasRunningAnimations());
    EXPECT_EQ(AnimationRunner::get_Count(), 1);
    // Stopping the leftover loop reports the end once more, without a new start, so an end
    // delegate can run twice for one Start. The second StopSafe finds nothing to stop and stays
    // silent.
    transition.StopSafe();
    EXPECT_EQ(log.text, "SEE");
    EXPECT_FALSE(transition.HasRunningAnimations());
    transition.StopSafe();
    EXPECT_EQ(log.text, "SEE");
}

// The slide goes from 0 to 4 in one second. It stands at 1 after 0.25 s, stays there through the
// paused 0.5 s, and reaches 2 after another 0.25 s, so paused time is not made up afterwards. End
// then sets exactly 4.
TEST_F(KitoTransitionTest, EndJumpsEveryAnimationToItsEndAndPauseHoldsThem)
{
    AnimatedObject& box = NewObject("box", true);
    transition.set_MainSubject(box.AsGameObject());
    AnimationParams* to = Element(AnimationKind::Slide, 1.0F);
    to->vector1 = Vector3{4, 0, 0};
    transition.Start();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    transition.Pause();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.5F));
    EXPECT_NEAR(box.Position().x, 1.0F, 1e-4F);
    transition.Unpause();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    EXPECT_NEAR(box.Position().x, 2.0F, 1e-4F);
    transition.End();
    EXPECT_EQ(box.Position().x, 4.0F);
    EXPECT_EQ(log.text, "SE");
    EXPECT_EQ(AnimationRunner::get_Count(), 0);
}

TEST_F(KitoTransitionTest, NodesAreReusedBetweenRuns)
{
    AnimatedObject& box = NewObject("box", true);
    transition.set_MainSubject(box.AsGameObject());
    Element(AnimationKind::Slide, 1.0F);
    Element(AnimationKind::SpriteTint, 1.0F);
    transition.Start();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(2.0F));
    EXPECT_EQ(transition.idleNodes->get_Count(), 2);
    // Both idle nodes move to the running list, and both come back after the run. If Start made
    // new nodes instead, the idle list would hold four at the end and grow with every run.
    transition.Start();
    EXPECT_EQ(transition.idleNodes->get_Count(), 0);
    EXPECT_EQ(transition.runningNodes->get_Count(), 2);
    ASSERT_NO_FATAL_FAILURE(FrameAfter(2.0F));
    EXPECT_EQ(transition.idleNodes->get_Count(), 2);
    EXPECT_EQ(log.text, "SESE");
}

// The end delegate calls Start while the ended run is still being reported, so the transition must
// already be ready for a new run when it calls its delegates.
TEST_F(KitoTransitionTest, AnEndDelegateMayStartTheTransitionAgain)
{
    struct Again
    {
        KitoTransition* t;
        int runs = 0;
        static void Go(void* self, KitoTransition* t)
        {
            auto* a = static_cast<Again*>(self);
            // The count goes up before the test, so the first and second ends start another run
            // and the third does not.
            if (++a->runs < 3)
                t->Start();
        }
    } again{&transition};
    // The log was added in SetUp and so hears each end before this delegate restarts the
    // transition. In the other order the next S would be written ahead of the E it follows.
    transition.AddTransitionEndDelegate({&again, &Again::Go});
    AnimatedObject& box = NewObject("box");
    transition.set_MainSubject(box.AsGameObject());
    Element(AnimationKind::Slide, 0.5F);
    transition.Start();
    // Each 0.5 s run needs two frames of 0.3 s, so the three runs take up all six frames.
    for (int i = 0; i < 6; ++i)
        ASSERT_NO_FATAL_FAILURE(FrameAfter(0.3F));
    EXPECT_EQ(again.runs, 3);
    EXPECT_EQ(log.text, "SESESE");
    EXPECT_FALSE(transition.HasRunningAnimations());
}

TEST_F(KitoTransitionTest, AnEndDelegateTakingOutADelegateSkipsAndRepeatsNoOther)
{
    // Screens parked by a transition let go of it from inside its end
    // callback: themselves or another screen.
    struct Listener
    {
        KitoTransition* t;
        std::string* heard;
        char letter;
        Listener* drops = nullptr;
        static void Ended(void* self, KitoTransition* t)
        {
            auto* l = static_cast<Listener*>(self);
            *l->heard += l->letter;
            // The delegate is built anew from the same object and function, so removal has to
            // match by that pair and not by the identity of the value first added.
            if (l->drops != nullptr)
                t->RemoveTransitionEndDelegate({l->drops, &Ended});
        }
    };
    struct Case
    {
        const char* what;
        int dropper;
        int dropped;
        const char* firstRun;
        const char* secondRun;
    };
    // Taking A out moves B and C one place down. A plain index loop would then skip B in the first
    // case and C in the second, giving "AC" and "AB". In the third case C is removed before its
    // turn and must not be heard even in that run.
    const Case cases[] = {
        {"A lets go of itself", 0, 0, "ABC", "BC"},
        {"B lets go of A before it", 1, 0, "ABC", "BC"},
        {"A lets go of C after it", 0, 2, "AB", "AB"},
    };
    AnimatedObject& plain = NewObject("plain");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        KitoTransition t("leave");
        t.set_MainSubject(plain.AsGameObject());
        std::string heard;
        Listener listeners[3] = {{&t, &heard, 'A'}, {&t, &heard, 'B'}, {&t, &heard, 'C'}};
        listeners[c.dropper].drops = &listeners[c.dropped];
        for (Listener& l : listeners)
            t.AddTransitionEndDelegate({&l, &Listener::Ended});
        // There are no elements, so the end delegates run inside Start and no frames are needed.
        t.Start();
        EXPECT_EQ(heard, c.firstRun);
        // The second run removes nobody, so it shows just which delegates are still registered.
        listeners[c.dropper].drops = nullptr;
        heard.clear();
        t.Start();
        EXPECT_EQ(heard, c.secondRun);
        t.Finalize();
    }
}

TEST_F(KitoTransitionTest, ADestroyedAnimatorLeavesTheTransitionNothingRunning)
{
    AnimatedObject& box = NewObject("box");
    transition.set_MainSubject(box.AsGameObject());
    Element(AnimationKind::Slide, 1.0F)->vector1 = Vector3{2, 0, 0};
    transition.Start();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(0.25F));
    ASSERT_TRUE(AnimationRunner::Exists());
    // Destroying the animator's game object takes the runner away in the middle of a run, with the
    // transition still holding nodes for an animation it no longer owns.
    OrvelEngine::Object::DestroyImmediate(
        Durnex::Ref<OrvelEngine::Object>(AnimationRunner::Instance()->get_ownerGameObject().Get()));
    EXPECT_FALSE(transition.IsRunning());
    // Its old animation may run for someone else now: stopping the
    // transition leaves it alone.
    Slide* other = Slide::Do(box.AsGameObject(), AnimationMode::To, &KitoAnimation::Linear, {}, {}, Vector3{9, 0, 0}, 1.0F, 0.0F);
    transition.StopSafe();
    EXPECT_TRUE(other->running);
    // The broken-off run is still closed by exactly one E, so code waiting for the end is not left
    // hanging. The Start that follows works again, with a new S and E.
    EXPECT_EQ(log.text, "SE");
    transition.Start();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(2.0F));
    EXPECT_EQ(log.text, "SESE");
}

TEST_F(KitoTransitionTest, ElementEditingMarksTheTransitionCustomized)
{
    KitoTransition fresh("idle");
    EXPECT_EQ(fresh.AddElement(), 0);
    EXPECT_EQ(fresh.animationKinds[0], AnimationKind::Slide);
    EXPECT_EQ(fresh.animationParams[0]->transition, &fresh);
    EXPECT_EQ(fresh.animationParams[0]->mode, AnimationMode::To);
    EXPECT_TRUE(fresh.customized);
    fresh.customized = false;
    // Setting the kind an element already has is no edit and leaves the flag down, and so does an
    // index with no element behind it.
    fresh.SetElementKind(0, AnimationKind::Slide);
    EXPECT_FALSE(fresh.customized);
    fresh.SetElementKind(5, AnimationKind::Spin);
    EXPECT_FALSE(fresh.customized);
    fresh.SetElementKind(0, AnimationKind::Spin);
    EXPECT_TRUE(fresh.customized);
    fresh.AddElement(AnimationKind::TextAlpha);
    const std::vector<std::string> names = fresh.GetElementNames();
    ASSERT_EQ(names.size(), 2U);
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // name begins with the element's index.
    EXPECT_EQ(names[0].rfind("0", 0), 0U);
    EXPECT_NE(names[0].find("Spin"), std::string::npos);
    EXPECT_NE(names[1].find("TextAlpha"), std::string::npos);
    fresh.RemoveElement(7);
    EXPECT_EQ(fresh.get_ElementCount(), 2);
    // The kinds and the parameter records are two lists matched by index, so removal has to close
    // the gap in both. TextAlpha moves from 1 to 0.
    fresh.RemoveElement(0);
    ASSERT_EQ(fresh.get_ElementCount(), 1);
    EXPECT_EQ(fresh.animationKinds[0], AnimationKind::TextAlpha);
}

// CopyFrom makes new records that point back to the copy. With shared records, editing or running
// one transition would affect the other. Delegates do not travel along, so the source's log stays
// empty.
TEST_F(KitoTransitionTest, CopiesKeepTheirOwnOwnersAndReportToTheirOwnTransition)
{
    AnimationParams* p = Element(AnimationKind::Slide, 1.0F);
    p->vector1 = Vector3{3, 0, 0};
    KitoTransition copy("copy");
    TransitionLog copyLog;
    copyLog.Watch(copy);
    // Raised beforehand so that the check shows CopyFrom lowering it.
    copy.customized = true;
    copy.CopyFrom(&transition);
    EXPECT_FALSE(copy.customized);
    ASSERT_EQ(copy.get_ElementCount(), 1);
    EXPECT_EQ(copy.animationParams[0]->transition, &copy);
    EXPECT_EQ(copy.animationParams[0]->vector1.x, 3.0F);
    EXPECT_NE(copy.animationParams[0].get(), transition.animationParams[0].get());
    AnimatedObject& box = NewObject("box");
    copy.set_MainSubject(box.AsGameObject());
    copy.Start();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.5F));
    EXPECT_EQ(copyLog.text, "SE");
    EXPECT_EQ(log.text, "");
}

TEST_F(KitoTransitionTest, GroupsCopyAcrossTheirTransitions)
{
    auto make = [](const char* name) { return std::make_shared<KitoTransition>(name); };
    TransitionGroup group({make("a"), make("b"), make("c")});
    EXPECT_EQ(group.GetNames(), (std::vector<std::string>{"a", "b", "c"}));
    // Adding an element marks "c" as customized, so the plain copy from "a" passes it over and its
    // element survives. With true the copy goes ahead anyway and "c" takes over the empty list of
    // "a".
    group.list[2]->AddElement();
    group.CopyToOthers(0);
    EXPECT_EQ(group.list[2]->get_ElementCount(), 1);
    group.CopyToOthers(0, true);
    EXPECT_EQ(group.list[2]->get_ElementCount(), 0);
    group.list[0]->AddElement(AnimationKind::Spin);
    // Now "b" is customized and skipped, while "c" receives the Spin element: the forced copy
    // before had cleared its mark.
    group.list[1]->customized = true;
    group.CopyToOthers(0);
    EXPECT_EQ(group.list[1]->get_ElementCount(), 0);
    EXPECT_EQ(group.list[2]->get_ElementCount(), 1);
    // No transition has index 9, so even a forced copy must do nothing.
    group.CopyToOthers(9, true);

    TransitionGroup other({make("x"), make("y")});
    // Unlike CopyToOthers, CopyTo does not spare a customized target: "x" is overwritten and its
    // mark cleared. Passing true leaves both targets marked. Transitions are paired by position,
    // and the targets keep their own names.
    other.list[0]->customized = true;
    group.CopyTo(&other);
    EXPECT_FALSE(other.list[0]->customized);
    EXPECT_FALSE(other.list[1]->customized);
    EXPECT_EQ(other.list[0]->animationKinds[0], AnimationKind::Spin);
    group.CopyTo(&other, true);
    EXPECT_TRUE(other.list[0]->customized);
    EXPECT_TRUE(other.list[1]->customized);
    EXPECT_EQ(other.list[0]->name, "x");

    TransitionGroup clone;
    clone.CloneFrom(&group, false);
    EXPECT_EQ(clone.GetNames(), group.GetNames());
    EXPECT_EQ(clone.list[2]->animationKinds[0], AnimationKind::Spin);
    // The cloned record must point to the clone's transition. Pointing to the source would tie it
    // to a transition that another group owns.
    EXPECT_EQ(clone.list[2]->animationParams[0]->transition, clone.list[2].get());
    other.CopySettingsFrom(&clone);
    EXPECT_EQ(other.list[1]->get_ElementCount(), 0);
}

// Settings read into a list that is already in use land in its own
// transitions: a running one keeps its subject and its delegates, the list
// takes the incoming length, and every record reports to its holder.
TEST_F(KitoTransitionTest, AdoptedSettingsLandInTheListsOwnTransitions)
{
    AnimatedObject& box = NewObject("box", true);
    auto make = [](const char* name) { return std::make_shared<KitoTransition>(name); };
    TransitionGroup working({make("in"), make("out"), make("spare")});
    KitoTransition* in = working.list[0].get();
    in->set_MainSubject(box.AsGameObject());
    log.Watch(*in);

    // Two incoming transitions meet a list of three, so "spare" has to go, while the first two
    // places take over names, flags and elements.
    std::vector<std::shared_ptr<KitoTransition>> incoming{make("enter"), make("leave")};
    AnimationParams* slide = incoming[0]->AddElement(AnimationKind::Slide);
    slide->mode = AnimationMode::By;
    slide->vector1 = Vector3{4, 0, 0};
    slide->duration = 1.0F;
    incoming[0]->customized = false;
    incoming[1]->customized = true;
    // Set opposite to the incoming value, so the later check proves that the flag was taken over
    // and not just left as it was.
    in->customized = true;
    working.AdoptSettings(incoming);

    ASSERT_EQ(working.list.size(), 2U);
    EXPECT_EQ(working.list[0].get(), in);
    EXPECT_EQ(working.GetNames(), (std::vector<std::string>{"enter", "leave"}));
    EXPECT_FALSE(in->customized);
    EXPECT_TRUE(working.list[1]->customized);
    ASSERT_EQ(in->get_ElementCount(), 1);
    // The record is a copy, so later changes to the incoming settings do not reach the working
    // list.
    EXPECT_NE(in->GetElementParams(0), slide);
    EXPECT_EQ(in->GetElementParams(0)->get_Transition(), in);
    // The subject and the log were attached before the adoption and are not set again, so the
    // movement to 4 and the "SE" show that both were kept.
    in->Start();
    ASSERT_NO_FATAL_FAILURE(FrameAfter(1.0F));
    EXPECT_NEAR(box.Position().x, 4.0F, 1e-4F);
    EXPECT_EQ(log.text, "SE");
    // Adopting the list it already holds changes nothing.
    working.AdoptSettings(working.list);
    // Source and target are the same transitions in that call, so clearing the elements before
    // copying them would have left none.
    EXPECT_EQ(in->get_ElementCount(), 1);
    EXPECT_TRUE(working.list[1]->customized);
}
} // namespace
} // namespace KitoTransitionTests
