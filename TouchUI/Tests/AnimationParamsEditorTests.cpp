// The animation record and its editor: defaults and copies, then the editor
// drawn through recording editor fields and the immediate-mode GUI's
// stand-in (the engine has no immediate-mode GUI bodies to draw with), over
// subjects that are real objects on the kit's player bench: which rows each
// kind shows, edits landing in the record, the changed flag reaching the
// owning transition, the buttons that read and write the subject (a real
// transform, a real screen placement), and the caller errors, raised as the
// runtime's exceptions.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "TouchUI/Animation/AnimationLiterals.h"
#include "TouchUI/Animation/AnimationParams.h"
#include "TouchUI/Animation/KitoTransition.h"
#include "TouchUI/KitAliases.h"
#include "Runtime/Durnex/TestSupport/ScriptCallTestSupport.h"
#include "TouchUI/Tests/AnimationPlayerBench.h"
#include "TouchUI/TestSupport/RecordingEditorFields.h"

namespace AnimationParamsEditorTests
{
namespace
{
using namespace kit_test;
using OrvelEngine::Color;
using OrvelEngine::Vector3;
namespace Text = AnimationLiterals::EditorText;

// Matches whole entries, so callers pass the row type and the label together, such as "vector "
// followed by the label text.
bool Contains(const std::vector<std::string>& list, const std::string& entry)
{
    return std::find(list.begin(), list.end(), entry) != list.end();
}

using kit_player::AnimatedObject;

// Declaration order matters here: fields keeps hold of imgui and params points at transition, so
// both targets are built first and destroyed last. A draw reads its answers from the maps in
// fields and imgui and leaves its traces in fields.drawn and imgui.log, which the tests clear
// between draws.
class AnimationParamsEditorTest : public kit_player::AnimationPlayerBench
{
protected:
    AnimationParamsEditorTest() : AnimationPlayerBench("animation-params-editor") {}

    FakeEditorGui imgui;
    RecordingEditorFields fields{imgui};
    KitoTransition transition{"enter"};
    AnimationParams params{&transition};

    // A fatal failure while the bench starts ends SetUp there, and the framework then skips the
    // test body but still runs TearDown.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartAnimationBench({})); }
    void TearDown() override
    {
        // The transition is a fixture member and outlives TearDown, so it is finalized by hand
        // while the bench is still up.
        transition.Finalize();
        StopAnimationBench();
    }

