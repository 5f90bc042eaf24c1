// The avatar asset and its constant as streamed: what a write without a
// read stores, the human's new values, fixed arrays short and long, shared
// skeleton counts, the string table's order and duplicates, the repair of
// the human index array, the notices to its users, and the one block its
// stored size reserves.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Palvic/Allocator.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/HumanBody.h"
#include "Runtime/Animation/TestSupport/PalvicAvatarBuilder.h"
#include "Runtime/BaseObject/Messages.h"
#include "Runtime/BaseObject/TestSupport/ObjectRoundTrip.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

using namespace palvic;

namespace
{
// An animator stand-in: on "OnDidModifyAvatar" records its name and what
// the avatar it uses still holds.
class AvatarUserProbe : public NamedObject
{
    ORVEL_OBJECT_CLASS(AvatarUserProbe, NamedObject, 232)
public:
    // The list is built with this probe as its owner, so a message the avatar sends through the
    // link arrives here.
    AvatarUserProbe(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), users(this) {}

    static void RegisterClass() { RegisterObjectClass<AvatarUserProbe>(&ProduceObject<AvatarUserProbe>, false); }
    static void InitializeClass() { RegisterMessageHandler(kClassID, kOnDidModifyAvatar, &Handle, 0); }
    static void RegisterClassCallbacks() { AddClassCallbacks(kClassID, &RegisterClass, &InitializeClass, nullptr, nullptr); }

    // Shared by the probes of the whole process, in order of arrival. It outlives a single test,
    // which is why SetUp empties it.
    static std::vector<std::string>& Received()
    {
        static std::vector<std::string> received;
        return received;
    }

    ListenerList users;
    // Not owned and separate from the link in users: a test sets both. Handle reads through it, so
    // the avatar must still exist when a message arrives.
    Avatar* avatar = nullptr;

private:
    static void Handle(Object* receiver, int, MessageData&)
    {
        // The handler is registered under this class's ID, so the receiver is a probe and the cast
        // holds.
        AvatarUserProbe* probe = static_cast<AvatarUserProbe*>(receiver);
        // Asked while the message is being handled, so the entry shows whether the human constant
        // was still there at that moment. A probe without an avatar is recorded as not human.
        const bool human = probe->avatar != nullptr && probe->avatar->IsHuman();
        Received().push_back(std::string(receiver->GetName()) + (human ? ":human" : ":not human"));
    }
};

// Most tests build a source avatar, stream it with Bytes, in some cases swap one stored field with
// Replaced, and read the result into a second avatar with ReadInto.
class AvatarTest : public SceneTest
{
protected:
    void RegisterExtraClassCallbacks() override
    {
        Avatar::RegisterClassCallbacks();
        AvatarUserProbe::RegisterClassCallbacks();
    }
    void SetUp() override
    {
        SceneTest::SetUp();
        AvatarUserProbe::Received().clear();
    }

    static Avatar& NewAvatar(const char* name = "avatar")
    {
        Avatar& avatar = Make<Avatar>(kMemAnimation);
        avatar.SetName(name);
        return avatar;
    }
    // Streams the whole object, including the stored size and the string table. Writing can change
    // the avatar: one without a constant is given a default one.
    static std::vector<uint8_t> Bytes(Avatar& avatar) { return WriteObjectBytes(avatar, 0); }
    // The result is false when the read is refused, which the test of oversized counts relies on.
    static bool ReadInto(Avatar& avatar, const std::vector<uint8_t>& bytes)
    {
        return ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) { avatar.ReadObjectData(transfer); });
    }
    static int32_t WordAt(const std::vector<uint8_t>& bytes, size_t position)
    {
        // Copied rather than read through a cast pointer, since the position need not be aligned.
        // The caller makes sure that four bytes are left there.
        int32_t word = 0;
        std::memcpy(&word, bytes.data() + position, 4);
        return word;
    }
    // `bytes` with the field at `path` (as the avatar's type tree walks it) replaced by `replacement`.
    static std::vector<uint8_t> Replaced(Avatar& avatar, const std::vector<uint8_t>& bytes, const std::string& path,
                                         const std::vector<uint8_t>& replacement)
    {
        // The walk follows the avatar's type tree over the bytes, so they must have been written
        // in that layout. An array's field includes its count word, so the replacement has to
        // bring its own and may differ in length.
        const TypeTree tree = BuildObjectTree(avatar, 0);
        const TypeTreeWalk walk = WalkTypeTree(tree, bytes);
        const WalkedField* field = walk.Find(path);
        EXPECT_NE(field, nullptr) << path;
        // An unknown path has already failed the test; the bytes go back unchanged so that the
        // caller can continue.
        if (field == nullptr)
            return bytes;
        std::vector<uint8_t> result(bytes.begin(), bytes.begin() + static_cast<long>(field->begin));
        result.insert(result.end(), replacement.begin(), replacement.end());
        result.insert(result.end(), bytes.begin() + static_cast<long>(field->end), bytes.end());
        return result;
    }
};

