// A game object's component list: adding, finding, removing, the interest
// mask, hide flags, names and the steps before destruction.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
// Puts game objects through changes and queries of their component lists and checks entries, back
// pointers and a shared log of the calls the components received. MakeGameObject supplies a
// transform at index 0, so added components start at index 1 and the expected counts include it.
// Recorders write a line with their label into SceneLog when woken or sent a message, and the
// order of the lines proves the order of the calls. Tests that compare the whole log clear it
// after their setup, whose lines would otherwise count as results.
class GameObjectComponents : public SceneTest
{
};
} // namespace

// A component added by code takes the end of the list, gets its back pointer and the object's hide
// flags, and is woken before it is announced. The awake mode depends on the object:
// kAwakeActivated if it is active, kAwakeFromCode if it is not.
TEST_F(GameObjectComponents, AddingAppendsAttachesWakesAndAnnounces)
{
    struct Case
    {
        bool active;
        AwakeMode awakeMode;
    };
    for (const Case& c : {Case{true, kAwakeActivated}, Case{false, kAwakeFromCode}})
    {
        SCOPED_TRACE(c.active);
        GameObject& gameObject = MakeGameObject("G", c.active);
        gameObject.SetHideFlags(5);
        AddRecorder(gameObject, "First");
        SceneLog().clear();

        RecordingComponent& added = Make<RecordingComponent>();
        added.label = "Added";
        gameObject.AddComponentInternal(&added);
        ASSERT_EQ(gameObject.GetComponentCount(), 3);
        EXPECT_EQ(gameObject.GetComponentAtIndex(2), &added);
        EXPECT_EQ(gameObject.GetComponentClassIDAtIndex(2), RecordingComponent::kClassID);
        EXPECT_EQ(added.GetGameObjectPtr(), &gameObject);
        EXPECT_EQ(added.GetHideFlags(), 5);
        // The newcomer wakes first; then the announcement runs down the list, so First hears of it
        // before Added, which hears of itself too.
        const std::vector<std::string> expected = {"Awake Added " + std::to_string(c.awakeMode),
                                                   "OnDidAddComponent First Added", "OnDidAddComponent Added Added"};
        EXPECT_EQ(SceneLog(), expected);
    }
}

TEST_F(GameObjectComponents, TheAnnouncementGoesThroughTheRegistryNotToEveryone)
{
    GameObject& gameObject = MakeGameObject("G");
    RecordingScriptForwarder& script = AddComponent<RecordingScriptForwarder>(gameObject);
    script.label = "S";
    script.scriptMethods = {"OnDidAddComponent"};
    SceneLog().clear();
    AddRecorder(gameObject, "R");
    // The message is not one for scripts: the forwarder never sees it.
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"Awake R 8", "OnDidAddComponent R R"}));
    EXPECT_TRUE(script.received.empty());
}

// Appending stores the entry, sets the back pointer and stops there: no awake, no announcement, no
// recount of the interest mask. A caller that wants those has to go through AddComponentInternal.
TEST_F(GameObjectComponents, AppendingAnEntryTellsNobody)
{
    GameObject& gameObject = MakeGameObject("G");
    AddRecorder(gameObject, "First");
    SceneLog().clear();
    RecordingComponent& hidden = Make<RecordingComponent>();
    // Not zero, so a recount would turn the object's mask from 0 to 4 and be noticed.
    hidden.interestMask = 4;
    gameObject.AppendComponentEntry(&hidden);
    EXPECT_EQ(gameObject.GetComponentCount(), 3);
    EXPECT_EQ(hidden.GetGameObjectPtr(), &gameObject);
    EXPECT_TRUE(SceneLog().empty()) << SceneLog().front();
    EXPECT_EQ(gameObject.GetMessageInterestMask(), 0u);
}

TEST_F(GameObjectComponents, ANullComponentIsRefused)
{
    GameObject& gameObject = MakeGameObject("G");
    TestSupport::LogCapture capture;
    gameObject.AddComponentInternal(nullptr);
    gameObject.AppendComponentEntry(nullptr);
    EXPECT_EQ(gameObject.GetComponentCount(), 1);
    EXPECT_EQ(capture.Errors().size(), 2u);
}

