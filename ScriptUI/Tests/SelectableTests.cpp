// The selectable base, its navigation settings and transition records, the
// button, the colour tweens on real time and the toggles with their groups,
// built through the script API and run on the time manager's frames.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>
#include "Platform/ScriptRuntime/ScriptCoroutine.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/TestSupport/TriggerControllerRig.h"
#include "Runtime/Graphics/Sprite.h"
#include "ScriptAPI/AnimationClasses.h"
#include "ScriptAPI/ScriptBinding.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Controls/UIButton.h"
#include "ScriptUI/TestSupport/ControlTestFixture.h"

namespace SelectableTests
{
using namespace UITestScene;
using ScriptUI::NavDirection;
using ScriptUI::NavigationMode;
using ScriptUI::PointerButton;
using ScriptUI::Selectable;
using ScriptUI::SelectableState;
using ScriptUI::SelectableTransition;

// The listeners are bound as template arguments, as in Create<&CountClick>, so they can carry no
// state of their own. The count lives in a function static that the listener and the tests both
// reach.
int32_t& Clicks()
{
    static int32_t s_Clicks = 0;
    return s_Clicks;
}
void CountClick() { ++Clicks(); }

// The button a listener switches off.
Ref<ScriptUI::UIButton>& ListenerTarget()
{
    // The static holds a reference from one test into the next unless it is cleared, so a test
    // that sets it puts it back to null once the submit is done.
    static Ref<ScriptUI::UIButton> s_Target;
    return s_Target;
}
void SwitchTargetOff() { ListenerTarget()->set_interactable(false); }

// One list serves both report functions, so it records the order in which different toggles
// raised, not just what each one raised.
std::vector<std::string>& ToggleReports()
{
    static std::vector<std::string> s_Reports;
    return s_Reports;
}

namespace
{
class SelectableTest : public ControlFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first. The count and the reports outlive a test, so they are
        // cleared here; the button and toggle fixtures call this SetUp before they add their own
        // objects.
        ControlFixture::SetUp();
        Clicks() = 0;
        ToggleReports().clear();
    }
    // With the default size the control's right edge lies 10 from its centre, which the worked
    // numbers in the tests below build on.
    Ref<Selectable> Make(const char* name, float x, float y) { return MakeControl<Selectable>(name, E::Vector2{x, y}); }
    Ref<E::GameObject> MakeRouter()
    {
        // The router is handed back as a plain holder object. The tests fetch the component
        // through get_activeRouter, as the controls themselves need an active one to select.
        Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Router"));
        holder->AddComponent<ScriptUI::UIEventRouter>();
        return holder;
    }
};

TEST_F(SelectableTest, TheRecordsStartWithTheirDefaultsAndReadDataUnderTheirFormerNames)
{
    const ScriptUI::TransitionColors colours = ScriptUI::TransitionColors::get_DefaultColors();
    EXPECT_FLOAT_EQ(colours.normalColor.r, 1.0F);
    // The expected channels are written as fractions of 255, so 245 / 255 is about 0.961 and 200 /
    // 255 about 0.784. Later fade tests rely on these gaps from 1.0 to tell the states apart.
    EXPECT_FLOAT_EQ(colours.highlightedColor.g, 245.0F / 255.0F);
    EXPECT_FLOAT_EQ(colours.pressedColor.b, 200.0F / 255.0F);
    EXPECT_FLOAT_EQ(colours.disabledColor.r, 200.0F / 255.0F);
    EXPECT_FLOAT_EQ(colours.disabledColor.a, 128.0F / 255.0F);
    EXPECT_FLOAT_EQ(colours.tintMultiplier, 1.0F);
    EXPECT_FLOAT_EQ(colours.fadeDuration, 0.1F);
    Ref<Selectable> control = Make("Control", 0, 0);
    EXPECT_EQ(control->navigation.mode, NavigationMode::Automatic);
    EXPECT_EQ(control->transition, static_cast<int32_t>(SelectableTransition::Colors));
    EXPECT_TRUE(control->interactable);
    EXPECT_TRUE(control->highlightGraphic) << "Awake took the object's graphic";
    Ref<ScriptUI::TransitionTriggers> triggers = control->get_animationTriggers();
    // The names' text is left open here; the check is that a fresh record has some name for each
    // of the four states.
    for (Ref<System::String> name : {triggers->normalTrigger, triggers->highlightedTrigger, triggers->pressedTrigger, triggers->disabledTrigger})
        EXPECT_FALSE(Durnex::StringToUtf8(name).empty());

    // This is the metadata image that classes are looked up in by name, not the Image control of
    // the same name.
    Durnex::Image* image = Durnex::FindOpenImage(kScriptUIImageName);
    Durnex::Class* former = Durnex::ClassOf<E::Serialization::FormerlySerializedAsAttribute>();
    const struct
    {
        const char* klass;
        const char* field;
        const char* oldName;
    } renamed[] = {{"TransitionColors", "highlightedColor", "m_SelectedColor"},
                   {"TransitionTriggers", "highlightedTrigger", "m_SelectedTrigger"},
                   {"TransitionSprites", "highlightedSprite", "m_SelectedSprite"},
                   {"Selectable", "highlightGraphic", "m_HighlightGraphic"},
                   {"Toggle", "isOn", "m_IsActive"},
                   {"NavigationSettings", "selectOnLeft", "selectOnLeft"},
                   {"UIButton", "onClick", "onClick"}};
    for (const auto& entry : renamed)
    {
        // The lookup goes by the field's present name and the attribute then gives a former one. A
        // renamed field without that attribute would lose the values stored under its old name.
        const Durnex::Field* field = Durnex::FindField(Durnex::FindClass(image, kScriptUINamespace, entry.klass), entry.field);
        ASSERT_NE(field, nullptr) << entry.klass << "." << entry.field;
        // The oldest name is attached first.
        auto* attribute = static_cast<E::Serialization::FormerlySerializedAsAttribute*>(Durnex::FieldAttribute(field, former));
        // FieldAttribute's result is checked before it is read. An ASSERT leaves the whole test,
        // so the entries after a failing one are not looked at.
        ASSERT_NE(attribute, nullptr) << entry.klass << "." << entry.field;
        EXPECT_EQ(Durnex::StringToUtf8(attribute->get_oldName()), entry.oldName) << entry.klass << "." << entry.field;
    }
}

TEST_F(SelectableTest, TheStateFieldsCarryTheirTooltips)
{
    Durnex::Image* image = Durnex::FindOpenImage(kScriptUIImageName);
    const struct
    {
        const char* klass;
        const char* field;
        const char* tooltip;
    } tips[] = {{"Selectable", "interactable", "Can the Selectable be interacted with?"},
                {"Toggle", "isOn", "Is the toggle currently on or off?"}};
    for (const auto& tip : tips)
    {
        // A field renamed without changing this table stops the test here, before the attribute is
        // read from a null field.
        const Durnex::Field* field = Durnex::FindField(Durnex::FindClass(image, kScriptUINamespace, tip.klass), tip.field);
        ASSERT_NE(field, nullptr) << tip.field;
        auto* attribute = static_cast<E::TooltipAttribute*>(Durnex::FieldAttribute(field, Durnex::ClassOf<E::TooltipAttribute>()));
        ASSERT_NE(attribute, nullptr) << tip.field;
        EXPECT_EQ(Durnex::StringToUtf8(attribute->tooltip), tip.tooltip);
    }
}