// An int32 array as stored: the count, then consecutive values. (2, 7) gives the words 2, 7, 8,
// which is 12 bytes.
std::vector<uint8_t> AvatarIndexWords(int32_t count, int32_t first)
{
    std::vector<int32_t> words = {count};
    for (int32_t i = 0; i < count; ++i)
        words.push_back(first + i);
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}
} // namespace

TEST_F(AvatarTest, AnAvatarWrittenWithoutAReadStoresADefaultConstantAndReadsBackNotHuman)
{
    Avatar& avatar = NewAvatar();
    EXPECT_EQ(avatar.GetAvatarConstant(), nullptr);
    const std::vector<uint8_t> bytes = Bytes(avatar);
    ASSERT_NE(avatar.GetAvatarConstant(), nullptr) << "the write made the constant";
    Avatar& copy = NewAvatar("copy");
    ExpectObjectRoundTrip(avatar, copy);
    EXPECT_EQ(copy.GetAvatarSize(), 0u);
    EXPECT_TRUE(copy.GetStringTable().empty());
    EXPECT_FALSE(copy.IsHuman());

    const AvatarConstant& constant = *copy.GetAvatarConstant();
    // In these index fields -1 stands for no bone.
    EXPECT_EQ(constant.m_RootMotionBoneIndex, -1);
    EXPECT_EQ(constant.m_RootMotionBoneX, xform());
    EXPECT_EQ(constant.m_AvatarSkeleton->m_Count, 0u);
    EXPECT_TRUE(constant.m_AvatarSkeleton->m_Node.IsNull());
    EXPECT_EQ(constant.m_HumanSkeletonIndexArray.Size(), 0u);
    const Human& human = *constant.m_Human;
    // The expected masses are shares of the total, so that together they make up 1. The table adds
    // up to 82.5, which gives the first bone 12 / 82.5, about 0.145, and the chest 24 / 82.5,
    // about 0.291.
    const float weights[Human::kBoneCount] = {12, 10, 10, 4, 4, 0.8F, 0.8F, 2.5F, 24, 1, 4, 0.5F,
                                               0.5F, 2, 2, 1.5F, 1.5F, 0.5F, 0.5F, 0.2F, 0.2F, 0, 0, 0};
    // Summed in float and in table order because the masses are compared exactly; another order
    // could round differently.
    float sum = 0;
    for (float weight : weights)
        sum += weight;
    for (int bone = 0; bone < Human::kBoneCount; ++bone)
    {
        EXPECT_EQ(human.m_HumanBoneMass[bone], weights[bone] / sum) << "bone " << bone;
        EXPECT_EQ(human.m_HumanBoneIndex[bone], -1);
        EXPECT_EQ(human.m_ColliderIndex[bone], -1);
    }
    EXPECT_EQ(human.m_HumanBoneMass[kChest], 24.0F / sum);
    EXPECT_FLOAT_EQ(human.m_Scale, 1.0F);
    EXPECT_FLOAT_EQ(human.m_ArmTwist, 0.5F);
    EXPECT_FLOAT_EQ(human.m_LegStretch, 0.05F);
    EXPECT_FALSE(human.m_HasLeftHand || human.m_HasRightHand);
    // The hand objects exist even though both flags are false, so the bone indices can be read
    // without a null check.
    ASSERT_FALSE(human.m_LeftHand.IsNull());
    for (int b = 0; b < Hand::kBoneCount; ++b)
        EXPECT_EQ(human.m_RightHand->m_HandBoneIndex[b], -1);

    // Fixed arrays go out at full capacity.
    const TypeTree tree = BuildObjectTree(avatar, 0);
    const TypeTreeWalk walk = WalkTypeTree(tree, bytes);
    ASSERT_TRUE(walk.error.empty()) << walk.error;
    const std::string humanPath = "m_Avatar.m_Human.data.";
    // The size node is the count word in front of the elements. It is 24 although no bone is
    // mapped here.
    for (const char* field : {"m_HumanBoneIndex", "m_HumanBoneMass", "m_ColliderIndex"})
        EXPECT_EQ(WordAt(bytes, walk.Find(humanPath + field + ".Array.size")->begin), 24) << field;
    EXPECT_EQ(WordAt(bytes, walk.Find(humanPath + "m_LeftHand.data.m_HandBoneIndex.Array.size")->begin), 15);
    const WalkedField* constantNode = walk.Find("m_Avatar");
    ASSERT_NE(constantNode, nullptr);
    EXPECT_STREQ(constantNode->node->m_Type.c_str(), "AvatarConstant");
    EXPECT_EQ(constantNode->node->m_Version, 3);
    EXPECT_STREQ(walk.Find("m_TOS")->node->m_Type.c_str(), "map");
}

