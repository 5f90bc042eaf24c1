// Avatars as the player gets them: written with the fixture writer, read on
// the loading thread through the PersistentManager, taken over here, each
// constant in the one block its stored size reserves and equal to the one
// written; one stored without its human index array is repaired on load.
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/RecordTransfer.h"
#include "Runtime/Animation/TestSupport/ClipLoadFixture.h"
#include "Runtime/Animation/TestSupport/PalvicAvatarBuilder.h"
#include "Runtime/BaseObject/TestSupport/TransferHelpers.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

using namespace palvic;

namespace
{
// Writes avatars built in memory, loads them back through the clip fixture and compares the loaded
// constants with the sources. NewAvatar stores with an avatar the size its constant takes when
// read, which lets the first test check how many blocks a load used. ConstantBytes serves both
// that measurement and the comparison, and the tests take the source bytes before they load. One
// test covers whole avatars and one that lacks its human index array; the other damages avatars on
// purpose and expects a logged fault with the data left as stored.
class AvatarLoad : public ClipLoadFixture
{
protected:
    AvatarLoad() : ClipLoadFixture("avatar-load") {}
    void RegisterExtraClassCallbacks() override
    {
        // Avatar is added to what the clip fixture registers; without the base call that fixture's
        // own classes would be missing.
        ClipLoadFixture::RegisterExtraClassCallbacks();
        Avatar::RegisterClassCallbacks();
    }

    static Avatar& NewAvatar(const char* name, AvatarConstant* (*build)(Avatar&))
    {
        Avatar& avatar = Make<Avatar>(kMemAnimation);
        avatar.SetName(name);
        avatar.SetAvatarConstant(build(avatar));
        // Has to follow SetAvatarConstant, because the measurement streams the constant that the
        // avatar holds.
        avatar.SetAvatarSize(ExactSize(avatar));
        return avatar;
    }

    // Streams the constant alone, without the avatar's name or stored size, so avatars that differ
    // in those can still compare equal. The constant must be set, since it is dereferenced.
    static std::vector<uint8_t> ConstantBytes(Avatar& avatar)
    {
        return WriteBytes(0, [&](BinaryWriteTransfer& transfer) {
            transfer.SetUserData(&avatar.GetAllocator());
            transfer.Transfer(*avatar.GetAvatarConstant());
        });
    }

