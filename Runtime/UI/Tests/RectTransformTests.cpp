// RectTransform: the rectangle derived from anchors, pivot, anchored
// position and size delta; the dimension messages, children before their
// fathers; the anchored position following ordinary moves; keeping the
// world rectangle across a father change; the serialized form with its
// former field name; taking over a plain transform.
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Serialize/FieldRenameTable.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/Tests/CanvasTestSupport.h"

using canvastest::CanvasHeard;

namespace
{
// Checks RectTransform through small trees of rects, each with a hand-computed rectangle, position
// or message list as its expected answer. A test builds its objects with MakeRect or Make, changes
// a value through a setter, then reads the derived results back with GetRect, GetLocalPosition or
// GetAnchoredPosition. The message tests share the CanvasHeard list: they clear it after the setup
// and compare it whole, so order, duplicates and stray messages all count. The fixture adds
// nothing to CanvasSceneTest but the suite's name.
class RectTransformTest : public canvastest::CanvasSceneTest
{
};

// Expects x and y as the lower corner relative to the pivot, not to the father. The checks are
// non-fatal, so one wrong rectangle reports all of its wrong numbers.
void ExpectRectTransformRect(const Rectf& rect, float x, float y, float width, float height)
{
    EXPECT_FLOAT_EQ(rect.x, x);
    EXPECT_FLOAT_EQ(rect.y, y);
    EXPECT_FLOAT_EQ(rect.width, width);
    EXPECT_FLOAT_EQ(rect.height, height);
}
} // namespace

// Anchors at the father's corners make the size delta an addition to the father's size, so a
// negative one insets the child.
TEST_F(RectTransformTest, StretchedChildInsetsItsParentsRectAndCentresOnIt)
{
    RectTransform& parent = MakeRect("Parent");
    // Both anchors on one point: the father's size is then the size delta alone, and with the
    // pivot at 0 its rectangle starts at 0, 0.
    parent.SetAnchorMin(Vector2f(0, 0));
    parent.SetAnchorMax(Vector2f(0, 0));
    parent.SetPivot(Vector2f(0, 0));
    parent.SetSizeDelta(Vector2f(200, 100));
    ExpectRectTransformRect(parent.GetRect(), 0, 0, 200, 100);

    RectTransform& child = MakeRect("Child", &parent);
    child.SetAnchorMin(Vector2f(0, 0));
    child.SetAnchorMax(Vector2f(1, 1));
    child.SetSizeDelta(Vector2f(-20, -20));
    child.SetPivot(Vector2f(0.5F, 0.5F));
    // Width 200 - 20 = 180 and height 100 - 20 = 80; the pivot in the middle puts the corner at
    // -0.5 * 180 = -90 and -0.5 * 80 = -40.
    ExpectRectTransformRect(child.GetRect(), -90, -40, 180, 80);
    // The local position is the pivot's place in the father's rectangle: halfway along 200 and
    // 100.
    EXPECT_FLOAT_EQ(child.GetLocalPosition().x, 100);
    EXPECT_FLOAT_EQ(child.GetLocalPosition().y, 50);
}

TEST_F(RectTransformTest, DefaultsGiveAHundredSquareAroundTheAnchor)
{
    RectTransform& rect = MakeRect("Lone");
    EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0.5F, 0.5F));
    EXPECT_EQ(rect.GetAnchorMax(), Vector2f(0.5F, 0.5F));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(0, 0));
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(100, 100));
    EXPECT_EQ(rect.GetPivot(), Vector2f(0.5F, 0.5F));
    ExpectRectTransformRect(rect.GetRect(), -50, -50, 100, 100);
}

