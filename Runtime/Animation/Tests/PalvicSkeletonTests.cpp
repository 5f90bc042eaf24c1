// Avatar constants and skeleton poses: the index maps between the avatar,
// human and root-motion skeletons, and poses between local and global space.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Palvic/AvatarConstant.h"
#include "Runtime/Animation/Palvic/ChainedAllocator.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/Core/Memory.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"
#include "Runtime/Serialize/FieldRenameTable.h"

using namespace palvic;

namespace
{
// A skeleton with the given parents and ids.
Skeleton* PalvicSkeletonOf(const std::vector<int32_t>& parents, const std::vector<uint32_t>& ids,
                           memory::Allocator& allocator)
{
    Skeleton* skeleton = CreateSkeleton(static_cast<uint32_t>(parents.size()), 0, allocator);
    // Parents are stored unchecked, even when they point forward or out of range; the test of
    // misplaced parents depends on that. The ids must be at least as many as the parents, as they
    // are read by the same index.
    for (size_t i = 0; i < parents.size(); ++i)
    {
        skeleton->m_Node[i].m_ParentId = parents[i];
        skeleton->m_ID[i] = ids[i];
    }
    return skeleton;
}

std::vector<int32_t> PalvicEntries(const OffsetArray<int32_t>& array)
{
    // An empty array has null data and size 0, which makes an empty range and so an empty vector.
    // Vectors let one expectation compare size and entries together.
    return std::vector<int32_t>(array.Data(), array.Data() + array.Size());
}

xform PalvicXform(float4 t, float4 q, float4 s)
{
    xform x;
    x.t = t;
    x.q = q;
    x.s = s;
    return x;
}

// All four lanes count, w included, so expected values need w = 0 in translations and w = 1 in
// scales. Quaternions are compared lane by lane too: q and -q are the same rotation but do not
// match here, so the expected sign matters.
void ExpectXformNear(const xform& actual, const xform& expected, float tolerance = 1e-5F)
{
    const float4* a[] = {&actual.t, &actual.q, &actual.s};
    const float4* e[] = {&expected.t, &expected.q, &expected.s};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(a[i]->x, e[i]->x, tolerance) << "part " << i;
        EXPECT_NEAR(a[i]->y, e[i]->y, tolerance) << "part " << i;
        EXPECT_NEAR(a[i]->z, e[i]->z, tolerance) << "part " << i;
        EXPECT_NEAR(a[i]->w, e[i]->w, tolerance) << "part " << i;
    }
}

// A quaternion holds the sine and cosine of half the angle: for 90° both are sqrt(0.5). Two of
// these multiplied give (0, 0, 1, 0), the half turn expected further down.
const float4 kPalvicQuarterTurnZ(0, 0, std::sqrt(0.5F), std::sqrt(0.5F));

class PalvicRenamesTest : public SceneTest
{
protected:
    // Animator's class callbacks are all this fixture adds to SceneTest. The test body registers
    // nothing itself and just looks the renames up.
    void RegisterExtraClassCallbacks() override { Animator::RegisterClassCallbacks(); }
};
} // namespace

TEST_F(PalvicRenamesTest, TheConstantsFormerFieldNamesAreRecordedAtTheModulesStart)
{
    struct Rename
    {
        const char* className;
        const char* newName;
        const char* oldName;
    };
    const Rename renames[] = {{"ControllerConstant", "m_LayerCount", "m_HumanLayerCount"},
                              {"ControllerConstant", "m_LayerArray", "m_HumanLayerArray"},
                              {"AvatarConstant", "m_AvatarSkeleton", "m_Skeleton"},
                              {"AvatarConstant", "m_AvatarSkeletonPose", "m_SkeletonPose"},
                              {"StateConstant", "m_PathID", "m_ID"}};
    for (const Rename& rename : renames)
    {
        // The lookup runs from the current name to the set of old ones. The null check has to be
        // an ASSERT because the set is dereferenced right after, and the size check comes before
        // the first element is read.
        const FieldRenameTable::OldNameSet* oldNames = FindRenamedFieldOldNames(rename.className, rename.newName);
        ASSERT_NE(oldNames, nullptr) << rename.newName;
        ASSERT_EQ(oldNames->size(), 1u);
        EXPECT_STREQ(*oldNames->begin(), rename.oldName);
    }
}