TEST_F(GameObjectComponents, IndexOfComponentFindsOnlyItsOwn)
{
    GameObject& first = MakeGameObject("First");
    GameObject& second = MakeGameObject("Second");
    RecordingComponent& own = AddRecorder(first);
    RecordingComponent& foreign = AddRecorder(second);
    struct Case
    {
        const Component* component;
        int index;
    };
    const Case cases[] = {{first.GetTransform(), 0}, {&own, 1}, {&foreign, -1}, {second.GetTransform(), -1}, {nullptr, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(first.IndexOfComponent(c.component), c.index);
}

// The list is rect transform, recorder, forwarder, recorder. FindComponentExactClass compares the
// class itself, while FindComponent also takes derived classes; both return the first match in
// list order, which is why asking for Component gives the entry at index 0.
TEST_F(GameObjectComponents, QueriesByClassFollowTheListOrderAndTheClassTree)
{
    GameObject& gameObject = MakeGameObject("Q", true, FakeRectTransform::kClassID);
    RecordingComponent& firstRecorder = AddRecorder(gameObject);
    RecordingScriptForwarder& script = AddComponent<RecordingScriptForwarder>(gameObject);
    AddRecorder(gameObject);
    Component* rect = gameObject.GetComponentAtIndex(0);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->GetClassID(), FakeRectTransform::kClassID);

    EXPECT_EQ(gameObject.GetTransform(), rect) << "class 224 counts as the transform";
    EXPECT_EQ(gameObject.FindComponentExactClass(Transform::kClassID), nullptr);
    EXPECT_EQ(gameObject.FindComponentExactClass(FakeRectTransform::kClassID), rect);
    EXPECT_EQ(gameObject.FindComponentExactClass(RecordingComponent::kClassID), &firstRecorder);
    EXPECT_EQ(gameObject.FindComponent(Transform::kClassID), rect) << "derived classes match";
    EXPECT_EQ(gameObject.FindComponent(RecordingScriptForwarder::kClassID), &script);
    EXPECT_EQ(gameObject.FindComponent(Component::kClassID), rect);
    EXPECT_EQ(gameObject.FindComponent(GameObject::kClassID), nullptr);

    struct Count
    {
        ClassID classId;
        int count;
    };
    // Component covers the whole list of 4; RecordingComponent gives 2, as the forwarder does not
    // derive from it, and GameObject gives 0, as no entry is of that class.
    for (const Count& c : {Count{Component::kClassID, 4}, Count{Transform::kClassID, 1}, Count{RecordingComponent::kClassID, 2},
                           Count{FakeRectTransform::kClassID, 1}, Count{GameObject::kClassID, 0}})
        EXPECT_EQ(gameObject.CountComponentsDerivedFrom(c.classId), c.count) << c.classId;
}

TEST_F(GameObjectComponents, APlainTransformIsFoundByGetTransform)
{
    GameObject& gameObject = Make<GameObject>();
    EXPECT_EQ(gameObject.GetTransform(), nullptr);
    AddRecorder(gameObject);
    Transform& transform = AddComponent<Transform>(gameObject);
    EXPECT_EQ(gameObject.GetTransform(), &transform) << "not only at index 0";
}

// An entry stores a class ID beside a lazy reference. Lookups need the object behind the reference
// and give null when there is none; counting reads the stored class ID alone and so still finds 1.
TEST_F(GameObjectComponents, AnEntryThatDoesNotResolveGivesNull)
{
    GameObject& gameObject = MakeGameObject("G");
    GameObject::ComponentEntry entry{RecordingComponent::kClassID, LazyRef<Component>()};
    entry.component.SetInstanceIDLazy(123456);
    gameObject.GetComponentListInternal().PushBack(entry);
    EXPECT_EQ(gameObject.GetComponentAtIndex(1), nullptr);
    EXPECT_EQ(gameObject.FindComponentExactClass(RecordingComponent::kClassID), nullptr);
    EXPECT_EQ(gameObject.FindComponent(RecordingComponent::kClassID), nullptr);
    EXPECT_EQ(gameObject.CountComponentsDerivedFrom(RecordingComponent::kClassID), 1) << "counting resolves nothing";
    // Both calls have to pass over the entry that has no object behind it; returning at all is the
    // check.
    gameObject.UpdateMessageInterest();
    gameObject.PrepareForDestroy();
}

TEST_F(GameObjectComponents, AnIndexOutOfRangeIsRefused)
{
    GameObject& gameObject = MakeGameObject("G");
    TestSupport::LogCapture capture;
    // 1 is the first index past the end, as the list holds just the transform. Each index is
    // refused twice, by the getter and by the removal, which makes 6 errors.
    for (int index : {-1, 1, 1000})
    {
        EXPECT_EQ(gameObject.GetComponentAtIndex(index), nullptr);
        gameObject.RemoveComponentAtIndex(index);
    }
    EXPECT_EQ(gameObject.GetComponentCount(), 1);
    EXPECT_EQ(capture.Errors().size(), 6u);
}

TEST_F(GameObjectComponents, FindConflictingComponentFindsNothingWithoutConflicts)
{
    GameObject& gameObject = MakeGameObject("G");
    AddRecorder(gameObject);
    EXPECT_EQ(gameObject.FindConflictingComponent(RecordingComponent::kClassID), nullptr);
    EXPECT_EQ(gameObject.FindConflictingComponent(Transform::kClassID), nullptr);
}

TEST_F(GameObjectComponents, RemovingClosesTheGapAndDetaches)
{
    GameObject& gameObject = MakeGameObject("G");
    RecordingComponent& a = AddRecorder(gameObject, "A");
    RecordingComponent& b = AddRecorder(gameObject, "B");
    RecordingComponent& c = AddRecorder(gameObject, "C");
    // The list is transform, A, B, C, so index 2 is B; C then moves from 3 to 2 and A stays at 1.
    gameObject.RemoveComponentAtIndex(2);
    ASSERT_EQ(gameObject.GetComponentCount(), 3);
    EXPECT_EQ(gameObject.GetComponentAtIndex(1), &a);
    EXPECT_EQ(gameObject.GetComponentAtIndex(2), &c);
    EXPECT_EQ(b.GetGameObjectPtr(), nullptr);
    EXPECT_EQ(gameObject.IndexOfComponent(&b), -1);
    EXPECT_STREQ(b.GetName(), "RecordingComponent") << "detached: the class name";
}

// The count belongs to the class, not to one object, so a change to one list moves it for all.
// Code that keeps a result found in a list can compare counts to learn whether the result may be
// out of date.
TEST_F(GameObjectComponents, EveryChangeOfAListMovesTheChangeCountAndLookingAtOneDoesNot)
{
    const struct
    {
        const char* name;
        bool moves;
        std::function<void(GameObject&)> act;
    } cases[] = {
        {"adding", true, [](GameObject& g) { g.AddComponentInternal(&Make<RecordingComponent>()); }},
        {"appending", true, [](GameObject& g) { g.AppendComponentEntry(&Make<RecordingComponent>()); }},
        {"removing", true, [](GameObject& g) { g.RemoveComponentAtIndex(1); }},
        {"repairing", true, [](GameObject& g) { g.CheckConsistency(); }},
        {"bringing the transform first", true,
         [](GameObject& g) {
             std::swap(g.GetComponentListInternal()[0], g.GetComponentListInternal()[1]);
             g.EnsureTransformFirst(false, true);
             EXPECT_EQ(g.GetComponentAtIndex(0), g.GetTransform());
         }},
        {"finding and sending", false,
         [](GameObject& g) {
             EXPECT_NE(g.FindComponent(RecordingComponent::kClassID), nullptr);
             EXPECT_EQ(g.IndexOfComponent(g.GetComponentAtIndex(1)), 1);
             MessageData data;
             EXPECT_TRUE(g.SendMessageToComponents(kOnLayersChanged, data));
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject& gameObject = MakeGameObject("G");
        AddRecorder(gameObject, "A");
        AddRecorder(gameObject, "B");
        // Read after the setup, since creating the object and adding A and B move the count as
        // well.
        const uint64_t before = GameObject::GetComponentListChangeCount();
        EXPECT_NE(before, 0u) << "0 is never a count";
        c.act(gameObject);
        EXPECT_EQ(GameObject::GetComponentListChangeCount() != before, c.moves);
    }
}

// The mask is the bitwise OR of what the components report. Adding gives 1, then 1 | 3 = 3, then 3
// | 4 = 7; once B is gone, 1 | 4 = 5 is left. Components hear the new mask only when it differs
// from the old one.
TEST_F(GameObjectComponents, TheInterestMaskIsTheOrOfTheComponentsAndChangesAreTold)
{
    GameObject& gameObject = MakeGameObject("G");
    RecordingComponent& a = Make<RecordingComponent>();
    a.label = "A";
    a.interestMask = 1;
    RecordingComponent& b = Make<RecordingComponent>();
    b.label = "B";
    // Shares the 1 with A, so removing B has to clear the 2 and keep the 1: the mask must be
    // worked out afresh from those left, not by taking B's bits out.
    b.interestMask = 2 | 1;
    RecordingComponent& c = Make<RecordingComponent>();
    c.label = "C";
    c.interestMask = 4;

    gameObject.AddComponentInternal(&a);
    EXPECT_EQ(gameObject.GetMessageInterestMask(), 1u);
    EXPECT_EQ(SceneLogStartingWith("Interest"), (std::vector<std::string>{"Interest A 1"}));
    gameObject.AddComponentInternal(&b);
    gameObject.AddComponentInternal(&c);
    EXPECT_EQ(gameObject.GetMessageInterestMask(), 7u);
    SceneLog().clear();

    // B is the only one reporting bit 2: the others hear the reduced mask.
    gameObject.RemoveComponentAtIndex(gameObject.IndexOfComponent(&b));
    EXPECT_EQ(gameObject.GetMessageInterestMask(), 5u);
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"Interest A 5", "Interest C 5"}));

    // Once C reports bit 1 as well, removing A leaves the mask as it was.
    SceneLog().clear();
    c.interestMask = 5;
    gameObject.RemoveComponentAtIndex(gameObject.IndexOfComponent(&a));
    EXPECT_EQ(gameObject.GetMessageInterestMask(), 5u);
    EXPECT_TRUE(SceneLog().empty()) << "an unchanged mask is told to nobody";
}