TEST_F(AvatarTest, AStoredBoneIndexTableShorterOrLongerThanTwentyFourFillsWhatFits)
{
    // lastKept is the last bone that receives a stored value, the smaller of stored and 24, less
    // one: 20 gives 19 and 30 gives 23. For 0 it is -1, so the loop below expects the default for
    // all bones.
    struct Case
    {
        int32_t stored;
        int32_t lastKept;
    };
    const Case cases[] = {{20, 19}, {30, 23}, {24, 23}, {0, -1}};
    Avatar& source = NewAvatar();
    source.SetAvatarConstant(palvictest::BuildHumanoidAvatarConstant(source));
    const std::vector<uint8_t> bytes = Bytes(source);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // Values start at 100 so that they can't be taken for the default -1. With 20 stored,
        // bones 0 to 19 read 100 to 119 and bones 20 to 23 stay at -1.
        const std::vector<uint8_t> changed =
            Replaced(source, bytes, "m_Avatar.m_Human.data.m_HumanBoneIndex", AvatarIndexWords(c.stored, 100));
        Avatar& avatar = NewAvatar("changed");
        TestSupport::LogCapture log;
        ASSERT_TRUE(ReadInto(avatar, changed));
        EXPECT_EQ(log.Count(), 0u) << "a surplus or a shortfall is taken silently";
        const Human& human = *avatar.GetAvatarConstant()->m_Human;
        for (int32_t bone = 0; bone < Human::kBoneCount; ++bone)
            EXPECT_EQ(human.m_HumanBoneIndex[bone], bone <= c.lastKept ? 100 + bone : -1) << "bone " << bone;
        // With 30 stored, the six surplus words have to be read past, or the masses would start 24
        // bytes too early.
        EXPECT_FLOAT_EQ(human.m_HumanBoneMass[3], 0.04F) << "the next field is read after the stored values";
        EXPECT_FLOAT_EQ(human.m_Scale, 1.25F);
    }
}