TEST_F(SelectableTest, NavigationRecordsAreValuesAndTheirModesGateTheSearch)
{
    // Each neighbour answers to one direction. For a move right from (10, 0), Up lies at (-10,
    // 100), a step of -10 along the axis, so it is out; Right is out of a move up in the same way.
    Ref<Selectable> middle = Make("Middle", 0, 0);
    Ref<Selectable> up = Make("Up", 0, 100);
    Ref<Selectable> right = Make("Right", 100, 0);
    [[maybe_unused]] ScriptUI::NavigationSettings copy = middle->get_navigation();
    // The record came back by value, so changing its mode must reach neither the control it was
    // read from nor any other control.
    copy.mode = NavigationMode::None;
    EXPECT_EQ(middle->navigation.mode, NavigationMode::Automatic) << "a copy shares nothing";
    EXPECT_EQ(up->navigation.mode, NavigationMode::Automatic);
    EXPECT_EQ(middle->SelectableAbove().Get(), up.Get());
    EXPECT_EQ(middle->SelectableToRight().Get(), right.Get());

    // Horizontal: no neighbour up or down, even with explicit targets set.
    ScriptUI::NavigationSettings horizontal = ScriptUI::NavigationSettings::get_Default();
    horizontal.mode = NavigationMode::Horizontal;
    // The stored target is set on purpose: the mode has to block the vertical directions before a
    // target or a search is considered.
    horizontal.selectOnUp = up;
    middle->set_navigation(horizontal);
    EXPECT_FALSE(middle->SelectableAbove());
    EXPECT_FALSE(middle->SelectableBelow());
    EXPECT_EQ(middle->SelectableToRight().Get(), right.Get());
    // The copy still carries selectOnUp, which names the same control that a search upwards would
    // find. What changes is the mode, and with it the axis that is blocked.
    ScriptUI::NavigationSettings vertical = horizontal;
    vertical.mode = NavigationMode::Vertical;
    middle->set_navigation(vertical);
    EXPECT_FALSE(middle->SelectableToRight());
    EXPECT_EQ(middle->SelectableAbove().Get(), up.Get());

    // Explicit without targets: every move stays where it is.
    ScriptUI::NavigationSettings explicitNone = ScriptUI::NavigationSettings::get_Default();
    explicitNone.mode = NavigationMode::Explicit;
    middle->set_navigation(explicitNone);
    MakeRouter();
    // The middle control is selected first, so that a move that stays where it is can be told from
    // one that selected nothing.
    ScriptUI::UIEventRouter::get_activeRouter()->SetSelection(middle->get_ownerGameObject());
    // One event object serves all the moves; just its direction is changed between the calls.
    Ref<ScriptUI::AxisEventInfo> move = Durnex::New<ScriptUI::AxisEventInfo>(ScriptUI::UIEventRouter::get_activeRouter());
    for (NavDirection direction : {NavDirection::Left, NavDirection::Up, NavDirection::Right, NavDirection::Down})
    {
        move->navDirection = direction;
        middle->OnNavigate(move);
        EXPECT_EQ(ScriptUI::UIEventRouter::get_activeRouter()->get_currentSelection().Get(), middle->get_ownerGameObject().Get());
    }
    // Automatic again: a move goes to the neighbour.
    middle->set_navigation(ScriptUI::NavigationSettings::get_Default());
    // Up is the direction with a neighbour at (0, 100), so the selection has to leave the middle
    // control now.
    move->navDirection = NavDirection::Up;
    middle->OnNavigate(move);
    EXPECT_EQ(ScriptUI::UIEventRouter::get_activeRouter()->get_currentSelection().Get(), up->get_ownerGameObject().Get());
}

TEST_F(SelectableTest, EqualScoresGoToTheCandidateEnabledEarlier)
{
    // From the start point (10, 0) both candidates lie 100 ahead and 50 aside, so each scores 100
    // / (100 * 100 + 50 * 50) = 0.008. The order in the list has to decide.
    Ref<Selectable> start = Make("Start", 0, 0);
    Ref<Selectable> high = Make("High", 110, 50);
    Ref<Selectable> low = Make("Low", 110, -50);
    EXPECT_EQ(start->SelectableToRight().Get(), high.Get()) << "enabled first";
    // Disabling takes the control out of the list and enabling appends it, so High now stands
    // behind Low. Nothing about its position has changed.
    high->set_enabled(false);
    high->set_enabled(true);
    EXPECT_EQ(start->SelectableToRight().Get(), low.Get()) << "now the low one was enabled earlier";
    // A nearer, as well aligned candidate beats both.
    Ref<Selectable> near = Make("Near", 60, 0);
    // Near lies 50 straight ahead and scores 50 / 2500 = 0.02 against 0.008, so it wins although
    // it was enabled last.
    EXPECT_EQ(start->SelectableToRight().Get(), near.Get());
}

TEST_F(SelectableTest, ACandidateBesideOrBehindTheStartIsNeverChosen)
{
    Ref<Selectable> start = Make("Start", 0, 0);
    // The start point of a move right is the middle of the right edge (10, 0).
    Ref<Selectable> beside = Make("Beside", 10, 100);
    // Beside lies at (0, 100) from the right edge, a step of exactly 0 along the move, and Behind
    // at (-110, 0). Zero is refused like a negative step, so no candidate is left.
    Ref<Selectable> behind = Make("Behind", -100, 0);
    EXPECT_FALSE(start->SelectableToRight());
    // For a move up the start is (0, 10), which puts Beside 90 ahead and 10 aside, while Behind is
    // 10 below the start and drops out.
    EXPECT_EQ(start->SelectableAbove().Get(), beside.Get());
    EXPECT_EQ(start->SelectableToLeft().Get(), behind.Get());
}

// The search of the Part's own definition: every candidate's rect centre
// placed by TransformPoint, walking its parents.
Selectable* SearchByTransformPoint(const Ref<Selectable>& from, E::Vector3 axis)
{
    // The checks compare the control's own search with this plain one, so it must not share the
    // cached matrices or kept centres. It asks each transform afresh on every call.
    Ref<E::Transform> own = from->get_transform();
    const E::Vector3 d = E::Vector3::UnitDirectionOf(E::Quaternion::op_MultiplyVector(own->get_rotation(), axis));
    // The direction is turned back into the control's own space because PointOnRectEdge works on
    // the unrotated rect. The edge point it finds is then carried to the world by TransformPoint.
    const E::Vector3 local = E::Quaternion::op_MultiplyVector(E::Quaternion::InverseOf(own->get_rotation()), d);
    const E::Vector3 start =
        own->TransformPoint(Selectable::PointOnRectEdge(Durnex::As<E::RectTransform>(own), E::Vector2{local.x, local.y}));
    Selectable* best = nullptr;
    // Starting at minus infinity lets the first candidate that passes the filters win, however
    // small its score is.
    float bestScore = -std::numeric_limits<float>::infinity();
    Ref<ScriptUI::SelectableList> all = Selectable::get_AllSelectables();
    for (int32_t i = 0; i < all->get_Count(); ++i)
    {
        Ref<Selectable> s = all->get_Item(i);
        // The start control is in the list as well and has to be left out. Controls that cannot be
        // interacted with or have navigation off are no targets, however near they are.
        if (s.Get() == from.Get() || !s->IsInteractable() || s->navigation.mode == NavigationMode::None)
            continue;
        // The result of the cast is used untested, so every candidate that gets this far must have
        // a RectTransform. A test with a plain transform in the list cannot call this function.
        const E::Rect r = Durnex::As<E::RectTransform>(s->get_transform())->get_rect();
        const E::Vector3 v =
            s->get_transform()->TransformPoint(E::Vector3{r.x + r.width * 0.5F, r.y + r.height * 0.5F, 0.0F}) - start;
        const float dot = E::Vector3::DotProduct(d, v);
        // This drops candidates beside or behind the start. It also guards the division below: a
        // candidate right at the start point has a zero vector and so a zero dot product.
        if (dot <= 0.0F)
            continue;
        // Dividing by the squared length rewards both nearness and alignment. Straight ahead it
        // comes to 1 / distance, so 0.02 at 50; a candidate 100 ahead and 50 aside gets 0.008.
        const float score = dot / E::Vector3::LengthSquaredOf(v);
        // The strict comparison keeps the earlier entry on equal scores, which gives the rule that
        // the control enabled earlier wins.
        if (score > bestScore)
        {
            best = s.Get();
            bestScore = score;
        }
    }
    return best;
}