TEST_F(GameObjectComponents, AnObjectBeingDestroyedHasNoInterestAndTellsNobody)
{
    GameObject& gameObject = MakeGameObject("G");
    RecordingComponent& a = AddRecorder(gameObject, "A");
    a.interestMask = 16;
    // The recorder was added before its mask was set, so a recount is asked for by hand to bring
    // in the 16.
    gameObject.UpdateMessageInterest();
    ASSERT_EQ(gameObject.GetMessageInterestMask(), 16u);
    SceneLog().clear();
    gameObject.PrepareForDestroy();
    EXPECT_TRUE(gameObject.IsDestroying());
    // A still reports 16, so an ordinary recount would give 16 again; being destroyed holds the
    // mask at 0. The drop is not announced either: the log has no Interest line.
    gameObject.UpdateMessageInterest();
    EXPECT_EQ(gameObject.GetMessageInterestMask(), 0u);
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"WillDestroy A"}));
}

TEST_F(GameObjectComponents, PrepareForDestroyTellsEveryComponentInListOrder)
{
    GameObject& gameObject = MakeGameObject("G");
    for (const char* label : {"One", "Two", "Three"})
        AddRecorder(gameObject, label);
    SceneLog().clear();
    gameObject.PrepareForDestroy();
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"WillDestroy One", "WillDestroy Two", "WillDestroy Three"}));
}

