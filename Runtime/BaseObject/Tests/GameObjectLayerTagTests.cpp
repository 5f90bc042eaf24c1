// Layers, tags and the two lists of active game objects.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
// Sets layers and tags on game objects and checks what follows: the stored value, the
// OnLayersChanged message to the components, and which of two shared lists holds the object. An
// active object belongs in the tagged list if its tag is not 0 and in the untagged list otherwise;
// an inactive one is in neither. Tag changes, activation, the awake after a load, destruction and
// the class cleanup can each change that membership.
const char kLayerRangeMessage[] = "A game object can only be in one layer. The layer needs to be in the range [0...31]";

class GameObjectLayersAndTags : public SceneTest
{
protected:
    // Walks the list from front to back and gives the owners' names, so one comparison checks both
    // who is in it and in what order.
    static std::vector<std::string> Names(GameObjectList& list)
    {
        std::vector<std::string> names;
        for (GameObjectList::Node* node = list.First(); node != nullptr; node = list.Next(node))
            names.push_back(node->GetOwner()->GetName());
        return names;
    }
};
} // namespace

TEST_F(GameObjectLayersAndTags, SetLayerStoresLayersInRangeAndTellsTheComponents)
{
    struct Case
    {
        int layer;
        bool accepted;
    };
    const Case cases[] = {{0, true}, {5, true}, {31, true}, {32, false}, {1000, false}, {-1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layer);
        GameObject& gameObject = MakeGameObject("L");
        // 7 is in none of the cases, so an accepted layer is a real change and a refused one shows
        // by the 7 that stays.
        gameObject.SetLayer(7);
        AddRecorder(gameObject, "R1");
        AddRecorder(gameObject, "R2");
        SceneLog().clear();
        TestSupport::LogCapture capture;
        gameObject.SetLayer(c.layer);
        if (c.accepted)
        {
            EXPECT_EQ(gameObject.GetLayer(), static_cast<uint32_t>(c.layer));
            // Layer 5 gives 32; the 1 is unsigned because layer 31 needs the top bit.
            EXPECT_EQ(gameObject.GetLayerMask(), 1u << c.layer);
            EXPECT_EQ(SceneLog(), (std::vector<std::string>{"OnLayersChanged R1", "OnLayersChanged R2"}));
            EXPECT_EQ(capture.CountMessage(kLayerRangeMessage), 0u);
        }
        else
        {
            EXPECT_EQ(gameObject.GetLayer(), 7u) << "the layer stays";
            EXPECT_TRUE(SceneLog().empty());
            ASSERT_EQ(capture.CountMessage(kLayerRangeMessage), 1u);
            const TestSupport::LoggedEntry entry = capture.Entries().front();
            EXPECT_EQ(entry.mode, kLogModeError);
            EXPECT_EQ(entry.instanceId, 0) << "no object attached";
        }
    }
}

TEST_F(GameObjectLayersAndTags, ResetToDefaultsClearsLayerAndTag)
{
    GameObject& gameObject = MakeGameObject("D");
    gameObject.SetLayer(9);
    gameObject.SetTag(4);
    gameObject.ResetToDefaults();
    EXPECT_EQ(gameObject.GetLayer(), 0u);
    EXPECT_EQ(gameObject.GetTag(), 0);
}

