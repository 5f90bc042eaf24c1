/*
 * Exercises a container whose entries point either at a node or at another list, with the two ends
 * of a link each recording where the other one sits. The tests build links with AddNode and
 * LinkLists, then break them by index, through Unlink, Clear or destruction, or from inside a
 * message walk. Removal fills the gap with the last entry, so the expected orders below follow
 * from that swap. After most changes PartnerOwners checks order and size, and ExpectConsistent
 * checks that the back references still match.
 */
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <vector>
#include "Runtime/Core/Containers/ListenerList.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Core/Utilities/RuntimeInitialize.h"

namespace
{
// Owners are only stored and handed back by the lists, never dereferenced:
// distinct addresses stand in for objects.
char s_OwnerStorage[64];
// Uses one byte of s_OwnerStorage per owner, so i must stay within 0 to 63.
Object* Owner(int i)
{
    return reinterpret_cast<Object*>(&s_OwnerStorage[i]);
}
// Inverse of Owner by pointer subtraction, so Owner(12) gives 12 again. It is meaningful only for
// pointers that Owner made.
int OwnerNumber(Object* owner)
{
    return static_cast<int>(reinterpret_cast<char*>(owner) - s_OwnerStorage);
}

class ListenerListTest : public testing::Test
{
protected:
    void SetUp() override { RuntimeInitialize(); }

    // Every entry and its partner agree on where the other is.
    static void ExpectConsistent(const ListenerList& list)
    {
        // Checks the links from this list's side only. A test that touches several lists has to
        // call this for each of them.
        for (size_t i = 0; i < list.Size(); ++i)
        {
            const ListenerList::Entry& entry = list.GetEntry(i);
            // backIndex doubles as the type tag of target: kNodeEntry means a ListenerNode, and
            // other values are a position in a partner ListenerList. The tag has to be tested
            // before the cast, or a list would be read as a node.
            if (entry.backIndex == ListenerList::kNodeEntry)
            {
                const ListenerNode* node = static_cast<const ListenerNode*>(entry.target);
                EXPECT_EQ(&list, node->GetList()) << "entry " << i;
                EXPECT_EQ(static_cast<int32_t>(i), node->GetIndex()) << "entry " << i;
            }
            else
            {
                const ListenerList* partner = static_cast<const ListenerList*>(entry.target);
                // A fatal check, because GetEntry below needs a valid index. The cast to size_t
                // turns a negative index into a huge one, so that fails here too.
                ASSERT_LT(static_cast<size_t>(entry.backIndex), partner->Size()) << "entry " << i;
                const ListenerList::Entry& mirror = partner->GetEntry(static_cast<size_t>(entry.backIndex));
                EXPECT_EQ(&list, mirror.target) << "entry " << i;
                EXPECT_EQ(static_cast<int32_t>(i), mirror.backIndex) << "entry " << i;
            }
        }
    }

    // Lists the owners at the far ends in entry order, so one comparison covers order, size and
    // duplicates.
    static std::vector<int> PartnerOwners(const ListenerList& list)
    {
        std::vector<int> owners;
        for (size_t i = 0; i < list.Size(); ++i)
            owners.push_back(OwnerNumber(list.PartnerOwner(i)));
        return owners;
    }
};
} // namespace

TEST_F(ListenerListTest, AddNodeAppendsAndMovesANodeFromItsFormerList)
{
    ListenerList first(Owner(0)), second(Owner(1));
    ListenerNode a(Owner(10)), b(Owner(11)), c(Owner(12));
    EXPECT_FALSE(a.IsLinked());
    EXPECT_EQ(-1, a.GetIndex());
    first.AddNode(a);
    first.AddNode(b);
    first.AddNode(c);
    EXPECT_EQ((std::vector<int>{10, 11, 12}), PartnerOwners(first));
    EXPECT_EQ(1, b.GetIndex());

    // Moving the first node: the last one takes its place in the old list.
    second.AddNode(a);
    EXPECT_EQ(&second, a.GetList());
    EXPECT_EQ(0, a.GetIndex());
    // The list was 10, 11, 12. Taking out slot 0 moves 12 into it, which leaves 12, 11 rather than
    // 11, 12.
    EXPECT_EQ((std::vector<int>{12, 11}), PartnerOwners(first));
    EXPECT_EQ((std::vector<int>{10}), PartnerOwners(second));
    ExpectConsistent(first);
    ExpectConsistent(second);

    // Adding a node to its own list again moves it to the end.
    first.AddNode(c);
    // c stood at slot 0 of 12, 11. Its removal moves 11 down to slot 0, and c is then appended
    // behind it.
    EXPECT_EQ((std::vector<int>{11, 12}), PartnerOwners(first));
    ExpectConsistent(first);
}

