#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/CloneObject.h"
#include "Runtime/BaseObject/Tests/TransformTestSupport.h"

namespace
{
// Under the sanitizers here, an awake walking everything below each
// transform takes about 12 s to clone or activate this chain; one walk per
// transform takes about 0.1 s to clone (copying and remapping every object)
// and 0.03 s to activate. The bounds leave room for a slower, busy machine
// and still catch the walk eight times over.
const int kDeepAwakeDepth = 10000;
const double kDeepActivateSecondsAllowed = 1.0;
const double kDeepCloneSecondsAllowed = 1.5;

double DeepAwakeSecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A hierarchy the way scripts build it: game objects made, then parented.
class TransformDeepAwake : public TransformSceneTest
{
protected:
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectForTest(*gameObject);
        TransformSceneTest::TearDown();
    }

    // `fathers[i]` is the index of node i's father (-1 for a root, fathers
    // before children); the nodes in `listening` get a ChangeListener.
    // Keeping the world placement reads each father's world values, a walk
    // up the chain per node: deep chains keep the local values instead.
    std::vector<Transform*> BuildHierarchy(const std::vector<int>& fathers, const std::vector<int>& listening,
                                           int parentFlags = kWorldPositionStays)
    {
        std::vector<Transform*> nodes;
        for (size_t i = 0; i < fathers.size(); ++i)
        {
            const bool listens = std::find(listening.begin(), listening.end(), static_cast<int>(i)) != listening.end();
            Transform& node = MakeNode(("node" + std::to_string(i)).c_str(), listens);
            m_GameObjects.push_back(&node.GetGameObject());
            if (fathers[i] >= 0)
                node.SetParent(nodes[fathers[i]], parentFlags);
            nodes.push_back(&node);
        }
        return nodes;
    }

    // The clone of `source`'s game object, its transforms fathers before
    // children and children in order (the order the source was built in);
    // freed with the rest.
    std::vector<Transform*> CloneHierarchy(const std::vector<Transform*>& source)
    {
        Object* clone = CloneObject(&source.front()->GetGameObject());
        EXPECT_NE(clone, nullptr);
        std::vector<Transform*> cloned;
        if (clone == nullptr)
            return cloned;
        std::vector<Transform*> stack = {&TransformOf(*static_cast<GameObject*>(clone))};
        while (!stack.empty())
        {
            Transform* next = stack.back();
            stack.pop_back();
            cloned.push_back(next);
            m_GameObjects.push_back(&next->GetGameObject());
            for (int i = next->GetChildrenCount() - 1; i >= 0; --i)
                stack.push_back(next->GetChild(i));
        }
        return cloned;
    }

    std::vector<GameObject*> m_GameObjects;
};

// A chain as a hierarchy description: each node the child of the one before.
std::vector<int> DeepAwakeChainFathers(int depth)
{
    std::vector<int> fathers;
    for (int i = 0; i < depth; ++i)
        fathers.push_back(i - 1);
    return fathers;
}

TEST_F(TransformDeepAwake, ADeepChainIsClonedInTimeAndEveryClonedTransformIsLeftClean)
{
    std::vector<Transform*> chain = BuildHierarchy(DeepAwakeChainFathers(kDeepAwakeDepth), {}, kLocalPositionStays);

    const auto start = std::chrono::steady_clock::now();
    Object* clone = CloneObject(&chain.front()->GetGameObject());
    const double seconds = DeepAwakeSecondsSince(start);
    ASSERT_NE(clone, nullptr);
    EXPECT_LT(seconds, kDeepCloneSecondsAllowed) << "cloning a chain " << kDeepAwakeDepth << " deep";

    int depth = 0;
    int unclean = 0;
    for (Transform* walk = &TransformOf(*static_cast<GameObject*>(clone)); walk != nullptr;
         walk = walk->GetChildrenCount() > 0 ? walk->GetChild(0) : nullptr)
    {
        ++depth;
        m_GameObjects.push_back(&walk->GetGameObject());
        if (walk->GetPendingMask() != 0 || walk->HasValidMatrixCache())
            ++unclean;
    }
    EXPECT_EQ(depth, kDeepAwakeDepth);
    EXPECT_EQ(unclean, 0) << "cloned transforms left with pending bits or a cached matrix";
}