// Candidates are placed through their transforms' cached world matrices:
// under rotated, scaled and nested parents every move picks what the walk
// up the parents picks, also after a parent is moved, turned and scaled
// between two searches (which changes some of the answers).
TEST_F(SelectableTest, MovesUnderRotatedScaledAndMovedParentsPickWhatTransformPointPicks)
{
    // The panel's scale is uneven and the inner parent below it is turned, so the inner controls
    // are sheared. A position, rotation and scale per control could not express that; a full
    // matrix can.
    Ref<E::GameObject> panel = MakeRect("Panel", m_Canvas);
    RectOf(panel)->set_sizeDelta(E::Vector2{200.0F, 200.0F});
    RectOf(panel)->set_anchoredPosition(E::Vector2{30.0F, -10.0F});
    panel->get_transform()->set_localRotation(E::Quaternion::FromEulerDegrees(0.0F, 0.0F, 30.0F));
    panel->get_transform()->set_localScale(E::Vector3{2.0F, 0.5F, 1.0F});
    Ref<E::GameObject> inner = MakeRect("Inner", panel);
    RectOf(inner)->set_anchoredPosition(E::Vector2{40.0F, -20.0F});
    inner->get_transform()->set_localRotation(E::Quaternion::FromEulerDegrees(0.0F, 0.0F, -75.0F));
    // Eight controls under each of the three parents, spread by a fixed seed;
    // the first one on the canvas in its middle.
    std::vector<Ref<Selectable>> controls{Make("Start", 0, 0)};
    // A fixed seed gives the same layout on each run with the same library, so a failing control
    // number can be looked up again. The distribution's exact values may differ between standard
    // libraries.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> spread(-150.0F, 150.0F);
    const Ref<E::GameObject> parents[] = {m_Canvas, panel, inner};
    for (const Ref<E::GameObject>& parent : parents)
        for (int i = 0; i < 8; ++i)
        {
            // The two draws stand in a braced list, which C++ evaluates from left to right, so x
            // takes the first number and y the second.
            const E::Vector2 at{spread(random), spread(random)};
            // The pivot set below moves the centre off the origin. With i = 0 it is (0, 1), which
            // puts the centre of a 20 by 20 rect at (10, -10); with i = 4 it is (0, -10).
            controls.push_back(MakeControl<Selectable>("Control", at, E::Vector2{20.0F, 20.0F}, parent));
            // Off-centre pivots put the rect centres away from the origins.
            Durnex::As<E::RectTransform>(controls.back()->get_transform())->set_pivot(E::Vector2{0.125F * static_cast<float>(i), 1.0F});
        }
    // The order left, up, right, down has to match the order in which the lambda below asks for
    // the neighbours, as both are read with the same index.
    const E::Vector3 axes[4] = {{-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}};
    const auto moves = [&](const Ref<Selectable>& from) {
        return std::vector<Selectable*>{from->SelectableToLeft().Get(), from->SelectableAbove().Get(),
                                        from->SelectableToRight().Get(), from->SelectableBelow().Get()};
    };
    // The first answers are kept, one row of four per control, so that the second pass can count
    // how many differ.
    std::vector<std::vector<Selectable*>> before;
    for (const Ref<Selectable>& from : controls)
    {
        // This first round of searches also gives every candidate the chance to have its placement
        // cached before the parent moves. Without it the second round would show nothing about
        // stale values.
        before.push_back(moves(from));
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(before.back()[static_cast<size_t>(d)], SearchByTransformPoint(from, axes[d]))
                << "control " << (&from - controls.data()) << " direction " << d;
    }
    // Changing the panel moves the controls below it and those below the inner parent, while none
    // of their own transforms is touched. The cached matrices have to notice the change from
    // above.
    panel->get_transform()->set_localRotation(E::Quaternion::FromEulerDegrees(0.0F, 0.0F, 160.0F));
    panel->get_transform()->set_localScale(E::Vector3{0.5F, 1.5F, 1.0F});
    RectOf(panel)->set_anchoredPosition(E::Vector2{-90.0F, 60.0F});
    int changed = 0;
    for (size_t i = 0; i < controls.size(); ++i)
    {
        const std::vector<Selectable*> after = moves(controls[i]);
        for (int d = 0; d < 4; ++d)
        {
            EXPECT_EQ(after[static_cast<size_t>(d)], SearchByTransformPoint(controls[i], axes[d]))
                << "control " << i << " direction " << d << " after the move";
            // Controls on the canvas stay where they are but can count here too, since the
            // candidates around them have moved.
            changed += after[static_cast<size_t>(d)] != before[i][static_cast<size_t>(d)] ? 1 : 0;
        }
    }
    // If every answer had stayed the same, the comparison after the move would also pass with
    // stale matrices. This check makes sure that the layout really exercises the update.
    EXPECT_GT(changed, 0) << "the parent's move changes what some moves find";
}

// The search places its candidates a block at a time: order and ties hold
// across the blocks' edges, and blocks with nothing to score are passed over.
TEST_F(SelectableTest, TiesAndTheBestCandidateHoldAcrossBlocksOfTheSearch)
{
    // Start is entry 1 of the list and the 62 fillers are entries 2 to 63, so that High and Low
    // land on the two sides of the edge at 64.
    Ref<Selectable> start = Make("Start", 0, 0);
    // Behind the start or out of navigation: 62 that a move right never takes.
    for (int i = 0; i < 62; ++i)
    {
        // The x values run from -50 down to -111, all left of the start point at (10, 0). A move
        // right refuses them by direction alone, and the varied heights make them differ for the
        // other moves.
        Ref<Selectable> filler = Make("Behind", -50.0F - static_cast<float>(i), static_cast<float>(i % 7) * 10.0F);
        if (i % 3 == 0)
        {
            // Every third filler, 21 of the 62, also leaves navigation, so a block mixes entries
            // that are dropped for either reason.
            ScriptUI::NavigationSettings off = ScriptUI::NavigationSettings::get_Default();
            off.mode = NavigationMode::None;
            filler->set_navigation(off);
        }
    }
    // The 64th and 65th enabled, one on each side of the first block's end.
    Ref<Selectable> high = Make("High", 110, 50);
    Ref<Selectable> low = Make("Low", 110, -50);
    // The test rests on exact places in the list. A stray control from elsewhere would shift the
    // pair off the block's edge, so the test stops here in that case.
    ASSERT_EQ(ScriptUI::Selectable::get_AllSelectables()->get_Count(), 65);
    EXPECT_EQ(start->SelectableToRight().Get(), high.Get()) << "enabled first, in the first block";
    // When High leaves, Low slides from place 65 to 64 and High comes back as 65. The tie now has
    // to go to Low, with the later block unable to take it over.
    high->set_enabled(false);
    high->set_enabled(true);
    EXPECT_EQ(start->SelectableToRight().Get(), low.Get()) << "enabled first, now in the first block";
    // A nearer candidate in the second block beats both, and one still
    // nearer in the third block beats that.
    Ref<Selectable> near = Make("Near", 80, 0);
    EXPECT_EQ(start->SelectableToRight().Get(), near.Get()) << "the second block";
    // With 66 entries already there, these 70 take places 67 to 136. They fill up the second block
    // and run into the third, so the next control is entry 137.
    for (int i = 0; i < 70; ++i)
        Make("MoreBehind", -300.0F - static_cast<float>(i), 0.0F);
    Ref<Selectable> nearer = Make("Nearer", 60, 0);
    // At 60 it lies 50 from the start point and scores 0.02 against Near's 0.014.
    EXPECT_EQ(start->SelectableToRight().Get(), nearer.Get()) << "the third block";
    EXPECT_EQ(start->SelectableToRight().Get(), SearchByTransformPoint(start, E::Vector3{1, 0, 0}));
    // The other directions have no answer written out, as they depend on the fillers' spread; the
    // plain search supplies it.
    EXPECT_EQ(start->SelectableToLeft().Get(), SearchByTransformPoint(start, E::Vector3{-1, 0, 0}));
    EXPECT_EQ(start->SelectableAbove().Get(), SearchByTransformPoint(start, E::Vector3{0, 1, 0}));
}