TEST_F(RectTransformTest, ChangesBelowTheToleranceSendNothing)
{
    RectTransform& rect = MakeRect("Panel");
    rect.SetAnchoredPosition(Vector2f(10, 10));
    // Making and placing the panel may already have sent messages; the list must start empty for
    // the checks below.
    CanvasHeard().clear();
    const struct
    {
        Vector2f value;
        bool changes;
    } cases[] = {
        {Vector2f(10.00007F, 10), false},
        {Vector2f(10, 9.99993F), false},
        {Vector2f(10.0001F, 10), true},
    };
    // The cases run in order on the same rect. The first two differ from 10 by about 0.00007 on
    // one axis and must move nothing; the third differs by about 0.0001 and must move it.
    for (const auto& entry : cases)
    {
        const Vector3f before = rect.GetLocalPosition();
        rect.SetAnchoredPosition(entry.value);
        EXPECT_EQ(rect.GetLocalPosition() != before, entry.changes) << entry.value.x << " " << entry.value.y;
    }
    // Only a size change alters the rectangle and so sends a message.
    EXPECT_TRUE(CanvasHeard().empty());
    // A size change of about 0.00005 is below the tolerance too, so even the setter that can alter
    // the rectangle stays silent.
    rect.SetSizeDelta(Vector2f(100.00005F, 100));
    EXPECT_TRUE(CanvasHeard().empty());
    rect.SetSizeDelta(Vector2f(120, 100));
    EXPECT_EQ(CanvasHeard(), (std::vector<std::string>{"Panel dimensions"}));
    // The allowed difference is larger for large values: at a million, 0.5 still counts as equal
    // and 2 does not. Floats there are 0.0625 apart, so neither difference is lost to rounding.
    EXPECT_TRUE(Vector2NearlyEqual(Vector2f(1e6F, 0), Vector2f(1e6F + 0.5F, 0)));
    EXPECT_FALSE(Vector2NearlyEqual(Vector2f(1e6F, 0), Vector2f(1e6F + 2.0F, 0)));
    // The exact-equality shortcut keeps the tolerance test's answers: signed
    // zeros are equal, an infinity or a NaN never equals itself.
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(Vector2NearlyEqual(Vector2f(0.0F, -0.0F), Vector2f(-0.0F, 0.0F)));
    EXPECT_TRUE(Vector2NearlyEqual(Vector2f(3.0F, 4.0F), Vector2f(3.0F, 4.0F)));
    // A plain == calls two equal infinities equal, while their difference is NaN and fails any
    // tolerance comparison. The shortcut must therefore leave infinities out.
    EXPECT_FALSE(Vector2NearlyEqual(Vector2f(infinity, 0.0F), Vector2f(infinity, 0.0F)));
    EXPECT_FALSE(Vector2NearlyEqual(Vector2f(0.0F, -infinity), Vector2f(0.0F, -infinity)));
    EXPECT_FALSE(Vector2NearlyEqual(Vector2f(nan, 0.0F), Vector2f(nan, 0.0F)));
    EXPECT_FALSE(Vector2NearlyEqual(Vector2f(0.0F, 0.0F), Vector2f(0.0F, nan)));
}

TEST_F(RectTransformTest, DescendantsHearOfTheirNewSizeBeforeTheirAncestors)
{
    RectTransform& root = MakeRect("Root");
    RectTransform& middle = MakeRect("Middle", &root);
    RectTransform& leaf = MakeRect("Leaf", &middle);
    RectTransform& fixed = MakeRect("Fixed", &root);
    // Full stretch with a zero size delta gives each of the two exactly its father's size, so a
    // change of the root reaches the leaf through the middle one.
    for (RectTransform* stretched : {&middle, &leaf})
    {
        stretched->SetAnchorMin(Vector2f(0, 0));
        stretched->SetAnchorMax(Vector2f(1, 1));
        stretched->SetSizeDelta(Vector2f(0, 0));
    }
    CanvasHeard().clear();
    root.SetSizeDelta(Vector2f(300, 200));
    // The fixed-size child keeps its rectangle and hears nothing.
    EXPECT_EQ(CanvasHeard(),
              (std::vector<std::string>{"Leaf dimensions", "Middle dimensions", "Root dimensions"}));
    // 300 x 200 handed down twice, around a central pivot: the corner is at -150, -100.
    ExpectRectTransformRect(leaf.GetRect(), -150, -100, 300, 200);
    ExpectRectTransformRect(fixed.GetRect(), -50, -50, 100, 100);
}