TEST(PalvicAvatarConstant, AnAvatarWithoutRecordsHasEmptyMapsAndFreesOnlyItsRecord)
{
    memory::PalvicAllocator allocator(kMemAnimation);
    // Bytes in use under the label before the record exists. Comparing with the same figure after
    // the destroy call shows that whatever creation took was given back, without assuming how
    // large the record is.
    const size_t before = AccessMemoryManager().AllocatorForLabel(kMemAnimation)->UsedBytes();
    AvatarConstant* avatar = CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform(), allocator);
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(avatar) % 16, 0u);
    // With no skeletons there is nothing to size the maps by, so each must have null data as well
    // as size 0, not a zero-length block of its own.
    for (const OffsetArray<int32_t>* array : {&avatar->m_HumanSkeletonIndexArray,
                                              &avatar->m_HumanSkeletonReverseIndexArray,
                                              &avatar->m_RootMotionSkeletonIndexArray})
    {
        EXPECT_EQ(array->Size(), 0u);
        EXPECT_EQ(array->Data(), nullptr);
    }
    EXPECT_EQ(avatar->m_RootMotionBoneIndex, -1);
    EXPECT_EQ(avatar->m_RootMotionBoneX, xform());
    EXPECT_TRUE(avatar->m_AvatarSkeleton.IsNull());
    EXPECT_TRUE(avatar->m_Human.IsNull());
    EXPECT_FALSE(IsHumanoid(*avatar));
    EXPECT_EQ(avatar->m_SkeletonNameIDArray.Size(), 0u);
    DestroyAvatarConstant(avatar, allocator);
    EXPECT_EQ(AccessMemoryManager().AllocatorForLabel(kMemAnimation)->UsedBytes(), before) << "the record alone";
    // Destroying null must be accepted as a no-op.
    DestroyAvatarConstant(nullptr, allocator);
}

