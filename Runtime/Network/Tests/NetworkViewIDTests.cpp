/*
 * Pins down how a NetworkViewID reads as text, serializes and packs into a BitStream, and how
 * NetworkViewIDAllocator hands out ranges of such ids. The serialized form is a fixed eight bytes
 * and leaves out the level prefix, while the packed form carries the prefix and takes 16 or 32
 * bits. The two halves meet at the largest packable allocated id, 536870911, since the allocator
 * gives out no batch that reaches past it. Expected bytes and batch numbers are spelled out
 * literally, so a change to the wire layout or to the batch arithmetic fails here.
 */
#include <gtest/gtest.h>
#include <set>
#include <vector>
#include "Platform/NetPeer/BitStream.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Serialize/TestSupport/TransferRoundTrip.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
NetworkViewID ViewIDScene(uint32_t id, uint32_t prefix)
{
    NetworkViewID value = NetworkViewID::MakeSceneID(id);
    value.SetLevelPrefix(prefix);
    return value;
}

// Pack's result is dropped here, so a caller has to check separately that the value can be packed.
// The copy covers whole bytes, with a partly filled last byte included.
std::vector<uint8_t> ViewIDPacked(const NetworkViewID& value)
{
    BitStream stream;
    value.Pack(stream);
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// The field helpers work on a type with a Transfer method, so the identifier is wrapped as a
// single field. The name "m_View" is also the one looked up in the type tree.
struct ViewIDHolder
{
    NetworkViewID m_View;
    static const char* TypeName() { return "ViewIDHolder"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(m_View, "m_View"); }
};
} // namespace

TEST(NetworkViewIDText, NamesTheKindTheNumberAndForSceneIdsThePrefix)
{
    EXPECT_EQ(ViewIDScene(12, 3).ToString(), "SceneID: 12 Level Prefix: 3");
    EXPECT_EQ(NetworkViewID::MakeAllocatedID(300).ToString(), "AllocatedID: 300");
    EXPECT_EQ(NetworkViewID().ToString(), "AllocatedID: 0");
}

TEST(NetworkViewIDText, EqualityIncludesTheLevelPrefix)
{
    EXPECT_EQ(ViewIDScene(5, 1), ViewIDScene(5, 1));
    EXPECT_NE(ViewIDScene(5, 1), ViewIDScene(5, 2));
    // The number and prefix agree here, so the kind alone makes the two differ.
    EXPECT_NE(ViewIDScene(5, 0), NetworkViewID::MakeAllocatedID(5));
    EXPECT_EQ(NetworkViewID(), NetworkViewID::MakeAllocatedID(0));
}

TEST(NetworkViewIDTransfer, WritesTheIdThenTheTypeAndNeverThePrefix)
{
    ViewIDHolder written;
    written.m_View = ViewIDScene(0x01020304, 9);
    const std::vector<uint8_t> bytes = WriteFields(written);
    // The id comes low byte first, then the type as four more bytes, with 1 for a scene id. The
    // prefix 9 appears nowhere.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x04, 0x03, 0x02, 0x01, 0x01, 0x00, 0x00, 0x00}));

    ViewIDHolder read;
    // Set before the read so that a transfer touching the prefix would show: 4 must survive, and
    // the writer's 9 must not arrive.
    read.m_View.SetLevelPrefix(4);
    EXPECT_FALSE(ReadFields(bytes, read).outOfRange);
    EXPECT_EQ(read.m_View.GetID(), 0x01020304u);
    EXPECT_TRUE(read.m_View.IsSceneID());
    EXPECT_EQ(read.m_View.GetLevelPrefix(), 4u) << "the prefix comes from the level load";

    const TypeTree tree = DescribeFields(written);
    const TypeTree* view = tree.FindChild("m_View");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_Type, "NetworkViewID");
    // Has to stop the test on a mismatch, because the loop below indexes the two-entry names array
    // once per child.
    ASSERT_EQ(view->m_Children.size(), 2u);
    const char* names[] = {"m_ID", "m_Type"};
    int index = 0;
    for (const TypeTree& child : view->m_Children)
    {
        EXPECT_EQ(std::string(child.m_Name.c_str()), names[index++]);
        EXPECT_EQ(child.m_Type, "unsigned int");
        EXPECT_EQ(child.m_ByteSize, 4);
    }
}

