// The list's entries on the kit's player bench (real entries on objects of
// their own, real texts below them, real box colliders): an entry that wakes
// without a text object takes the one below it (a copy brings the text
// child but not the reference) and puts it on its own layer, and an
// untruncated entry gives its brought box back its recorded centre and full
// size; a selected entry enabled again shows as selected.
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>
#include "ScriptAPI/PhysicsClasses.h"
#include "ScriptAPI/SceneClasses.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"
#include "TouchUI/Lists/ListItem.h"
#include "TouchUI/Tests/ControlPlayerBench.h"

namespace kit_test
{
namespace
{
using OrvelEngine::Vector3;

// Every object given a layer, noted on its way to the engine's own call
// while a test counts.
struct EntryLayerPuts
{
    static inline bool counting = false;
    static inline std::vector<ScriptingObjectPtr> objects;
    static bool Counting() { return counting; }
    static void Count(ScriptingObjectPtr object, int32_t layer)
    {
        objects.push_back(object);
        SwitchedInternalCall<&Count>::CallReplaced(object, layer);
    }
    static void InstallSwitch() { SwitchedInternalCall<&Count>::Install("OrvelEngine.GameObject::set_layer", &Counting); }
    static inline const bool s_SwitchAdded = InternalCallSwitches::Add(&InstallSwitch);
};

class ScrollListEntryTest : public kit_player::ControlPlayerBench
{
protected:
    ScrollListEntryTest() : ControlPlayerBench("list entry") {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartControlBench({}));
        EntryLayerPuts::objects.clear();
        EntryLayerPuts::counting = true;
    }
    void TearDown() override
    {
        EntryLayerPuts::counting = false;
        std::vector<ScriptingObjectPtr>().swap(EntryLayerPuts::objects);
        StopControlBench();
    }
    static ScriptingObjectPtr AsScript(OrvelEngine::GameObject* object) { return reinterpret_cast<ScriptingObjectPtr>(object); }
    static OrvelEngine::GameObject* ObjectOf(OrvelEngine::Component& component) { return component.get_ownerGameObject().Get(); }
};

TEST_F(ScrollListEntryTest, AnEntryWithoutTextTakesTheOneBelowItAndHostsIt)
{
    // A text made for another control stands for the copy's text child.
    ListItem& source = Make<ListItem>("Source", 4.0F, 2.0F);
    source.set_Text("Row");
    BitmapText* child = source.GetTextMesh();
    ASSERT_NE(child, nullptr);

    ListItem* copy = NewControl<ListItem>("Copy", 4.0F, 2.0F);
    ASSERT_NE(copy, nullptr);
    ObjectOf(*copy)->set_layer(5);
    child->get_transform()->set_parentTransform(copy->get_transform());
    EntryLayerPuts::objects.clear();
    Wake(*copy);
    EXPECT_EQ(copy->GetTextMesh(), child);
    EXPECT_EQ(child->get_Parent(), static_cast<BitmapTextHost*>(copy));
    ASSERT_EQ(std::count(EntryLayerPuts::objects.begin(), EntryLayerPuts::objects.end(), AsScript(ObjectOf(*child))), 1);
    EXPECT_EQ(ObjectOf(*child)->get_layer(), 5) << "on the entry's layer";

    // One that has its text keeps it.
    ListItem& own = Make<ListItem>("Own", 4.0F, 2.0F);
    own.set_Text("Mine");
    BitmapText* mine = own.GetTextMesh();
    child->get_transform()->set_parentTransform(own.get_transform());
    own.LocateTextObject();
    EXPECT_EQ(own.GetTextMesh(), mine);
    EXPECT_EQ(mine->get_Parent(), static_cast<BitmapTextHost*>(&own));
}

TEST_F(ScrollListEntryTest, AnEntryWithNoTextAnywhereStaysWithout)
{
    ListItem& plain = Make<ListItem>("Plain", 4.0F, 2.0F);
    EntryLayerPuts::objects.clear();
    plain.LocateTextObject();
    EXPECT_EQ(plain.GetTextMesh(), nullptr);
    EXPECT_TRUE(EntryLayerPuts::objects.empty());
}

TEST_F(ScrollListEntryTest, UntruncatingRestoresTheBroughtBoxsCentreAndADepthOfOneThousandth)
{
    ListItem* item = NewControl<ListItem>("Row Box", 4.0F, 2.0F);
    ASSERT_NE(item, nullptr);
    OrvelEngine::BoxCollider* box = ObjectOf(*item)->AddComponent<OrvelEngine::BoxCollider>().Get();
    ASSERT_NE(box, nullptr);
    box->set_size(Vector3{6.0F, 2.0F, 1.0F});
    box->set_center(Vector3{0.5F, 0.25F, 0.3F});
    Wake(*item);
    item->Start();
    ASSERT_TRUE(item->hasOwnCollider);

    item->CutTop(0.5F);
    ASSERT_FLOAT_EQ(box->get_size().y, 1.0F);
    item->Uncut();
    EXPECT_FLOAT_EQ(box->get_center().x, 0.5F);
    EXPECT_FLOAT_EQ(box->get_center().y, 0.25F);
    EXPECT_FLOAT_EQ(box->get_center().z, 0.3F);
    EXPECT_FLOAT_EQ(box->get_size().x, 6.0F);
    EXPECT_FLOAT_EQ(box->get_size().y, 2.0F);
    EXPECT_FLOAT_EQ(box->get_size().z, 0.001F);
}
TEST_F(ScrollListEntryTest, ASelectedEntryComesBackActiveWhenItIsEnabledAgain)
{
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
