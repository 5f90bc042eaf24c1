// The search for the transform that stands for an avatar's skeleton root:
// nested models, the Animator's own transform, no match, ties, children in
// another order than the skeleton's, the flat score of the direct children
// and the early stop.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>
#include "Runtime/Animation/AvatarRootSearch.h"
#include "Runtime/Animation/Palvic/Skeleton.h"
#include "Runtime/Animation/TestSupport/PalvicAvatarBuilder.h"
#include "Runtime/Animation/TestSupport/PalvicCountingAllocator.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"

namespace
{
uint32_t RootSearchCrc(const std::string& text)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

class AvatarRootSearchTest : public SceneTest
{
protected:
    void TearDown() override
    {
        for (palvic::Skeleton* skeleton : m_Skeletons)
            palvic::DestroySkeleton(skeleton, m_Allocator);
        SceneTest::TearDown();
    }

    // A transform named `name` below `parent` (none for a root).
    Transform& Node(const char* name, Transform* parent = nullptr)
    {
        Transform& transform = *MakeGameObject(name).GetTransform();
        if (parent != nullptr)
            transform.SetParent(parent);
        return transform;
    }
    // A skeleton of the given parents whose node ids are the paths below the root.
    const palvic::Skeleton& Skeleton(const std::vector<int32_t>& parents, const std::vector<std::string>& paths)
    {
        std::vector<uint32_t> ids;
        for (const std::string& path : paths)
            ids.push_back(path.empty() ? 0 : RootSearchCrc(path));
        m_Skeletons.push_back(palvictest::SkeletonWithIds(parents, ids, m_Allocator));
        return *m_Skeletons.back();
    }
    // Root, Hips, Hips/Spine, Hips/LeftLeg.
    const palvic::Skeleton& Legs() { return Skeleton({-1, 0, 1, 1}, {"", "Hips", "Hips/Spine", "Hips/LeftLeg"}); }

