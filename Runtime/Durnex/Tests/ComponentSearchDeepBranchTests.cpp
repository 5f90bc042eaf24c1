// Script searches and broadcasts down a chain deeper than a call per level
// survives, as a script can hang one.
#include <functional>
#include <vector>
#include "Runtime/Durnex/ComponentSearch.h"
#include "Runtime/Durnex/TestSupport/DurnexBehaviourMessageTestImage.h"

namespace MessageTest
{
namespace
{
const int kDeepBranchChainDepth = 200000;

class ComponentSearchDeepBranch : public Fixture
{
protected:
    // A chain of active game objects, each the only child of the one before;
    // the top, the one in the middle and the deepest carry a Pinger each.
    void BuildDeepBranchChain()
    {
        m_Chain.reserve(kDeepBranchChainDepth);
        for (int i = 0; i < kDeepBranchChainDepth; ++i)
        {
            GameObject& level = MakeGameObject("Level");
            if (i == 0 || i == kDeepBranchChainDepth / 2 || i == kDeepBranchChainDepth - 1)
                m_Pingers.push_back(AddScript(level, "Pinger"));
            level.Activate();
            m_Chain.push_back(&level);
            if (i > 0)
                LinkUnderDeepBranchParent(*m_Chain[i - 1], level);
        }
    }

    // Linked as loaded data is, then refreshed as a father change does: a
    // SetParent per level would walk the chain above each time.
    static void LinkUnderDeepBranchParent(GameObject& parent, GameObject& child)
    {
        Transform* parentTransform = parent.GetTransform();
        Transform* childTransform = child.GetTransform();
        childTransform->GetParentLinkInternal() = parentTransform;
        parentTransform->GetChildrenInternal().PushBack(LazyRef<Transform>(childTransform));
        child.RefreshActiveState();
    }

    std::vector<Component*> SearchDeepBranch(ScriptingObjectPtr type, bool includeInactive) const
    {
        ComponentSearchResults results;
        GetComponentsImplementation(*m_Chain.front(), type, true, true, includeInactive, false, results);
        return results;
    }

    static std::vector<int32_t> CalledInstanceIds()
    {
        std::vector<int32_t> ids;
        for (const Call& call : Calls())
            ids.push_back(call.instanceId);
        return ids;
    }

    std::vector<int32_t> PingerIds() const
    {
        std::vector<int32_t> ids;
        for (const DurnexBehaviour* pinger : m_Pingers)
            ids.push_back(pinger->GetInstanceID());
        return ids;
    }

    std::vector<GameObject*> m_Chain;
    std::vector<DurnexBehaviour*> m_Pingers;
};

TEST_F(ComponentSearchDeepBranch, GetComponentsInChildrenFindsEveryMatchDownADeepChainInOrder)
{
    BuildDeepBranchChain();
    ASSERT_TRUE(m_Chain.back()->IsActiveInHierarchy());
    const ScriptingObjectPtr pingerType = ScriptClassTypeObject(ClassNamed("", "Pinger"));
    const std::vector<Component*> pingers(m_Pingers.begin(), m_Pingers.end());
    EXPECT_EQ(SearchDeepBranch(pingerType, false), pingers);

    const ScriptingObjectPtr transformType =
        ScriptClassTypeObject(FindScriptClassInImage(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "Transform"));
    const std::vector<Component*> transforms = SearchDeepBranch(transformType, false);
    ASSERT_EQ(transforms.size(), static_cast<size_t>(kDeepBranchChainDepth)) << "one transform a level";
    EXPECT_EQ(transforms.front(), m_Chain.front()->GetTransform());
    EXPECT_EQ(transforms.back(), m_Chain.back()->GetTransform());

    // Switched off in the middle: what lies below is skipped unless inactive ones are asked for.
    m_Chain[kDeepBranchChainDepth / 2]->SetActive(false);
    EXPECT_EQ(SearchDeepBranch(pingerType, false), std::vector<Component*>{pingers.front()});
    EXPECT_EQ(SearchDeepBranch(pingerType, true), pingers);
}

TEST_F(ComponentSearchDeepBranch, BroadcastReachesEveryReceiverDownADeepChainInOrder)
{
    BuildDeepBranchChain();
    EXPECT_TRUE(BroadcastScriptMessage(*m_Chain.front(), "Ping", NewOf("HitInfo")));
    EXPECT_EQ(CalledInstanceIds(), PingerIds());
    EXPECT_FALSE(BroadcastScriptMessage(*m_Chain.front(), "Missing", nullptr));
}

// A Destroyer after the Pinger in the middle runs `hook` mid-walk; the
// calls then made, in order, must be `expected`.
class ComponentSearchDeepBranchChange : public ComponentSearchDeepBranch
{
protected:
    void ExpectBroadcastAroundChange(const std::function<void(GameObject& middle, GameObject& deepest)>& hook,
                                     bool deepestReached)
    {
        BuildDeepBranchChain();
        GameObject& middle = *m_Chain[kDeepBranchChainDepth / 2];
        GameObject& deepest = *m_Chain.back();
        DurnexBehaviour* destroyer = AddScript(middle, "Destroyer");
        std::vector<int32_t> expected = {m_Pingers[0]->GetInstanceID(), m_Pingers[1]->GetInstanceID(),
                                         destroyer->GetInstanceID()};
        if (deepestReached)
            expected.push_back(m_Pingers[2]->GetInstanceID());
        OnDestroyRequest() = [&](int32_t) { hook(middle, deepest); };
        EXPECT_TRUE(BroadcastScriptMessage(*m_Chain.front(), "Ping", NewOf("HitInfo")));
        EXPECT_EQ(CalledInstanceIds(), expected);
    }
};

// The walk keeps ids, not pointers: an object a receiver destroyed further
// down is skipped, never followed.
TEST_F(ComponentSearchDeepBranchChange, BroadcastDownADeepChainSkipsWhatAReceiverDestroyed)
{
    ExpectBroadcastAroundChange([&](GameObject&, GameObject& deepest) { DestroyNow(deepest); }, false);
}

// The children are listed once the object's own receivers ran: the deepest
// object moved under the middle one is reached there, after the rest of the chain.
TEST_F(ComponentSearchDeepBranchChange, BroadcastDownADeepChainFollowsAChildMovedUnderTheCurrentObject)
{
    ExpectBroadcastAroundChange(
        [](GameObject& middle, GameObject& deepest) { deepest.GetTransform()->SetParent(middle.GetTransform()); }, true);
}
} // namespace
} // namespace MessageTest
