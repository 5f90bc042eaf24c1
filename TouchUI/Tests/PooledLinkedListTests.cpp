/*
 * Checks a linked list that links the caller's own nodes, adds at the front and can be walked in
 * two ways. Rewind and MoveNext move the one cursor kept in the list itself, while Begin hands out
 * an iterator from a pool, which goes back when Next runs off the end or End is called. Both kinds
 * of walk must survive the removal of the item they stand on, although removal clears that item's
 * links.
 */
#include <gtest/gtest.h>
#include <string>
#include "TouchUI/Sprites/PooledLinkedList.h"

namespace PooledLinkedListTests
{
namespace
{
using Node = LinkedListNode<char>;

// Uses the list's own cursor, so calling it inside another Rewind and MoveNext loop would disturb
// that loop. An empty list gives an empty string.
std::string Walk(PooledLinkedList<Node>& list)
{
    std::string order;
    for (bool more = list.Rewind(); more; more = list.MoveNext())
        order += list.get_Current()->val;
    return order;
}

class PooledLinkedListTest : public ::testing::Test
{
protected:
    PooledLinkedList<Node> list;
    Node a{'A'}, b{'B'}, c{'C'}, d{'D'};
    void AddABC()
    {
        list.Add(&a);
        list.Add(&b);
        list.Add(&c);
    }
};

TEST_F(PooledLinkedListTest, ItemsAreAddedAtTheFront)
{
    AddABC();
    EXPECT_EQ(Walk(list), "CBA");
    EXPECT_EQ(list.get_Count(), 3);
    EXPECT_FALSE(list.get_Empty());
}

TEST_F(PooledLinkedListTest, RemovingTheCurrentItemKeepsTheBuiltInWalkGoing)
{
    AddABC();
    std::string order;
    for (bool more = list.Rewind(); more; more = list.MoveNext())
    {
        order += list.get_Current()->val;
        // The removed node loses its links, so MoveNext can't find the following item through it;
        // the list has to correct its cursor during the removal.
        list.Remove(list.get_Current());
    }
    EXPECT_EQ(order, "CBA");
    EXPECT_TRUE(list.get_Empty());
    EXPECT_EQ(list.get_Count(), 0);
    EXPECT_EQ(c.get_next(), nullptr);
    EXPECT_EQ(b.get_prev(), nullptr);
}

TEST_F(PooledLinkedListTest, RemovingTheItemAnIteratorStandsOnKeepsTheIteratorWalking)
{
    AddABC();
    LinkedListIterator<Node>* it = list.Begin();
    ASSERT_EQ(it->get_Current(), &c);
    ASSERT_TRUE(it->Next());
    ASSERT_EQ(it->get_Current(), &b);
    list.Remove(&b); // not the head: the iterator steps back onto C
    std::string rest;
    // From C the next item is now A. The Next that returns false also gives the iterator back, so
    // it isn't used after this loop.
    while (it->Next())
        rest += it->get_Current()->val;
    EXPECT_EQ(rest, "A");
    EXPECT_EQ(Walk(list), "CA");

    // The head under an iterator: it moves on to the new head.
    LinkedListIterator<Node>* second = list.Begin();
    list.Remove(&c);
    EXPECT_EQ(second->get_Current(), &a);
    second->End();
}

TEST_F(PooledLinkedListTest, IteratorsReturnToThePoolAtTheEndAndOnlyOnce)
{
    LinkedListIterator<Node> probe;
    EXPECT_TRUE(probe.Begin(&list)); // nothing to walk
    LinkedListIterator<Node>* it = list.Begin();
    EXPECT_TRUE(it->get_Done());
    // The probe was made by the test and not by the list, so only the iterator from Begin is
    // counted.
    EXPECT_EQ(list.iteratorsInUse.size(), 1U);
    EXPECT_FALSE(it->Next());
    EXPECT_TRUE(list.iteratorsInUse.empty());
    ASSERT_EQ(list.freeIterators.size(), 1U);

    // Reused, not made again; a second End changes nothing.
    LinkedListIterator<Node>* again = list.Begin();
    EXPECT_EQ(again, it);
    list.End(again);
    list.End(again);
    EXPECT_EQ(list.freeIterators.size(), 1U);
    EXPECT_TRUE(list.iteratorsInUse.empty());

    // NextNoRemove never returns the iterator.
    AddABC();
    // Walks all three items and past the end, yet stays in use until someone calls End.
    LinkedListIterator<Node>* keep = list.Begin();
    while (keep->NextNoRemove())
    {
    }
    EXPECT_FALSE(keep->NextNoRemove());
    EXPECT_EQ(list.iteratorsInUse.size(), 1U);
}

TEST_F(PooledLinkedListTest, ClearUnlinksEveryItem)
{
    AddABC();
    list.Clear();
    EXPECT_TRUE(list.get_Empty());
    EXPECT_EQ(list.get_Count(), 0);
    for (Node* n : {&a, &b, &c})
    {
        EXPECT_EQ(n->get_next(), nullptr);
        EXPECT_EQ(n->get_prev(), nullptr);
    }
    // This node was never added, so the count must not drop below zero.
    list.Remove(&d); // empty list: nothing happens
    list.Remove(nullptr);
    EXPECT_EQ(list.get_Count(), 0);
}
} // namespace
} // namespace PooledLinkedListTests