    palvictest::CountingAllocator m_Allocator;
    std::vector<palvic::Skeleton*> m_Skeletons;
};

TEST_F(AvatarRootSearchTest, TheModelIsFoundAtTheAnimatorOrOneLevelBelowIt)
{
    const palvic::Skeleton& skeleton = Legs();
    Transform& own = Node("Own");
    Transform& hips = Node("Hips", &own);
    Node("Spine", &hips);
    Node("LeftLeg", &hips);
    EXPECT_EQ(FindAvatarRoot(&skeleton, nullptr, 0, own, true), &own) << "the Animator's own transform is the root";
    EXPECT_EQ(CountHierarchySkeletonMatches(own, skeleton, 0, 0), 3);

    Transform& holder = Node("Holder");
    Transform& model = Node("Model", &holder);
    Transform& nestedHips = Node("Hips", &model);
    Node("Spine", &nestedHips);
    EXPECT_EQ(FindAvatarRoot(&skeleton, nullptr, 0, holder, true), &model) << "the model under an extra empty object";

    Transform& unrelated = Node("Unrelated");
    Node("Pelvis", &Node("Body", &unrelated));
    EXPECT_EQ(FindAvatarRoot(&skeleton, nullptr, 0, unrelated, true), nullptr) << "no name matches";
    EXPECT_EQ(FindAvatarRoot(nullptr, nullptr, 0, own, true), nullptr) << "no skeleton";
}

TEST_F(AvatarRootSearchTest, EqualScoresKeepTheEarlierAndChildrenAreFoundInAnyOrder)
{
    const palvic::Skeleton& skeleton = Legs();
    Transform& own = Node("Own");
    Transform& first = Node("First", &own);
    Transform& second = Node("Second", &own);
    Node("Hips", &first);
    Node("Hips", &second);
    EXPECT_EQ(FindAvatarRoot(&skeleton, nullptr, 0, own, true), &first) << "the earlier in pre-order";

    // The legs before the spine: each search wraps around the child list.
    Transform& swapped = Node("Swapped");
    Transform& hips = Node("Hips", &swapped);
    Transform& leg = Node("LeftLeg", &hips);
    Transform& spine = Node("Spine", &hips);
    uint32_t hash = 0;
    EXPECT_EQ(FindChildByPathHash(hips, RootSearchCrc("Hips"), RootSearchCrc("Hips/Spine"), hash, 0), &spine);
    EXPECT_EQ(hash, RootSearchCrc("Hips/Spine"));
    EXPECT_EQ(FindChildByPathHash(hips, RootSearchCrc("Hips"), RootSearchCrc("Hips/LeftLeg"), hash, 1), &leg)
        << "from index 1 the search comes round to index 0";
    hash = 7;
    EXPECT_EQ(FindChildByPathHash(hips, RootSearchCrc("Hips"), RootSearchCrc("Hips/Arm"), hash, 1), nullptr);
    EXPECT_EQ(hash, 7u) << "a failed search leaves the hash alone";
    EXPECT_EQ(CountHierarchySkeletonMatches(swapped, skeleton, 0, 0), 3);
    EXPECT_EQ(FindAvatarRoot(&skeleton, nullptr, 0, swapped, true), &swapped);
}

TEST_F(AvatarRootSearchTest, TheFlatScoreCountsDirectChildrenOnly)
{
    const palvic::Skeleton& skeleton = Legs();
    const std::vector<uint32_t> names = {RootSearchCrc("Root"), RootSearchCrc("Hips"), RootSearchCrc("Spine"),
                                         RootSearchCrc("LeftLeg")};
    Transform& own = Node("Own");
    Transform& hips = Node("Hips", &own);
    Node("Spine", &hips);
    Node("LeftLeg", &hips);
    EXPECT_EQ(CountFlatSkeletonMatches(own, skeleton, names.data(), 4), 1) << "the grandchildren are not counted";
    EXPECT_EQ(CountFlatSkeletonMatches(hips, skeleton, names.data(), 4), 2);
    EXPECT_EQ(FindAvatarRoot(&skeleton, names.data(), 4, own, false), &hips);
    // A name array shorter than the skeleton counts only the nodes it names.
    EXPECT_EQ(CountFlatSkeletonMatches(hips, skeleton, names.data(), 3), 1);
    EXPECT_EQ(CountFlatSkeletonMatches(hips, skeleton, nullptr, 4), 0);
}

TEST_F(AvatarRootSearchTest, TheSearchStopsOnceTheBestScoreReachesTheCandidatesLeft)
{
    // Three skeleton nodes share one name, so one matching child scores 3
    // in the flat score: A (3) is the best when two candidates are left, and
    // C, which would score 6, is never looked at.
    const palvic::Skeleton& skeleton = Skeleton({-1, 0, 0, 0}, {"", "X", "X2", "X3"});
    const uint32_t x = RootSearchCrc("X");
    const std::vector<uint32_t> names = {RootSearchCrc("Root"), x, x, x};
    Transform& own = Node("Own");
    Transform& a = Node("A", &own);
    Node("X", &a);
    Transform& c = Node("C", &own);
    Node("X", &c);
    Node("X", &c);
    DynamicArray<Transform*> order;
    CollectHierarchyPreOrder(own, order);
    ASSERT_EQ(order.Size(), 6u);
    EXPECT_EQ(order[0], &own);
    EXPECT_EQ(order[1], &a);
    EXPECT_EQ(order[3], &c) << "a node, then each child's subtree in child order";
    EXPECT_EQ(CountFlatSkeletonMatches(c, skeleton, names.data(), 4), 6);
    EXPECT_EQ(FindAvatarRoot(&skeleton, names.data(), 4, own, false), &a);

    // With one more candidate after C the search reaches it.
    Node("Tail", &own);
    EXPECT_EQ(FindAvatarRoot(&skeleton, names.data(), 4, own, false), &c);
}
} // namespace
