// CanvasGroup: its fields and serialized form, the alpha kept in range
// (NaN from data counting as 0), the announcements to the subtree, and the
// alpha combination walking up to a stop transform.
#include <gtest/gtest.h>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

using canvastest::CanvasHeard;

namespace
{
// Exercises CanvasGroup on small rect hierarchies: CombineCanvasGroupAlpha multiplies the alphas
// found on the way up, and changes to a group are heard by the elements below it. What the
// elements hear collects in the shared CanvasHeard list, so a test clears it just before the
// change it wants to observe. Groups made without a game object are deleted by hand at the end of
// their test.
class CanvasGroupTest : public canvastest::CanvasSceneTest
{
protected:
    // Adds a group each time and never replaces one: a second call on the same rect leaves two
    // groups there.
    CanvasGroup& AddGroup(RectTransform& rect, float alpha)
    {
        CanvasGroup& group = Make<CanvasGroup>();
        rect.GetGameObject().AddComponentInternal(&group);
        group.SetAlpha(alpha);
        return group;
    }
};
} // namespace

TEST_F(CanvasGroupTest, AlphasMultiplyUpToTheStopAndAnIgnoringGroupEndsTheWalk)
{
    // The chain is Top, Canvas, Panel, Leaf, with groups on Top and Panel only; the other two
    // leave the product as it is.
    RectTransform& top = MakeRect("Top");
    RectTransform& canvas = MakeRect("Canvas", &top);
    RectTransform& panel = MakeRect("Panel", &canvas);
    RectTransform& leaf = MakeRect("Leaf", &panel);
    AddGroup(top, 0.5F);
    CanvasGroup& panelGroup = AddGroup(panel, 0.5F);

    // Starts as true so that the false expected below must have been written by the call.
    bool ended = true;
    EXPECT_FLOAT_EQ(CombineCanvasGroupAlpha(&leaf, nullptr, &ended), 0.25F);
    EXPECT_FALSE(ended);
    // Stopping at the canvas leaves out the groups above it.
    EXPECT_FLOAT_EQ(CombineCanvasGroupAlpha(&leaf, &canvas), 0.5F);
    // The walk starts at Canvas and goes up, so Panel's group below it has no part: only Top's 0.5
    // counts.
    EXPECT_FLOAT_EQ(CombineCanvasGroupAlpha(&canvas, nullptr), 0.5F);

    // A group ignoring its parents gives its own alpha, however faint above.
    AddGroup(top, 0.2F);
    // Top now carries two groups, 0.5 and 0.2.
    panelGroup.SetAlpha(0.8F);
    panelGroup.SetIgnoreParentGroups(true);
    EXPECT_FLOAT_EQ(CombineCanvasGroupAlpha(&leaf, nullptr, &ended), 0.8F);
    EXPECT_TRUE(ended);

    // A disabled group fades nothing.
    panelGroup.SetEnabled(false);
    // Both of Top's groups count: 0.5 x 0.2 = 0.1. The disabled group's ignore setting is out of
    // force too, so the walk passes Panel and ended is false.
    EXPECT_FLOAT_EQ(CombineCanvasGroupAlpha(&leaf, nullptr, &ended), 0.1F);
    EXPECT_FALSE(ended);
    RectTransform& bare = MakeRect("Bare");
    EXPECT_FLOAT_EQ(CombineCanvasGroupAlpha(&bare, nullptr), 1.0F);
}

TEST_F(CanvasGroupTest, AlphaIsKeptInRangeAndNaNCountsAsZero)
{
    CanvasGroup& group = Make<CanvasGroup>();
    // NaN needs its own case, since each ordered comparison with it is false and a plain clamp
    // could let it through.
    const struct
    {
        float stored;
        float kept;
    } cases[] = {{1.5F, 1.0F}, {-0.25F, 0.0F}, {0.3F, 0.3F}, {NAN, 0.0F}, {INFINITY, 1.0F}};
    for (const auto& entry : cases)
    {
        group.SetAlpha(entry.stored);
        EXPECT_EQ(group.GetAlpha(), entry.kept) << entry.stored;
    }
    DeleteObject(&group);
}