    // Without a subject the editor gets a null game object, which the kinds drawn that way here
    // accept. Passing false for inspector selects the compact layout.
    void Draw(AnimationKind kind, AnimatedObject* subject = nullptr, bool inspector = true)
    {
        params.DrawEditor(kind, subject != nullptr ? subject->AsGameObject() : nullptr, &fields, inspector);
    }
    // The log position of the next control drawn after `entry`.
    size_t After(const std::string& entry, size_t steps = 1) const
    {
        // The first match wins, and steps of 0 gives the position of the entry itself. An entry
        // that is not in the log gives the log's size whatever steps is, so callers assert the
        // result against the size before they index with it.
        for (size_t i = 0; i < imgui.log.size(); ++i)
            if (imgui.log[i] == entry)
                return i + steps;
        return imgui.log.size();
    }
};

TEST_F(AnimationParamsEditorTest, ANewRecordIsAWhiteLinearToAndCopiesKeepTheirOwner)
{
    EXPECT_EQ(params.mode, AnimationMode::To);
    EXPECT_EQ(params.easing, EasingKind::Linear);
    EXPECT_EQ(params.delay, 0.0F);
    EXPECT_EQ(params.duration, 0.0F);
    // The three flags are joined, so one of them being set is enough to fail the check.
    EXPECT_FALSE(params.pingPong || params.restartOnRepeat || params.repeatDelay);
    for (const Color& c : {params.color(), params.colorB()})
        EXPECT_TRUE(c.r == 1.0F && c.g == 1.0F && c.b == 1.0F && c.a == 1.0F);
    for (const Vector3& v : {params.vectorA(), params.vectorB(), params.vectorC()})
        EXPECT_EQ(v, (Vector3{0, 0, 0}));
    EXPECT_EQ(params.numberA(), 0.0F);
    EXPECT_EQ(params.numberB(), 0.0F);
    EXPECT_EQ(params.textValue, "");
    EXPECT_EQ(params.get_Transition(), &transition);

    // The source belongs to a different transition, so the copy below can show that the values
    // move across while the owner does not: params must still answer with its own transition.
    KitoTransition other("exit");
    AnimationParams source(&other);
    source.mode = AnimationMode::By;
    source.easing = EasingKind::Spring;
    source.repeatDelay = true;
    // Written through the accessors vectorC and numberB, then read back after the copy as the
    // fields vector3 and float2, so this also pins down which storage the accessors stand for.
    source.vectorC() = Vector3{1, 2, 3};
    source.numberB() = 4.0F;
    source.textValue = "wave";
    params.Copy(source);
    EXPECT_EQ(params.get_Transition(), &transition);
    EXPECT_EQ(params.mode, AnimationMode::By);
    EXPECT_EQ(params.easing, EasingKind::Spring);
    EXPECT_TRUE(params.repeatDelay);
    EXPECT_EQ(params.vector3, (Vector3{1, 2, 3}));
    EXPECT_EQ(params.float2, 4.0F);
    EXPECT_EQ(params.textValue, "wave");
}

TEST_F(AnimationParamsEditorTest, LoopingTogglesOnlyForEndlessRunsAndEasingAndModeOnlyForTweens)
{
    // The kind numbers that count as tweens here. A kind added or renumbered in the enumeration
    // must be matched in this list, or the easing, mode and restart checks below go wrong for it.
    const int tweens[] = {1, 2, 3, 4, 9, 11, 15, 16, 17, 18, 19, 20};
    AnimatedObject& subject = NewObject("subject");
    // The loop also reaches the screen slide, which logs an error on a subject without a
    // placement. With one in place the error log can be expected to stay empty at the end.
    ASSERT_NE(GivePlacement(subject, Vector3{}), nullptr);
    for (int k = 0; k < kAnimationKindCount; ++k)
    {
        const bool tween = std::find(std::begin(tweens), std::end(tweens), k) != std::end(tweens);
        // A negative duration means an endless run. Kind 1 at -1 must show all three toggles plus
        // easing and mode; kind 0 at -1 shows the repeat delay and ping-pong toggles alone; at 1
        // neither shows a toggle.
        for (float duration : {1.0F, -1.0F})
        {
            // Both records grow from draw to draw. Left uncleared, a toggle drawn for the duration
            // of -1 would still be found when the next kind is drawn with 1.
            imgui.log.clear();
            fields.drawn.clear();
            params.duration = duration;
            Draw(static_cast<AnimationKind>(k), &subject);
            const std::string what = "kind " + std::to_string(k) + " duration " + std::to_string(duration);
            EXPECT_EQ(imgui.Has(std::string("toggle ") + Text::kRepeatDelay), duration < 0.0F) << what;
            EXPECT_EQ(imgui.Has(std::string("toggle ") + Text::kPingPong), duration < 0.0F) << what;
            EXPECT_EQ(imgui.Has(std::string("toggle ") + Text::kRestartOnRepeat), tween && duration < 0.0F) << what;
            EXPECT_EQ(Contains(fields.drawn, std::string("enum ") + Text::kEasing), tween) << what;
            EXPECT_EQ(Contains(fields.drawn, std::string("enum ") + Text::kMode), tween) << what;
            // Fatal on purpose, because the next two lines index the first two rows. The delay and
            // duration rows come first for all kinds.
            ASSERT_GE(fields.drawn.size(), 2U) << what;
            EXPECT_EQ(fields.drawn[0], std::string("float ") + Text::kDelay);
            EXPECT_EQ(fields.drawn[1], std::string("float ") + Text::kDuration);
        }
    }
    EXPECT_EQ(Logged(kLogKindError), std::vector<std::string>());
}

TEST_F(AnimationParamsEditorTest, EditsLandInTheRecordAndMarkTheTransitionOnlyWhenSomethingChanged)
{
    // The looping toggles are drawn for a negative duration, so without this the toggle answers
    // given further down would have no row to land in.
    params.duration = -2.0F;
    // No answers are set yet, so this draw shows that drawing alone raises neither the
    // transition's mark nor the GUI's changed flag.
    Draw(AnimationKind::Grow);
    EXPECT_FALSE(transition.customized);
    EXPECT_FALSE(imgui.changed);

    // Answers are keyed by the row's label and take the place of the value when that row is drawn.
    fields.floats[Text::kDelay] = 0.5F;
    fields.enums.insert_or_assign(Text::kEasing, BoxedEnum::Of(EasingKind::BounceOut));
    // The mode answer and the answer for the "to" vector land in one draw. The record starts in
    // To, which has a single destination row, so the new mode must be stored before the vector
    // rows are chosen for vector2 to receive its value.
    fields.enums.insert_or_assign(Text::kMode, BoxedEnum::Of(AnimationMode::FromTo));
    fields.vectors[Text::kVectorTo] = Vector3{2, 2, 2};
    imgui.toggleAnswers[Text::kPingPong] = true;
    imgui.toggleAnswers[Text::kRestartOnRepeat] = true;
    Draw(AnimationKind::Grow);
    EXPECT_EQ(params.delay, 0.5F);
    EXPECT_EQ(params.easing, EasingKind::BounceOut);
    EXPECT_EQ(params.mode, AnimationMode::FromTo);
    EXPECT_TRUE(params.pingPong);
    EXPECT_TRUE(params.restartOnRepeat);
    // No answer was given for this toggle, so its value must come through the draw untouched.
    EXPECT_FALSE(params.repeatDelay);
    EXPECT_EQ(params.vector2, (Vector3{2, 2, 2}));
    EXPECT_TRUE(transition.customized);
    EXPECT_TRUE(imgui.changed);
    const std::vector<std::string> tips(imgui.tooltips);
    EXPECT_TRUE(Contains(tips, Text::kPingPongTip));

    // A flag raised before the editor ran stays raised; the transition is
    // marked only for this record's own edits.
    transition.customized = false;
    // With the answers gone the next draw edits nothing, so a changed flag that is still up
    // afterwards can come only from the line that raises it before the draw.
    fields.floats.clear();
    fields.enums.clear();
    fields.vectors.clear();
    imgui.toggleAnswers.clear();
    imgui.changed = true;
    Draw(AnimationKind::Grow);
    EXPECT_TRUE(imgui.changed);
    EXPECT_FALSE(transition.customized);
}

TEST_F(AnimationParamsEditorTest, EachKindDrawsItsOwnValuesPerMode)
{
    // One draw to make and the rows it must end with, in drawing order. The common rows before
    // them are left out, since their number depends on the kind.
    struct Case
    {
        AnimationKind kind;
        AnimationMode mode;
        std::vector<std::string> fields;
    };
    const std::string mag = std::string("vector ") + Text::kMagnitude;
    // Kept without a row type because the wobble draws its oscillations as a vector and the swing
    // draws them as a float.
    const std::string osc = Text::kOscillations;
    const Case cases[] = {
        {AnimationKind::SpriteTint, AnimationMode::To, {std::string("color ") + Text::kColor}},
        {AnimationKind::TextAlpha, AnimationMode::FromTo, {std::string("color ") + Text::kColorFrom, std::string("color ") + Text::kColorTo}},
        {AnimationKind::KickRotation, AnimationMode::To, {mag}},
        {AnimationKind::WobblePosition, AnimationMode::To, {mag, "vector " + osc}},
        {AnimationKind::SwingRotation, AnimationMode::To, {mag, "float " + osc}},
        {AnimationKind::SoundVolume, AnimationMode::To, {std::string("float ") + Text::kVolume}},
        {AnimationKind::SoundPitch, AnimationMode::FromTo, {std::string("float ") + Text::kPitchFrom, std::string("float ") + Text::kPitchTo}},
        {AnimationKind::Slide, AnimationMode::By, {std::string("vector ") + Text::kVectorAmount}},
        {AnimationKind::Spin, AnimationMode::To, {std::string("vector ") + Text::kVectorDestination}},
        {AnimationKind::SpinEuler, AnimationMode::FromTo, {std::string("vector ") + Text::kVectorFrom, std::string("vector ") + Text::kVectorTo}},
        {AnimationKind::ClipPlay, AnimationMode::To, {std::string("text ") + Text::kClip, std::string("float ") + Text::kWeight}},
    };
    AnimatedObject& subject = NewObject("subject");
    for (const Case& c : cases)
    {
        fields.drawn.clear();
        imgui.log.clear();
        params.mode = c.mode;
        Draw(c.kind, &subject);
        // Takes as many entries from the end as the case lists. Counting from the front would not
        // work: a tween has easing and mode rows after delay and duration, and other kinds do not.
        const std::vector<std::string> own(fields.drawn.begin() + (fields.drawn.size() - c.fields.size()), fields.drawn.end());
        EXPECT_EQ(own, c.fields) << static_cast<int>(c.kind);
        // The buttons beside the vector fields: none in By.
        const int buttons = static_cast<int>(std::count(imgui.log.begin(), imgui.log.end(), std::string("button ") + Text::kSet));
        // One button belongs to each vector field that states an absolute value: Spin in To gives
        // 1, SpinEuler in FromTo gives 2, Slide in By gives 0. KickRotation also draws a vector,
        // but its magnitude has no button, so it gives 0.
        const int expected = c.kind == AnimationKind::Slide || c.kind == AnimationKind::Spin || c.kind == AnimationKind::SpinEuler
                                 ? (c.mode == AnimationMode::By ? 0 : (c.mode == AnimationMode::FromTo ? 2 : 1))
                                 : 0;
        EXPECT_EQ(buttons, expected) << static_cast<int>(c.kind);
    }

    // Not a kind: nothing beyond the common rows, and the flag is left as
    // the edits made it (cleared here).
    fields.drawn.clear();
    // Raised beforehand to show the difference from a real kind: there a flag that was already up
    // is put back after the draw, while here it ends up lowered.
    imgui.changed = true;
    // The count is one past the last kind, the nearest value that is not a kind.
    Draw(static_cast<AnimationKind>(kAnimationKindCount), &subject);
    EXPECT_EQ(fields.drawn.size(), 2U);
    EXPECT_FALSE(imgui.changed);
}

TEST_F(AnimationParamsEditorTest, TheButtonsTakeTheSubjectsValueOrShowTheFieldsOnIt)
{
    AnimatedObject& subject = NewObject("box");
    subject.SetLocalScale(Vector3{3, 4, 5});
    params.mode = AnimationMode::To;
    params.vector1 = Vector3{7, 7, 7};
    // No button is pressed in this first draw. It records the value handed to the row and the log
    // positions of the two buttons, which the later draws reuse.
    Draw(AnimationKind::Grow, &subject);
    EXPECT_EQ(fields.vectorsShown[Text::kVectorDestination], (Vector3{7, 7, 7}));
    EXPECT_FALSE(transition.customized);
    // The two buttons follow the field.
    const size_t useCurrent = After(std::string("field ") + Text::kVectorDestination);
    // Covers both indexes below, and also the case where the field was not found, since After then
    // returns the log's size.
    ASSERT_LT(useCurrent + 1, imgui.log.size());
    EXPECT_EQ(imgui.log[useCurrent], std::string("button ") + Text::kUseCurrent);
    EXPECT_EQ(imgui.log[useCurrent + 1], std::string("button ") + Text::kSet);

    // "Use current" copies the scale into the field and counts as an edit.
    imgui.log.clear();
    // Buttons are named by their position in the log, so the log has to be empty before each draw
    // for the position found above to point at the same button again.
    imgui.buttonsToPress = {useCurrent};
    Draw(AnimationKind::Grow, &subject);
    EXPECT_EQ(params.vector1, (Vector3{3, 4, 5}));
    EXPECT_TRUE(transition.customized);
    EXPECT_EQ(subject.LocalScale(), (Vector3{3, 4, 5}));

    // "Set" shows the field's value on the subject, without an edit.
    transition.customized = false;
    // Different from the subject's current scale of 3, 4, 5, so the check on the subject can tell
    // that the value was really written.
    params.vector1 = Vector3{1, 2, 1};
    imgui.log.clear();
    imgui.buttonsToPress = {useCurrent + 1};
    Draw(AnimationKind::Grow, &subject);
    EXPECT_EQ(subject.LocalScale(), (Vector3{1, 2, 1}));
    EXPECT_EQ(params.vector1, (Vector3{1, 2, 1}));
    EXPECT_FALSE(transition.customized);

    // On a screen slide the set button moves the placement and places it.
    ScreenPlacement* placement = GivePlacement(subject, Vector3{});
    ASSERT_NE(placement, nullptr);
    // Read after GivePlacement, which runs a player frame and so gets the first placing out of the
    // way. The button must then add exactly one.
    const int placedBefore = subject.counter->placements;
    params.vector1 = Vector3{100, -20, 5};
    imgui.log.clear();
    // The position found on the Grow draw still fits, because the screen slide in To has the same
    // rows before its vector field.
    imgui.buttonsToPress = {useCurrent + 1};
    Draw(AnimationKind::ScreenSlide, &subject);
    EXPECT_EQ(placement->screenOffset, (Vector3{100, -20, 5}));
    EXPECT_EQ(subject.counter->placements, placedBefore + 1);
    // The expected position comes from the placement's own conversion of the new offset, so the
    // check does not depend on the camera's scale. The subject must already be there without
    // another frame.
    const Vector3 placed = placement->ScreenToWorldPosition(Vector3{100, -20, 5});
    EXPECT_NEAR(subject.Position().x, placed.x, 1e-4F);
    EXPECT_NEAR(subject.Position().y, placed.y, 1e-4F);
    EXPECT_NEAR(subject.Position().z, placed.z, 1e-4F);
}

TEST_F(AnimationParamsEditorTest, AScreenSlideWithoutAPlacementLogsAndDrawsOnlyTheCommonRows)
{
    AnimatedObject& subject = NewObject("Loose Panel");
    // An edit made in the same draw that reports the missing placement. It must still be stored
    // and must still mark the transition, so the early way out may not skip that work.
    fields.floats[Text::kDuration] = 2.0F;
    Draw(AnimationKind::ScreenSlide, &subject);
    const std::vector<std::string> errors = Logged(kLogKindError);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0], std::string(Text::kNoPlacementBefore) + "Loose Panel" + Text::kNoPlacementAfter);
    EXPECT_EQ(params.duration, 2.0F);
    EXPECT_FALSE(Contains(fields.drawn, std::string("vector ") + Text::kVectorDestination));
    EXPECT_TRUE(transition.customized);
}

