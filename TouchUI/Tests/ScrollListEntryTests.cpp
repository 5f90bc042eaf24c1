// The list's entries on the control bench beside the fake list hierarchy:
// an entry that wakes without a text object takes the one below it (a copy
// brings the text child but not the reference), and an untruncated entry
// gives its brought box back its recorded centre and full size; a selected
// entry enabled again shows as selected.
#include <gtest/gtest.h>
#include "TouchUI/Lists/ListItem.h"
#include "TouchUI/TestSupport/FakeListEngine.h"
#include "TouchUI/Tests/ControlHarness.h"

namespace kit_test
{
namespace
{
using OrvelEngine::Vector3;

class ScrollListEntryTest : public ControlHarness
{
protected:
    FakeListEngine lists;
};

TEST_F(ScrollListEntryTest, AnEntryWithoutTextTakesTheOneBelowItAndHostsIt)
{
    // A text made for another control stands for the copy's text child.
    ListItem& source = Make<ListItem>("Source", 4.0F, 2.0F);
    source.set_Text("Row");
    BitmapText* child = source.GetTextMesh();
    ASSERT_NE(child, nullptr);

    ListItem* copy = bench.sprites.NewSprite<ListItem>("Copy");
    lists.texts[copy->get_gameObject()] = child;
    copy->Awake();
    EXPECT_EQ(copy->GetTextMesh(), child);
    EXPECT_EQ(child->get_Parent(), static_cast<BitmapTextHost*>(copy));
    ASSERT_EQ(lists.layeredTexts.size(), 1U);
    EXPECT_EQ(lists.layeredTexts.front().first, child);
    EXPECT_EQ(lists.layeredTexts.front().second, copy->get_gameObject()) << "on the entry's layer";

    // One that has its text keeps it.
    ListItem& own = Make<ListItem>("Own", 4.0F, 2.0F);
    own.set_Text("Mine");
    BitmapText* mine = own.GetTextMesh();
    lists.texts[own.get_gameObject()] = child;
    own.LocateTextObject();
    EXPECT_EQ(own.GetTextMesh(), mine);
    EXPECT_EQ(mine->get_Parent(), static_cast<BitmapTextHost*>(&own));
}

TEST_F(ScrollListEntryTest, AnEntryWithNoTextAnywhereStaysWithout)
{
    ListItem& plain = Make<ListItem>("Plain", 4.0F, 2.0F);
    plain.LocateTextObject();
    EXPECT_EQ(plain.GetTextMesh(), nullptr);
    EXPECT_TRUE(lists.layeredTexts.empty());
}

TEST_F(ScrollListEntryTest, UntruncatingRestoresTheBroughtBoxsCentreAndADepthOfOneThousandth)
{
    ListItem* item = bench.sprites.NewSprite<ListItem>("Row Box");
    item->width = 4.0F;
    item->height = 2.0F;
    item->viewCamera = RecordingSpriteEngine::As<OrvelEngine::Camera>(bench.camera);
    FakeControlCollider& box = controls.GiveCollider(*item, ColliderShape::Box);
    box.size = Vector3{6.0F, 2.0F, 1.0F};
    box.center = Vector3{0.5F, 0.25F, 0.3F};
    item->Awake();
    item->Start();
    ASSERT_TRUE(item->hasOwnCollider);

    item->CutTop(0.5F);
    ASSERT_FLOAT_EQ(box.size.y, 1.0F);
    item->Uncut();
    EXPECT_FLOAT_EQ(box.center.x, 0.5F);
    EXPECT_FLOAT_EQ(box.center.y, 0.25F);
    EXPECT_FLOAT_EQ(box.center.z, 0.3F);
    EXPECT_FLOAT_EQ(box.size.x, 6.0F);
    EXPECT_FLOAT_EQ(box.size.y, 2.0F);
    EXPECT_FLOAT_EQ(box.size.z, 0.001F);
}
TEST_F(ScrollListEntryTest, ASelectedEntryComesBackActiveWhenItIsEnabledAgain)
{
    bench.sprites.playing = true;
    ListItem& picked = Make<ListItem>("Picked", 4.0F, 2.0F);
    ListItem& plain = Make<ListItem>("Plain", 4.0F, 2.0F);
    ListItem& off = Make<ListItem>("Off", 4.0F, 2.0F);
    picked.SetSelected(true);
    off.set_isUsable(false);
    // The list deactivates entries it hides and activates them in view.
    for (ListItem* item : {&picked, &plain, &off})
    {
        item->OnDisable();
        item->OnEnable();
    }
    EXPECT_EQ(picked.get_shownState(), kButtonActive);
    EXPECT_EQ(plain.get_shownState(), kButtonNormal);
    EXPECT_EQ(off.get_shownState(), kButtonDisabled);
}
} // namespace
} // namespace kit_test

