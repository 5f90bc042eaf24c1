// The shared pieces of the script UI on the running script runtime: the
// indexed list, the object and list pools, the set-if-changed operations and
// the destroy utility.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjects.h"
#include "ScriptAPI/EngineServices.h"
#include "ScriptUI/Shared/IndexedList.h"
#include "ScriptUI/Shared/SetIfChanged.h"
#include "ScriptUI/Shared/UIDestroyUtility.h"
#include "ScriptUI/Shared/UIListPool.h"
#include "ScriptUI/TestSupport/ScriptUITestScene.h"

namespace SharedContainerTests
{
using namespace UITestScene;
using ScriptUI::IndexedList;
using Items = IndexedList<Ref<System::Object>>;

namespace
{
// Shared helpers for the tests below. Lists hold strings as plain objects, so a whole list can be
// written out as one string and compared in a single expectation.
class SharedContainerTest : public Fixture
{
protected:
    // Expects each Add to succeed, so a test that passes the same object twice fails here and not
    // later with a puzzling order.
    Ref<Items> MakeList(std::initializer_list<Ref<System::Object>> items)
    {
        Ref<Items> list = Durnex::New<Items>();
        for (const Ref<System::Object>& item : items)
            EXPECT_TRUE(list->Add(item));
        return list;
    }
    static Ref<System::Object> Item(const char* text) { return Ref<System::Object>(S(text).Get()); }
    // Joins the items' text in slot order, so a list holding a, b and c reads "abc".
    static std::string Order(Ref<Items> list)
    {
        std::string order;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            order += Durnex::StringToUtf8(list->get_Item(i)->ToString());
        return order;
    }
    // The list answers IndexOf separately from its slots, so a swap, filter or sort that moves an
    // item must update both. Looking up each slot's item and expecting that slot's number catches
    // an index left behind by a move.
    static void ExpectIndicesMatch(Ref<Items> list)
    {
        for (int32_t i = 0; i < list->get_Count(); ++i)
            EXPECT_EQ(list->IndexOf(list->get_Item(i)), i);
    }
};

TEST_F(SharedContainerTest, AnIndexedListHoldsEachItemOnceAndRemovesBySwappingTheLastIn)
{
    Ref<System::Object> a = Item("a"), b = Item("b"), c = Item("c");
    Ref<Items> list = Durnex::New<Items>();
    EXPECT_TRUE(list->Add(a));
    EXPECT_FALSE(list->Add(a)) << "a second add of the same item";
    EXPECT_EQ(list->get_Count(), 1);
    EXPECT_TRUE(list->Add(b));
    EXPECT_TRUE(list->Add(c));
    // From a, b, c the removal of slot 0 brings the last item c into the gap, giving c, b. Order
    // is therefore not kept, and the index of c has to change from 2 to 0.
    EXPECT_TRUE(list->Remove(a));
    EXPECT_EQ(Order(list), "cb") << "c moved into a's place";
    EXPECT_EQ(list->IndexOf(c), 0);
    EXPECT_EQ(list->IndexOf(b), 1);
    EXPECT_EQ(list->IndexOf(a), -1);
    EXPECT_FALSE(list->Remove(a)) << "an absent item";
    EXPECT_FALSE(list->Contains(a));

    // The removed item is itself the last one here, so there is nothing to move into its place.
    Ref<Items> last = MakeList({a, b, c});
    EXPECT_TRUE(last->Remove(c));
    EXPECT_EQ(Order(last), "ab") << "removing the last item leaves the others in place";
    ExpectIndicesMatch(last);

    Ref<Items> filtered = MakeList({a, b, c});
    // The predicate compares object identity. Only b survives, and its index must drop from 1 to
    // 0.
    filtered->RemoveAll([&](const Ref<System::Object>& item) { return item.Get() == a.Get() || item.Get() == c.Get(); });
    EXPECT_EQ(Order(filtered), "b");
    ExpectIndicesMatch(filtered);

    Ref<Items> sorted = MakeList({c, a, b, Item("d")});
    // The comparison returns a three-way result: negative, zero or positive, as
    // std::string::compare does.
    sorted->Sort([](const Ref<System::Object>& x, const Ref<System::Object>& y) {
        return Durnex::StringToUtf8(x->ToString()).compare(Durnex::StringToUtf8(y->ToString()));
    });
    EXPECT_EQ(Order(sorted), "abcd");
    ExpectIndicesMatch(sorted);
    // Clearing must empty the lookup as well as the slots, which is why Contains is asked after
    // the count.
    sorted->Clear();
    EXPECT_EQ(sorted->get_Count(), 0);
    EXPECT_FALSE(sorted->Contains(a));
    EXPECT_FALSE(sorted->get_IsReadOnly());
}

TEST_F(SharedContainerTest, AnIndexedListSortWhoseComparisonRaisesOrChangesTheListKeepsItConsistent)
{
    // 26 distinct letters in two descending runs and one ascending run, so the sort has real work
    // to do and each item can be told apart by its text.
    const std::string letters = "hgfedcbaponmlkjiqrstuvwxyz";
    // Also fills the caller's vector with the same objects, so a test can later ask the list for
    // each one by identity, whatever order the list is in by then.
    const auto makeList = [&](std::vector<Ref<System::Object>>& items) {
        Ref<Items> list = Durnex::New<Items>();
        for (char letter : letters)
        {
            items.push_back(Item(std::string(1, letter).c_str()));
            EXPECT_TRUE(list->Add(items.back()));
        }
        return list;
    };
    // Raises at the given comparison; 0 never raises.
    const auto sortRaisingAt = [](Ref<Items> list, int raiseAt) {
        // The counter is raised before it is compared, so the first comparison is number 1 and a
        // raiseAt of 0 can't match.
        int calls = 0;
        const std::string raised = Raised([&] {
            list->Sort([&](const Ref<System::Object>& x, const Ref<System::Object>& y) {
                if (++calls == raiseAt)
                    Durnex::ThrowInvalidOperationException("comparison failed");
                return Durnex::StringToUtf8(x->ToString()).compare(Durnex::StringToUtf8(y->ToString()));
            });
        });
        return std::make_pair(calls, raised);
    };
    std::vector<Ref<System::Object>> unused;
    // A run that doesn't raise counts the comparisons a full sort needs. Later lists start in the
    // same order, so this total tells where their last comparison falls.
    const int total = sortRaisingAt(makeList(unused), 0).first;
    ASSERT_GT(total, 40) << "enough items for the sort to partition";

    std::string expected = letters;
    std::sort(expected.begin(), expected.end());
    // Covers the first comparisons, the middle of the sort and the very last one, since an
    // interrupted sort may leave the items at a different intermediate stage each time.
    for (int raiseAt : {1, 2, 5, total / 4, total / 2, total - 1, total})
    {
        SCOPED_TRACE("raise at comparison " + std::to_string(raiseAt) + " of " + std::to_string(total));
        std::vector<Ref<System::Object>> items;
        Ref<Items> list = makeList(items);
        // Searching backwards from position 0 can only match at the start, so a result of 0 means
        // the text begins with this prefix.
        EXPECT_EQ(sortRaisingAt(list, raiseAt).second.rfind("System.InvalidOperationException: ", 0), 0u);
        ASSERT_EQ(list->get_Count(), static_cast<int32_t>(items.size()));
        // The order after an interrupted sort isn't fixed, so the letters are sorted before
        // comparing. This shows that no item was lost or doubled.
        std::string order = Order(list);
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, expected) << "every item once";
        for (const Ref<System::Object>& item : items)
            EXPECT_TRUE(list->Contains(item));
        ExpectIndicesMatch(list);
    }