TEST(PalvicAvatarConstant, HumanNodesMapByIDAndTheLaterNodeWinsTheReverseMap)
{
    memory::ChainedAllocator allocator(4096);
    // Ids 10 to 40 sit at avatar nodes 0 to 3, so in the expected maps below an id reads directly
    // as a node: 30 is node 2.
    Skeleton* avatarSkeleton = PalvicSkeletonOf({-1, 0, 1, 1}, {10, 20, 30, 40}, allocator);
    struct HumanCase
    {
        const char* name;
        std::vector<uint32_t> humanIds;
        std::vector<int32_t> expectedIndex;
        std::vector<int32_t> expectedReverse;
    };
    // The index map has one entry per human node, the reverse map one per avatar node. For human
    // ids {10, 30, 30} nodes 1 and 2 both map to avatar node 2; the reverse map is filled in human
    // order, so its entry 2 is first 1 and then 2. Avatar nodes 1 and 3 have no human node and
    // stay -1.
    const HumanCase cases[] = {
        {"one to one", {10, 20, 40}, {0, 1, 3}, {0, 1, -1, 2}},
        {"two human nodes on one avatar node: the later", {10, 30, 30}, {0, 2, 2}, {0, -1, 2, -1}},
        {"an unmatched id maps to -1 and no reverse entry names it", {10, 99}, {0, -1}, {0, -1, -1, -1}},
    };
    for (const HumanCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The maps depend on ids alone, so the human hierarchy is kept trivial: each node but the
        // first hangs off node 0.
        std::vector<int32_t> parents(c.humanIds.size(), 0);
        parents[0] = -1;
        Human* human = allocator.Construct<Human>(16);
        human->m_Skeleton.Set(PalvicSkeletonOf(parents, c.humanIds, allocator));
        // Both ids exist in the avatar and bone 1 is valid, so this skeleton could be mapped. The
        // empty root-motion map checked below is then due to the human and not to unusable input.
        Skeleton* rootMotion = PalvicSkeletonOf({-1, 0}, {10, 20}, allocator);
        AvatarConstant* avatar = CreateAvatarConstant(avatarSkeleton, nullptr, nullptr, human, rootMotion, 1,
                                                      PalvicXform({1, 2, 3, 0}, {0, 0, 0, 1}, {1, 1, 1, 1}), allocator);
        ASSERT_NE(avatar, nullptr);
        EXPECT_TRUE(IsHumanoid(*avatar));
        // Pointer equality: the avatar refers to the records it is given and does not copy them,
        // which is also why one avatar skeleton can serve every avatar in this test.
        EXPECT_EQ(avatar->m_Human.Get(), human);
        EXPECT_EQ(avatar->m_AvatarSkeleton.Get(), avatarSkeleton);
        EXPECT_EQ(PalvicEntries(avatar->m_HumanSkeletonIndexArray), c.expectedIndex);
        EXPECT_EQ(PalvicEntries(avatar->m_HumanSkeletonReverseIndexArray), c.expectedReverse);
        EXPECT_EQ(avatar->m_RootMotionSkeletonIndexArray.Size(), 0u) << "a humanoid gets no root-motion map";
        EXPECT_EQ(avatar->m_RootMotionBoneIndex, 1);
        EXPECT_EQ(avatar->m_RootMotionBoneX.t, float4(1, 2, 3, 0));
    }

    // Without a human the root-motion skeleton is mapped.
    Skeleton* rootMotion = PalvicSkeletonOf({-1, 0, 1}, {10, 30, 77}, allocator);
    AvatarConstant* generic =
        CreateAvatarConstant(avatarSkeleton, nullptr, nullptr, nullptr, rootMotion, 2, xform(), allocator);
    // Ids 10 and 30 are avatar nodes 0 and 2; 77 is in no avatar node and gives -1.
    EXPECT_EQ(PalvicEntries(generic->m_RootMotionSkeletonIndexArray), (std::vector<int32_t>{0, 2, -1}));
    EXPECT_EQ(generic->m_HumanSkeletonIndexArray.Size(), 0u);
    // The same skeletons as before with bone index -1, so the bone index alone decides that no map
    // is built.
    AvatarConstant* noBone =
        CreateAvatarConstant(avatarSkeleton, nullptr, nullptr, nullptr, rootMotion, -1, xform(), allocator);
    EXPECT_EQ(noBone->m_RootMotionSkeletonIndexArray.Size(), 0u) << "no root-motion bone, no map";

    // A human whose skeleton has no nodes is no humanoid.
    Human* emptyHuman = allocator.Construct<Human>(16);
    emptyHuman->m_Skeleton.Set(CreateSkeleton(0, 0, allocator));
    AvatarConstant* notHumanoid =
        CreateAvatarConstant(avatarSkeleton, nullptr, nullptr, emptyHuman, nullptr, -1, xform(), allocator);
    EXPECT_FALSE(IsHumanoid(*notHumanoid));
    EXPECT_EQ(notHumanoid->m_Human.Get(), emptyHuman);
    // The reverse map is sized by the avatar skeleton, so it still has four entries, all -1,
    // although the human brings no nodes to fill it with.
    EXPECT_EQ(PalvicEntries(notHumanoid->m_HumanSkeletonReverseIndexArray), (std::vector<int32_t>{-1, -1, -1, -1}));
}

TEST(PalvicAvatarConstant, NewRecordsHoldTheirDefaults)
{
    const Axes axes;
    EXPECT_EQ(axes.m_PreQ, float4(0, 0, 0, 1));
    EXPECT_EQ(axes.m_Sgn, float4(1, 1, 1, 1));
    // The default limit has its minimum above its maximum, so it is an inverted range, not a
    // zero-width one. Code that reads a fresh limit cannot assume min <= max.
    EXPECT_EQ(axes.m_Limit.m_Min, float4(1, 1, 1, 1));
    EXPECT_EQ(axes.m_Limit.m_Max, float4(-1, -1, -1, -1));
    EXPECT_EQ(axes.m_Length, 1.0F);
    EXPECT_EQ(axes.m_Type, 3u);
    const Node node;
    EXPECT_EQ(node.m_ParentId, -1);
    EXPECT_EQ(node.m_AxesId, -1);
    const Hand hand;
    // A high index is read on purpose: a default that set just the first element would leave the
    // later ones at 0, which is a valid node index.
    EXPECT_EQ(hand.m_HandBoneIndex[14], -1);
    const Human human;
    EXPECT_EQ(human.m_HumanBoneIndex[23], -1);
    EXPECT_EQ(human.m_ColliderIndex[0], -1);
    EXPECT_EQ(human.m_Scale, 1.0F);

    memory::ChainedAllocator allocator(4096);
    const Skeleton* skeleton = PalvicSkeletonOf({-1, 0, 0}, {1, 2, 3}, allocator);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    ASSERT_EQ(pose->m_X.Size(), 3u);
    // New transforms are identity, not zeroed memory; a zero quaternion or scale would spoil each
    // product made from them. The last node is checked, so the whole array has to be initialised.
    EXPECT_EQ(pose->m_X[2], xform());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pose->m_X.Data()) % 16, 0u);
    const Skeleton* none = CreateSkeleton(0, 0, allocator);
    SkeletonPose* empty = CreateSkeletonPose(*none, allocator);
    // A skeleton without nodes still gets a pose record, but one whose transform array is null, so
    // callers have to go by the size.
    EXPECT_EQ(empty->m_X.Data(), nullptr);
    DestroySkeletonPose(nullptr, allocator);
}

