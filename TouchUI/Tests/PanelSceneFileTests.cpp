// Panels as scenes carry them: a panel written to disk by our scene writer
// with its transition list (transitions, their elements and every field of
// the element records), loaded by the player's level load, and its saved
// slide played over the real engine on the kit's replaceable clock.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "TouchUI/Animation/AnimationScriptCalls.h"
#include "TouchUI/Animation/AnimationRunner.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/Input/UIManager.h"
#include "TouchUI/KitLiterals.h"
#include "TouchUI/Panels/InteractivePanel.h"
#include "TouchUI/Panels/UIPanelBase.h"
#include "TouchUI/Tests/KitSceneLoadFixture.h"

namespace PanelSceneFileTests
{
namespace
{
using namespace kit_test;
using OrvelEngine::Color;
using OrvelEngine::Vector3;

// A function-local static handed out by reference: tests move time with `KitClock() +=`, and the
// clock installed in SetUp reads the same variable. It is not set back between tests, so a test
// may rely on differences only, not on the value being 100 at its start.
float& KitClock()
{
    static float s_Now = 100.0F;
    return s_Now;
}

// Both callbacks get the log back through the untyped `self`, so an entry has to be registered
// with the address of an EndLog, and that log has to live for as long as the callback can still be
// called.
struct EndLog
{
    int transitionEnds = 0;
    // Keeps the pointers rather than a count, so one comparison shows both which transition ended
    // and that it was told once.
    std::vector<KitoTransition*> oneShots;
    static void TransitionEnded(void* self, KitoTransition*) { ++static_cast<EndLog*>(self)->transitionEnds; }
    static void OneShot(void* self, UIPanelBase*, KitoTransition* t) { static_cast<EndLog*>(self)->oneShots.push_back(t); }
};

// Every field of an element record, none at its default.
void FillRecord(AnimationParams& p)
{
    // These values are only written and read back, not played. Neighbouring fields differ as well
    // (colour channels 0.1 to 0.8, vector components 1 to 9), so two fields swapped on either side
    // of the file show up as a mismatch.
    p.mode = AnimationMode::FromTo;
    p.delay = 0.25F;
    p.duration = -2.0F;
    p.pingPong = true;
    p.restartOnRepeat = true;
    p.repeatDelay = true;
    p.easing = EasingKind::BounceOut;
    p.colour1 = Color{0.1F, 0.2F, 0.3F, 0.4F};
    p.colour2 = Color{0.5F, 0.6F, 0.7F, 0.8F};
    p.vector1 = Vector3{1, 2, 3};
    p.vector2 = Vector3{4, 5, 6};
    p.vector3 = Vector3{7, 8, 9};
    p.float1 = 1.5F;
    p.float2 = -2.5F;
    p.textValue = "wave of the hand, longer than a short string";
}

// Compares with no tolerance: a float that went to the file and back has to be the same float.
// Taking the channels one by one makes a failure name the channel.
void ExpectColor(Color actual, Color expected)
{
    EXPECT_EQ(actual.r, expected.r);
    EXPECT_EQ(actual.g, expected.g);
    EXPECT_EQ(actual.b, expected.b);
    EXPECT_EQ(actual.a, expected.a);
}

// The counterpart of FillRecord, with the same literals. The two have to change together: a field
// added to FillRecord alone would be written but not checked.
void ExpectRecord(const AnimationParams& p)
{
    EXPECT_EQ(p.mode, AnimationMode::FromTo);
    EXPECT_EQ(p.delay, 0.25F);
    EXPECT_EQ(p.duration, -2.0F);
    EXPECT_TRUE(p.pingPong);
    EXPECT_TRUE(p.restartOnRepeat);
    EXPECT_TRUE(p.repeatDelay);
    EXPECT_EQ(p.easing, EasingKind::BounceOut);
    ExpectColor(p.colour1, Color{0.1F, 0.2F, 0.3F, 0.4F});
    ExpectColor(p.colour2, Color{0.5F, 0.6F, 0.7F, 0.8F});
    EXPECT_EQ(p.vector1, (Vector3{1, 2, 3}));
    EXPECT_EQ(p.vector2, (Vector3{4, 5, 6}));
    EXPECT_EQ(p.vector3, (Vector3{7, 8, 9}));
    EXPECT_EQ(p.float1, 1.5F);
    EXPECT_EQ(p.float2, -2.5F);
    EXPECT_EQ(p.textValue, "wave of the hand, longer than a short string");
}

// Writes a scene, loads it through the running engine and steps frames by hand. The clock belongs
// to the test, so positions can be worked out exactly and no test waits for real time.
class PanelSceneFileTest : public KitSceneLoadFixture
{
protected:
    void SetUp() override
    {
        // The UI manager instance, the input lock and the runner's state are static and outlive a
        // test. They are reset before the runtime starts, so a lock or an animation left by an
        // earlier test can't reach this one.
        UIManager::ClearInstance();
        UIManager::blockInputCount = 0;
        UIManager::blockInput = false;
        AnimationRunner::ClearState();
        StartSceneRuntime(&RegisterTouchUIScriptImage);
        // The lambda captures nothing and asks KitClock on each call, so a step made in a test is
        // seen by the next frame.
        SetAnimationClock([] { return KitClock(); });
    }
    void TearDown() override
    {
        // The test's clock and the runner's animations go while the runtime is still up. With the
        // runtime stopped first, the runner would still hold animations on objects of that
        // runtime.
        SetAnimationClock(nullptr);
        AnimationRunner::ClearState();
        StopSceneRuntime();
        UIManager::ClearInstance();
    }