    // A comparison that changes the list: the sort is dropped with an error and the change stands.
    struct Change
    {
        const char* name;
        // Runs from inside the comparison, while the list is still sorting.
        std::function<void(Ref<Items>)> change;
        int32_t countAfter;
    };
    // With 26 letters the expected counts are 25 after the removal and 66 after the 40 additions.
    const int32_t count = static_cast<int32_t>(letters.size());
    const Change changes[] = {
        {"removes an item", [](Ref<Items> list) { list->RemoveAt(0); }, count - 1},
        {"adds beyond the capacity",
         [](Ref<Items> list) {
             for (int i = 0; i < 40; ++i)
                 list->Add(Item(("new" + std::to_string(i)).c_str()));
         },
         count + 40},
    };
    for (const Change& c : changes)
    {
        SCOPED_TRACE(c.name);
        std::vector<Ref<System::Object>> items;
        Ref<Items> list = makeList(items);
        bool changed = false;
        const std::string raised = Raised([&] {
            list->Sort([&](const Ref<System::Object>& x, const Ref<System::Object>& y) {
                // Makes the change at the first comparison only. Repeating it at later ones would
                // make the final count depend on how many comparisons the sort ran.
                if (!changed)
                {
                    changed = true;
                    c.change(list);
                }
                // The comparison itself still returns a normal result, so the error expected below
                // has to come from the list noticing the change.
                return Durnex::StringToUtf8(x->ToString()).compare(Durnex::StringToUtf8(y->ToString()));
            });
        });
        EXPECT_EQ(raised.rfind("System.InvalidOperationException: Collection was modified", 0), 0u) << raised;
        EXPECT_EQ(list->get_Count(), c.countAfter);
        ExpectIndicesMatch(list);
    }
}

TEST_F(SharedContainerTest, AnIndexedListRefusesInsertingEnumeratingAndASecondPlaceForOneItem)
{
    Ref<System::Object> a = Item("a"), b = Item("b"), c = Item("c");
    Ref<Items> list = MakeList({a, b});
    EXPECT_EQ(Raised([&] { list->Insert(0, c); }).rfind("System.NotSupportedException: ", 0), 0u);
    EXPECT_EQ(Raised([&] { list->GetEnumerator(); }).rfind("System.NotImplementedException: ", 0), 0u);
    EXPECT_EQ(list->get_Count(), 2);

    // Writing b into a's slot would list b twice.
    list->set_Item(0, b);
    // Unlike Insert, this refusal isn't raised as an exception. It shows up as one reported error
    // and an unchanged list.
    EXPECT_EQ(ErrorsContaining("already stored at index 1"), 1u);
    EXPECT_EQ(Order(list), "ab") << "nothing changed";
    ExpectIndicesMatch(list);
    // Replacing an item with a new one must drop the old item from the lookup and enter the new
    // one under the same index.
    list->set_Item(1, c);
    EXPECT_EQ(Order(list), "ac");
    EXPECT_EQ(list->IndexOf(b), -1);
    EXPECT_EQ(list->IndexOf(c), 1);

    // Two items copied from index 1 fill slots 1 and 2 of three, an exact fit that must be
    // accepted.
    Ref<Durnex::Array<Ref<System::Object>>> copy = Durnex::Array<Ref<System::Object>>::New(3);
    list->CopyTo(copy, 1);
    EXPECT_EQ((*copy)[1].Get(), a.Get());
    EXPECT_EQ((*copy)[2].Get(), c.Get());
    // Start 2 would need a slot 3, and -1 lies before the array. The two large values overflow 32
    // bits when the count of 2 is added, so a bounds check that simply adds them could let them
    // through.
    for (int32_t start : {2, -1, INT32_MAX, INT32_MAX - 1})
        EXPECT_EQ(Raised([&] { list->CopyTo(copy, start); }).rfind("System.ArgumentOutOfRangeException", 0), 0u)
            << "start " << start;
    EXPECT_EQ((*copy)[0].Get(), nullptr) << "a refused copy writes nothing";
    // The script class of the list answers to its generic definition.
    EXPECT_NE(Durnex::ClassOf<Items>(), nullptr);
}

TEST_F(SharedContainerTest, APoolCreatesOnDemandReusesReleasedElementsAndRefusesAReleaseOfItsTop)
{
    using Pool = ScriptUI::UIObjectPool<ScriptUI::ComponentList>;
    // Both callbacks are null, so the pool has to work without them.
    Ref<Pool> pool = Durnex::New<Pool>(Ref<Pool::Action>(), Ref<Pool::Action>());
    Ref<ScriptUI::ComponentList> first = pool->Get();
    ASSERT_NE(first.Get(), nullptr);
    // countAll counts the elements the pool has created, whether borrowed or waiting, so it stays
    // at 1 when the released element is handed out again.
    EXPECT_EQ(pool->get_countAll(), 1);
    EXPECT_EQ(pool->get_countActive(), 1);
    pool->Release(first);
    EXPECT_EQ(pool->get_countInactive(), 1);
    EXPECT_EQ(pool->Get().Get(), first.Get()) << "the released element comes back";
    EXPECT_EQ(pool->get_countAll(), 1);

    pool->Release(first);
    // The element is already on top of the released ones. If it were pushed again, the next two
    // Get calls would hand the same list to two borrowers.
    pool->Release(first);
    EXPECT_EQ(ErrorsContaining("already released to the pool"), 1u);
    EXPECT_EQ(pool->get_countInactive(), 1) << "not pushed a second time";
    Ref<ScriptUI::ComponentList> again = pool->Get();
    // Only one element was waiting and it has just been taken, so this call must create a second
    // one, which brings countAll to 2.
    Ref<ScriptUI::ComponentList> other = pool->Get();
    EXPECT_EQ(again.Get(), first.Get());
    EXPECT_NE(other.Get(), first.Get()) << "two borrowers never share one element";
    EXPECT_EQ(pool->get_countAll(), 2);
}

TEST_F(SharedContainerTest, APooledComponentListComesBackEmptyWithItsCapacity)
{
    Ref<E::GameObject> holder = MakeRect("Holder");
    holder->AddComponent<PlainUIComponent>();
    Ref<ScriptUI::ComponentList> list = ScriptUI::UIListPool::GetComponentList();
    holder->GetComponents<E::Component>(list);
    ASSERT_EQ(list->get_Count(), 2) << "the rect transform and the component";
    // Read before the release, so it can be compared after the list has been emptied and borrowed
    // again. Keeping the capacity spares the next borrower from growing the list anew.
    const int32_t capacity = list->get_Capacity();
    ScriptUI::UIListPool::ReleaseComponentList(list);
    Ref<ScriptUI::ComponentList> next = ScriptUI::UIListPool::GetComponentList();
    EXPECT_EQ(next.Get(), list.Get());
    EXPECT_EQ(next->get_Count(), 0);
    EXPECT_EQ(next->get_Capacity(), capacity);
    ScriptUI::UIListPool::ReleaseComponentList(next);
    // The pool is static and outlives this test. A total of 1 holds only while no two component
    // lists have been borrowed at the same time, so a borrower that forgets its release would
    // break it.
    EXPECT_EQ(ScriptUI::UIListPool::s_ComponentListPool->get_countAll(), 1);
    Ref<ScriptUI::CanvasList> canvases = ScriptUI::UIListPool::GetCanvasList();
    EXPECT_EQ(canvases->get_Count(), 0);
    ScriptUI::UIListPool::ReleaseCanvasList(canvases);
}

// Counts how often SetLayoutProperty reports a change, in place of a full layout group.
struct LayoutGroupProbe
{
    int marks = 0;
    void MarkLayoutDirty() { ++marks; }
};

TEST_F(SharedContainerTest, SetIfChangedStoresOnlyRealChanges)
{
    const float nan = std::nanf("");
    float value = nan;
    // NaN is unequal to itself under ==, so a plain comparison would report a change on every
    // call.
    EXPECT_FALSE(ScriptUI::SetIfChanged(value, nan)) << "NaN to NaN";
    EXPECT_TRUE(ScriptUI::SetIfChanged(value, 1.5F));
    EXPECT_EQ(value, 1.5F);
    EXPECT_FALSE(ScriptUI::SetIfChanged(value, 1.5F));

    Ref<System::String> none;
    EXPECT_FALSE(ScriptUI::SetIfChanged(none, Ref<System::String>())) << "none to none";
    Ref<System::String> text = S("same");
    EXPECT_FALSE(ScriptUI::SetIfChanged(text, S("same"))) << "the stored object's equality decides";
    // Going from a string to null counts as a change, and the field must really become null.
    EXPECT_TRUE(ScriptUI::SetIfChanged(text, Ref<System::String>()));
    EXPECT_EQ(text.Get(), nullptr);

    E::Color colour = E::Color::get_white();
    EXPECT_FALSE(ScriptUI::SetIfChanged(colour, E::Color::get_white()));
    EXPECT_TRUE(ScriptUI::SetIfChanged(colour, E::Color{1.0F, 1.0F, 1.0F, 0.5F})) << "alpha alone";
    bool flag = true;
    EXPECT_FALSE(ScriptUI::SetIfChanged(flag, true));
    int32_t count = 3;
    EXPECT_TRUE(ScriptUI::SetIfChanged(count, 4));
    ScriptUI::RebuildStage stage = ScriptUI::RebuildStage::Layout;
    EXPECT_FALSE(ScriptUI::SetIfChanged(stage, ScriptUI::RebuildStage::Layout));

    LayoutGroupProbe group;
    E::Vector2 spacing{1.0F, 2.0F};
    ScriptUI::SetLayoutProperty(group, spacing, E::Vector2{1.0F, 2.0F});
    EXPECT_EQ(group.marks, 0);
    // The two y values differ by about a millionth, which a comparison with a tolerance could
    // treat as equal. The exact one stores the value and marks the group once.
    ScriptUI::SetLayoutProperty(group, spacing, E::Vector2{1.0F, 2.000001F});
    EXPECT_EQ(group.marks, 1) << "vectors compare exactly";
    EXPECT_EQ(spacing.y, 2.000001F);
}

TEST_F(SharedContainerTest, TheDestroyUtilityDestroysAtTheEndOfTheFrameInAPlayer)
{
    // The expectations below hold for a running player only, so the test stops here in any other
    // mode.
    ASSERT_TRUE(E::Application::get_isPlaying());
    ASSERT_FALSE(E::Application::get_isEditor());
    Ref<E::GameObject> parent = MakeRect("Parent");
    Ref<E::GameObject> child = MakeRect("Child", parent);
    Ref<E::GameObject> later = MakeRect("Later");

    // Detaching takes effect at once while the destruction waits, so for the rest of the frame the
    // parent no longer has this child although the object still exists.
    ScriptUI::UIDestroyUtility::Destroy(Ref<E::Object>(child));
    EXPECT_TRUE(E::Object::op_Implicit(Ref<E::Object>(child))) << "still there for the rest of the frame";
    EXPECT_EQ(child->get_transform()->get_parentTransform().Get(), nullptr) << "but without its parent";
    ScriptUI::UIDestroyUtility::DestroyNow(Ref<E::Object>(later));
    EXPECT_TRUE(E::Object::op_Implicit(Ref<E::Object>(later))) << "a player never destroys at once";
    // Carries out the pending destructions, after which both references convert to false.
    RunDelayedCalls();
    EXPECT_FALSE(E::Object::op_Implicit(Ref<E::Object>(child)));
    EXPECT_FALSE(E::Object::op_Implicit(Ref<E::Object>(later)));

    // Destroying an object that is already gone, or a null reference, must pass quietly, as the
    // empty error log confirms.
    Script([&] {
        ScriptUI::UIDestroyUtility::Destroy(Ref<E::Object>(child));
        ScriptUI::UIDestroyUtility::DestroyNow(Ref<E::Object>(later));
        ScriptUI::UIDestroyUtility::Destroy(Ref<E::Object>());
    });
    EXPECT_TRUE(m_Log->Errors().empty());
}
} // namespace
} // namespace SharedContainerTests