TEST_F(AvatarTest, SkeletonsKeepOneNodeCountAndEmptyArraysLeaveNullLinks)
{
    Avatar& source = NewAvatar();
    AvatarConstant* constant = palvictest::BuildGenericAvatarConstant(source);
    // Made in the avatar's own allocator, like the rest of the constant, so the test doesn't have
    // to destroy it.
    constant->m_AvatarSkeleton.Set(palvictest::SkeletonWithIds({-1, 0, 1}, {7, 8, 9}, source.GetAllocator()));
    source.SetAvatarConstant(constant);
    const std::vector<uint8_t> bytes = Bytes(source);
    Avatar& copy = NewAvatar("copy");
    ExpectObjectRoundTrip(source, copy);
    const AvatarConstant& back = *copy.GetAvatarConstant();
    EXPECT_EQ(back.m_AvatarSkeleton->m_Count, 3u);
    EXPECT_EQ(back.m_AvatarSkeleton->m_ID[2], 9u);
    EXPECT_EQ(back.m_AvatarSkeleton->m_Node[2].m_ParentId, 1);
    EXPECT_EQ(back.m_RootMotionBoneIndex, 1);
    EXPECT_EQ(back.m_HumanSkeletonIndexArray.Size(), 0u);
    EXPECT_TRUE(back.m_HumanSkeletonIndexArray.m_Data.IsNull()) << "count 0 leaves a null link";
    EXPECT_TRUE(back.m_Human->m_Skeleton->m_Node.IsNull());

    // Ids stored for two nodes only: both arrays are taken as two nodes, reported as damage.
    TestSupport::LogCapture log;
    // The nodes still store 3 elements while the ids now store 2. One m_Count serves both arrays,
    // so the smaller number is kept and neither can be indexed past its end.
    const std::vector<uint8_t> damaged =
        Replaced(source, bytes, "m_Avatar.m_AvatarSkeleton.data.m_ID", AvatarIndexWords(2, 7));
    Avatar& short_ = NewAvatar("short");
    ASSERT_TRUE(ReadInto(short_, damaged));
    EXPECT_EQ(short_.GetAvatarConstant()->m_AvatarSkeleton->m_Count, 2u);
    EXPECT_EQ(short_.GetAvatarConstant()->m_AvatarSkeleton->m_ID[1], 8u);
    EXPECT_EQ(short_.GetAvatarConstant()->m_RootMotionBoneIndex, 1) << "what follows is read in place";
    EXPECT_EQ(log.CountContaining("Two arrays of one count stored with 3 and 2 elements"), 1u);
}

TEST_F(AvatarTest, TheStringTableIsWrittenInKeyOrderAndTheFirstOfTwoEqualKeysStays)
{
    Avatar& avatar = NewAvatar();
    // Inserted with the larger key first, so the order of insertion can't pass for key order.
    avatar.GetStringTable()[30] = "thirty";
    avatar.GetStringTable()[10] = "ten";
    const std::vector<uint8_t> bytes = Bytes(avatar);
    const TypeTree tree = BuildObjectTree(avatar, 0);
    const TypeTreeWalk walk = WalkTypeTree(tree, bytes);
    ASSERT_TRUE(walk.error.empty()) << walk.error;
    const WalkedField* table = walk.Find("m_TOS");
    ASSERT_NE(table, nullptr);
    // The table starts with its entry count, and the key of the first entry follows in the next
    // word.
    EXPECT_EQ(WordAt(bytes, table->begin), 2);
    EXPECT_EQ(WordAt(bytes, table->begin + 4), 10) << "the smaller key first";

    // Stored out of order with a repeated key.
    std::vector<uint8_t> stored(bytes.begin(), bytes.begin() + static_cast<long>(table->begin));
    // Three entries of key, length and one character padded to a word: 5 is "x", 2 is "y", then 5
    // again is "z". The table is the last field, so cutting the bytes at its start and appending
    // these words replaces it.
    const std::vector<uint8_t> tail = Int32Words({3, 5, 1, 0x78, 2, 1, 0x79, 5, 1, 0x7A});
    stored.insert(stored.end(), tail.begin(), tail.end());
    Avatar& copy = NewAvatar("copy");
    ASSERT_TRUE(ReadInto(copy, stored));
    ASSERT_EQ(copy.GetStringTable().size(), 2u);
    EXPECT_STREQ(copy.GetStringTable()[5].c_str(), "x");
    EXPECT_STREQ(copy.GetStringTable()[2].c_str(), "y");
    const std::vector<uint8_t> rewritten = Bytes(copy);
    // The repeated key is gone and 2 comes before 5. These seven words are compared with the last
    // 28 bytes of the new write.
    const std::vector<uint8_t> ordered = Int32Words({2, 2, 1, 0x79, 5, 1, 0x78});
    EXPECT_EQ(std::vector<uint8_t>(rewritten.end() - static_cast<long>(ordered.size()), rewritten.end()), ordered);
}