TEST_F(GameObjectComponents, HideFlagsReachEveryComponent)
{
    GameObject& gameObject = MakeGameObject("G");
    RecordingComponent& recorder = AddRecorder(gameObject);
    // 0 after 13 shows that new flags replace the old ones instead of being added to them.
    for (int flags : {13, 0, 1})
    {
        gameObject.SetHideFlags(flags);
        EXPECT_EQ(gameObject.GetHideFlags(), flags);
        EXPECT_EQ(gameObject.GetTransform()->GetHideFlags(), flags);
        EXPECT_EQ(recorder.GetHideFlags(), flags);
    }
}

// A component has no name of its own: while attached, it reads and writes the game object's name.
// Without a game object it answers with its class name, and setting a name changes nothing.
TEST_F(GameObjectComponents, NamesLiveOnTheGameObject)
{
    GameObject& gameObject = MakeGameObject("Hero");
    RecordingComponent& recorder = AddRecorder(gameObject);
    EXPECT_STREQ(recorder.GetName(), "Hero");
    recorder.SetName("Villain");
    EXPECT_STREQ(gameObject.GetName(), "Villain");
    // Null is accepted and stored as the empty name, so GetName still returns a string.
    gameObject.SetName(nullptr);
    EXPECT_STREQ(gameObject.GetName(), "");

    RecordingComponent& detached = Make<RecordingComponent>();
    EXPECT_STREQ(detached.GetName(), "RecordingComponent");
    detached.SetName("Ignored");
    EXPECT_STREQ(detached.GetName(), "RecordingComponent");
}