TEST(PalvicSkeletonPose, NodesAreFoundAndMappedByID)
{
    memory::ChainedAllocator allocator(4096);
    const Skeleton* unique = PalvicSkeletonOf({-1, 0, 1}, {5, 6, 7}, allocator);
    const Skeleton* duplicates = PalvicSkeletonOf({-1, 0, 0, 1}, {5, 6, 6, 9}, allocator);
    struct FindCase
    {
        const Skeleton* skeleton;
        uint32_t id;
        int32_t expected;
    };
    // Id 6 stands at nodes 1 and 2 of the second skeleton and the search returns the first; an id
    // that is not there gives -1.
    const FindCase finds[] = {{unique, 7, 2}, {unique, 8, -1}, {duplicates, 6, 1}};
    for (const FindCase& f : finds)
        EXPECT_EQ(SkeletonFindNode(*f.skeleton, f.id), f.expected) << "id " << f.id;

    int32_t identity[3];
    SkeletonBuildIndexArray(identity, *unique, *unique);
    EXPECT_EQ(std::vector<int32_t>(identity, identity + 3), (std::vector<int32_t>{0, 1, 2}));
    // The map functions write into plain arrays supplied by the caller, one entry per node of the
    // skeleton being mapped, so the array has to be that large already.
    int32_t toFirst[4];
    SkeletonBuildIndexArray(toFirst, *duplicates, *duplicates);
    EXPECT_EQ(std::vector<int32_t>(toFirst, toFirst + 4), (std::vector<int32_t>{0, 1, 1, 3}))
        << "duplicate ids both map to the first";
    int32_t reverse[4];
    // Fed with the map {0, 1, 1, 3}: nodes 1 and 2 both claim slot 1 and node 2, written last,
    // keeps it. No node maps to slot 2, so it holds -1 even though node 2 exists. With duplicate
    // ids, mapping there and back therefore does not return the starting node.
    SkeletonBuildReverseIndexArray(reverse, toFirst, *duplicates, *duplicates);
    EXPECT_EQ(std::vector<int32_t>(reverse, reverse + 4), (std::vector<int32_t>{0, 2, -1, 3})) << "the later wins";
}

TEST(PalvicSkeletonPose, CopiesTakeTheSharedCountAndIndexedCopiesSkipMissingNodes)
{
    memory::ChainedAllocator allocator(4096);
    const Skeleton* three = PalvicSkeletonOf({-1, 0, 1}, {1, 2, 3}, allocator);
    const Skeleton* two = PalvicSkeletonOf({-1, 0}, {1, 2}, allocator);
    SkeletonPose* large = CreateSkeletonPose(*three, allocator);
    SkeletonPose* small = CreateSkeletonPose(*two, allocator);
    for (uint32_t i = 0; i < 3; ++i)
        large->m_X[i].t = float4(static_cast<float>(i + 1), 0, 0, 0);
    // Three transforms into a pose of two: the copy stops at the smaller count, so nodes 0 and 1
    // arrive and the third is dropped.
    SkeletonPoseCopy(*large, *small);
    EXPECT_EQ(small->m_X[1].t.x, 2.0F);

    SkeletonPose* target = CreateSkeletonPose(*three, allocator);
    const Skeleton* eight = PalvicSkeletonOf({-1, 0, 0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6, 7, 8}, allocator);
    const SkeletonPose* after = CreateSkeletonPose(*eight, allocator); // right behind the target's transforms
    // Entry i names the target node for source node i. Source 0 goes to target 2, source 1 has no
    // target, and source 2 would go to node 7 of a pose that has three.
    const int32_t index[] = {2, -1, 7};
    SkeletonPoseCopyIndexed(*large, *target, 3, index);
    EXPECT_EQ(target->m_X[2].t.x, 1.0F);
    EXPECT_EQ(target->m_X[0], xform()) << "-1 and entries outside the pose are skipped";
    EXPECT_EQ(target->m_X[1], xform());
    // An unchecked write to node 7 would land beyond the target's own transforms, so the
    // eight-node pose allocated behind it is checked whole for a changed entry.
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(after->m_X[i], xform()) << "nothing written past the target, node " << i;
}

