// The layout rebuilder and the layout queries: which rect a mark queues
// (the outermost rect laid out by a live group, or a driven rect of its
// own), one rebuilder per root however often it is marked, sizes bottom-up
// and placement top-down with horizontal before vertical in one pass, and
// the priority rule of the queries.
#include <gtest/gtest.h>
#include <algorithm>
#include "ScriptAPI/TestSupport/BitmapTestFont.h"
#include "ScriptUI/Graphics/Text.h"
#include "ScriptUI/TestSupport/LayoutTestSupport.h"

namespace LayoutRebuilderTests
{
using namespace LayoutTestSupport;

namespace
{
using Strings = std::vector<std::string>;

// Checks the rebuilder's queue and pass and the size queries that feed them. Queue tests settle
// first, so that marks made during setup are gone, then mark a rect and read QueuedRoots before
// the next Settle empties it. Pass tests compare the steps that recording components add to the
// shared LayoutSteps list, and query tests put sources with chosen numbers on one rect and ask
// directly, without a pass.
class LayoutRebuilderTest : public LayoutFixture
{
};

// One size source of a query case; the value serves as its minimum and its preferred width alike.
struct SourceGiven
{
    int32_t priority;
    float value;
    bool enabled;
};
struct QueryCase
{
    const char* name;
    // Added in this order, so the cases also vary which component the query meets first.
    std::vector<SourceGiven> sources;
    float expected;
};

TEST_F(LayoutRebuilderTest, TheHighestPriorityThatGivesAValueWinsWithItsLargestValue)
{
    // In the first case the 80 of priority 0 is out as soon as priority 1 gives something, and the
    // larger of 30 and 50 wins. A source that gives a negative value does not block those below
    // it: priority 2 with -1 lets the 40 of priority 1 through.
    const QueryCase cases[] = {
        {"two of priority 1 over one of 0", {{1, 30.0F, true}, {1, 50.0F, true}, {0, 80.0F, true}}, 50.0F},
        {"a negative value gives nothing", {{2, -1.0F, true}, {1, 40.0F, true}}, 40.0F},
        {"a lower priority after a higher one", {{0, 80.0F, true}, {1, 30.0F, true}}, 30.0F},
        {"a disabled source takes no part", {{5, 90.0F, false}, {0, 20.0F, true}}, 20.0F},
        {"nothing given: the default", {{3, -1.0F, true}}, 0.0F},
    };
    for (const QueryCase& c : cases)
    {
        // A holder of its own for each case, so the sources of earlier cases cannot take part.
        Ref<E::GameObject> holder = MakeRect(c.name, m_CanvasObject);
        std::vector<Ref<FixedSizeSource>> made;
        Script([&] {
            for (const SourceGiven& given : c.sources)
            {
                Ref<FixedSizeSource> source = holder->AddComponent<FixedSizeSource>();
                source->Give(given.priority, given.value, given.value);
                source->set_enabled(given.enabled);
                made.push_back(source);
            }
            EXPECT_EQ(ScriptUI::UILayoutQuery::GetMinWidth(RectOf(holder)), c.expected) << c.name;
            // Axis 0 is the width, so both ways of asking must agree.
            EXPECT_EQ(ScriptUI::UILayoutQuery::GetMinSize(RectOf(holder), 0), c.expected) << c.name;
        });
    }
}

TEST_F(LayoutRebuilderTest, APreferredSizeIsNeverBelowTheMinimumAndNoRectGivesZero)
{
    Ref<E::GameObject> holder = MakeRect("Holder", m_CanvasObject);
    Script([&] {
        Ref<FixedSizeSource> source = holder->AddComponent<FixedSizeSource>();
        // Priority 0, then minimum, preferred and flexible width. The preferred 20 lies below the
        // minimum 60, so the query has to answer 60.
        source->Give(0, 60.0F, 20.0F, 3.0F);
        // The array holds minimum, preferred and flexible width at 0 to 2 and the same for the
        // height at 3 to 5. Index 5 is left alone, so the flexible height falls back to the
        // default.
        source->sizes[3] = 5.0F;
        source->sizes[4] = 25.0F;
        EXPECT_EQ(ScriptUI::UILayoutQuery::GetPreferredWidth(RectOf(holder)), 60.0F);
        EXPECT_EQ(ScriptUI::UILayoutQuery::GetPreferredSize(RectOf(holder), 1), 25.0F);
        EXPECT_EQ(ScriptUI::UILayoutQuery::GetFlexibleSize(RectOf(holder), 0), 3.0F);
        EXPECT_EQ(ScriptUI::UILayoutQuery::GetFlexibleSize(RectOf(holder), 1), 0.0F) << "no source gives it: the default";
        Ref<E::Component> winner;
        // The getter passed in picks the value to ask for, and the last argument receives the
        // component that supplied it.
        EXPECT_EQ(ScriptUI::UILayoutQuery::GetLayoutProperty(RectOf(holder), &ScriptUI::ILayoutSizeSource::GetMinHeight, 0.0F, winner),
                  5.0F);
        EXPECT_EQ(winner.Get(), static_cast<E::Component*>(source.Get()));
        EXPECT_EQ(ScriptUI::UILayoutQuery::GetMinWidth(Ref<E::RectTransform>()), 0.0F);
    });
}

TEST_F(LayoutRebuilderTest, AMarkQueuesTheOutermostRectLaidOutByALiveGroup)
{
    Ref<ScriptUI::Text> text;
    Ref<E::GameObject> outer = MakeRect("Outer", m_CanvasObject);
    Ref<E::GameObject> inner = MakeRect("Inner", outer);
    Ref<E::GameObject> textObject = MakeRect("Text", inner);
    Ref<E::GameObject> elementOnly = MakeRect("ElementOnly", m_CanvasObject);
    Ref<E::GameObject> fitted = MakeRect("Fitted", m_CanvasObject);
    Ref<E::GameObject> top = MakeRect("Top", m_CanvasObject);
    // This branch puts a disabled group between two live ones: Top, then Off with its group
    // disabled, then Below, then Leaf.
    Ref<E::GameObject> off = MakeRect("Off", top);
    Ref<E::GameObject> below = MakeRect("Below", off);
    Ref<E::GameObject> leaf = MakeRect("Leaf", below);
    Script([&] {
        outer->AddComponent<ScriptUI::VerticalLayoutGroup>();
        inner->AddComponent<ScriptUI::VerticalLayoutGroup>();
        text = textObject->AddComponent<ScriptUI::Text>();
        text->set_font(MakeBitmapTestFont());
        elementOnly->AddComponent<ScriptUI::LayoutElement>();
        fitted->AddComponent<ScriptUI::ContentSizeFitter>();
        top->AddComponent<ScriptUI::VerticalLayoutGroup>();
        off->AddComponent<ScriptUI::HorizontalLayoutGroup>()->set_enabled(false);
        below->AddComponent<ScriptUI::VerticalLayoutGroup>();
        leaf->AddComponent<ScriptUI::LayoutElement>();
    });
    Settle();
    // The cases are told apart by the queue alone, so it must be empty before the first mark.
    ASSERT_TRUE(QueuedRoots().empty());

    const struct
    {
        const char* name;
        Ref<E::GameObject> marked;
        // From the text the search climbs through Inner to Outer, as both groups are live. From
        // the leaf it reaches Below but does not pass the disabled group on Off, so Top is not
        // queued. An element alone neither lays out children nor drives its own rect, and nothing
        // is queued.
        Strings roots;
    } cases[] = {
        {"a text in a group in a group", textObject, {"Outer"}},
        {"a rect with only a layout element", elementOnly, {}},
        {"a fitted rect outside any group", fitted, {"Fitted"}},
        {"a disabled group stops the search", leaf, {"Below"}},
    };
    for (const auto& c : cases)
    {
        Script([&] { ScriptUI::UILayoutRebuilder::MarkForRebuild(RectOf(c.marked)); });
        EXPECT_EQ(QueuedRoots(), c.roots) << c.name;
        // Empties the queue, so the next case sees only its own mark.
        Settle();
    }
    // The text marks its own layout when its string changes.
    Script([&] { text->set_text(S("changed")); });
    EXPECT_EQ(QueuedRoots(), Strings{"Outer"});
}

TEST_F(LayoutRebuilderTest, SizesGoBottomUpAndPlacementTopDownHorizontalFirstInOnePass)
{
    Ref<E::GameObject> root = MakeRect("Root", m_CanvasObject);
    Ref<E::GameObject> child = MakeRect("Child", root);
    Ref<E::GameObject> grandchild = MakeRect("Grandchild", child);
    Ref<E::GameObject> sibling = MakeRect("Sibling", root);
    Ref<E::GameObject> bare = MakeRect("Bare", root);
    Ref<E::GameObject> hidden = MakeRect("Hidden", bare);
    Script([&] {
        root->AddComponent<ScriptUI::VerticalLayoutGroup>()->set_enabled(true);
        root->AddComponent<RecordingLayoutNode>();
        // Drives the root's own rect; its steps must come after the sizes are known and before the
        // root places its children.
        root->AddComponent<RecordingSelfDriver>();
        child->AddComponent<ScriptUI::HorizontalLayoutGroup>();
        child->AddComponent<RecordingLayoutNode>();
        grandchild->AddComponent<RecordingLayoutNode>();
        sibling->AddComponent<RecordingLayoutNode>();
        // Does not appear in the expected steps at all: the pass does not go below Bare, which has
        // nothing that takes part in layout.
        hidden->AddComponent<RecordingLayoutNode>(); // under an object with no source or driver
    });
    Settle();
    LayoutSteps().clear();
    // Marked many times in the frame: one rebuilder for the root.
    Script([&] {
        // Ten marks from two different rects, both of which lead to the same root.
        for (int i = 0; i < 5; ++i)
        {
            ScriptUI::UILayoutRebuilder::MarkForRebuild(RectOf(grandchild));
            ScriptUI::UILayoutRebuilder::MarkForRebuild(RectOf(sibling));
        }
    });
    EXPECT_EQ(QueuedRoots(), Strings{"Root"});
    Settle();
    // Nine steps for the width, then the same nine for the height. Sizes run from the leaves up,
    // because a group adds up what its children report; placement runs from the root down, because
    // a child divides the space it was just given. The height starts only when the widths are
    // placed, so a source can compute its height from its final width.
    const Strings expected = {
        "SizeX:Grandchild", "SizeX:Child",  "SizeX:Sibling", "SizeX:Root",       "SelfX:Root",       "PlaceX:Root",
        "PlaceX:Child",     "PlaceX:Grandchild", "PlaceX:Sibling", "SizeY:Grandchild", "SizeY:Child", "SizeY:Sibling",
        "SizeY:Root",       "SelfY:Root",   "PlaceY:Root",   "PlaceY:Child",     "PlaceY:Grandchild", "PlaceY:Sibling",
    };
    EXPECT_EQ(LayoutSteps(), expected);
    LayoutSteps().clear();
    // A second run with nothing marked must record nothing.
    Settle();
    EXPECT_TRUE(LayoutSteps().empty()) << "the queue was emptied by the pass";
}

TEST_F(LayoutRebuilderTest, RebuildersAreEqualByRootAndADestroyedRootLeavesTheQueue)
{
    Ref<E::GameObject> fitted = MakeRect("Fitted", m_CanvasObject);
    Script([&] {
        fitted->AddComponent<ScriptUI::ContentSizeFitter>();
        // Two separate rebuilders for the same rect. Equal ones must also share a hash code, or a
        // lookup by hash could miss the one already queued.
        Ref<ScriptUI::UILayoutRebuilder> a = Durnex::New<ScriptUI::UILayoutRebuilder>(RectOf(fitted));
        Ref<ScriptUI::UILayoutRebuilder> b = Durnex::New<ScriptUI::UILayoutRebuilder>(RectOf(fitted));
        // Only the root differs here, so the inequality can come from nothing else.
        Ref<ScriptUI::UILayoutRebuilder> other = Durnex::New<ScriptUI::UILayoutRebuilder>(RectOf(m_CanvasObject));
        EXPECT_TRUE(a->Equals(b.Get()));
        EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
        EXPECT_FALSE(a->Equals(other.Get()));
        EXPECT_NE(Durnex::StringToUtf8(a->ToString()).find("Fitted"), std::string::npos);
    });
    Settle();
    Script([&] { ScriptUI::UILayoutRebuilder::MarkForRebuild(RectOf(fitted)); });
    ASSERT_EQ(QueuedRoots(), Strings{"Fitted"});
    // The root goes after it was queued and before the pass runs, so the pass finds an entry whose
    // rect no longer exists.
    DestroyObjectImmediate(static_cast<::Object*>(GetScriptObjectNativePtr(fitted.Get())));
    Settle();
    EXPECT_TRUE(QueuedRoots().empty());
    EXPECT_EQ(ErrorsContaining(""), 0u);
}

TEST_F(LayoutRebuilderTest, TheEngineAskingForDrivenPropertiesAgainMarksTheRect)
{
    Ref<E::GameObject> fitted = MakeRect("Fitted", m_CanvasObject);
    Script([&] { fitted->AddComponent<ScriptUI::ContentSizeFitter>(); });
    Settle();
    // Raises the engine's event directly; the mark has to come from the layout code that listens
    // to it, as no setter of the fitter is called.
    Script([&] { E::RectTransform::SendReapplyDrivenProperties(RectOf(fitted)); });
    EXPECT_EQ(QueuedRoots(), Strings{"Fitted"});
}

TEST_F(LayoutRebuilderTest, TheThreeSizesOfAnAxisAtOnceAreTheSingleQueriesAnswers)
{
    Ref<E::GameObject> holder = MakeRect("Holder", m_CanvasObject);
    Ref<FixedSizeSource> low, high, off;
    Script([&] {
        low = holder->AddComponent<FixedSizeSource>();
        high = holder->AddComponent<FixedSizeSource>();
        off = holder->AddComponent<FixedSizeSource>();
        // The highest priority and the largest values, but disabled: if it were counted, 500 would
        // show up in each answer.
        off->Give(9, 500.0F, 500.0F, 500.0F);
        off->set_enabled(false);
    });
    // min, preferred, flexible of the low (priority 0) and high (priority 1) sources, both axes alike.
    const float given[][2][3] = {
        {{10, 40, 2}, {-1, -1, -1}},
        {{10, 40, 2}, {30, -1, 1}},
        {{50, 20, -1}, {-1, 60, -1}},
        {{-1, -1, -1}, {-1, -1, -1}},
        {{5, 5, 5}, {0, 0, 0}},
    };
    for (const auto& g : given)
    {
        Script([&] {
            for (int axis = 0; axis < 2; ++axis)
            {
                low->priority = 0;
                high->priority = 1;
                for (int k = 0; k < 3; ++k)
                {
                    // Three sizes per axis: the flexible height, for instance, is axis 1 and k 2,
                    // so index 5.
                    low->sizes[3 * axis + k] = g[0][k];
                    high->sizes[3 * axis + k] = g[1][k];
                }
            }
            for (int32_t axis = 0; axis < 2; ++axis)
            {
                // The combined answer is compared with the single queries rather than with fixed
                // numbers, so the two must stay in step when the rule changes.
                const ScriptUI::UILayoutQuery::AxisSizes sizes = ScriptUI::UILayoutQuery::GetAxisSizes(RectOf(holder), axis);
                EXPECT_EQ(sizes.minimum, ScriptUI::UILayoutQuery::GetMinSize(RectOf(holder), axis)) << g[0][0] << " axis " << axis;
                EXPECT_EQ(sizes.preferred, ScriptUI::UILayoutQuery::GetPreferredSize(RectOf(holder), axis)) << g[0][0];
                EXPECT_EQ(sizes.flexible, ScriptUI::UILayoutQuery::GetFlexibleSize(RectOf(holder), axis)) << g[0][0];
                EXPECT_LT(sizes.preferred, 500.0F) << "the disabled source takes no part";
            }
        });
    }
    Script([&] {
        // A null rect has to give zeros here too, not fail.
        const ScriptUI::UILayoutQuery::AxisSizes none = ScriptUI::UILayoutQuery::GetAxisSizes(Ref<E::RectTransform>(), 0);
        EXPECT_EQ(none.minimum + none.preferred + none.flexible, 0.0F);
    });
}

TEST_F(LayoutRebuilderTest, TheRememberedInterfaceCastAnswersAsTheCastDoes)
{
    Ref<E::GameObject> holder = MakeRect("Holder", m_CanvasObject);
    std::vector<Ref<E::Component>> components;
    Script([&] {
        components.push_back(holder->AddComponent<ScriptUI::LayoutElement>());
        components.push_back(holder->AddComponent<ScriptUI::VerticalLayoutGroup>());
        components.push_back(holder->AddComponent<ScriptUI::ContentSizeFitter>());
        components.push_back(holder->AddComponent<FixedSizeSource>());
        // A rect transform is a component that the last of the casts below must find, so the list
        // covers that type too.
        components.push_back(Ref<E::Component>(RectOf(holder).Get()));
        components.push_back(Ref<E::Component>(AddGraphic(MakeRect("Graphic", m_CanvasObject)).Get()));
    });
    // Repeated so that later rounds ask again for types already seen, with other types asked about
    // in between; a remembered answer must not differ from the first one.
    for (int round = 0; round < 3; ++round)
        for (const Ref<E::Component>& component : components)
        {
            System::Object* object = component.Get();
            // The pointers themselves are compared, not just whether there is one: with several
            // bases an interface may lie at an offset inside the object, and that offset differs
            // from class to class.
            EXPECT_EQ(ScriptUI::LayoutInterfaceOf<ScriptUI::ILayoutSizeSource>(object), dynamic_cast<ScriptUI::ILayoutSizeSource*>(object));
            EXPECT_EQ(ScriptUI::LayoutInterfaceOf<ScriptUI::ILayoutDriver>(object), dynamic_cast<ScriptUI::ILayoutDriver*>(object));
            EXPECT_EQ(ScriptUI::LayoutInterfaceOf<ScriptUI::ILayoutSelfDriver>(object), dynamic_cast<ScriptUI::ILayoutSelfDriver*>(object));
            EXPECT_EQ(ScriptUI::LayoutInterfaceOf<ScriptUI::ILayoutExclusion>(object), dynamic_cast<ScriptUI::ILayoutExclusion*>(object));
            EXPECT_EQ(ScriptUI::LayoutInterfaceOf<E::RectTransform>(object), dynamic_cast<E::RectTransform*>(object));
        }
    EXPECT_EQ(ScriptUI::LayoutInterfaceOf<ScriptUI::ILayoutDriver>(nullptr), nullptr);
}

TEST_F(LayoutRebuilderTest, AFailingSourceStopsItsRootsPassAndTheOthersGoOn)
{
    Ref<E::GameObject> failing = MakeRect("Failing", m_CanvasObject);
    Ref<E::GameObject> below = MakeRect("Below", failing);
    Ref<E::GameObject> sound = MakeRect("Sound", m_CanvasObject);
    Script([&] {
        failing->AddComponent<ScriptUI::VerticalLayoutGroup>();
        // Set before the first Settle, so that pass fails as well; the lists are cleared after it
        // and hold only the second pass.
        failing->AddComponent<RecordingLayoutNode>()->raises = true;
        below->AddComponent<RecordingLayoutNode>();
        sound->AddComponent<ScriptUI::ContentSizeFitter>();
        sound->AddComponent<RecordingLayoutNode>();
    });
    Settle();
    LayoutSteps().clear();
    LoggedUIExceptions().clear();
    Script([&] {
        // Queues the root Failing, whose group lays this rect out, ahead of Sound.
        ScriptUI::UILayoutRebuilder::MarkForRebuild(RectOf(below));
        ScriptUI::UILayoutRebuilder::MarkForRebuild(RectOf(sound));
    });
    Settle();
    // One entry shows that the failed root is not carried on into later steps that would fail
    // again.
    ASSERT_EQ(LoggedUIExceptions().size(), 1u);
    EXPECT_NE(LoggedUIExceptions()[0].message.find("size computation failed"), std::string::npos);
    // The id is that of the native rect transform of the root, not of the component that raised.
    EXPECT_EQ(LoggedUIExceptions()[0].instanceId,
              static_cast<::Object*>(GetScriptObjectNativePtr(RectOf(failing).Get()))->GetInstanceID())
        << "logged with the root's transform";
    const std::vector<std::string> steps = LayoutSteps();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "PlaceX:Below"), 0) << "the failed pass stopped";
    // The last step of a pass, so finding it shows that Sound went through both axes after the
    // failure.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "PlaceY:Sound"), 1) << "the other root was laid out";
}

TEST_F(LayoutRebuilderTest, AChildAddedToAGroupMarksItsRoot)
{
    Ref<E::GameObject> column = MakeRect("Column", m_CanvasObject);
    Script([&] { column->AddComponent<ScriptUI::VerticalLayoutGroup>(); });
    Settle();
    ASSERT_TRUE(QueuedRoots().empty());
    // Called after the queue was found empty and with no explicit mark, so the entry below can
    // come only from the group noticing its new child.
    MakeRect("Added", column);
    EXPECT_EQ(QueuedRoots(), Strings{"Column"});
}
} // namespace
} // namespace LayoutRebuilderTests