    // What reading the constant takes from a fresh 16-byte aligned buffer.
    static uint32_t ExactSize(Avatar& avatar)
    {
        const std::vector<uint8_t> bytes = ConstantBytes(avatar);
        std::vector<uint8_t> buffer(1 << 16);
        // Rounds the start up to a 16-byte boundary. An address 8 past a boundary moves by 8; an
        // aligned one gives (16 - 0) % 16 = 0 and stays. The shift is at most 15 bytes, which the
        // 16 held back on the next line cover.
        uint8_t* start = buffer.data() + (16 - reinterpret_cast<uintptr_t>(buffer.data()) % 16) % 16;
        memory::InPlaceAllocator measure(start, buffer.size() - 16);
        ReadBytes(bytes, 0, [&](BinaryReadTransfer& transfer) {
            // The default constant is made in the measured allocator too, so its own storage
            // counts along with the arrays that the read adds.
            AvatarConstant* constant = CreateDefaultAvatarConstant(measure, 16);
            transfer.SetUserData(&measure);
            transfer.Transfer(*constant);
        });
        return static_cast<uint32_t>(measure.UsedBytes());
    }
};

void ExpectAvatarArraysEqual(const OffsetArray<int32_t>& actual, const OffsetArray<int32_t>& expected, const char* what)
{
    // Stops the helper before the loop could index past a shorter array. The assertion returns
    // from this function only, so the calling test goes on.
    ASSERT_EQ(actual.Size(), expected.Size()) << what;
    for (uint32_t i = 0; i < expected.Size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << what << " " << i;
}
} // namespace

TEST_F(AvatarLoad, HumanoidAndGenericAvatarsLoadOnTheLoadingThreadIntoOneBlockEach)
{
    Avatar& humanoid = NewAvatar("humanoid", &palvictest::BuildHumanoidAvatarConstant);
    Avatar& generic = NewAvatar("generic", &palvictest::BuildGenericAvatarConstant);
    Avatar& unrepaired = NewAvatar("unrepaired", &palvictest::BuildHumanoidAvatarConstant);
    unrepaired.GetAvatarConstant()->m_HumanSkeletonIndexArray = OffsetArray<int32_t>();
    // Taken before the load, and for two avatars only: the third is meant to differ from its
    // source once its index array is rebuilt.
    const std::vector<std::vector<uint8_t>> written = {ConstantBytes(humanoid), ConstantBytes(generic)};

    const std::vector<Avatar*> loaded = WriteAndLoadAs<Avatar>({&humanoid, &generic, &unrepaired});
    ASSERT_EQ(loaded.size(), 3u);
    for (size_t i = 0; i < loaded.size(); ++i)
    {
        ASSERT_NE(loaded[i], nullptr) << i;
        // Picks the source by its place in the list passed to the load. Were the source itself
        // returned, the comparisons below would hold trivially.
        ASSERT_NE(loaded[i], i == 0 ? &humanoid : (i == 1 ? &generic : &unrepaired)) << "a fresh object";
        ASSERT_NE(loaded[i]->GetAvatarConstant(), nullptr);
        // The repair's entries did not fit the size stored without them.
        EXPECT_EQ(loaded[i]->GetAllocator().BlockCount(), i == 2 ? 2u : 1u) << loaded[i]->GetName();
        EXPECT_EQ(loaded[i]->GetAllocator().BlockCapacity(0), loaded[i]->GetAvatarSize());
    }
    EXPECT_EQ(ConstantBytes(*loaded[0]), written[0]);
    EXPECT_EQ(ConstantBytes(*loaded[1]), written[1]);

    // Equal bytes would not show a fault shared by writing and reading, so the fields are also
    // compared with the source in memory.
    const AvatarConstant& human = *loaded[0]->GetAvatarConstant();
    const AvatarConstant& source = *humanoid.GetAvatarConstant();
    EXPECT_TRUE(loaded[0]->IsHuman());
    ExpectAvatarArraysEqual(human.m_HumanSkeletonIndexArray, source.m_HumanSkeletonIndexArray, "human to avatar");
    ExpectAvatarArraysEqual(human.m_HumanSkeletonReverseIndexArray, source.m_HumanSkeletonReverseIndexArray,
                            "avatar to human");
    for (int bone = 0; bone < Human::kBoneCount; ++bone)
    {
        EXPECT_EQ(human.m_Human->m_HumanBoneMass[bone], source.m_Human->m_HumanBoneMass[bone]) << bone;
        EXPECT_EQ(human.m_Human->m_HumanBoneIndex[bone], source.m_Human->m_HumanBoneIndex[bone]) << bone;
    }
    for (int b = 0; b < Hand::kBoneCount; ++b)
    {
        EXPECT_EQ(human.m_Human->m_LeftHand->m_HandBoneIndex[b], source.m_Human->m_LeftHand->m_HandBoneIndex[b]);
        EXPECT_EQ(human.m_Human->m_RightHand->m_HandBoneIndex[b], source.m_Human->m_RightHand->m_HandBoneIndex[b]);
    }
    EXPECT_EQ(human.m_Human->m_ColliderArray[0].m_MaxLimitZ, 0.75F);

    const AvatarConstant& rig = *loaded[1]->GetAvatarConstant();
    EXPECT_FALSE(loaded[1]->IsHuman());
    // Literals rather than the source's fields, so a builder that stopped setting these values
    // would fail here.
    EXPECT_EQ(rig.m_RootMotionBoneIndex, 1);
    EXPECT_EQ(rig.m_RootMotionBoneX.t.y, 1.0F);
    ExpectAvatarArraysEqual(rig.m_RootMotionSkeletonIndexArray, generic.GetAvatarConstant()->m_RootMotionSkeletonIndexArray,
                            "root motion to avatar");
    EXPECT_EQ(rig.m_SkeletonNameIDArray[5], 0xABC05u);
    EXPECT_EQ(rig.m_DefaultPose->m_X[3].t.y, 6.0F);

    // Stored without the human index array: the load's consistency check rebuilt it.
    ExpectAvatarArraysEqual(loaded[2]->GetAvatarConstant()->m_HumanSkeletonIndexArray, source.m_HumanSkeletonIndexArray,
                            "repaired");
}

TEST_F(AvatarLoad, DamagedSkeletonsAndBoneMapsAreReportedOnLoadAndKeptAsStored)
{
    // One kind of damage: the name that identifies the avatar in the log, an edit to an otherwise
    // whole humanoid, and the text that ends the expected message.
    struct Case
    {
        const char* name;
        void (*damage)(AvatarConstant&);
        const char* fault;
    };
    // A parent must have a smaller index than its child: node 2 under 4 breaks this, and so does
    // node 1 under itself. The human skeleton has nodes 0 to 4, so bone index 5 lies just past the
    // end, while 3 is a node that another bone already uses.
    const Case cases[] = {
        {"forward", [](AvatarConstant& c) { c.m_AvatarSkeleton->m_Node[2].m_ParentId = 4; },
         "a node of the avatar skeleton has a parent that does not come before it"},
        {"loop", [](AvatarConstant& c) { c.m_Human->m_Skeleton->m_Node[1].m_ParentId = 1; },
         "a node of the human skeleton has a parent that does not come before it"},
        {"past", [](AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[kChest] = 5; },
         "a human bone is mapped outside the nodes of the human skeleton"},
        {"twice", [](AvatarConstant& c) { c.m_Human->m_HumanBoneIndex[kLeftFoot] = 3; },
         "two human bones are mapped onto one node of the human skeleton"},
        {"unscaled", [](AvatarConstant& c) { c.m_Human->m_Scale = std::numeric_limits<float>::quiet_NaN(); },
         "the human's scale is not a finite number (1 is used)"},
    };
    std::vector<Object*> stored;
    for (const Case& c : cases)
    {
        Avatar& avatar = NewAvatar(c.name, &palvictest::BuildHumanoidAvatarConstant);
        // Overwrites values without changing an array's length, so the size measured by NewAvatar
        // still fits.
        c.damage(*avatar.GetAvatarConstant());
        stored.push_back(&avatar);
    }
    // Two undamaged avatars go along as controls; the total at the end counts on them adding no
    // message.
    stored.push_back(&NewAvatar("whole", &palvictest::BuildHumanoidAvatarConstant));
    stored.push_back(&NewAvatar("generic", &palvictest::BuildGenericAvatarConstant));
    std::vector<std::vector<uint8_t>> written;
    for (Object* avatar : stored)
        written.push_back(ConstantBytes(static_cast<Avatar&>(*avatar)));

    // Starts after the avatars are built and before the load, so the counts below cover the load.
    TestSupport::LogCapture log;
    const std::vector<Avatar*> loaded = WriteAndLoadAs<Avatar>(stored);
    ASSERT_EQ(loaded.size(), stored.size());
    for (size_t i = 0; i < loaded.size(); ++i)
    {
        ASSERT_NE(loaded[i], nullptr);
        // The written bytes already contain the damage. Comparing bytes also works for the NaN
        // scale, which would be unequal to itself as a float; it stays in the constant although
        // the message says 1 is used.
        EXPECT_EQ(ConstantBytes(*loaded[i]), written[i]) << loaded[i]->GetName() << ": kept as stored";
    }
    for (const Case& c : cases)
    {
        const std::string message = std::string("The avatar '") + c.name + "' is damaged: " + c.fault;
        EXPECT_EQ(log.CountContaining(message.c_str()), 1u) << message;
    }
    // Five messages for five damaged avatars: none has a second fault reported, and the two
    // controls have none.
    EXPECT_EQ(log.CountContaining("is damaged"), std::size(cases));
}