TEST_F(AnimationParamsEditorTest, TheClipRowClampsTheWeightAndTheCompactLayoutAddsItsSlider)
{
    // The weight of 3 is above the range and must be stored as 1. This draw uses the inspector
    // layout, so no slider may appear.
    fields.texts[Text::kClip] = "wave";
    fields.floats[Text::kWeight] = 3.0F;
    Draw(AnimationKind::ClipPlay);
    EXPECT_EQ(params.textValue, "wave");
    EXPECT_EQ(params.float1, 1.0F);
    EXPECT_FALSE(imgui.Has("slider 0.000000 1.000000 200.000000"));

    imgui.log.clear();
    fields.floats[Text::kWeight] = 0.5F;
    // The slider comes after the weight field and has the last word: the field answers 0.5, the
    // slider 0.25, and 0.25 is what the record keeps.
    imgui.sliderAnswer = 0.25F;
    Draw(AnimationKind::ClipPlay, nullptr, false);
    EXPECT_EQ(params.float1, 0.25F);
    // Steps of 0 gives the weight row itself, so the space and the slider are looked up at one and
    // two places behind it.
    const size_t weight = After(std::string("field ") + Text::kWeight, 0);
    ASSERT_LT(weight + 2, imgui.log.size());
    EXPECT_EQ(imgui.log[weight + 1], "space 15");
    EXPECT_EQ(imgui.log[weight + 2], "slider 0.000000 1.000000 200.000000");
    // The compact layout: a space after the delay, and rows around the easing.
    EXPECT_EQ(imgui.log[1], "space 0");
    EXPECT_TRUE(imgui.Has("end row"));
    EXPECT_TRUE(imgui.Has("begin row"));
}