TEST_F(ListenerListTest, LinkedListsKnowTheirMirrorEntries)
{
    ListenerList asset(Owner(0)), user1(Owner(1)), user2(Owner(2));
    ListenerNode node(Owner(9));
    user1.AddNode(node);
    ListenerList::LinkLists(asset, user1);
    ListenerList::LinkLists(asset, user2);
    ListenerList::LinkLists(user2, asset);
    // The same two lists may be linked more than once: user2 appears twice here, and each link has
    // its own pair of entries.
    EXPECT_EQ((std::vector<int>{1, 2, 2}), PartnerOwners(asset));
    EXPECT_EQ((std::vector<int>{9, 0}), PartnerOwners(user1));
    EXPECT_EQ((std::vector<int>{0, 0}), PartnerOwners(user2));
    // user1 already held a node at slot 0, so its half of the link is at slot 1, while asset's
    // half is at slot 0. The two indices differ, which would expose a mix-up of the two sides.
    EXPECT_EQ(1, asset.GetEntry(0).backIndex);
    EXPECT_EQ(0, user1.GetEntry(1).backIndex);
    for (const ListenerList* list : {&asset, &user1, &user2})
        ExpectConsistent(*list);
}

TEST_F(ListenerListTest, SwapRemoveTellsTheMovedEntrysPartnerItsNewPlace)
{
    ListenerList asset(Owner(0)), user1(Owner(1)), user2(Owner(2)), user3(Owner(3));
    ListenerNode node(Owner(9));
    ListenerList::LinkLists(asset, user1);
    ListenerList::LinkLists(asset, user2);
    asset.AddNode(node);
    ListenerList::LinkLists(user3, asset); // last in asset, at position 1 in its mirror's view

    // The first entry goes: the link to user3 moves into it.
    asset.RemoveAt(0);
    // The entries were 1, 2, 9, 3. The last one fills slot 0, and user3's mirror, which pointed at
    // slot 3, must now say 0.
    EXPECT_EQ((std::vector<int>{3, 2, 9}), PartnerOwners(asset));
    EXPECT_EQ(0, user3.GetEntry(0).backIndex);
    ExpectConsistent(asset);
    ExpectConsistent(user2);
    ExpectConsistent(user3);
    // Removing the link from asset's side leaves user1's mirror to the caller.
    user1.RemoveAt(0);

    // A node that moves learns its new index.
    asset.RemoveAt(0);
    EXPECT_EQ((std::vector<int>{9, 2}), PartnerOwners(asset));
    EXPECT_EQ(0, node.GetIndex());
    // RemoveAt took out only asset's half of this link. The other half has to go as well, because
    // a list that is destroyed removes its mirrors from its partners, and a stale index would lead
    // it to the wrong entry.
    user3.RemoveAt(0);
    ExpectConsistent(asset);
    ExpectConsistent(user2);

    // The last entry goes without moving anything.
    asset.RemoveAt(1);
    user2.RemoveAt(0);
    EXPECT_EQ((std::vector<int>{9}), PartnerOwners(asset));
    ExpectConsistent(asset);
}