TEST_F(TransformDeepAwake, ADeepChainIsActivatedAgainInTimeAndLeftClean)
{
    std::vector<Transform*> chain = BuildHierarchy(DeepAwakeChainFathers(kDeepAwakeDepth), {}, kLocalPositionStays);
    GameObject& root = chain.front()->GetGameObject();
    root.Deactivate(kDeactivateWithGameObject);
    // Cached while inactive: the activation must drop it.
    chain.back()->GetLocalToWorldMatrix();
    ASSERT_TRUE(chain.back()->HasValidMatrixCache());

    const auto start = std::chrono::steady_clock::now();
    root.Activate();
    const double seconds = DeepAwakeSecondsSince(start);
    EXPECT_LT(seconds, kDeepActivateSecondsAllowed) << "activating a chain " << kDeepAwakeDepth << " deep";
    EXPECT_TRUE(chain.back()->GetGameObject().IsActiveInHierarchy());
    EXPECT_FALSE(chain.back()->HasValidMatrixCache());
    EXPECT_EQ(chain.back()->GetLocalToWorldMatrix().GetPosition().x, 0.0F);
}

// What each listener must hear, worked out from the rule itself: every
// transform woken sends the change down its whole subtree, fathers before
// children; a transform with pending bits hears them with the mask, not
// marked inherited; a father change also reaches every game object below.
struct DeepAwakeModelNode
{
    std::string name;
    bool listening;
    bool interest;
    int pending;
    std::vector<int> children;
};

void DeepAwakeModelWalk(std::vector<DeepAwakeModelNode>& nodes, int index, int mask, std::vector<std::string>& log)
{
    DeepAwakeModelNode& node = nodes[index];
    const int pending = node.pending;
    node.pending = 0;
    const int combined = mask | pending;
    const int own = pending != 0 ? combined & ~kInheritedChange : combined;
    if (node.interest)
        log.push_back(ChangedLine(node.name.c_str(), own));
    if ((own & kParentChanged) != 0 && node.listening)
        log.push_back("ParentChanged " + node.name);
    for (int child : node.children)
        DeepAwakeModelWalk(nodes, child, combined | kPositionChanged | kInheritedChange, log);
}

void DeepAwakeModelPostOrder(const std::vector<DeepAwakeModelNode>& nodes, int index, std::vector<int>& order)
{
    for (int child : nodes[index].children)
        DeepAwakeModelPostOrder(nodes, child, order);
    order.push_back(index);
}

// The model of a hierarchy as the engine holds it now.
std::vector<DeepAwakeModelNode> DeepAwakeModelOf(const std::vector<Transform*>& nodes)
{
    std::vector<DeepAwakeModelNode> model;
    for (Transform* node : nodes)
    {
        const bool listening = node->GetGameObject().FindComponentExactClass(ChangeListener::kClassID) != nullptr;
        model.push_back({node->GetName(), listening, node->HasChangeInterest(), node->GetPendingMask(), {}});
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            if (nodes[i]->GetParent() == node)
                model.back().children.push_back(static_cast<int>(i));
        }
    }
    return model;
}

enum class DeepAwakeAction
{
    kClone,
    kActivate,
    kReparent,
    // Cloned, then something changed in the clone that its awakes left
    // quiet, then the clone activated again.
    kCloneThenListenDeep,
    kCloneThenWritePending,
    kCloneThenCacheMatrix,
};

struct DeepAwakeCase
{
    const char* what;
    std::vector<int> fathers;
    std::vector<int> listening;
    DeepAwakeAction action;
};

const int kDeepAwakeAwakeMask = kPositionRotationScaleChanged | kAwakeAfterLoadChanged;
const int kDeepAwakeConstructedPending = kPositionRotationScaleChanged;