TEST_F(GameObjectLayersAndTags, ActiveObjectsJoinTheEndOfTheUntaggedListByDefault)
{
    MakeGameObject("A");
    MakeGameObject("B", false);
    MakeGameObject("C");
    EXPECT_EQ(Names(GetActiveUntaggedGameObjects()), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(GetActiveTaggedGameObjects().IsEmpty());
}

// SetTag takes an active object out of its list and appends it to the one for the new tag, even if
// that is the same list. At first the untagged list is A, B, C; A moves to the tagged one and
// leaves B, C behind.
TEST_F(GameObjectLayersAndTags, ATagChangeMovesTheObjectToTheEndOfTheOtherList)
{
    GameObject& a = MakeGameObject("A");
    GameObject& b = MakeGameObject("B");
    GameObject& c = MakeGameObject("C");
    RecordingComponent& recorder = AddRecorder(a, "RA");
    SceneLog().clear();

    a.SetTag(5);
    EXPECT_EQ(a.GetTag(), 5);
    EXPECT_EQ(Names(GetActiveTaggedGameObjects()), (std::vector<std::string>{"A"}));
    EXPECT_EQ(Names(GetActiveUntaggedGameObjects()), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(SceneLog(), (std::vector<std::string>{"OnLayersChanged RA"})) << "the same message as a layer change";

    b.SetTag(3);
    EXPECT_EQ(Names(GetActiveTaggedGameObjects()), (std::vector<std::string>{"A", "B"}));
    // The same tag again: to the end of the tagged list.
    a.SetTag(5);
    EXPECT_EQ(Names(GetActiveTaggedGameObjects()), (std::vector<std::string>{"B", "A"}));
    // Back to untagged: to the end of the untagged list.
    a.SetTag(0);
    EXPECT_EQ(Names(GetActiveTaggedGameObjects()), (std::vector<std::string>{"B"}));
    EXPECT_EQ(Names(GetActiveUntaggedGameObjects()), (std::vector<std::string>{"C", "A"}));
    // A's recorder heard all three calls, with 5, 5 and 0: repeating the same tag sends the
    // message too. B has no recorder, so its change adds no line.
    EXPECT_EQ(SceneLogStartingWith("OnLayersChanged").size(), 3u);
    (void)c;
    (void)recorder;
}

TEST_F(GameObjectLayersAndTags, AnInactiveObjectStaysOutOfBothListsWhateverItsTag)
{
    GameObject& gameObject = MakeGameObject("I", false);
    for (uint32_t tag : {2u, 0u, 7u})
    {
        gameObject.SetTag(tag);
        EXPECT_EQ(gameObject.GetTag(), tag);
        EXPECT_FALSE(gameObject.GetActiveListNode().IsInList());
    }
    gameObject.Activate();
    EXPECT_EQ(Names(GetActiveTaggedGameObjects()), (std::vector<std::string>{"I"}));
}

TEST_F(GameObjectLayersAndTags, ATagBeyondTheStoredRangeIsRefused)
{
    GameObject& gameObject = MakeGameObject("T");
    gameObject.SetTag(3);
    TestSupport::LogCapture capture;
    // 0x10000 is 65536, one more than 16 bits can hold. Cut to 16 bits it would be 0 and would
    // move the object to the untagged list; the tag stays 3 instead.
    gameObject.SetTag(0x10000u);
    EXPECT_EQ(gameObject.GetTag(), 3);
    EXPECT_EQ(capture.Errors().size(), 1u);
    EXPECT_EQ(Names(GetActiveTaggedGameObjects()), (std::vector<std::string>{"T"}));
}

TEST_F(GameObjectLayersAndTags, AwakeAfterLoadPutsAnActiveLoadedObjectInItsList)
{
    // Layer 0, the name "Tagged", tag 1, switched on.
    std::vector<uint8_t> bytes = Int32Words({0, 6});
    for (char c : std::string("Tagged"))
        bytes.push_back(static_cast<uint8_t>(c));
    // Two zeros pad the six letters to a multiple of four, 1, 0 is the tag in two bytes with the
    // low one first, and the last 1 is the active flag.
    bytes.insert(bytes.end(), {0, 0, 1, 0, 1});
    GameObject& tagged = Make<GameObject>();
    ASSERT_TRUE(ReadBytes(bytes, kSkipHierarchyLinks, [&](BinaryReadTransfer& transfer) { tagged.ReadObjectData(transfer); }));
    tagged.AppendComponentEntry(&Make<Transform>());
    ASSERT_EQ(tagged.GetTag(), 1);
    GameObject& plain = MakeLoadedGameObject("Plain");
    EXPECT_TRUE(GetActiveTaggedGameObjects().IsEmpty());
    EXPECT_TRUE(GetActiveUntaggedGameObjects().IsEmpty()) << "reading joins nothing";
    // Both objects are already marked active; it is the awake that links them, each by its tag.
    tagged.AwakeAfterLoad(kAwakeFromCode);
    plain.AwakeAfterLoad(kAwakeFromCode);
    EXPECT_EQ(Names(GetActiveTaggedGameObjects()), (std::vector<std::string>{"Tagged"}));
    EXPECT_EQ(Names(GetActiveUntaggedGameObjects()), (std::vector<std::string>{"Plain"}));
}

TEST_F(GameObjectLayersAndTags, DestroyingAnObjectTakesItOutOfItsList)
{
    MakeGameObject("A");
    GameObject& b = MakeGameObject("B");
    MakeGameObject("C");
    DeleteGameObjectForTest(b);
    EXPECT_EQ(Names(GetActiveUntaggedGameObjects()), (std::vector<std::string>{"A", "C"}));
}

TEST_F(GameObjectLayersAndTags, TheClassCleanupUnlinksTheListsAndDestroysTheMessageRegistry)
{
    GameObject& a = MakeGameObject("A");
    GameObject& b = MakeGameObject("B");
    b.SetTag(2);
    ASSERT_TRUE(HasMessageRegistry());
    // The objects a and b outlive the cleanup, so it has to unlink their nodes; the list getters
    // can still be called afterwards and give empty lists.
    CallAllClassCleanups();
    EXPECT_FALSE(a.GetActiveListNode().IsInList());
    EXPECT_FALSE(b.GetActiveListNode().IsInList());
    EXPECT_FALSE(HasMessageRegistry());
    EXPECT_TRUE(GetActiveTaggedGameObjects().IsEmpty());
    EXPECT_TRUE(GetActiveUntaggedGameObjects().IsEmpty());
    // Without the lists an activation links nothing and breaks nothing.
    GameObject& late = Make<GameObject>();
    // Sets the flag alone; the update after it is the step that would otherwise link the object.
    late.SetActiveFlagInternal(true);
    late.UpdateActiveListMembership();
    EXPECT_TRUE(late.IsActiveInHierarchy());
    EXPECT_FALSE(late.GetActiveListNode().IsInList());
}