TEST_F(ListenerListTest, UnlinkingANodeRemovesItsEntry)
{
    ListenerList list(Owner(0));
    ListenerNode a(Owner(1)), b(Owner(2)), c(Owner(3));
    list.AddNode(a);
    list.AddNode(b);
    list.AddNode(c);
    a.Unlink();
    EXPECT_FALSE(a.IsLinked());
    EXPECT_EQ(nullptr, a.GetList());
    EXPECT_EQ(-1, a.GetIndex());
    // 1, 2, 3 without slot 0: the last entry, 3, takes the place of 1.
    EXPECT_EQ((std::vector<int>{3, 2}), PartnerOwners(list));
    ExpectConsistent(list);
    a.Unlink(); // unlinked already: nothing happens
    EXPECT_EQ(2u, list.Size());
}

TEST_F(ListenerListTest, ClearUnlinksNodesAndTakesTheMirrorsOutOfPartners)
{
    ListenerList asset(Owner(0)), user1(Owner(1)), user2(Owner(2));
    ListenerNode node1(Owner(5)), node2(Owner(6)), other(Owner(7));
    ListenerList::LinkLists(user1, asset);
    asset.AddNode(node1);
    ListenerList::LinkLists(asset, user2);
    ListenerList::LinkLists(user2, asset); // linked twice: its mirrors move while Clear runs
    user2.AddNode(other);
    asset.AddNode(node2);
    ListenerList::LinkLists(user1, user2);

    // At this point asset holds user1, node1, user2, user2, node2, and user2 holds asset, asset,
    // 7, user1. Removing one mirror from user2 can move the other, so Clear has to follow the
    // current backIndex and not one read beforehand.
    asset.Clear();
    EXPECT_EQ(0u, asset.Size());
    EXPECT_FALSE(node1.IsLinked());
    EXPECT_FALSE(node2.IsLinked());
    EXPECT_EQ(-1, node2.GetIndex());
    EXPECT_EQ((std::vector<int>{2}), PartnerOwners(user1));
    // Slot 0 goes first, which brings 1 forward to give 1, asset, 7. Then slot 1 goes and 7 fills
    // it, leaving 1, 7. Removing the mirrors in the opposite order would give 7, 1.
    EXPECT_EQ((std::vector<int>{1, 7}), PartnerOwners(user2));
    ExpectConsistent(user1);
    ExpectConsistent(user2);
    EXPECT_TRUE(other.IsLinked());
}

TEST_F(ListenerListTest, DestroyingEitherSideUnlinks)
{
    ListenerList asset(Owner(0));
    auto node = std::make_unique<ListenerNode>(Owner(1));
    ListenerNode stays(Owner(2));
    asset.AddNode(*node);
    asset.AddNode(stays);
    {
        ListenerList user(Owner(3));
        ListenerList::LinkLists(asset, user);
        EXPECT_EQ(3u, asset.Size());
    }
    // The destructor of user took its mirror out of asset, so no entry is left pointing at a dead
    // list.
    EXPECT_EQ((std::vector<int>{1, 2}), PartnerOwners(asset));
    node.reset();
    EXPECT_EQ((std::vector<int>{2}), PartnerOwners(asset));
    ExpectConsistent(asset);
    {
        ListenerList shortLived(Owner(4));
        // This moves stays out of asset, so shortLived is the list whose destructor has to unlink
        // it.
        shortLived.AddNode(stays);
    }
    EXPECT_FALSE(stays.IsLinked());
}

TEST_F(ListenerListTest, SendMessageToAllGoesFromTheLastEntryToTheFirst)
{
    ListenerList asset(Owner(0)), user(Owner(1));
    ListenerNode a(Owner(10)), b(Owner(11));
    asset.AddNode(a);
    ListenerList::LinkLists(asset, user);
    asset.AddNode(b);
    std::vector<int> received;
    asset.SendMessageToAll([&](Object* owner) { received.push_back(OwnerNumber(owner)); });
    EXPECT_EQ((std::vector<int>{11, 1, 10}), received);
    // The partner list's message goes to the asset.
    received.clear();
    user.SendMessageToAll([&](Object* owner) { received.push_back(OwnerNumber(owner)); });
    EXPECT_EQ((std::vector<int>{0}), received);
}