TEST_F(RectTransformTest, OrdinaryMovesCarryTheAnchoredPositionAlong)
{
    RectTransform& parent = MakeRect("Parent");
    RectTransform& child = MakeRect("Child", &parent);
    child.SetAnchoredPosition(Vector2f(5, 5));
    // With default anchors and pivots the anchor point is the father's own origin, so the anchored
    // position equals the local x and y. The z of 3 has no part in it and must survive.
    child.SetLocalPosition(Vector3f(25, -15, 3));
    EXPECT_FLOAT_EQ(child.GetAnchoredPosition().x, 25);
    EXPECT_FLOAT_EQ(child.GetAnchoredPosition().y, -15);
    EXPECT_EQ(child.GetLocalPosition(), Vector3f(25, -15, 3));
    // The world setter moves it the same way.
    parent.SetLocalPosition(Vector3f(100, 0, 0));
    EXPECT_EQ(child.GetAnchoredPosition(), Vector2f(25, -15)) << "a father's move is no move of the child";
    // The father stands at x 100, so world 110 is local 10, and that becomes the anchored x.
    child.SetPosition(Vector3f(110, 0, 3));
    EXPECT_FLOAT_EQ(child.GetAnchoredPosition().x, 10);
    EXPECT_FLOAT_EQ(child.GetAnchoredPosition().y, 0);
    // A change marked as made by the layout itself does not feed back.
    child.OnTransformChanged(kPositionChanged | kAwakeAfterLoadChanged);
    EXPECT_FLOAT_EQ(child.GetAnchoredPosition().x, 10);
}

TEST_F(RectTransformTest, ANewFatherKeepsTheWorldRectangle)
{
    RectTransform& small = MakeRect("Small");
    small.SetSizeDelta(Vector2f(40, 20));
    small.SetLocalPosition(Vector3f(300, 0, 0));
    RectTransform& panel = MakeRect("Panel", &small);
    panel.SetAnchorMin(Vector2f(0, 0));
    panel.SetAnchorMax(Vector2f(1, 1));
    panel.SetSizeDelta(Vector2f(-10, -10));
    // 40 - 10 = 30 wide and 20 - 10 = 10 high, around the central pivot.
    ExpectRectTransformRect(panel.GetRect(), -15, -5, 30, 10);
    const Vector3f worldBefore = panel.GetPosition();

    RectTransform& large = MakeRect("Large");
    large.SetSizeDelta(Vector2f(400, 200));
    large.SetLocalPosition(Vector3f(-50, 30, 0));
    ASSERT_TRUE(panel.SetParent(&large, kWorldPositionStays));
    ExpectRectTransformRect(panel.GetRect(), -15, -5, 30, 10);
    // The position is derived anew under the other father, so a small rounding error is allowed.
    EXPECT_NEAR(panel.GetPosition().x, worldBefore.x, 1e-4);
    EXPECT_NEAR(panel.GetPosition().y, worldBefore.y, 1e-4);
    // The anchors still stretch, so the size delta has to absorb the difference between the
    // fathers: 30 - 400 = -370 and 10 - 200 = -190.
    EXPECT_FLOAT_EQ(panel.GetSizeDelta().x, -370);
    EXPECT_FLOAT_EQ(panel.GetSizeDelta().y, -190);
}

TEST_F(RectTransformTest, RemovalWarnsTheWholeSubtree)
{
    RectTransform& root = MakeRect("Root");
    MakeRect("Child", &root);
    CanvasHeard().clear();
    root.Deactivate(kDeactivateBeforeDestroyingComponent);
    // Here the father hears first, the reverse of the dimension messages.
    EXPECT_EQ(CanvasHeard(), (std::vector<std::string>{"Root removed", "Child removed"}));
    CanvasHeard().clear();
    // Deactivation along with the game object is no removal and must send nothing.
    root.Deactivate(kDeactivateWithGameObject);
    EXPECT_TRUE(CanvasHeard().empty());
}

// Damaged data can give two rect transforms a father loop, and one of them a
// game object that does not list it. The load's check adds it there, which
// wakes it, and a woken rect transform reads its father's rectangle: the loop
// is broken first, or the rectangles would be read round it for ever.
TEST_F(RectTransformTest, TheLoadCheckBreaksAFatherLoopBeforeTheRectangleIsRead)
{
    GameObject& owner = Make<GameObject>();
    owner.SetName("Owner");
    RectTransform& first = Make<RectTransform>();
    // Sets only the component's side of the link; the owner's component list stays without it,
    // which is the gap the check has to fill. The second rect is entered in its object's list.
    first.SetGameObjectInternal(&owner);
    GameObject& other = Make<GameObject>();
    other.SetName("Other");
    RectTransform& second = Make<RectTransform>();
    other.AppendComponentEntry(&second);
    // The links are written directly, on both the father's and the child's side, so that each rect
    // is father and child of the other.
    first.GetParentLinkInternal() = &second;
    second.GetChildrenInternal().PushBack(LazyRef<Transform>(&first));
    second.GetParentLinkInternal() = &first;
    first.GetChildrenInternal().PushBack(LazyRef<Transform>(&second));

    TestSupport::LogCapture capture;
    first.CheckConsistency();

    EXPECT_TRUE(capture.HasError("CheckConsistency: Transform hierarchy has a cycle; detached from its parent"));
    EXPECT_NE(owner.IndexOfComponent(&first), -1) << "added to its game object";
    EXPECT_EQ(first.GetRoot().GetParent(), nullptr) << "no loop left";
    // Default anchors meet in one point, so the size is the size delta whatever father is left.
    ExpectRectTransformRect(first.GetRect(), -50, -50, 100, 100);
}