TEST(PalvicSkeletonPose, GlobalAndLocalPosesConvertWholeAndAlongChains)
{
    memory::ChainedAllocator allocator(4096);
    // 0 root, 1 child of 0, 2 child of 1, 3 child of 0.
    const Skeleton* skeleton = PalvicSkeletonOf({-1, 0, 1, 0}, {1, 2, 3, 4}, allocator);
    SkeletonPose* local = CreateSkeletonPose(*skeleton, allocator);
    // The root both turns and scales, so the order of operations shows: a child offset is scaled
    // by the parent, then turned, then moved.
    local->m_X[0] = PalvicXform({1, 0, 0, 0}, kPalvicQuarterTurnZ, {2, 2, 2, 1});
    local->m_X[1] = PalvicXform({1, 0, 0, 0}, {0, 0, 0, 1}, {1, 1, 1, 1});
    local->m_X[2] = PalvicXform({0, 1, 0, 0}, kPalvicQuarterTurnZ, {1, 0.5F, 1, 1});
    local->m_X[3] = PalvicXform({0, 0, 3, 0}, {0, 0, 0, 1}, {1, 1, 1, 1});
    SkeletonPose* global = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPoseComputeGlobal(*skeleton, *local, *global);
    // Node 1: root t + R(90° z)(2 · (1, 0, 0)) = (1, 2, 0).
    ExpectXformNear(global->m_X[1], PalvicXform({1, 2, 0, 0}, kPalvicQuarterTurnZ, {2, 2, 2, 1}));
    // Node 2: (1, 2, 0) + R(90°)(2 · (0, 1, 0)) = (-1, 2, 0), half a turn.
    ExpectXformNear(global->m_X[2], PalvicXform({-1, 2, 0, 0}, {0, 0, 1, 0}, {2, 1, 2, 1}));
    // The child's (0, 0, 3) doubles to 6 along z, the quarter turn about z leaves it there, and
    // the root's x = 1 is added.
    ExpectXformNear(global->m_X[3], PalvicXform({1, 0, 6, 0}, kPalvicQuarterTurnZ, {2, 2, 2, 1}));

    // Back to local along the chain from 2 up to the root: the local pose again.
    SkeletonPose* back = CreateSkeletonPose(*skeleton, allocator);
    // The walk starts at node 2 and goes through its parent 1 to the stop node 0. Each local is
    // taken from the node's global and its parent's; the root has no parent, so its global is its
    // local.
    SkeletonPoseComputeLocalChain(*skeleton, *global, *back, 2, 0);
    for (int node = 0; node < 3; ++node)
        ExpectXformNear(back->m_X[node], local->m_X[node]);
    // Node 3 is a child of the root but not an ancestor of node 2, so the walk does not visit it
    // and it keeps its initial identity.
    EXPECT_EQ(back->m_X[3], xform()) << "off the chain";

    // One node: a skeleton of a single node copies the root only.
    const Skeleton* single = PalvicSkeletonOf({-1}, {1}, allocator);
    SkeletonPose* singleLocal = CreateSkeletonPose(*single, allocator);
    singleLocal->m_X[0] = local->m_X[0];
    SkeletonPose* singleGlobal = CreateSkeletonPose(*single, allocator);
    SkeletonPoseComputeGlobal(*single, *singleLocal, *singleGlobal);
    EXPECT_EQ(singleGlobal->m_X[0], local->m_X[0]);

    // A global chain whose start is its stop recomputes that node from its parent's current global.
    SkeletonPose* chain = CreateSkeletonPose(*skeleton, allocator);
    // A planted value that differs from node 1's true global (1, 2, 0). Node 2 then becomes (0, 0,
    // 5) + (0, 1, 0) = (0, 1, 5), which proves that the parent is read as it stands and not
    // recomputed.
    chain->m_X[1] = PalvicXform({0, 0, 5, 0}, {0, 0, 0, 1}, {1, 1, 1, 1});
    SkeletonPoseComputeGlobalChain(*skeleton, *local, *chain, 2, 2);
    ExpectXformNear(chain->m_X[2], PalvicXform({0, 1, 5, 0}, kPalvicQuarterTurnZ, {1, 0.5F, 1, 1}));
    EXPECT_EQ(chain->m_X[0], xform()) << "above the stop node: untouched";
    EXPECT_EQ(chain->m_X[1].t, float4(0, 0, 5, 0));
    // From the root down to node 2: the same as the whole pose.
    SkeletonPoseComputeGlobalChain(*skeleton, *local, *chain, 2, 0);
    // With stop node 0 the planted transform of node 1 is itself recomputed before node 2 uses it,
    // so the 5 along z is gone.
    ExpectXformNear(chain->m_X[2], global->m_X[2]);

    // Rotations only.
    SkeletonPose* rotations = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPoseComputeGlobalQChain(*skeleton, *local, *rotations, 2, 0);
    // Turns of 90°, 0° and 90° make a half turn. Translation and scale stay at the new pose's
    // identity, since the rotation variants write nothing else.
    ExpectXformNear(rotations->m_X[2], PalvicXform({0, 0, 0, 0}, {0, 0, 1, 0}, {1, 1, 1, 1}));
    SkeletonPose* localRotations = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPoseComputeLocalQChain(*skeleton, *global, *localRotations, 2, 0);
    // Global turns are 90° for nodes 0 and 1 and 180° for node 2. Relative to their parents that
    // leaves 90° for node 2 and no turn for node 1.
    ExpectXformNear(localRotations->m_X[2], PalvicXform({0, 0, 0, 0}, kPalvicQuarterTurnZ, {1, 1, 1, 1}));
    ExpectXformNear(localRotations->m_X[1], xform());

    // A local chain that reaches a root copies it whole and stops, though its stop node lies beyond.
    SkeletonPose* rooted = CreateSkeletonPose(*skeleton, allocator);
    // Node 3 is not above node 1, so the walk 1, 0 does not meet its stop node. It has to end on
    // running out of parents, or it would go on with index -1.
    SkeletonPoseComputeLocalChain(*skeleton, *global, *rooted, 1, 3);
    ExpectXformNear(rooted->m_X[1], local->m_X[1]);
    EXPECT_EQ(rooted->m_X[0], global->m_X[0]);
}