// Walking from the last entry to the first is what makes this work: the entry that fills a freed
// slot comes from the end and was visited already. With 10 to 14 and every other one unlinking, 14
// goes, 13 stays, then 12 goes and 13 drops into slot 2 while the walk continues at slot 1.
TEST_F(ListenerListTest, ReceiversThatUnlinkThemselvesAreVisitedOnce)
{
    // Each case: which receivers unlink themselves when their message comes.
    const struct
    {
        const char* name;
        std::vector<bool> unlinks;
    } cases[] = {
        {"all", {true, true, true, true, true}},
        {"every other", {true, false, true, false, true}},
        {"only the first", {true, false, false, false, false}},
        {"only the last", {false, false, false, false, true}},
        {"none", {false, false, false, false, false}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ListenerList asset(Owner(0));
        std::vector<std::unique_ptr<ListenerNode>> nodes;
        for (size_t i = 0; i < c.unlinks.size(); ++i)
        {
            // Nodes are held by pointer because the list stores their addresses, which must not
            // change when the vector grows.
            nodes.push_back(std::make_unique<ListenerNode>(Owner(static_cast<int>(10 + i))));
            asset.AddNode(*nodes.back());
        }
        std::vector<int> visits(c.unlinks.size(), 0);
        asset.SendMessageToAll([&](Object* owner) {
            const size_t i = static_cast<size_t>(OwnerNumber(owner) - 10);
            ++visits[i];
            if (c.unlinks[i])
                nodes[i]->Unlink();
        });
        // Exactly one visit per node catches both a skipped receiver and one that is called twice.
        EXPECT_EQ(std::vector<int>(c.unlinks.size(), 1), visits);
        size_t remaining = 0;
        for (bool unlinks : c.unlinks)
            remaining += unlinks ? 0 : 1;
        EXPECT_EQ(remaining, asset.Size());
        ExpectConsistent(asset);
    }
}

TEST_F(ListenerListTest, AReceiverThatClearsTheListEndsTheWalk)
{
    ListenerList asset(Owner(0));
    ListenerNode a(Owner(1)), b(Owner(2)), c(Owner(3));
    asset.AddNode(a);
    asset.AddNode(b);
    asset.AddNode(c);
    std::vector<int> received;
    // c, the last entry, is called first and empties the list. The walk must notice the new size
    // and not go on to slots 1 and 0, so a and b get no message.
    asset.SendMessageToAll([&](Object* owner) {
        received.push_back(OwnerNumber(owner));
        asset.Clear();
    });
    EXPECT_EQ((std::vector<int>{3}), received);
    EXPECT_FALSE(a.IsLinked());
}

TEST_F(ListenerListTest, BadCallsAreRefusedWithAnError)
{
    ListenerList list(Owner(0));
    ListenerNode node(Owner(1));
    list.AddNode(node);
    {
        TestSupport::LogCapture log;
        // Index 1 equals the size, the first position that is out of range. Each block has its own
        // LogCapture, so an error from one cannot satisfy the check in the other.
        list.RemoveAt(1);
        EXPECT_TRUE(log.HasError("ListenerList: no entry 1 in a list of 1"));
        EXPECT_EQ(1u, list.Size());
    }
    {
        TestSupport::LogCapture log;
        ListenerList::LinkLists(list, list);
        EXPECT_TRUE(log.HasError("ListenerList: a list cannot be linked to itself"));
        // The unchanged size shows that neither half of the refused link was added.
        EXPECT_EQ(1u, list.Size());
    }
    ExpectConsistent(list);
}

TEST_F(ListenerListTest, ReserveKeepsTheEntries)
{
    ListenerList list(Owner(0));
    ListenerNode node(Owner(1));
    list.AddNode(node);
    // Growing the storage may move the entries. Links are kept as a list and an index, not as
    // entry addresses, so they still hold afterwards.
    list.Reserve(100);
    EXPECT_EQ((std::vector<int>{1}), PartnerOwners(list));
    ExpectConsistent(list);
}