TEST(NetworkViewIDPacking, CompactFormsAsBytesAndBackAgain)
{
    struct Case
    {
        NetworkViewID value;
        std::vector<uint8_t> bytes;
        uint32_t bits;
    };
    // The first bit picks the short (0) or long (1) form. In the short form the second bit is the
    // kind, followed by 14 bits: an allocated number, or a 4-bit prefix and a 10-bit scene number.
    // The long form has a 0 as second bit, then the kind and 29 bits: an allocated number, or a
    // 15-bit prefix and a 14-bit scene number. Numbers go low byte first: 300 is 0x2C then 000001,
    // which after the bits 01 gives 0x4B 0x01. Scene 5 needs the long form only because prefix 16
    // exceeds four bits.
    const Case cases[] = {
        {ViewIDScene(1, 0), {0x00, 0x04}, 16},
        {ViewIDScene(1023, 15), {0x3F, 0xFF}, 16},
        {ViewIDScene(1024, 0), {0x80, 0x00, 0x00, 0x04}, 32},
        {ViewIDScene(5, 16), {0x82, 0x00, 0x01, 0x40}, 32},
        {ViewIDScene(16383, 32767), {0x9F, 0xFF, 0xFF, 0xFF}, 32},
        {NetworkViewID::MakeAllocatedID(300), {0x4B, 0x01}, 16},
        {NetworkViewID::MakeAllocatedID(16383), {0x7F, 0xFF}, 16},
        {NetworkViewID::MakeAllocatedID(16384), {0xA0, 0x08, 0x00, 0x00}, 32},
        {NetworkViewID::MakeAllocatedID(536870911), {0xBF, 0xFF, 0xFF, 0xFF}, 32},
        {NetworkViewID(), {0x40, 0x00}, 16},
    };
    for (const Case& item : cases)
    {
        BitStream stream;
        ASSERT_TRUE(item.value.Pack(stream)) << item.value.ToString();
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), item.bits) << item.value.ToString();
        EXPECT_EQ(ViewIDPacked(item.value), item.bytes) << item.value.ToString();
        // Starts from an unrelated scene id with a prefix, so anything Unpack failed to overwrite
        // would break the comparison.
        NetworkViewID read = ViewIDScene(77, 7);
        ASSERT_TRUE(read.Unpack(stream)) << item.value.ToString();
        EXPECT_EQ(read, item.value);
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    }
}

TEST(NetworkViewIDPacking, TooFewBitsFailAndLeaveTheIdentifierAllZero)
{
    BitStream fifteen;
    const uint8_t ones[2] = {0xFF, 0xFF};
    fifteen.WriteBits(ones, 15);
    NetworkViewID read = ViewIDScene(9, 2);
    EXPECT_FALSE(read.Unpack(fifteen));
    EXPECT_EQ(read, NetworkViewID());
    // The failed read consumes nothing, so the stream still stands at its first bit.
    EXPECT_EQ(fifteen.GetReadOffset(), 0u);

    // A long form with 29 bits after its first two: one short.
    BitStream cut;
    cut.Write1();
    cut.Write0();
    // The long form needs 30 bits here, the kind and a 29-bit body, which makes 32 with the two
    // already written.
    const uint8_t zeros[4] = {0, 0, 0, 0};
    cut.WriteBits(zeros, 29);
    read = ViewIDScene(9, 2);
    EXPECT_FALSE(read.Unpack(cut));
    EXPECT_EQ(read, NetworkViewID());
}

TEST(NetworkViewIDPacking, TheSixtyFourBitFormReadsAsZeroAndAnswersTrue)
{
    BitStream stream;
    stream.Write1();
    stream.Write1();
    stream.Write1(); // allocated
    // With the three bits above these 61 make 64. They are all ones, so the zero result shows that
    // the payload does not reach the identifier.
    const uint8_t bits[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    stream.WriteBits(bits, 61);
    NetworkViewID read = ViewIDScene(9, 2);
    EXPECT_TRUE(read.Unpack(stream));
    EXPECT_EQ(read, NetworkViewID());
}

TEST(NetworkViewIDPacking, AnIdentifierWithoutACompactFormIsRefusedWithALoggedError)
{
    // Each value is one past a limit of the long form, except that the second has a small number
    // and fails on its prefix alone: 16383 for scene numbers, 32767 for prefixes, 536870911 for
    // allocated numbers.
    const NetworkViewID refused[] = {ViewIDScene(16384, 0), ViewIDScene(3, 32768), NetworkViewID::MakeAllocatedID(536870912)};
    for (const NetworkViewID& value : refused)
    {
        TestSupport::LogCapture log;
        EXPECT_FALSE(value.HasCompactForm());
        BitStream stream;
        EXPECT_FALSE(value.Pack(stream));
        // The refusal comes before any header bit is written, so the stream holds no partial
        // identifier.
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 0u) << value.ToString();
        EXPECT_TRUE(log.HasError("Network view id " + value.ToString() + " has no compact form and cannot be sent"));
    }
}