// Each candidate keeps its rect's centre for the search: every way a rect
// can change without its transform moving (its own size, its parent's size
// under stretched anchors, a change while disabled, a new parent) shows in
// the next search, which picks what the walk up the parents picks.
TEST_F(SelectableTest, KeptRectCentresFollowEveryChangeOfTheCandidatesRects)
{
    Ref<Selectable> start = Make("Start", 0, 0);
    // From the start point (10, 0): the centre at (110, 60) scores 0.0074,
    // the mover's at (200, 0) 0.0053, at (50, 0) 0.025.
    Ref<Selectable> fixedOne = Make("Fixed", 110, 60);
    const E::Vector2 rightPivot{1.0F, 0.5F};
    Ref<E::GameObject> holder = MakeRect("Holder", m_Canvas);
    // The pivot on the right edge keeps that edge at x = 210. The rect spans 190 to 210 at a width
    // of 20, centre 200, and -110 to 210 at a width of 320, centre 50.
    RectOf(holder)->set_pivot(rightPivot);
    RectOf(holder)->set_sizeDelta(E::Vector2{20.0F, 20.0F});
    RectOf(holder)->set_anchoredPosition(E::Vector2{210.0F, 0.0F});
    Ref<E::GameObject> wide = MakeRect("Wide", m_Canvas);
    RectOf(wide)->set_pivot(rightPivot);
    // A width of 460 with the right edge at 280 spans -180 to 280, so the centre is at 50 again,
    // this time under another parent.
    RectOf(wide)->set_sizeDelta(E::Vector2{460.0F, 20.0F});
    RectOf(wide)->set_anchoredPosition(E::Vector2{280.0F, 0.0F});
    // Stretched over its parent with the pivot on the right edge: a change
    // of either size leaves its transform where it is.
    Ref<Selectable> mover = MakeControl<Selectable>("Mover", E::Vector2{0.0F, 0.0F}, E::Vector2{0.0F, 0.0F}, holder);
    Ref<E::RectTransform> moverRect = Durnex::As<E::RectTransform>(mover->get_transform());
    // Anchors from (0, 0) to (1, 1) tie the mover's size to its parent's. Its sizeDelta is then
    // what is added to that size, so zero means exactly as large as the parent.
    moverRect->set_anchorMin(E::Vector2{0.0F, 0.0F});
    moverRect->set_anchorMax(E::Vector2{1.0F, 1.0F});
    moverRect->set_pivot(rightPivot);
    moverRect->set_anchoredPosition(E::Vector2{0.0F, 0.0F});
    // The steps run in order and each starts from what the one before left behind, so they cannot
    // be shuffled. Growing and shrinking alternate so that the expected control changes with every
    // step.
    const struct
    {
        const char* change;
        std::function<void()> apply;
        Selectable* expected;
    } steps[] = {
        {"as placed", [] {}, fixedOne.Get()},
        {"the parent grows", [&] { RectOf(holder)->set_sizeDelta(E::Vector2{320.0F, 20.0F}); }, mover.Get()},
        {"the parent shrinks back", [&] { RectOf(holder)->set_sizeDelta(E::Vector2{20.0F, 20.0F}); }, fixedOne.Get()},
        {"its own size grows", [&] { moverRect->set_sizeDelta(E::Vector2{300.0F, 0.0F}); }, mover.Get()},
        {"it shrinks while disabled",
         [&] {
             // While disabled the mover is out of the list of candidates, so no search sees the
             // change. Enabling has to pick up the new size and not bring the old centre back.
             mover->set_enabled(false);
             moverRect->set_sizeDelta(E::Vector2{0.0F, 0.0F});
             mover->set_enabled(true);
         },
         fixedOne.Get()},
        {"it moves under a wide parent", [&] { mover->get_transform()->SetParent(wide->get_transform(), false); },
         mover.Get()},
    };
    for (const auto& step : steps)
    {
        step.apply();
        // This guards the setup. If the transform moved, a refresh caused by that move would hide
        // a centre that had not followed the size.
        EXPECT_EQ(moverRect->get_localPosition().x, 0.0F) << step.change << ": the transform stays";
        EXPECT_EQ(start->SelectableToRight().Get(), step.expected) << step.change;
        // The step's expected control and the plain search are checked separately, so an error in
        // the worked layout shows apart from an error in the kept centre.
        EXPECT_EQ(start->SelectableToRight().Get(), SearchByTransformPoint(start, E::Vector3{1, 0, 0})) << step.change;
    }
}

TEST_F(SelectableTest, ATransformReplacedByARectTransformIsLookedUpAgain)
{
    // A bare GameObject has a plain Transform, so the control starts without any rect and its
    // searches begin at the origin.
    Ref<E::GameObject> holder = Durnex::New<E::GameObject>(S("Plain"));
    holder->get_transform()->SetParent(m_Canvas->get_transform());
    Ref<Selectable> plain = holder->AddComponent<Selectable>();
    Ref<Selectable> right = Make("Right", 100, 0);
    EXPECT_EQ(plain->SelectableToRight().Get(), right.Get()) << "from the plain transform's origin";
    // This asks for the cached transform while it is still the plain one, so the cache holds a
    // value that the next line makes out of date.
    EXPECT_FALSE(Durnex::As<E::RectTransform>(plain->CachedTransform()));
    holder->AddComponent<E::RectTransform>();
    Ref<E::RectTransform> rect = Durnex::As<E::RectTransform>(plain->CachedTransform());
    ASSERT_TRUE(rect) << "the replaced transform was looked up again";
    // Being a RectTransform is not enough: it has to be the very one that the object now reports.
    EXPECT_EQ(rect.Get(), holder->get_transform().Get());
    EXPECT_EQ(right->SelectableToLeft().Get(), plain.Get()) << "and the replaced one is never used";
}

TEST_F(SelectableTest, UnreachableCandidatesAreSkippedButExplicitTargetsAreReturnedAsStored)
{
    // The candidates to be skipped stand at 50, 60 and 70, all nearer than Far at 200. Each would
    // win if its filter failed, so one check on Far covers all three.
    Ref<Selectable> start = Make("Start", 0, 0);
    Ref<Selectable> none = Make("NoNavigation", 50, 0);
    ScriptUI::NavigationSettings off = ScriptUI::NavigationSettings::get_Default();
    off.mode = NavigationMode::None;
    none->set_navigation(off);
    Ref<Selectable> dull = Make("NotInteractable", 60, 0);
    dull->set_interactable(false);
    Ref<Selectable> grouped = Make("Grouped", 70, 0);
    ::CanvasGroup& group = AddGroup(grouped->get_ownerGameObject());
    group.SetInteractable(false);
    // No frame has run since the group changed, so the control has to hear of it at once and not
    // on the next update.
    EXPECT_FALSE(grouped->groupsAllowInteraction) << "the group told the control";
    Ref<Selectable> far = Make("Far", 200, 0);
    EXPECT_EQ(start->SelectableToRight().Get(), far.Get());
    group.SetInteractable(true);
    // With the group allowing it again Grouped scores 1 / 60 against 1 / 190 for Far; the other
    // two are still out.
    EXPECT_EQ(start->SelectableToRight().Get(), grouped.Get());

    ScriptUI::NavigationSettings fixed = ScriptUI::NavigationSettings::get_Default();
    fixed.mode = NavigationMode::Explicit;
    fixed.selectOnRight = dull;
    fixed.selectOnLeft = far;
    start->set_navigation(fixed);
    // The target is now both disabled and not interactable. Either would drop it from a search,
    // but an explicit target is not filtered.
    dull->set_enabled(false);
    EXPECT_EQ(start->SelectableToRight().Get(), dull.Get()) << "disabled, still returned";
    E::Object::DestroyImmediate(Ref<E::Object>(far));
    // The raw pointers are compared because script equality treats an object without its engine
    // object as none, which would make this check meaningless for a destroyed control.
    EXPECT_EQ(start->SelectableToLeft().Get(), far.Get()) << "destroyed, still returned";
    EXPECT_FALSE(start->SelectableAbove()) << "no stored target";
}

TEST_F(SelectableTest, OnlyLeftPressesPressAndSelect)
{
    MakeRouter();
    Ref<Selectable> control = Make("Control", 0, 0);
    Ref<ScriptUI::UIEventRouter> router = ScriptUI::UIEventRouter::get_activeRouter();
    // The pointer enters first, so that the press below happens on a hovered control.
    control->OnHoverEnter(Pointer());
    for (PointerButton button : {PointerButton::Right, PointerButton::Middle})
    {
        // Nothing may be selected either: a right or middle press that moved the selection would
        // show up as a current selection in the router.
        control->OnPressDown(Pointer(button));
        EXPECT_FALSE(control->pointerDown);
        EXPECT_FALSE(router->get_currentSelection());
    }
    control->OnPressDown(Pointer());
    EXPECT_TRUE(control->pointerDown);
    EXPECT_EQ(router->get_currentSelection().Get(), control->get_ownerGameObject().Get());
    // The router's selection and the control's flag are separate state. The flag shows that the
    // router's selection event came back to the control.
    EXPECT_TRUE(control->hasSelection);
    EXPECT_EQ(control->currentState, static_cast<int32_t>(SelectableState::Pressed));
    control->OnPressUp(Pointer(PointerButton::Right));
    EXPECT_TRUE(control->pointerDown) << "a right release changes nothing";
    control->OnPressUp(Pointer());
    EXPECT_EQ(control->currentState, static_cast<int32_t>(SelectableState::Highlighted)) << "selected";
}