TEST(PalvicSkeletonPose, AParentThatDoesNotComeBeforeItsNodeCountsAsNone)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> stored;
        std::vector<int32_t> taken;
        int32_t firstMisplaced;
    };
    // Each row pairs the parents as stored with the parents they must act as: a link is kept only
    // if it points to a lower index. In the loop row node 1 names node 2 and becomes a root, while
    // node 2 naming node 1 is in order and stays. The last number is the first node whose link is
    // dropped, -1 if none is; a plain -1 parent does not count.
    const Case cases[] = {
        {"a forward link", {-1, 0, 3, 2}, {-1, 0, -1, 2}, 2},
        {"past the nodes", {-1, 0, 9, 2}, {-1, 0, -1, 2}, 2},
        {"below -1", {-1, -4, 1, 2}, {-1, -1, 1, 2}, 1},
        {"its own parent", {-1, 1, 1, 2}, {-1, -1, 1, 2}, 1},
        {"a loop", {-1, 2, 1, 2}, {-1, -1, 1, 2}, 1},
        {"well formed", {-1, 0, 1, 1}, {-1, 0, 1, 1}, -1},
    };
    const std::vector<uint32_t> ids = {1, 2, 3, 4};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        memory::ChainedAllocator allocator(1 << 12);
        Skeleton* damaged = PalvicSkeletonOf(c.stored, ids, allocator);
        Skeleton* clean = PalvicSkeletonOf(c.taken, ids, allocator);
        EXPECT_EQ(SkeletonFindMisplacedParent(*damaged), c.firstMisplaced);
        SkeletonPose* local = CreateSkeletonPose(*damaged, allocator);
        // Each node differs in x, and the y scale of 2 with the quarter turn makes a result depend
        // on which parent was used.
        for (uint32_t i = 0; i < local->m_X.Size(); ++i)
            local->m_X[i] = PalvicXform(float4(1.0F + i, 0, 0, 0), kPalvicQuarterTurnZ, float4(1, 2, 1, 1));
        // Both destinations are filled with 100s before the conversion. A node that read a parent
        // not yet computed would pull the 100s into its own result and differ from the pose built
        // with the well-formed parents.
        SkeletonPose* stale[2] = {CreateSkeletonPose(*damaged, allocator), CreateSkeletonPose(*clean, allocator)};
        for (SkeletonPose* pose : stale)
        {
            for (uint32_t i = 0; i < pose->m_X.Size(); ++i)
                pose->m_X[i].t = float4(100, 100, 100, 0);
        }
        SkeletonPose* global = stale[0];
        SkeletonPose* expected = stale[1];
        SkeletonPoseComputeGlobal(*damaged, *local, *global);
        SkeletonPoseComputeGlobal(*clean, *local, *expected);
        for (uint32_t i = 0; i < 4; ++i)
            ExpectXformNear(global->m_X[i], expected->m_X[i]);
        // The chain walks end, whichever node they start from.
        for (int32_t start = 0; start < 4; ++start)
        {
            SkeletonPoseComputeGlobalChain(*damaged, *local, *global, start, 0);
            SkeletonPoseComputeGlobalQChain(*damaged, *local, *global, start, 0);
            SkeletonPoseComputeLocalChain(*damaged, *global, *local, start, 0);
            SkeletonPoseComputeLocalQChain(*damaged, *global, *local, start, 0);
        }
        // The walks wrote to both poses, turning locals into globals and back, so the locals
        // should still hold the same transforms up to rounding. Rebuilding the globals from them
        // checks that; the rounding gathered on the way is why the tolerance is wider here.
        SkeletonPoseComputeGlobal(*damaged, *local, *global);
        for (uint32_t i = 0; i < 4; ++i)
            ExpectXformNear(global->m_X[i], expected->m_X[i], 1e-4F);
    }
}