    // A scene of one panel whose enter-forward transition slides it up by
    // 100 units, linearly, in half a second.
    void WriteSlidingPanel()
    {
        // The object is made with its active flag off and gets it only once the transition is
        // filled in, just before writing, so the file holds an active object with a complete
        // panel.
        SceneFileBuilder scene;
        GameObject& holder = scene.MakeGameObject("Panel", Vector3f(0, 0, 0), false);
        Panel& written = AddWrittenScript<Panel>(scene, holder, "Panel");
        // AddElement returns the record the transition itself holds, so the fields set through
        // this pointer are the ones that reach the file.
        AnimationParams* slide = written.GetTransition(kPanelEnterForward)->AddElement(AnimationKind::Slide);
        slide->mode = AnimationMode::By;
        slide->easing = EasingKind::Linear;
        slide->duration = 0.5F;
        slide->vector1 = Vector3{0, 100, 0};
        holder.SetActiveFlagInternal(true);
        // A fatal assertion leaves only this method, not the test that called it. That is why
        // callers wrap the call in ASSERT_NO_FATAL_FAILURE; without it they would go on to load a
        // file that may not be there.
        ASSERT_TRUE(scene.Write(m_Folder.File("menu.scene")));
    }

    // Goes from the script object to its native component and on to the game object's transform,
    // so the tests read the position the engine holds. Gives null when the script has no native
    // side or no game object; callers check before use.
    static Transform* TransformOf(UIPanelBase& panel)
    {
        auto* native = static_cast<Component*>(static_cast<::Object*>(GetScriptObjectNativePtr(&panel)));
        return native != nullptr && native->GetGameObjectPtr() != nullptr ? native->GetGameObjectPtr()->GetTransform() : nullptr;
    }
};

TEST_F(PanelSceneFileTest, ASavedSlideIsHalfWayAfterHalfItsTimeAndRunsTheEndCallbacksAtItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(WriteSlidingPanel());
    LoadScene("menu.scene");
    Panel* panel = Loaded<Panel>("Panel");
    ASSERT_NE(panel, nullptr);
    Transform* transform = TransformOf(*panel);
    ASSERT_NE(transform, nullptr);
    KitoTransition* enter = panel->GetTransition(kPanelEnterForward);
    ASSERT_NE(enter, nullptr);
    // Exactly one element: with none the panel would end its enter at once, and with a second the
    // distances below would no longer follow from the saved slide alone.
    ASSERT_EQ(enter->get_ElementCount(), 1);

    EndLog log;
    // Two separate routes are watched: the delegate on the transition itself, and the panel's
    // one-shot callback, which is told the transition that ended.
    enter->AddTransitionEndDelegate({&log, &EndLog::TransitionEnded});
    panel->AddOneShotEndCallback({&log, &EndLog::OneShot});
    panel->Enter();
    EXPECT_TRUE(panel->get_IsTransitioning());
    // The slide is linear and moves by 100 in 0.5 seconds: 0.25 / 0.5 = 0.5 of the way, so y is
    // 50. Moving the clock changes no position by itself; Frame lets the runner read it.
    KitClock() += 0.25F;
    Frame();
    EXPECT_NEAR(transform->GetLocalPosition().y, 50.0F, 1e-3F);
    EXPECT_EQ(log.transitionEnds, 0);
    EXPECT_TRUE(log.oneShots.empty());
    EXPECT_TRUE(panel->get_IsTransitioning());

    // The second quarter brings the elapsed time to 0.5, the full duration. The end value, both
    // callbacks and the cleared state are all expected from this one frame.
    KitClock() += 0.25F;
    Frame();
    EXPECT_FLOAT_EQ(transform->GetLocalPosition().y, 100.0F);
    EXPECT_EQ(transform->GetLocalPosition().x, 0.0F);
    EXPECT_EQ(log.transitionEnds, 1);
    // Equality with a one-entry list also rules out a second call and a call with some other
    // transition.
    EXPECT_EQ(log.oneShots, (std::vector<KitoTransition*>{enter}));
    EXPECT_FALSE(panel->get_IsTransitioning());
    EXPECT_FALSE(enter->HasRunningAnimations());
    EXPECT_EQ(ExceptionMessages(), std::vector<std::string>());
}

// A copy of a loaded panel (written and read back by the engine's cloning)
// has transitions of its own that move only the copy.
TEST_F(PanelSceneFileTest, AClonedPanelRunsItsOwnCopyOfTheSavedTransitions)
{
    ASSERT_NO_FATAL_FAILURE(WriteSlidingPanel());
    LoadScene("menu.scene");
    Panel* original = Loaded<Panel>("Panel");
    ASSERT_NE(original, nullptr);
    Transform* originalTransform = TransformOf(*original);
    ASSERT_NE(originalTransform, nullptr);
    // The whole game object is cloned, not only the script, so the copy has a transform of its own
    // for its slide to move.
    auto* cloneObject = static_cast<GameObject*>(CloneObject(&originalTransform->GetGameObject()));
    ASSERT_NE(cloneObject, nullptr);
    std::vector<Panel*> panels = AllLoaded<Panel>("Panel");
    ASSERT_EQ(panels.size(), 2U);
    // The order in which the panels are listed is not relied on: whichever entry is not the
    // original is the clone. The assertion after it fails if both entries were the same panel.
    Panel* clone = panels[0] == original ? panels[1] : panels[0];
    ASSERT_NE(clone, original);
    KitoTransition* enter = clone->GetTransition(kPanelEnterForward);
    ASSERT_NE(enter, nullptr);
    EXPECT_NE(enter, original->GetTransition(kPanelEnterForward));
    ASSERT_EQ(enter->get_ElementCount(), 1);
    // The element's values are copied, but its link back has to lead to the clone's transition. A
    // link copied as it stands would tie the clone's element to the original panel.
    EXPECT_EQ(enter->GetElementParams(0)->vector1, (Vector3{0, 100, 0}));
    EXPECT_EQ(enter->GetElementParams(0)->get_Transition(), enter);
    // Cloning must leave the source as it was: its transition still has one element, neither lost
    // nor doubled.
    ASSERT_EQ(original->GetTransition(kPanelEnterForward)->get_ElementCount(), 1);

    clone->Enter();
    // The full duration in a single step: the slide has to land on 100 without any frame in
    // between.
    KitClock() += 0.5F;
    Frame();
    EXPECT_FLOAT_EQ(TransformOf(*clone)->GetLocalPosition().y, 100.0F);
    // The original was not entered, so it stays at 0. Were the elements shared between the two,
    // this is where it would show.
    EXPECT_EQ(originalTransform->GetLocalPosition().y, 0.0F);
    EXPECT_FALSE(clone->get_IsTransitioning());
    EXPECT_EQ(ExceptionMessages(), std::vector<std::string>());
}

// The whole list round trips: names, kinds in order, every record field,
// the customized flags and the per-role input locks; the loaded panel's
// working transitions are its own, owned by it.
TEST_F(PanelSceneFileTest, TheTransitionListAndItsElementRecordsRoundTripThroughTheSceneFile)
{
    {
        // The builder lives only in this block. It is gone before the scene is loaded, so what is
        // checked below comes from the file and not from the written objects.
        SceneFileBuilder scene;
        GameObject& holder = scene.MakeGameObject("Panel", Vector3f(0, 0, 0), false);
        InteractivePanel& written = AddWrittenScript<InteractivePanel>(scene, holder, "InteractivePanel");
        written.panelIndex = 3;
        // Roles 1 and 3 only, so the flags read back as false, true, false, true; flags shifted by
        // one place would fail the comparison.
        written.blockInputWhileRunning[1] = true;
        written.blockInputWhileRunning[3] = true;
        written.GetTransition(kPanelExitForward)->name = "Fold away";
        KitoTransition* hover = written.GetTransition(InteractivePanel::kNormalToHover);
        // The first element has every field set and the second only its duration. Read back, the
        // second has to show defaults elsewhere, which also proves that nothing of the first
        // record ran over into it.
        FillRecord(*hover->AddElement(AnimationKind::SpriteAlpha));
        hover->AddElement(AnimationKind::Spin)->duration = 0.75F;
        // Set by hand on this transition only. The hover transition is expected to be customized
        // below although its flag is not touched here: adding elements to it is enough.
        written.GetTransition(InteractivePanel::kDragToNormal)->customized = true;
        holder.SetActiveFlagInternal(true);
        ASSERT_TRUE(scene.Write(m_Folder.File("menu.scene")));
    }
    LoadScene("menu.scene");
    InteractivePanel* panel = Loaded<InteractivePanel>("InteractivePanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->panelIndex, 3);
    EXPECT_EQ(std::vector<bool>(panel->blockInputWhileRunning, panel->blockInputWhileRunning + kPanelRoleCount),
              (std::vector<bool>{false, true, false, true}));
    // Fatal, because the checks below reach transitions by index and follow the pointers they get.
    ASSERT_EQ(panel->transitions.list.size(), static_cast<size_t>(InteractivePanel::kTransitionCount));
    EXPECT_EQ(panel->GetTransition(kPanelExitForward)->name, "Fold away");
    // A transition that was not renamed keeps the kit's own name, so the new name went to one
    // transition and not to its neighbours.
    EXPECT_EQ(panel->GetTransition(kPanelEnterForward)->name, KitLiterals::kPanelBringIn);

    KitoTransition* hover = panel->GetTransition(InteractivePanel::kNormalToHover);
    ASSERT_EQ(hover->get_ElementCount(), 2);
    // Kinds and records are matched by index, so the order matters as much as the content:
    // SpriteAlpha belongs to record 0 and Spin to record 1.
    EXPECT_EQ(hover->animationKinds, (std::vector<AnimationKind>{AnimationKind::SpriteAlpha, AnimationKind::Spin}));
    EXPECT_TRUE(hover->customized);
    EXPECT_TRUE(panel->GetTransition(InteractivePanel::kDragToNormal)->customized);
    EXPECT_FALSE(panel->GetTransition(InteractivePanel::kToDrag)->customized);
    ExpectRecord(*hover->GetElementParams(0));
    EXPECT_EQ(hover->GetElementParams(1)->duration, 0.75F);
    EXPECT_EQ(hover->GetElementParams(1)->mode, AnimationMode::To);
    ExpectColor(hover->GetElementParams(1)->colour1, Color{1, 1, 1, 1});
    // Each record reports to the transition that holds it.
    EXPECT_EQ(hover->GetElementParams(0)->get_Transition(), hover);
    EXPECT_EQ(hover->GetElementParams(1)->get_Transition(), hover);
    // The saved forms are let go once read.
    EXPECT_EQ(panel->savedTransitions.Get(), nullptr);
    EXPECT_EQ(hover->savedParams.Get(), nullptr);
    EXPECT_EQ(ExceptionMessages(), std::vector<std::string>());
}

// A transition record read from a damaged scene: more kinds than records
// gives the missing records their defaults; a record without its lists
// keeps the elements it has.
TEST_F(PanelSceneFileTest, ATransitionRecordWithMissingElementRecordsReadsThemAsDefaults)
{
    // Stands in for the loader without a scene: the saved fields are filled by hand and the hook
    // that turns them into working ones is called directly. That allows lists whose lengths don't
    // agree.
    Durnex::Ref<KitoTransition> record = Durnex::New<KitoTransition>();
    record->savedName = Durnex::NewString("Torn");
    record->savedKinds = Durnex::Array<AnimationKind>::New(2);
    (*record->savedKinds)[0] = AnimationKind::Grow;
    (*record->savedKinds)[1] = AnimationKind::TextTint;
    record->savedParams = Durnex::Array<Durnex::Ref<AnimationParams>>::New(1);
    Durnex::Ref<AnimationParams> saved = Durnex::New<AnimationParams>();
    saved->duration = 2.0F;
    saved->savedTextValue = Durnex::NewString("grow");
    // The element's own hook turns savedTextValue into textValue. It has to run before the
    // transition's hook below takes the record over, or the text would not be there yet.
    saved->OnAfterDeserialize();
    (*record->savedParams)[0] = saved;
    record->OnAfterDeserialize();

    EXPECT_EQ(record->name, "Torn");
    // The kinds decide the count: two kinds and one record give two elements. Element 0 takes the
    // saved record with its duration of 2, element 1 gets a fresh one with duration 0 and mode To.
    ASSERT_EQ(record->get_ElementCount(), 2);
    ASSERT_EQ(record->animationParams.size(), 2U);
    EXPECT_EQ(record->GetElementParams(0)->duration, 2.0F);
    EXPECT_EQ(record->GetElementParams(0)->textValue, "grow");
    EXPECT_EQ(record->GetElementParams(1)->duration, 0.0F);
    EXPECT_EQ(record->GetElementParams(1)->mode, AnimationMode::To);
    // The record made up for the missing one needs its link to the transition just as a saved one
    // does.
    EXPECT_EQ(record->GetElementParams(1)->get_Transition(), record.Get());
    EXPECT_EQ(record->savedKinds.Get(), nullptr);

    // No lists at all: the elements stay.
    record->OnAfterDeserialize();
    // The first read let the saved lists go, so the second call finds none. Taking that as an
    // empty list would have dropped both elements.
    EXPECT_EQ(record->get_ElementCount(), 2);
    EXPECT_EQ(record->name, "Torn");
}
} // namespace
} // namespace PanelSceneFileTests