TEST_F(AnimationParamsEditorTest, CallerErrorsRaiseTheRuntimesErrors)
{
    EXPECT_EQ(DurnexTest::RaisedClassName(DurnexTest::RaisedBy([&] { params.DrawEditor(AnimationKind::Slide, nullptr, nullptr, true); })),
              "System.NullReferenceException");
    // A record may be built without a transition, but drawing it raises the error even though the
    // fields are valid.
    AnimationParams orphan(nullptr);
    EXPECT_EQ(DurnexTest::RaisedClassName(DurnexTest::RaisedBy([&] { orphan.DrawEditor(AnimationKind::Slide, nullptr, &fields, true); })),
              "System.NullReferenceException");
    // The easing row is answered with a boxed AnimationMode. Unboxing checks the enum's type and
    // not just its number, so the draw raises a cast error.
    fields.enums.insert_or_assign(Text::kEasing, BoxedEnum::Of(AnimationMode::By));
    EXPECT_EQ(DurnexTest::RaisedClassName(DurnexTest::RaisedBy([&] { Draw(AnimationKind::Slide); })), "System.InvalidCastException");

    // Without an immediate-mode GUI nothing is drawn and the reason is logged.
    fields.enums.clear();
    fields.drawn.clear();
    // SetEditorGui hands back the GUI it replaces, which lets the null last for a single draw
    // before the old one is put back.
    EditorGui* installed = SetEditorGui(nullptr);
    Draw(AnimationKind::Slide);
    SetEditorGui(installed);
    EXPECT_TRUE(fields.drawn.empty());
    EXPECT_EQ(Logged(kLogKindError), (std::vector<std::string>{Text::kNoGui}));
}
} // namespace
} // namespace AnimationParamsEditorTests
