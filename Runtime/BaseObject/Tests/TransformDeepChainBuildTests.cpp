#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Tests/TransformTestSupport.h"

namespace
{
// Under the sanitizers here, a loop check walking the new father's whole
// chain on every move takes about 12 s to build this chain one transform at
// a time below its deepest one; knowing the chain's top from the move before
// takes about 0.5 s. The bound leaves room for a slower, busy machine and
// still catches the walk twice over.
const int kDeepChainBuildDepth = 40000;
const double kDeepChainBuildSecondsAllowed = 5.0;

double DeepChainBuildSecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class TransformDeepChainBuild : public TransformSceneTest
{
protected:
    void TearDown() override
    {
        for (GameObject* root : m_Roots)
            DestroyObjectImmediate(root);
        TransformSceneTest::TearDown();
    }

    // A chain of `depth` transforms made the way a script makes one: each
    // new game object moved below the one made before, keeping its local
    // values. The last one, named "leaf", listens; what it heard on its own
    // move is left in `leafHeard`.
    std::vector<Transform*> BuildChain(int depth, std::vector<std::string>& leafHeard)
    {
        std::vector<Transform*> chain;
        for (int i = 0; i < depth; ++i)
        {
            const bool last = i == depth - 1;
            Transform& node = MakeNode(last ? "leaf" : ("node" + std::to_string(i)).c_str(), last);
            if (chain.empty())
            {
                m_Roots.push_back(&node.GetGameObject());
            }
            else
            {
                if (last)
                    SceneLog().clear();
                EXPECT_TRUE(node.SetParent(chain.back(), kLocalPositionStays)) << "node " << i;
                if (last)
                    leafHeard = SceneLog();
            }
            chain.push_back(&node);
        }
        return chain;
    }

    std::vector<GameObject*> m_Roots;
};

TEST_F(TransformDeepChainBuild, ADeepChainBuiltOneTransformAtATimeIsBuiltInTimeAndStillRefusesLoops)
{
    std::vector<std::string> heardOnShortChain;
    BuildChain(3, heardOnShortChain);
    ASSERT_FALSE(heardOnShortChain.empty());

    std::vector<std::string> heardOnDeepChain;
    const auto start = std::chrono::steady_clock::now();
    const std::vector<Transform*> chain = BuildChain(kDeepChainBuildDepth, heardOnDeepChain);
    const double seconds = DeepChainBuildSecondsSince(start);
    EXPECT_LT(seconds, kDeepChainBuildSecondsAllowed) << "building a chain " << kDeepChainBuildDepth << " deep";
    EXPECT_EQ(heardOnDeepChain, heardOnShortChain) << "what the last transform moved heard";

    Transform& root = *chain.front();
    Transform& leaf = *chain.back();
    ASSERT_EQ(leaf.GetDepth(), kDeepChainBuildDepth - 1);
    ASSERT_EQ(&leaf.GetRoot(), &root);

    // The root below its own deepest transform would close the chain.
    SceneLog().clear();
    EXPECT_FALSE(root.SetParent(&leaf, kLocalPositionStays));
    EXPECT_FALSE(root.SetParent(&leaf, kWorldPositionStays));
    EXPECT_EQ(root.GetParent(), nullptr);
    EXPECT_EQ(leaf.GetChildrenCount(), 0);
    EXPECT_TRUE(SceneLog().empty());

    // A link written directly puts a new top above the chain: it is met on
    // the way up from the leaf, and refused in turn.
    Transform& newTop = MakeNode("newTop");
    m_Roots.push_back(&newTop.GetGameObject());
    Link(newTop, root);
    m_Roots.erase(std::find(m_Roots.begin(), m_Roots.end(), &root.GetGameObject()));
    EXPECT_FALSE(newTop.SetParent(&leaf, kLocalPositionStays));
    EXPECT_EQ(newTop.GetParent(), nullptr);
    EXPECT_EQ(leaf.GetChildrenCount(), 0);
    EXPECT_EQ(&leaf.GetRoot(), &newTop);
}
} // namespace