TEST(PalvicSkeletonPose, AZeroParentScaleLeavesThatLaneOfTheLocalUnchanged)
{
    memory::ChainedAllocator allocator(4096);
    const Skeleton* skeleton = PalvicSkeletonOf({-1, 0}, {1, 2}, allocator);
    SkeletonPose* global = CreateSkeletonPose(*skeleton, allocator);
    // One parent scale per case: 0 in x, where no division is possible, 2 in y and 1 in z.
    global->m_X[0] = PalvicXform({0, 0, 0, 0}, {0, 0, 0, 1}, {0, 2, 1, 1});
    global->m_X[1] = PalvicXform({4, 4, 4, 0}, {0, 0, 0, 1}, {3, 3, 3, 1});
    SkeletonPose* local = CreateSkeletonPose(*skeleton, allocator);
    // The local is given values beforehand because the zero lane is expected to keep them; 7 and 9
    // cannot come out of the globals below.
    local->m_X[1].t = float4(7, 7, 7, 0);
    local->m_X[1].s = float4(9, 9, 9, 1);
    // Start and stop are both node 1, so just that node is converted and the root's local is left
    // alone.
    SkeletonPoseComputeLocalChain(*skeleton, *global, *local, 1, 1);
    const xform& x = local->m_X[1];
    // Dividing 4 or 3 by the zero scale would give infinity, and that would spread into every pose
    // later built from this local.
    for (float v : {x.t.x, x.t.y, x.t.z, x.s.x, x.s.y, x.s.z})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_EQ(x.t.x, 7.0F) << "the zero lane keeps its value";
    EXPECT_EQ(x.s.x, 9.0F);
    // The other lanes divide as usual: 4 / 2 = 2 and 3 / 2 = 1.5 in y, and 4 and 3 unchanged in z.
    // One zero lane must not make the whole node keep its old values.
    EXPECT_FLOAT_EQ(x.t.y, 2.0F);
    EXPECT_FLOAT_EQ(x.s.y, 1.5F);
    EXPECT_FLOAT_EQ(x.t.z, 4.0F);
    EXPECT_FLOAT_EQ(x.s.z, 3.0F);
}