TEST_F(CanvasGroupTest, ChangesAreAnnouncedToTheWholeSubtreeWhileActive)
{
    RectTransform& root = MakeRect("Root");
    MakeRect("Child", &root);
    RectTransform& elsewhere = MakeRect("Elsewhere");
    CanvasGroup& group = AddGroup(root, 0.5F);

    // The order matters: the group starts enabled with alpha 0.5 and both flags true, and
    // "disable" comes before "enable", so each entry is a real change of state.
    const struct
    {
        const char* what;
        void (*change)(CanvasGroup&);
    } changes[] = {
        {"alpha", [](CanvasGroup& g) { g.SetAlpha(0.75F); }},
        {"disable", [](CanvasGroup& g) { g.SetEnabled(false); }},
        {"enable", [](CanvasGroup& g) { g.SetEnabled(true); }},
        {"interactable", [](CanvasGroup& g) { g.SetInteractable(false); }},
        {"blocks", [](CanvasGroup& g) { g.SetBlocksRaycasts(false); }},
    };
    for (const auto& entry : changes)
    {
        CanvasHeard().clear();
        entry.change(group);
        // The whole list is compared: the father hears first, each element hears once, and
        // Elsewhere hears nothing.
        EXPECT_EQ(CanvasHeard(), (std::vector<std::string>{"Root group", "Child group"})) << entry.what;
    }

    // Re-parenting the group's object announces it to the moved subtree.
    CanvasHeard().clear();
    ASSERT_TRUE(root.SetParent(&elsewhere, kWorldPositionStays));
    EXPECT_EQ(CanvasHeard(), (std::vector<std::string>{"Root group", "Child group"}));

    // An inactive object hears nothing.
    root.GetGameObject().Deactivate(kDeactivateWithGameObject);
    // Cleared after the deactivation, so anything that step announced is not counted.
    CanvasHeard().clear();
    // The table left this flag false, so this is a real change and the silence comes from the
    // inactive object.
    group.SetInteractable(true);
    EXPECT_TRUE(CanvasHeard().empty());
}

TEST_F(CanvasGroupTest, TheFourFieldsRoundTripWithPaddingToFour)
{
    CanvasGroup& source = Make<CanvasGroup>();
    EXPECT_EQ(source.GetAlpha(), 1.0F);
    EXPECT_TRUE(source.GetInteractable());
    EXPECT_TRUE(source.GetBlocksRaycasts());
    EXPECT_FALSE(source.GetIgnoreParentGroups());
    source.SetAlpha(0.25F);
    source.SetInteractable(false);
    source.SetIgnoreParentGroups(true);
    CanvasGroup& copy = Make<CanvasGroup>();
    // Alpha and two of the flags were moved off their defaults, so the copy can have those values
    // only from the source's data.
    ExpectObjectRoundTrip(source, copy);
    EXPECT_EQ(copy.GetAlpha(), 0.25F);
    EXPECT_FALSE(copy.GetInteractable());
    EXPECT_TRUE(copy.GetBlocksRaycasts());
    EXPECT_TRUE(copy.GetIgnoreParentGroups());

    TypeTree root;
    TypeTreeBuilder builder(root, kNoTransferOptions, &source, sizeof(CanvasGroup));
    source.BuildObjectTypeTree(builder);
    ASSERT_GE(root.m_Children.size(), 4u);
    const std::vector<std::string> expected = {"m_Alpha", "m_Interactable", "m_BlocksRaycasts", "m_IgnoreParentGroups"};
    // The group's own fields are the last four children, after those of its base classes, so the
    // check steps back from the end. The size assertion above keeps that step inside the list.
    auto node = root.m_Children.end();
    std::advance(node, -4);
    for (size_t i = 0; i < 4; ++i, ++node)
    {
        EXPECT_EQ(std::string(node->m_Name.c_str()), expected[i]);
        EXPECT_NE(node->m_MetaFlag & 2048, 0u) << expected[i];
    }
    DeleteObject(&source);
    DeleteObject(&copy);
}
