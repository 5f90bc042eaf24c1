// The component searches down a branch on a chain deeper than a call per
// level survives, as a script can hang one.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/BaseObject/GameObjectQueries.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"

namespace
{
const int kDeepQueryChainDepth = 200000;

class GameObjectDeepQueries : public SceneTest
{
protected:
    // A chain of game objects, each the only child of the one before; the
    // top, the one in the middle and the deepest carry a recorder each.
    void BuildDeepQueryChain()
    {
        m_Chain.reserve(kDeepQueryChainDepth);
        for (int i = 0; i < kDeepQueryChainDepth; ++i)
        {
            m_Chain.push_back(&MakeGameObject("Level"));
            if (i > 0)
                LinkChildRaw(*m_Chain[i - 1], *m_Chain[i]);
        }
        for (int index : {0, kDeepQueryChainDepth / 2, kDeepQueryChainDepth - 1})
            m_Recorders.push_back(&AddRecorder(*m_Chain[index]));
    }

    std::vector<GameObject*> m_Chain;
    std::vector<Component*> m_Recorders;
};

TEST_F(GameObjectDeepQueries, TheSearchesDownADeepChainFindEveryComponentInOrder)
{
    BuildDeepQueryChain();
    GameObject& top = *m_Chain.front();
    ASSERT_TRUE(m_Chain.back()->IsActiveInHierarchy());

    std::vector<Component*> inChildren;
    CollectComponentsInChildren(top, false, RecordingComponent::kClassID, inChildren);
    EXPECT_EQ(inChildren, m_Recorders) << "active only";

    std::vector<Component*> transforms;
    CollectComponentsInChildren(top, true, Transform::kClassID, transforms);
    ASSERT_EQ(transforms.size(), static_cast<size_t>(kDeepQueryChainDepth)) << "one transform a level";
    EXPECT_EQ(transforms.front(), &TransformOf(top));
    EXPECT_EQ(transforms.back(), &TransformOf(*m_Chain.back()));

    std::vector<Component*> exact;
    CollectComponentsOfClassInHierarchy(top, RecordingComponent::kClassID, exact);
    EXPECT_EQ(exact, m_Recorders) << "exactly the class, activity aside";

    // Switched off in the middle: what lies below is inactive too.
    m_Chain[kDeepQueryChainDepth / 2]->SetActive(false);
    std::vector<Component*> activeBelowOff;
    CollectComponentsInChildren(top, false, RecordingComponent::kClassID, activeBelowOff);
    EXPECT_EQ(activeBelowOff, std::vector<Component*>{m_Recorders.front()});
    std::vector<Component*> allBelowOff;
    CollectComponentsInChildren(top, true, RecordingComponent::kClassID, allBelowOff);
    EXPECT_EQ(allBelowOff, m_Recorders) << "inactive included";
}
} // namespace