TEST_F(AvatarTest, TheConsistencyCheckGivesTheHumanIndexArrayOneEntryPerHumanNode)
{
    Avatar& avatar = NewAvatar();
    AvatarConstant* constant = palvictest::BuildHumanoidAvatarConstant(avatar);
    // Count and link are cleared together, the state that reading an empty array leaves.
    constant->m_HumanSkeletonIndexArray.m_Count = 0;
    constant->m_HumanSkeletonIndexArray.m_Data.Set(nullptr);
    avatar.SetAvatarConstant(constant);
    avatar.CheckConsistency();
    ASSERT_EQ(constant->m_HumanSkeletonIndexArray.Size(), 5u);
    // Maps human nodes to avatar nodes. The fifth human node has no counterpart in the avatar
    // skeleton, so it gets -1 and still has an entry.
    const int32_t expected[] = {0, 1, 2, 3, -1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(constant->m_HumanSkeletonIndexArray[i], expected[i]) << "human node " << i;
    // The address is kept because a second rebuild would give equal values and would otherwise go
    // unnoticed.
    const int32_t* repaired = constant->m_HumanSkeletonIndexArray.Data();
    avatar.CheckConsistency();
    EXPECT_EQ(constant->m_HumanSkeletonIndexArray.Data(), repaired) << "a right count is left alone";

    // Not human: nothing to repair.
    Avatar& generic = NewAvatar("generic");
    AvatarConstant* genericConstant = palvictest::BuildGenericAvatarConstant(generic);
    generic.SetAvatarConstant(genericConstant);
    generic.CheckConsistency();
    EXPECT_EQ(genericConstant->m_HumanSkeletonIndexArray.Size(), 0u);
    EXPECT_FALSE(generic.IsHuman());
    Avatar& empty = NewAvatar("empty");
    // Unlike a write, the check doesn't make a constant for an avatar that has none.
    empty.CheckConsistency();
    EXPECT_EQ(empty.GetAvatarConstant(), nullptr);
}

TEST_F(AvatarTest, LoadingAndDestroyingTellEveryUserLastLinkedFirstWhileTheConstantIsThere)
{
    Avatar& avatar = NewAvatar();
    avatar.SetAvatarConstant(palvictest::BuildHumanoidAvatarConstant(avatar));
    AvatarUserProbe& first = Make<AvatarUserProbe>();
    first.SetName("first");
    AvatarUserProbe& second = Make<AvatarUserProbe>();
    second.SetName("second");
    for (AvatarUserProbe* probe : {&first, &second})
    {
        // The pointer lets the handler question the avatar, and the link on the next line is what
        // the messages travel along. A probe needs both to record ":human".
        probe->avatar = &avatar;
        avatar.AddUser(probe->users);
    }
    avatar.AwakeAfterLoad(kAwakeLoadedFromFile);
    EXPECT_EQ(AvatarUserProbe::Received(), (std::vector<std::string>{"second:human", "first:human"}));

    // Emptied so that the comparison below sees the notices of the destruction alone. If the
    // constant went first, they would read ":not human".
    AvatarUserProbe::Received().clear();
    // The probes' avatar pointers dangle from here on, so the checks below look at the links and
    // the log and not through them.
    DestroyObjectImmediate(&avatar);
    EXPECT_EQ(AvatarUserProbe::Received(), (std::vector<std::string>{"second:human", "first:human"}))
        << "told before the constant goes";
    EXPECT_EQ(first.users.Size(), 0u) << "the links went with the avatar";
    EXPECT_EQ(second.users.Size(), 0u);
}

TEST_F(AvatarTest, TheStoredSizeReservesOneBlockThatHoldsTheWholeConstant)
{
    Avatar& source = NewAvatar();
    source.SetAvatarConstant(palvictest::BuildHumanoidAvatarConstant(source));
    std::vector<uint8_t> bytes = Bytes(source);
    // The exact size: what reading the constant alone takes from a fresh buffer.
    const std::vector<uint8_t> constantBytes = WriteBytes(0, [&](BinaryWriteTransfer& transfer) {
        transfer.SetUserData(&source.GetAllocator());
        transfer.Transfer(*source.GetAvatarConstant());
    });
    std::vector<uint8_t> buffer(1 << 16);
    // Moves the start up to a multiple of 16: an address 4 past one gains 12 bytes, and the outer
    // remainder keeps an aligned address where it is.
    uint8_t* start = buffer.data() + (16 - reinterpret_cast<uintptr_t>(buffer.data()) % 16) % 16;
    memory::InPlaceAllocator measure(start, buffer.size() - 16);
    ASSERT_TRUE(ReadBytes(constantBytes, 0, [&](BinaryReadTransfer& transfer) {
        // Made in the measuring allocator first, so the constant itself is counted as well as what
        // the read allocates.
        AvatarConstant* constant = CreateDefaultAvatarConstant(measure, 16);
        transfer.SetUserData(&measure);
        transfer.Transfer(*constant);
    }));
    const uint32_t exact = static_cast<uint32_t>(measure.UsedBytes());
    ASSERT_GT(exact, 0u);

    // The exact size should need one block. Half of it can't hold the constant, so reading has to
    // go on into further blocks and still give the same avatar.
    for (uint32_t size : {exact, exact / 2})
    {
        SCOPED_TRACE(size);
        source.SetAvatarSize(size);
        // Written again in each round because the stored size is part of the bytes.
        bytes = Bytes(source);
        Avatar& avatar = NewAvatar("sized");
        ASSERT_TRUE(ReadInto(avatar, bytes));
        EXPECT_EQ(avatar.GetAvatarSize(), size) << "as stored";
        EXPECT_EQ(avatar.GetAllocator().BlockCapacity(0), size);
        // Compares two conditions: one block for the exact size, and a count other than one for
        // the half.
        EXPECT_EQ(avatar.GetAllocator().BlockCount() == 1, size == exact);
        EXPECT_EQ(Bytes(avatar), bytes);
        EXPECT_TRUE(avatar.IsHuman());
    }
}

TEST_F(AvatarTest, StoredCountsTheObjectCannotHoldAreRefusedNotAllocated)
{
    Avatar& source = NewAvatar();
    source.SetAvatarConstant(palvictest::BuildHumanoidAvatarConstant(source));
    const std::vector<uint8_t> bytes = Bytes(source);
    for (const char* path : {"m_Avatar.m_AvatarSkeleton.data.m_Node", "m_Avatar.m_Human.data.m_ColliderArray",
                             "m_Avatar.m_HumanSkeletonIndexArray", "m_Avatar.m_DefaultPose.data.m_X"})
    {
        SCOPED_TRACE(path);
        // The whole array gives way to a bare count of 16,777,216 with no elements after it. Even
        // at four bytes an element, that would ask for 64 MiB.
        const std::vector<uint8_t> damaged = Replaced(source, bytes, path, Int32Words({0x01000000}));
        TestSupport::LogCapture log;
        Avatar& avatar = NewAvatar("damaged");
        EXPECT_FALSE(ReadInto(avatar, damaged));
        // A lower bound, since one bad count may lead to more than one message.
        EXPECT_GE(log.CountContaining("is corrupted"), 1u);
        size_t reserved = 0;
        for (size_t i = 0; i < avatar.GetAllocator().BlockCount(); ++i)
            reserved += avatar.GetAllocator().BlockCapacity(i);
        // Adds up the avatar's blocks, so an allocation driven by the count would show in
        // whichever block it landed. The limit is 64 KiB.
        EXPECT_LT(reserved, 64u * 1024u) << "nothing sized by the stored count";
    }
}

TEST_F(AvatarTest, AStoredSizeNoDataCouldNeedReservesNoMoreThanTheDataLeftCanUse)
{
    Avatar& source = NewAvatar();
    source.SetAvatarConstant(palvictest::BuildHumanoidAvatarConstant(source));
    // Close to 4 GiB, far more than the constant needs; the rest of the avatar is whole, so the
    // read must still succeed.
    source.SetAvatarSize(0xFFFFFFF0u);
    const std::vector<uint8_t> bytes = Bytes(source);
    Avatar& avatar = NewAvatar("read");
    ASSERT_TRUE(ReadInto(avatar, bytes));
    EXPECT_EQ(avatar.GetAvatarSize(), 0xFFFFFFF0u) << "kept as stored";
    EXPECT_GT(avatar.GetAllocator().BlockCapacity(0), 0u);
    // The bound follows the length of the data: 1,000 bytes would allow a first block of at most
    // 16,000.
    EXPECT_LE(avatar.GetAllocator().BlockCapacity(0), bytes.size() * 16);
    EXPECT_TRUE(avatar.IsHuman());
    // The stored size is among these bytes, so the limit on the block must not be written back
    // into it.
    EXPECT_EQ(Bytes(avatar), bytes);
}