TEST_F(SelectableTest, WithoutARouterSelectingDoesNothingAndThePressStillShows)
{
    // An earlier object could still be the active router, so it is cleared explicitly before the
    // control is built.
    ScriptUI::UIEventRouter::set_activeRouter(nullptr);
    Ref<Selectable> control = Make("Control", 0, 0);
    // The calls that would meet the missing router run through Script, and the log of exceptions
    // is read at the end.
    Script([&] { control->SelectSelf(); });
    control->OnHoverEnter(Pointer());
    Script([&] { control->OnPressDown(Pointer()); });
    EXPECT_TRUE(control->pointerDown);
    EXPECT_EQ(control->currentState, static_cast<int32_t>(SelectableState::Pressed));
    EXPECT_TRUE(LoggedUIExceptions().empty());
}

TEST_F(SelectableTest, SelectionGoesThroughTheRouterUnlessOneIsUnderWayAndMovesSkipInactiveTargets)
{
    MakeRouter();
    Ref<ScriptUI::UIEventRouter> router = ScriptUI::UIEventRouter::get_activeRouter();
    Ref<Selectable> control = Make("Control", 0, 0);
    Ref<Selectable> other = Make("Other", 100, 0);
    control->SelectSelf();
    EXPECT_EQ(router->get_currentSelection().Get(), control->get_ownerGameObject().Get());
    EXPECT_TRUE(control->hasSelection);
    // Raising the guard by hand stands for a selection change in progress. The control has to see
    // it and hold back, since a request that reached the router would log an error.
    router->m_SelectionGuard = true;
    other->SelectSelf();
    // The guard goes down before the moves below, which need the router to accept a new selection.
    router->m_SelectionGuard = false;
    EXPECT_EQ(router->get_currentSelection().Get(), control->get_ownerGameObject().Get()) << "a change under way";
    EXPECT_EQ(ErrorsContaining("while already selecting"), 0U) << "nothing attempted";
    Ref<ScriptUI::AxisEventInfo> move = Durnex::New<ScriptUI::AxisEventInfo>(router);
    other->get_ownerGameObject()->SetActive(false);
    // NavigateTo is static: the event names the router and the target is passed in, so no control
    // of its own is involved.
    Selectable::NavigateTo(move, other);
    EXPECT_EQ(router->get_currentSelection().Get(), control->get_ownerGameObject().Get()) << "an inactive target";
    other->get_ownerGameObject()->SetActive(true);
    Selectable::NavigateTo(move, other);
    EXPECT_EQ(router->get_currentSelection().Get(), other->get_ownerGameObject().Get());
    // Moving the selection also has to tell the control that lost it; otherwise both controls
    // would show as selected.
    EXPECT_FALSE(control->hasSelection);
}

TEST_F(SelectableTest, ColoursShowTheStateInstantlyOnEnableAndFadeOnRealTimeAfterwards)
{
    Ref<Selectable> control = Make("Control", 0, 0);
    const ScriptUI::TransitionColors colours = ScriptUI::TransitionColors::get_DefaultColors();
    EXPECT_TRUE(SameTint(Tint(control), colours.normalColor));
    // At time scale 0 a fade that used scaled time would stand still, so the progress below proves
    // the clock.
    m_Time->Get()->ChangeTimeScale(0.0F);
    control->OnHoverEnter(Pointer());
    EXPECT_TRUE(SameTint(Tint(control), colours.normalColor)) << "a fade, not a jump";
    // Two frames make 0.06 s of a 0.1 s fade. Red runs from 1.0 to about 0.961, so the value has
    // to lie strictly between the two.
    Frames(2, 0.03);
    const E::Color halfway = Tint(control);
    EXPECT_LT(halfway.r, colours.normalColor.r);
    EXPECT_GT(halfway.r, colours.highlightedColor.r);
    Frames(4, 0.03);
    EXPECT_TRUE(SameTint(Tint(control), colours.highlightedColor)) << "done on real time at time scale 0";

    // A group that forbids interaction shows Disabled while the state follows events.
    ::CanvasGroup& group = AddGroup(m_Canvas);
    // The group sits on the canvas, above the control, so the change has to come down through the
    // parents.
    group.SetInteractable(false);
    Frames(6, 0.03);
    EXPECT_TRUE(SameTint(Tint(control), colours.disabledColor));
    // The exit and enter below change the stored state while the look stays Disabled. Once the
    // group allows interaction again, the look comes from that state and not from the one before
    // the group closed.
    control->OnHoverExit(Pointer());
    EXPECT_EQ(control->currentState, static_cast<int32_t>(SelectableState::Normal));
    control->OnHoverEnter(Pointer());
    EXPECT_EQ(control->currentState, static_cast<int32_t>(SelectableState::Highlighted));
    group.SetInteractable(true);
    Frames(6, 0.03);
    EXPECT_TRUE(SameTint(Tint(control), colours.highlightedColor)) << "the event-driven state again";

    // A tint multiplier scales all four channels.
    ScriptUI::TransitionColors doubled = colours;
    doubled.tintMultiplier = 2.0F;
    // Doubled, these give 0.5 for the colours and 1.0 for alpha, which shows that alpha is
    // multiplied too. The fade of 0 lets a single frame show the result.
    doubled.highlightedColor = E::Color{0.25F, 0.25F, 0.25F, 0.5F};
    doubled.fadeDuration = 0.0F;
    control->set_colors(doubled);
    Frame();
    EXPECT_TRUE(SameTint(Tint(control), E::Color{0.5F, 0.5F, 0.5F, 1.0F}));
    // Disabling shows the normal look instantly and clears the flags.
    control->set_enabled(false);
    // The multiplier of 2 is still set at this point, and the expected tint is plain white.
    EXPECT_TRUE(SameTint(Tint(control), E::Color::get_white()));
    EXPECT_FALSE(control->pointerInside);
}