TEST(NetworkViewIDAllocatorTests, StartsWithItsDefaultsAndInitializeResets)
{
    NetworkViewIDAllocator allocator;
    EXPECT_EQ(allocator.GetBatchSize(), 50u);
    EXPECT_EQ(allocator.GetMinimumAvailable(), 100u);
    EXPECT_EQ(allocator.GetOutstandingRequests(), 0u);
    EXPECT_EQ(allocator.GetClientPlayer(), 0xFFFFFFFFu);
    EXPECT_EQ(allocator.GetServerPlayer(), 0u);
    // The result is the batch's index, not its first id, and the indices run on across players.
    EXPECT_EQ(allocator.AllocateBatch(4), 0u);
    EXPECT_EQ(allocator.AllocateBatch(5), 1u);
    EXPECT_EQ(allocator.AllocateBatch(4), 2u);
    EXPECT_EQ(allocator.CountBatchesOf(4), 2u);
    EXPECT_EQ(allocator.CountBatchesOf(5), 1u);
    EXPECT_EQ(allocator.CountBatchesOf(6), 0u);
    // Gives the allocator a received batch and a free range, so the emptiness checks after
    // Initialize have something to prove.
    allocator.FeedAvailableBatch(7);
    allocator.SetOutstandingRequests(2);
    allocator.Initialize(20, 40, 0, 3);
    EXPECT_TRUE(allocator.GetBatchOwners().empty());
    EXPECT_TRUE(allocator.GetReceivedBatches().empty());
    EXPECT_EQ(allocator.CountBatchesOf(4), 0u);
    EXPECT_TRUE(allocator.GetAvailableRanges().empty());
    EXPECT_EQ(allocator.GetOutstandingRequests(), 0u);
    EXPECT_EQ(allocator.GetBatchSize(), 20u);
    EXPECT_EQ(allocator.GetClientPlayer(), 3u);
}

TEST(NetworkViewIDAllocatorTests, FindOwnerOnTheServerAndOnAClient)
{
    NetworkViewIDAllocator server;
    server.Initialize(50, 100, 0, 0xFFFFFFFFu);
    EXPECT_EQ(server.AllocateBatch(1), 0u);
    EXPECT_EQ(server.AllocateBatch(2), 1u);
    EXPECT_EQ(server.AllocateBatch(1), 2u);
    // The batch is the id divided by the batch size: 149 / 50 is 2, which player 1 holds, while
    // 150 / 50 is 3 and has no entry.
    EXPECT_EQ(server.FindOwner(149, NetworkViewID::kAllocated), 1) << "id 149 lies in batch 2";
    EXPECT_EQ(server.FindOwner(50, NetworkViewID::kAllocated), 2);
    EXPECT_EQ(server.FindOwner(150, NetworkViewID::kAllocated), -1) << "past the owner table";
    EXPECT_EQ(server.FindOwner(99999, NetworkViewID::kScene), 0) << "scene ids are the server's";

    NetworkViewIDAllocator client;
    client.Initialize(50, 100, 0, 6);
    EXPECT_EQ(client.FindOwner(10, NetworkViewID::kAllocated), -1) << "a client without batches asks the empty owner table";
    ASSERT_TRUE(client.FeedAvailableBatch(2));
    ASSERT_EQ(client.GetAvailableRanges().size(), 1u);
    // Batch 2 of 50 ids starts at 2 * 50 = 100 and ends at 149.
    EXPECT_EQ(client.GetAvailableRanges()[0].first, 100u);
    EXPECT_EQ(client.GetAvailableRanges()[0].count, 50u);
    EXPECT_EQ(client.GetReceivedBatches(), std::vector<uint32_t>{2});
    EXPECT_EQ(client.FindOwner(149, NetworkViewID::kAllocated), 6);
    // Once a client has received a batch, an allocated id outside its own ranges is put down to
    // the server, player 0, instead of giving -1.
    EXPECT_EQ(client.FindOwner(150, NetworkViewID::kAllocated), 0);
    EXPECT_EQ(client.FindOwner(3, NetworkViewID::kScene), 0);
}