TEST_F(TransformDeepAwake, EveryListenerHearsWhatTheRuleSendsOnCloneActivateAndReparent)
{
    // Two branches below the root, each a short chain, one with a side leaf.
    const std::vector<int> branches = {-1, 0, 1, 2, 3, 0, 5, 6, 6};
    const std::vector<int> chain = DeepAwakeChainFathers(7);
    const std::vector<DeepAwakeCase> cases = {
        {"clone, chain, listener at the top", chain, {0}, DeepAwakeAction::kClone},
        {"clone, chain, listener at the bottom", chain, {6}, DeepAwakeAction::kClone},
        {"clone, chain, listeners in the middle", chain, {2, 4}, DeepAwakeAction::kClone},
        {"clone, branches", branches, {3, 7, 8}, DeepAwakeAction::kClone},
        {"activate, chain, listener at the top", chain, {0}, DeepAwakeAction::kActivate},
        {"activate, chain, listener at the bottom", chain, {6}, DeepAwakeAction::kActivate},
        {"activate, chain, listeners in the middle", chain, {2, 4}, DeepAwakeAction::kActivate},
        {"activate, branches", branches, {1, 4, 8}, DeepAwakeAction::kActivate},
        {"reparent, chain", chain, {0, 3, 6}, DeepAwakeAction::kReparent},
        {"reparent, branches", branches, {2, 8}, DeepAwakeAction::kReparent},
        {"clone, listener added deep, activate, chain", chain, {1}, DeepAwakeAction::kCloneThenListenDeep},
        {"clone, listener added deep, activate, branches", branches, {}, DeepAwakeAction::kCloneThenListenDeep},
        {"clone, pending bits written, activate", branches, {8}, DeepAwakeAction::kCloneThenWritePending},
        {"clone, matrix cached, activate", branches, {8}, DeepAwakeAction::kCloneThenCacheMatrix},
    };
    for (const DeepAwakeCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Transform*> source = BuildHierarchy(c.fathers, c.listening);
        std::vector<std::string> expected;
        SceneLog().clear();
        switch (c.action)
        {
            case DeepAwakeAction::kClone:
            case DeepAwakeAction::kCloneThenListenDeep:
            case DeepAwakeAction::kCloneThenWritePending:
            case DeepAwakeAction::kCloneThenCacheMatrix:
            {
                // A clone's transforms start with the bits of a new one and no
                // listener; each game object's awake gives its transform the
                // listener, and the batch wakes in the order of the source ids.
                std::vector<DeepAwakeModelNode> model = DeepAwakeModelOf(source);
                std::vector<std::pair<InstanceID, int>> awakes;
                for (size_t i = 0; i < source.size(); ++i)
                {
                    model[i].interest = false;
                    model[i].pending = kDeepAwakeConstructedPending;
                    awakes.emplace_back(source[i]->GetGameObject().GetInstanceID(), static_cast<int>(i) + 1);
                    awakes.emplace_back(source[i]->GetInstanceID(), -static_cast<int>(i) - 1);
                }
                model[0].name += "(Clone)";
                std::sort(awakes.begin(), awakes.end());
                for (const std::pair<InstanceID, int>& awake : awakes)
                {
                    if (awake.second > 0)
                        model[awake.second - 1].interest = model[awake.second - 1].listening;
                    else
                        DeepAwakeModelWalk(model, -awake.second - 1, kDeepAwakeAwakeMask, expected);
                }
                std::vector<Transform*> clone = CloneHierarchy(source);
                ASSERT_EQ(clone.size(), source.size());
                if (c.action == DeepAwakeAction::kClone)
                    break;
                ASSERT_EQ(SceneLog(), expected) << "the clone's own awakes";
                Transform& middle = *clone[clone.size() / 2];
                if (c.action == DeepAwakeAction::kCloneThenListenDeep)
                    AddComponent<ChangeListener>(clone.back()->GetGameObject());
                else if (c.action == DeepAwakeAction::kCloneThenWritePending)
                    middle.SetLocalPositionIfChanged(Vector3f(0, 5, 0));
                else
                    middle.GetLocalToWorldMatrix();
                ASSERT_TRUE(middle.GetPendingMask() != 0 || middle.HasValidMatrixCache() ||
                            clone.back()->HasChangeInterest());
                clone.front()->GetGameObject().Deactivate(kDeactivateWithGameObject);
                expected.clear();
                SceneLog().clear();
                model = DeepAwakeModelOf(clone);
                std::vector<int> order;
                DeepAwakeModelPostOrder(model, 0, order);
                for (int index : order)
                    DeepAwakeModelWalk(model, index, kDeepAwakeAwakeMask, expected);
                clone.front()->GetGameObject().Activate();
                // What the awakes clear is cleared whatever the clone's awakes found.
                EXPECT_EQ(middle.GetPendingMask(), 0);
                EXPECT_FALSE(middle.HasValidMatrixCache());
                if (c.action == DeepAwakeAction::kCloneThenListenDeep)
                {
                    EXPECT_NE(std::find(SceneLog().begin(), SceneLog().end(),
                                        ChangedLine(clone.back()->GetName(), kDeepAwakeAwakeMask)),
                              SceneLog().end())
                        << "the listener added after the clone";
                }
                break;
            }
            case DeepAwakeAction::kActivate:
            {
                GameObject& root = source.front()->GetGameObject();
                root.Deactivate(kDeactivateWithGameObject);
                SceneLog().clear();
                // Children are woken before their fathers.
                std::vector<DeepAwakeModelNode> model = DeepAwakeModelOf(source);
                std::vector<int> order;
                DeepAwakeModelPostOrder(model, 0, order);
                for (int index : order)
                    DeepAwakeModelWalk(model, index, kDeepAwakeAwakeMask, expected);
                root.Activate();
                break;
            }
            case DeepAwakeAction::kReparent:
            {
                Transform& newFather = MakeNode("newFather");
                m_GameObjects.push_back(&newFather.GetGameObject());
                SceneLog().clear();
                std::vector<DeepAwakeModelNode> model = DeepAwakeModelOf(source);
                DeepAwakeModelWalk(model, 1, kParentChanged, expected);
                ASSERT_TRUE(source[1]->SetParent(&newFather));
                break;
            }
        }
        EXPECT_EQ(SceneLog(), expected);
    }
}
} // namespace