TEST_F(SelectableTest, SpriteSwapsUseTheImageOverride)
{
    Ref<E::GameObject> holder = MakeRect("Sprites", m_Canvas);
    // The image has to be added before the control, whose Awake takes the graphic that it finds on
    // the object.
    Ref<ScriptUI::Image> image = holder->AddComponent<ScriptUI::Image>();
    Ref<Selectable> control = holder->AddComponent<Selectable>();
    ASSERT_EQ(control->get_HighlightImage().Get(), image.Get());
    // A real sprite: a script object without its engine object equals none.
    auto* native = static_cast<::Sprite*>(CreateObjectOfClass(::Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Ref<E::Sprite> pressed(static_cast<E::Sprite*>(GetOrCreateScriptObject(native)));
    // The pressed sprite is the one entry that is filled. The hover and the release therefore have
    // no sprite to swap in and must leave the override empty.
    ScriptUI::TransitionSprites sprites{};
    sprites.pressedSprite = pressed;
    control->set_spriteState(sprites);
    control->set_transition(static_cast<int32_t>(SelectableTransition::Sprites));
    control->OnHoverEnter(Pointer());
    control->OnPressDown(Pointer());
    EXPECT_EQ(image->overridingSprite.Get(), pressed.Get());
    control->OnPressUp(Pointer());
    EXPECT_FALSE(image->overridingSprite) << "no highlighted sprite: the image's own";
}

// The engine's own Animator on the control's object, playing a controller
// with the four transition triggers.
TEST_F(SelectableTest, TriggersResetAllFourBeforeOneIsSetAndNeedALiveAnimatorWithAController)
{
    Ref<Selectable> control = Make("Animated", 0, 0);
    Ref<E::Animator> animator = control->get_ownerGameObject()->AddComponent<E::Animator>();
    ASSERT_TRUE(animator);
    // The native animator is needed next to the script one, because the controller and its
    // parameters are set and read on the native side.
    auto& native = *static_cast<::Animator*>(static_cast<::Object*>(GetScriptObjectNativePtr(animator.Get())));
    control->set_transition(static_cast<int32_t>(SelectableTransition::Triggers));
    // The capture is held in an optional so that it can be ended by hand before the scene is
    // destroyed, not at the end of the scope.
    std::optional<TestSupport::LogCapture> log(std::in_place);
    control->OnHoverEnter(Pointer());
    EXPECT_EQ(log->CountContaining("Parameter"), 0u) << "no controller: nothing to set, nothing logged";

    auto make = [](ClassID id) { return CreateObjectOfClass(id, 0, kMemBaseObject, kCreateObjectDefault); };
    auto* controller = static_cast<AnimatorController*>(make(AnimatorController::kClassID));
    auto* idle = static_cast<::AnimationClip*>(make(::AnimationClip::kClassID));
    auto* pressed = static_cast<::AnimationClip*>(make(::AnimationClip::kClassID));
    // The rig takes two clips and a list of extra trigger names. Pressed is not in that list
    // although it is read like the others below, as the rig supplies it.
    triggerrig::BuildTriggerController(*controller, *idle, *pressed, triggerrig::EnabledBinding(0, nullptr),
                                       {"Normal", "Highlighted", "Disabled"});
    controller->AwakeAfterLoad(kAwakeLoadedFromFile);
    // The controller is completed before it is assigned, and the animator is woken after that, so
    // it starts with the parameters in place.
    native.SetRuntimeAnimatorController(controller);
    native.AwakeAfterLoad(kAwakeLoadedFromFile);
    // The triggers that are set, in the order the transition names them.
    auto setTriggers = [&] {
        // No frame runs between these checks, so the animator has no update in which to use up a
        // trigger. What is read is what the control has set.
        std::vector<std::string> set;
        for (const char* name : {"Normal", "Pressed", "Highlighted", "Disabled"})
            if (triggerrig::BoolParameter(native, name))
                set.push_back(name);
        return set;
    };
    using Names = std::vector<std::string>;
    // Two triggers are set by hand so that the reset has something to clear; the exit then has to
    // leave Normal as the single one.
    native.SetTriggerByName("Pressed");
    native.SetTriggerByName("Disabled");
    control->OnHoverExit(Pointer());
    EXPECT_EQ(setTriggers(), Names{"Normal"}) << "the other three were reset first";
    animator->set_enabled(false);
    // The state still moves to Highlighted here, but neither the reset nor the new trigger may
    // reach the disabled animator.
    control->OnHoverEnter(Pointer());
    EXPECT_EQ(setTriggers(), Names{"Normal"}) << "a disabled animator";
    animator->set_enabled(true);
    Ref<ScriptUI::TransitionTriggers> triggers = control->get_animationTriggers();
    // The getter hands out the control's own record and no copy, so changing the name here is
    // enough; it need not be set back.
    triggers->pressedTrigger = S("");
    control->OnPressDown(Pointer());
    EXPECT_EQ(setTriggers(), Names{"Normal"}) << "an empty trigger name: nothing reset either";
    control->OnPressUp(Pointer());
    // Normal was still set from before, so this also shows that the reset ran once the transition
    // had a usable name again.
    EXPECT_EQ(setTriggers(), Names{"Highlighted"});
    // The reset of the emptied pressed trigger is the animator's to refuse.
    EXPECT_EQ(log->CountContaining("Parameter"), 1u);
    // One message in all and one with this text means that the resets of the other names were all
    // accepted.
    EXPECT_EQ(log->CountContaining("Parameter '' does not exist."), 1u);

    // Without a triggers record every look but the triggers still works.
    Script([&] { control->set_animationTriggers(nullptr); });
    Script([&] { control->OnHoverExit(Pointer()); });
    Script([&] { control->set_enabled(false); });
    // The exit and the disabling both ask for a transition, yet without a record the animator's
    // triggers stay as they were.
    EXPECT_EQ(setTriggers(), Names{"Highlighted"});
    EXPECT_TRUE(LoggedUIExceptions().empty());
    // A second control in its default colour mode shows that the missing record does not matter
    // where it is not used.
    Ref<Selectable> plain = Make("Plain", 50, 0);
    Script([&] { plain->set_animationTriggers(nullptr); });
    Script([&] { plain->OnHoverEnter(Pointer()); });
    // Ten frames of 0.02 s make 0.2 s, twice the default fade, so the highlight is complete.
    Frames(10);
    EXPECT_TRUE(SameTint(Tint(plain), ScriptUI::TransitionColors::get_DefaultColors().highlightedColor));
    log.reset();
    // The Animator goes before the controller and clips it plays.
    EngineScriptStartup::DestroyScene({AnimatorController::kClassID, ::AnimationClip::kClassID});
}

TEST_F(SelectableTest, AllSelectablesListsEnabledControlsInEnableOrderWithoutADuplicateTest)
{
    Ref<Selectable> first = Make("First", 0, 0);
    Ref<Selectable> second = Make("Second", 50, 0);
    // The reference is taken once and read throughout. It is the live list, so the counts below
    // change without asking for it again.
    Ref<ScriptUI::SelectableList> all = Selectable::get_AllSelectables();
    ASSERT_EQ(all->get_Count(), 2);
    EXPECT_EQ(all->get_Item(0).Get(), first.Get());
    EXPECT_EQ(all->get_Item(1).Get(), second.Get());
    first->set_enabled(false);
    ASSERT_EQ(all->get_Count(), 1);
    EXPECT_EQ(all->get_Item(0).Get(), second.Get());
    // Enabling appends, so First now comes after Second. The search uses this order to settle
    // equal scores.
    first->set_enabled(true);
    EXPECT_EQ(all->get_Item(0).Get(), second.Get());
    EXPECT_EQ(all->get_Item(1).Get(), first.Get());
    first->OnEnable(); // the hook again, as a subclass calling it twice would
    EXPECT_EQ(all->get_Count(), 3) << "no duplicate test";
    // The list held Second, First, First. Disabling takes out one entry, which leaves one for a
    // control that is now disabled.
    first->set_enabled(false);
    EXPECT_EQ(all->get_Count(), 2) << "the first entry leaves";
}

// ---- Button -------------------------------------------------------------------

class ButtonTest : public SelectableTest
{
protected:
    void SetUp() override
    {
        SelectableTest::SetUp();
        m_Button = MakeControl<ScriptUI::UIButton>("Button", E::Vector2{0.0F, 0.0F});
        // Every button test starts with this listener attached, so the count shows how often the
        // event was raised.
        m_Button->onClick->AddAction(E::ListenerAction<>::Create<&CountClick>());
    }
    Ref<ScriptUI::UIButton> m_Button;
};

TEST_F(ButtonTest, ALeftClickRaisesOnceAndOtherButtonsNothing)
{
    m_Button->OnPressClick(Pointer(PointerButton::Right));
    m_Button->OnPressClick(Pointer(PointerButton::Middle));
    EXPECT_EQ(Clicks(), 0);
    m_Button->OnPressClick(Pointer());
    EXPECT_EQ(Clicks(), 1);
    m_Button->set_interactable(false);
    m_Button->OnPressClick(Pointer());
    // A submit is a second way to the same event and has its own check to pass, so it is tried
    // along with the click.
    m_Button->OnSubmitAction(Pointer());
    EXPECT_EQ(Clicks(), 1) << "not interactable";
    m_Button->set_interactable(true);
    m_Button->get_ownerGameObject()->SetActive(false);
    // Press is called directly, past the pointer event, to show that the check for an active
    // object is made there.
    m_Button->Press();
    EXPECT_EQ(Clicks(), 1) << "inactive";
}

TEST_F(ButtonTest, ASubmitFlashesThePressedColourForTheFadeDurationOfRealTimeAtTimeScaleZero)
{
    const ScriptUI::TransitionColors colours = ScriptUI::TransitionColors::get_DefaultColors();
    ScriptUI::TransitionColors slow = colours;
    // A longer fade than the default gives about 20 frames of 0.01 s each way, enough to follow it
    // frame by frame.
    slow.fadeDuration = 0.2F;
    m_Button->set_colors(slow);
    m_Time->Get()->ChangeTimeScale(0.0F);
    // A frame on the new scale has to pass first, so that the submit starts in a frame whose
    // scaled step is 0.
    Frame();
    m_Button->OnSubmitAction(Pointer());
    EXPECT_EQ(Clicks(), 1);
    // The fade towards the pressed colour runs while the flash holds it, for
    // 0.2 s of real time; then the fade back to the current state begins.
    std::vector<float> reds;
    for (int frame = 0; frame < 40; ++frame)
    {
        Frame(0.01);
        reds.push_back(Tint(m_Button).r);
    }
    // The submit's frame already counted 0.02 s: the turn comes about 0.18 s later.
    const size_t turn = static_cast<size_t>(std::min_element(reds.begin(), reds.end()) - reds.begin());
    EXPECT_GE(turn, 16U);
    EXPECT_LE(turn, 19U);
    // The whole fade covers 1.0 - 0.784 = 0.216 of red in 20 frames, about 0.011 a frame. The
    // tolerance of 0.02 is therefore less than two frames.
    EXPECT_NEAR(reds[turn], colours.pressedColor.r, 0.02F) << "pressed at the end of the fade duration";
    for (size_t frame = 1; frame < turn; ++frame)
        EXPECT_LT(reds[frame], reds[frame - 1]) << "towards pressed at frame " << frame;
    // The way back also takes about 20 frames, from 18 to 38. Beyond that the colour stands still
    // and a strict comparison would fail, so the loop ends there.
    for (size_t frame = turn + 1; frame < 38; ++frame)
        EXPECT_GT(reds[frame], reds[frame - 1]) << "back towards normal at frame " << frame;
    // Another 0.25 s outlasts what is left of the fade, whichever frame it turned in.
    Frames(5, 0.05);
    EXPECT_TRUE(SameTint(Tint(m_Button), colours.normalColor)) << "back to the current state";
    EXPECT_EQ(m_Time->Get()->GetDeltaTime(), 0.0F) << "scaled time stood still";
}

TEST_F(ButtonTest, AZeroFadeReturnsAtTheFirstStepAndEverySubmitStartsAFlash)
{
    ScriptUI::TransitionColors instant = ScriptUI::TransitionColors::get_DefaultColors();
    instant.fadeDuration = 0.0F;
    m_Button->set_colors(instant);
    // With a duration of 0 the flash ends within this call, so the tint is back to normal before
    // any frame has run.
    m_Button->OnSubmitAction(Pointer());
    EXPECT_TRUE(SameTint(Tint(m_Button), instant.normalColor)) << "no frame needed";
    ScriptUI::TransitionColors slow = instant;
    slow.fadeDuration = 0.5F;
    slow.pressedColor = E::Color{0.0F, 0.0F, 0.0F, 1.0F};
    m_Button->set_colors(slow);
    // These 0.6 s let the change of colours settle, so that the flashes below start from the
    // normal colour.
    Frames(30);
    m_Button->OnSubmitAction(Pointer());
    Frames(10); // 0.2 s
    m_Button->OnSubmitAction(Pointer()); // a second flash; the first is not stopped
    Frames(18); // 0.56 s after the first: it showed the current state, fading
    // The count includes the instant submit at the start as well as the two slow ones.
    EXPECT_EQ(Clicks(), 3);
    const E::Color early = Tint(m_Button);
    // The first flash ends at 0.5 s and starts the fade back, while the second would hold pressed
    // until 0.7 s. At 0.56 s the first one's return is what shows.
    EXPECT_GT(early.r, 0.0F) << "the first flash ended and faded back";
    // A further 1.2 s covers the end of the second flash at 0.7 s and the 0.5 s fade that follows
    // it.
    Frames(60);
    EXPECT_TRUE(SameTint(Tint(m_Button), slow.normalColor));
}

TEST_F(ButtonTest, AListenerThatSwitchesTheButtonOffStopsTheFlash)
{
    ScriptUI::TransitionColors instantColours = ScriptUI::TransitionColors::get_DefaultColors();
    // With no fade the tint shows the final look as soon as the submit returns. Pressed is black
    // and disabled a light grey, so the two cannot be confused.
    instantColours.fadeDuration = 0.0F;
    instantColours.pressedColor = E::Color{0.0F, 0.0F, 0.0F, 1.0F};
    m_Button->set_colors(instantColours);
    ListenerTarget() = m_Button;
    m_Button->onClick->AddAction(E::ListenerAction<>::Create<&SwitchTargetOff>());
    // The event is raised before the flash starts. By then the listener has switched the button
    // off, so the submit has to look at the state again after the event.
    m_Button->OnSubmitAction(Pointer());
    ListenerTarget() = nullptr;
    EXPECT_EQ(Clicks(), 1) << "raised";
    EXPECT_TRUE(SameTint(Tint(m_Button), instantColours.disabledColor)) << "no pressed flash";
}

TEST_F(ButtonTest, AClickWithTheEventSetToNoneRaisesNothingAndStillFlashes)
{
    // The event itself is gone here, not just its listeners, so both paths have to cope with a
    // null field.
    m_Button->set_onClick(nullptr);
    Script([&] { m_Button->OnPressClick(Pointer()); });
    Script([&] { m_Button->OnSubmitAction(Pointer()); });
    EXPECT_EQ(Clicks(), 0);
    EXPECT_TRUE(LoggedUIExceptions().empty());
    // After 0.04 s of the 0.1 s fade red is on its way from 1.0 to 0.784, well below 0.99.
    Frames(2);
    EXPECT_LT(Tint(m_Button).r, 0.99F) << "fading to pressed";
}

// ---- Tweens ---------------------------------------------------------------------

TEST_F(SelectableTest, TweensRunOnTheirClockAndASecondOneStopsTheFirstWhereItStands)
{
    Ref<Selectable> holder = Make("Tweened", 0, 0);
    Ref<ScriptUI::UIGraphic> graphic = holder->highlightGraphic;
    // The tween writes its colour to the renderer, so that is where both its progress and its
    // stopping show.
    Ref<E::CanvasRenderer> renderer = graphic->GetCanvasRenderer();
    m_Time->Get()->ChangeTimeScale(0.0F);
    Frame(); // a frame on the new scale: its scaled step is 0
    renderer->SetColor(E::Color::get_white());
    // The third argument chooses the clock: false follows scaled time, true real time. The same
    // call with true moves the colour below.
    graphic->FadeColorTo(E::Color{0.0F, 0.0F, 0.0F, 1.0F}, 0.1F, false, true);
    Frames(20);
    EXPECT_TRUE(SameTint(renderer->GetColor(), E::Color::get_white())) << "scaled time does not move at scale 0";
    graphic->FadeColorTo(E::Color{0.0F, 0.0F, 0.0F, 1.0F}, 0.2F, true, true);
    Frames(5); // 0.1 s of 0.2
    const E::Color stopped = renderer->GetColor();
    // Halfway through, red should be near 0.5. A frame of 0.02 s changes it by 0.1, so the bounds
    // leave two frames on either side.
    EXPECT_GT(stopped.r, 0.3F);
    EXPECT_LT(stopped.r, 0.7F);
    ScriptUI::UIColorTween other{};
    // Start and target are the same blue, so a single applied step would turn the renderer blue
    // and fail the comparison below.
    other.m_StartColor = E::Color{0.0F, 0.0F, 1.0F, 1.0F};
    other.m_TargetColor = E::Color{0.0F, 0.0F, 1.0F, 1.0F};
    other.m_Duration = 10.0F;
    other.m_IgnoreTimeScale = true;
    // No change listener: the second tween applies nothing, but it stops the first.
    graphic->m_ColorTweenRunner->StartTween(other);
    Frames(10);
    EXPECT_TRUE(SameTint(renderer->GetColor(), stopped)) << "the first stays where it stood";
    EXPECT_NE(graphic->m_ColorTweenRunner->m_Tween.Get(), nullptr) << "the runner keeps its finished tween";
}

// ---- Toggles ----------------------------------------------------------------------

class ToggleReporter : public ScriptUI::UIComponentBase
{
public:
    void ctor() { UIComponentBase::ctor(); }
};

// The prefix names the toggle, so one list can show both the values and which toggle reported
// first.
void ReportFirst(bool on) { ToggleReports().push_back(std::string("first:") + (on ? "on" : "off")); }
void ReportSecond(bool on) { ToggleReports().push_back(std::string("second:") + (on ? "on" : "off")); }

class ToggleTest : public SelectableTest
{
protected:
    void SetUp() override
    {
        SelectableTest::SetUp();
        Ref<E::GameObject> holder = MakeRect("Group", m_Canvas);
        // The group is made here but no toggle joins it. Each test does that itself, since being
        // on before or after joining makes a difference.
        m_Group = holder->AddComponent<ScriptUI::ToggleGroup>();
        m_First = MakeToggle("First", 0);
        m_Second = MakeToggle("Second", 50);
        m_First->valueChanged->AddAction(E::ListenerAction<bool>::Create<&ReportFirst>());
        m_Second->valueChanged->AddAction(E::ListenerAction<bool>::Create<&ReportSecond>());
    }
    Ref<ScriptUI::Toggle> MakeToggle(const char* name, float x)
    {
        Ref<ScriptUI::Toggle> toggle = MakeControl<ScriptUI::Toggle>(name, E::Vector2{x, 0.0F});
        Ref<E::GameObject> check = MakeRect("Check", toggle->get_ownerGameObject());
        // The graphic is assigned after the toggle was created, so it has not been given the
        // toggle's state yet. That happens in Start, on the first frame.
        toggle->checkGraphic = Ref<ScriptUI::UIGraphic>(AddGraphic(check).Get());
        return toggle;
    }
    float CheckAlpha(const Ref<ScriptUI::Toggle>& toggle) { return toggle->checkGraphic->GetCanvasRenderer()->GetColor().a; }

    Ref<ScriptUI::ToggleGroup> m_Group;
    Ref<ScriptUI::Toggle> m_First;
    Ref<ScriptUI::Toggle> m_Second;
};

TEST_F(ToggleTest, AGroupThatForbidsSwitchingOffKeepsItsOnlyToggleOnAndSwapsOnAClick)
{
    // The second argument of false keeps the event from being raised, so the report checked after
    // the click can only come from the click.
    m_First->SetOn(true, false);
    m_First->set_group(m_Group);
    m_Second->set_group(m_Group);
    ASSERT_EQ(m_Group->m_Toggles->get_Count(), 2);
    // The click would turn the toggle off. The group allows no empty state, so the value ends up
    // true again and the event is raised with it.
    m_First->OnPressClick(Pointer());
    EXPECT_TRUE(m_First->isOn);
    EXPECT_EQ(ToggleReports(), std::vector<std::string>({"first:on"})) << "raised again, with true";
    ToggleReports().clear();
    m_Second->OnPressClick(Pointer());
    // The order matters to listeners: the toggle that gives way reports first, so they do not hear
    // of two toggles being on.
    EXPECT_EQ(ToggleReports(), std::vector<std::string>({"first:off", "second:on"}));
    EXPECT_FALSE(m_First->isOn);
    ToggleReports().clear();
    m_Second->OnPressClick(Pointer(PointerButton::Right));
    m_Second->set_isOn(true);
    EXPECT_TRUE(ToggleReports().empty()) << "a right click, and the value it has";
    // The group has to permit switching off while it does this, or its last toggle would stay on.
    // Second was the one still on, so it alone reports.
    m_Group->SetAllTogglesOff();
    EXPECT_FALSE(m_Second->isOn);
    EXPECT_FALSE(m_Group->allowSwitchOff) << "restored";
    EXPECT_EQ(ToggleReports(), std::vector<std::string>({"second:off"}));
    EXPECT_FALSE(m_Group->AnyToggleOn());
}

TEST_F(ToggleTest, JoiningWhileOnTurnsTheOthersOffAndDisablingLeavesTheGroup)
{
    m_First->set_group(m_Group);
    m_First->SetOn(true, true);
    // Second is on without being a member, so both toggles are on until it joins. Its own report
    // is held back and First's is cleared below.
    m_Second->SetOn(true, false);
    ToggleReports().clear();
    m_Second->set_group(m_Group);
    EXPECT_FALSE(m_First->isOn);
    EXPECT_EQ(ToggleReports(), std::vector<std::string>({"first:off"}));
    m_Second->set_enabled(false);
    EXPECT_FALSE(m_Group->m_Toggles->Contains(m_Second));
    // Leaving the list and forgetting the group are separate things. The stored group is what lets
    // the toggle join again when it is enabled.
    EXPECT_EQ(m_Second->group.Get(), m_Group.Get()) << "the stored group survives";
    m_Second->set_enabled(true);
    EXPECT_TRUE(m_Group->m_Toggles->Contains(m_Second));
    // The active members, read lazily.
    Ref<System::Object> sequence = m_Group->ActiveToggles();
    auto* iterator = static_cast<Durnex::Iterator*>(sequence.Get());
    // The iterator has no current item before the first step, so the test stops if this fails and
    // does not read it.
    ASSERT_TRUE(iterator->MoveNext());
    EXPECT_EQ(iterator->get_Current().Get(), static_cast<System::Object*>(m_Second.Get()));
    EXPECT_FALSE(iterator->MoveNext());
    // A toggle that is no member is refused and changes nothing.
    Ref<ScriptUI::Toggle> stranger = MakeToggle("Stranger", 100);
    // Raised gives the exception as text, so the type is looked for by name. The stranger has no
    // group set, which makes it no member.
    EXPECT_NE(Raised([&] { m_Group->NotifyToggleOn(stranger); }).find("System.ArgumentException"), std::string::npos);
    EXPECT_TRUE(m_Second->isOn);
}

// A group that is switched off still keeps its members exclusive and its
// list in step with which of them are enabled.
TEST_F(ToggleTest, MembershipFollowsTheTogglesEnablingWhileTheGroupIsSwitchedOff)
{
    m_First->set_group(m_Group);
    m_Second->set_group(m_Group);
    m_First->SetOn(true, false);
    m_Group->set_enabled(false);
    m_Second->set_enabled(false);
    EXPECT_FALSE(m_Group->m_Toggles->Contains(m_Second)) << "a disabled toggle leaves";
    m_Second->set_enabled(true);
    EXPECT_TRUE(m_Group->m_Toggles->Contains(m_Second)) << "an enabled one joins";
    ToggleReports().clear();
    // The group's component is off, yet the toggle still has to go through it to turn First off.
    Script([&] { m_Second->set_isOn(true); });
    EXPECT_FALSE(m_First->isOn) << "still exclusive";
    EXPECT_EQ(ToggleReports(), std::vector<std::string>({"first:off", "second:on"}));
    // A member destroyed meanwhile is gone from the list, so turning another
    // on reaches no destroyed toggle.
    m_First->SetOn(true, false);
    E::Object::DestroyImmediate(Ref<E::Object>(m_First->get_ownerGameObject()));
    EXPECT_FALSE(m_Group->m_Toggles->Contains(m_First));
    m_Group->set_enabled(true);
    // Setting a toggle to the value it already has does nothing, so the next call would prove
    // nothing if Second were still on.
    ASSERT_FALSE(m_Second->isOn);
    // An empty text means that no exception was raised while the group went through its members.
    EXPECT_EQ(Raised([&] { m_Second->set_isOn(true); }), "");
    EXPECT_TRUE(m_Second->isOn);
}

TEST_F(ToggleTest, TheCheckGraphicFadesOrJumpsByTheEffect)
{
    Frame(); // Start shows the state the test's check graphic joined after
    EXPECT_EQ(CheckAlpha(m_First), 0.0F) << "off at start, shown at once";
    m_First->set_isOn(true);
    EXPECT_LT(CheckAlpha(m_First), 1.0F) << "a fade";
    // Six frames of 0.02 s make 0.12 s, just past the length of the fade.
    Frames(6);
    EXPECT_EQ(CheckAlpha(m_First), 1.0F) << "after 0.1 s";
    m_First->effect = static_cast<int32_t>(ScriptUI::ToggleEffect::None);
    m_First->set_isOn(false);
    EXPECT_EQ(CheckAlpha(m_First), 0.0F) << "no effect: at once";
    m_First->set_interactable(false);
    // The toggle is off at this point, so a submit that got through would turn it on and show in
    // the next check.
    m_First->OnSubmitAction(Pointer());
    EXPECT_FALSE(m_First->isOn) << "not interactable";
    // A flip with the event set to none changes the state and raises nothing.
    m_First->set_interactable(true);
    m_First->set_valueChanged(nullptr);
    ToggleReports().clear();
    // The state has to change before or apart from the event, so a missing event does not block
    // the flip.
    Script([&] { m_First->OnSubmitAction(Pointer()); });
    EXPECT_TRUE(m_First->isOn);
    EXPECT_TRUE(ToggleReports().empty());
}
} // namespace
} // namespace SelectableTests