// The batches of a player who left go out again lowest first, before new
// ones, passing over those still used; a used-up table is logged once until
// a batch goes out again.
TEST(NetworkViewIDAllocatorTests, ReleasedBatchesGoOutAgainAndAUsedUpTableIsLoggedOnce)
{
    TestSupport::LogCapture log;
    NetworkViewIDAllocator allocator;
    // Batches of 2^27 ids divide the 2^29 packable ids into exactly four, so the table fills after
    // a handful of calls.
    allocator.Initialize(1u << 27, 100, 0, 0xFFFFFFFFu);
    ASSERT_EQ(allocator.CountPossibleBatches(), 4u);
    for (uint32_t player : {1u, 2u, 1u, 3u})
        allocator.AllocateBatch(player);
    EXPECT_EQ(allocator.AllocateBatch(4), NetworkViewIDAllocator::kNoBatch);
    EXPECT_EQ(allocator.AllocateBatch(4), NetworkViewIDAllocator::kNoBatch);
    EXPECT_EQ(log.CountErrorsStartingWith("No view id batch left for player 4: all 4 batches of 134217728 ids"), 1u);

    allocator.ReleaseBatchesOf(1);
    // Player 1 took the first and third batches in the loop above, hence 0 and 2.
    EXPECT_EQ(allocator.GetReleasedBatches(), (std::set<uint32_t>{0, 2}));
    EXPECT_EQ(allocator.CountBatchesOf(1), 0u);
    EXPECT_EQ(allocator.FindOwner(2u << 27, NetworkViewID::kAllocated), 1) << "its owner's until handed out again";
    const auto batchZeroUsed = [](uint32_t batch) { return batch == 0; };
    // The predicate reports batch 0 as still used, so the lowest released batch is skipped but
    // stays in the released set.
    EXPECT_EQ(allocator.AllocateBatch(4, batchZeroUsed), 2u);
    EXPECT_EQ(allocator.FindOwner(2u << 27, NetworkViewID::kAllocated), 4);
    EXPECT_EQ(allocator.CountBatchesOf(4), 1u);
    // Batch 0 is the only one left and is still reported used, so this fails. The success just
    // before re-armed the error line, which is why a second one appears.
    EXPECT_EQ(allocator.AllocateBatch(5, batchZeroUsed), NetworkViewIDAllocator::kNoBatch);
    EXPECT_EQ(log.CountErrorsStartingWith("No view id batch left"), 2u) << "logged again after a batch went out";
    EXPECT_EQ(allocator.AllocateBatch(5), 0u);
    EXPECT_TRUE(allocator.GetReleasedBatches().empty());
    // Indexed by batch: a reissued batch overwrites its old owner in place, so the table does not
    // grow beyond four entries.
    EXPECT_EQ(allocator.GetBatchOwners(), (std::vector<uint32_t>{5, 2, 4, 3}));
    allocator.ReleaseBatchesOf(9);
    EXPECT_TRUE(allocator.GetReleasedBatches().empty()) << "a player without batches releases none";
}

TEST(NetworkViewIDAllocatorTests, NoBatchPassesTheLargestCompactId)
{
    TestSupport::LogCapture log;
    NetworkViewIDAllocator allocator;
    allocator.Initialize(1u << 28, 100, 0, 0xFFFFFFFFu);
    EXPECT_EQ(allocator.AllocateBatch(1), 0u);
    // Batch 1 covers 2^28 to 2^29 - 1, ending exactly on the largest id the long form can carry.
    EXPECT_EQ(allocator.AllocateBatch(1), 1u) << "ids up to 536870911";
    EXPECT_EQ(allocator.AllocateBatch(1), NetworkViewIDAllocator::kNoBatch);
    EXPECT_EQ(allocator.GetBatchOwners().size(), 2u);
    EXPECT_EQ(log.CountErrorsStartingWith("No view id batch left for player 1"), 1u);

    EXPECT_TRUE(allocator.FeedAvailableBatch(1));
    // The receiving side applies the same limit: batch 2 would start at 536870912, so it is
    // refused and not recorded.
    EXPECT_FALSE(allocator.FeedAvailableBatch(2));
    EXPECT_EQ(allocator.GetReceivedBatches().size(), 1u);
    EXPECT_EQ(log.CountErrorsStartingWith("Refused view id batch 2"), 1u);

    // A batch size of 0 (a client init from the wire can say so) hands out
    // nothing and owns nothing.
    allocator.Initialize(0, 100, 0, 3);
    EXPECT_EQ(allocator.AllocateBatch(1), NetworkViewIDAllocator::kNoBatch);
    EXPECT_FALSE(allocator.FeedAvailableBatch(0));
    // Without a usable batch size no id belongs to a batch, so the answer is -1 even for an
    // allocator set up with a client player.
    EXPECT_EQ(allocator.FindOwner(10, NetworkViewID::kAllocated), -1);
}