TEST_F(RectTransformTest, TheFiveValuesRoundTripAfterTheTransformFields)
{
    RectTransform& source = MakeRect("Source");
    // The five values differ from the defaults and from one another, so a field that is skipped or
    // swapped with another shows up.
    source.SetAnchorMin(Vector2f(0.1F, 0.2F));
    source.SetAnchorMax(Vector2f(0.7F, 0.9F));
    source.SetAnchoredPosition(Vector2f(3, 4));
    source.SetSizeDelta(Vector2f(-5, 6));
    source.SetPivot(Vector2f(0, 1));
    RectTransform& copy = Make<RectTransform>();
    ExpectObjectRoundTrip(source, copy, kSkipHierarchyLinks);
    EXPECT_EQ(copy.GetAnchorMin(), Vector2f(0.1F, 0.2F));
    EXPECT_EQ(copy.GetAnchorMax(), Vector2f(0.7F, 0.9F));
    EXPECT_EQ(copy.GetAnchoredPosition(), Vector2f(3, 4));
    EXPECT_EQ(copy.GetSizeDelta(), Vector2f(-5, 6));
    EXPECT_EQ(copy.GetPivot(), Vector2f(0, 1));
    DeleteObject(&copy);

    TypeTree root;
    TypeTreeBuilder builder(root, kSkipHierarchyLinks, &source, sizeof(RectTransform));
    source.BuildObjectTypeTree(builder);
    std::vector<std::string> names;
    for (const TypeTree& child : root.m_Children)
        names.push_back(child.m_Name.c_str());
    // Must stop the test when it fails: with fewer than five names, end() - 5 below would point
    // before the start of the vector.
    ASSERT_GE(names.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(names.end() - 5, names.end()),
              (std::vector<std::string>{"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"}));
    EXPECT_EQ(std::string(root.m_Children.back().m_Type.c_str()), "Vector2f");
}

TEST_F(RectTransformTest, TheFormerPositionNameIsRegisteredUnderTheClass)
{
    const FieldRenameTable::OldNameSet* oldNames = FindRenamedFieldOldNames("RectTransform", "m_AnchoredPosition");
    // Fatal, since the pointer is dereferenced next.
    ASSERT_NE(oldNames, nullptr);
    ASSERT_EQ(oldNames->size(), 1u);
    EXPECT_STREQ(*oldNames->begin(), "m_Position");
}

TEST_F(RectTransformTest, TakingOverAPlainTransformKeepsItsPositionAsAnchoredPosition)
{
    Transform& plain = Make<Transform>();
    plain.SetLocalPosition(Vector3f(12, -7, 2));
    RectTransform& rect = Make<RectTransform>();
    rect.TakeOverFrom(plain, true);
    // Without a father the anchors add no offset, so the anchored position is the plain
    // transform's x and y; its z stays in the local position.
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(12, -7));
    EXPECT_EQ(rect.GetLocalPosition(), Vector3f(12, -7, 2));
    EXPECT_EQ(rect.UpdateRect() & RectTransform::kLocalPositionChanged, 0u) << "the derived position is the same";
    DeleteObject(&plain);
    DeleteObject(&rect);
}

TEST_F(RectTransformTest, OnlyTheRectangleCountsForScreenPointsWithoutACamera)
{
    RectTransform& rect = MakeRect("Button");
    rect.SetSizeDelta(Vector2f(40, 20));
    rect.SetLocalPosition(Vector3f(100, 100, 0));
    const struct
    {
        Vector2f point;
        bool inside;
    } cases[] = {
        {Vector2f(100, 100), true}, {Vector2f(80, 90), true},   {Vector2f(120, 110), true},
        {Vector2f(121, 100), false}, {Vector2f(100, 79), false},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(rect.ContainsScreenPoint(entry.point), entry.inside) << entry.point.x << " " << entry.point.y;
}
