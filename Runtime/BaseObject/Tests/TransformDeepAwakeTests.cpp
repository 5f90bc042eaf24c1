#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseObject/CloneObject.h"
#include "Runtime/BaseObject/GameObjectUtility.h"
#include "Runtime/BaseObject/InstanceIdTable.h"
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

const int kDeepAwakeAwakeMask = kPositionRotationScaleChanged | kAwakeAfterLoadChanged;
const int kDeepAwakeConstructedPending = kPositionRotationScaleChanged;

// What the listeners of a clone of `source` hear from the clone's own
// awakes. A clone's transforms start with the bits of a new one and no
// listener; each game object's awake gives its transform the listener, and
// the batch wakes in the order of the source ids.
std::vector<std::string> DeepAwakeCloneAwakesExpected(const std::vector<Transform*>& source)
{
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
    std::vector<std::string> expected;
    for (const std::pair<InstanceID, int>& awake : awakes)
    {
        if (awake.second > 0)
            model[awake.second - 1].interest = model[awake.second - 1].listening;
        else
            DeepAwakeModelWalk(model, -awake.second - 1, kDeepAwakeAwakeMask, expected);
    }
    return expected;
}

// What the listeners of `nodes` (root first) hear when the root is
// activated again: children are woken before their fathers.
std::vector<std::string> DeepAwakeActivationExpected(const std::vector<Transform*>& nodes)
{
    std::vector<DeepAwakeModelNode> model = DeepAwakeModelOf(nodes);
    std::vector<int> order;
    DeepAwakeModelPostOrder(model, 0, order);
    std::vector<std::string> expected;
    for (int index : order)
        DeepAwakeModelWalk(model, index, kDeepAwakeAwakeMask, expected);
    return expected;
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
                expected = DeepAwakeCloneAwakesExpected(source);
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
                std::vector<DeepAwakeModelNode> model = DeepAwakeModelOf(clone);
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
                expected = DeepAwakeActivationExpected(source);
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
// Long logs compared line by line: the first difference, not all of both.
void ExpectSameDeepAwakeLog(const std::vector<std::string>& actual, const std::vector<std::string>& expected)
{
    EXPECT_EQ(actual.size(), expected.size()) << "lines in the log";
    const size_t common = std::min(actual.size(), expected.size());
    for (size_t i = 0; i < common; ++i)
    {
        if (actual[i] != expected[i])
        {
            ADD_FAILURE() << "line " << i << ": \"" << actual[i] << "\", expected \"" << expected[i] << "\"";
            return;
        }
    }
}

// An awake walks everything below its transform, and a listener at the
// bottom of a chain hears every awake above it. The walks pass the quiet
// levels between in one step: waking or cloning the chain enters each
// transform a few times, where a walk through every level entered
// depth * depth / 2 of them.
const int kDeepAwakeListenedDepth = 2000;
const uint64_t kDeepAwakeEntersPerTransform = 4;

TEST_F(TransformDeepAwake, AChainAboveListenersIsWokenAndClonedWithAFewEntersPerTransform)
{
    const int depth = kDeepAwakeListenedDepth;
    std::vector<Transform*> chain =
        BuildHierarchy(DeepAwakeChainFathers(depth), {depth / 2, depth - 3}, kLocalPositionStays);
    GameObject& root = chain.front()->GetGameObject();
    root.Deactivate(kDeactivateWithGameObject);
    SceneLog().clear();
    const std::vector<std::string> activation = DeepAwakeActivationExpected(chain);
    uint64_t before = Transform::GetChangeWalkEnterCount();
    root.Activate();
    const uint64_t activationEnters = Transform::GetChangeWalkEnterCount() - before;
    ExpectSameDeepAwakeLog(SceneLog(), activation);
    EXPECT_LE(activationEnters, kDeepAwakeEntersPerTransform * depth) << "activating a chain " << depth << " deep";

    SceneLog().clear();
    const std::vector<std::string> cloning = DeepAwakeCloneAwakesExpected(chain);
    before = Transform::GetChangeWalkEnterCount();
    const std::vector<Transform*> clone = CloneHierarchy(chain);
    const uint64_t cloneEnters = Transform::GetChangeWalkEnterCount() - before;
    ASSERT_EQ(clone.size(), chain.size());
    ExpectSameDeepAwakeLog(SceneLog(), cloning);
    EXPECT_LE(cloneEnters, kDeepAwakeEntersPerTransform * depth) << "cloning a chain " << depth << " deep";
}

// What a listener's handler does to the chain in the middle of an awake's
// walk, to the listener or to a transform a few levels above it (one the
// walk passed on its way down).
enum class DeepAwakeMidWalk
{
    kAddListeningChildAbove,
    kAddListenerAbove,
    kMoveListenerAway,
    kMoveAboveAway,
    kDeactivateAbove,
    kDestroyAbove,
    kDestroyListener,
};

struct DeepAwakeMidWalkCase
{
    const char* what;
    DeepAwakeMidWalk change;
    bool clone;
};

// What a run heard and left: the log, each root's hierarchy and the
// transforms the walks entered.
struct DeepAwakeMidWalkRun
{
    std::vector<std::string> log;
    std::string shape;
    uint64_t enters = 0;
    int bottomHeard = 0;
};

class TransformDeepAwakeMidWalk : public TransformDeepAwake
{
protected:
    void TearDown() override
    {
        ChangeListener::OnChangedHook() = nullptr;
        TransformDeepAwake::TearDown();
    }

    static constexpr int kDepth = 48;

    // Each transform, fathers first, as "name[active pending cached]{...}".
    static std::string ShapeOf(Transform& top)
    {
        std::string shape;
        std::vector<std::pair<Transform*, bool>> stack = {{&top, false}};
        while (!stack.empty())
        {
            const std::pair<Transform*, bool> next = stack.back();
            stack.pop_back();
            if (next.second)
            {
                shape += "}";
                continue;
            }
            Transform& node = *next.first;
            shape += std::string(node.GetName()) + "[" + (node.GetGameObject().IsActiveInHierarchy() ? "on " : "off ") +
                     std::to_string(node.GetPendingMask()) + (node.HasValidMatrixCache() ? " cached" : "") + "]{";
            stack.push_back({&node, true});
            for (int i = node.GetChildrenCount() - 1; i >= 0; --i)
                if (Transform* child = node.GetChild(i))
                    stack.push_back({child, false});
        }
        return shape;
    }

    // A chain kDepth deep, listeners at 20 and three above the bottom, a
    // recorder on every node. With `plain`, every change heard moves a
    // transform elsewhere: a walk in which a link was written learns
    // nothing, and the next one knows nothing of earlier walks, so each
    // awake walks its whole subtree (the reference). The change is made
    // when the listener at the bottom hears its `changeAt`-th change.
    DeepAwakeMidWalkRun Run(const DeepAwakeMidWalkCase& c, bool plain, int changeAt)
    {
        Transform& other = MakeNode("other");
        Transform& spoiler = MakeNode("spoiler");
        Transform& spoilerHolder = MakeNode("spoilerHolder");
        std::vector<Transform*> chain;
        for (int i = 0; i < kDepth; ++i)
        {
            Transform& node = MakeNode(("node" + std::to_string(i)).c_str(), i == 20 || i == kDepth - 3);
            AddRecorder(node.GetGameObject());
            if (!chain.empty())
                node.SetParent(chain.back(), kLocalPositionStays);
            chain.push_back(&node);
        }
        GameObject& root = chain.front()->GetGameObject();
        root.Deactivate(kDeactivateWithGameObject);
        SceneLog().clear();

        DeepAwakeMidWalkRun run;
        const std::string bottomName = "node" + std::to_string(kDepth - 3);
        ChangeListener::OnChangedHook() = [&](ChangeListener& listener, int) {
            if (plain)
                spoiler.SetParent(spoiler.GetParent() == nullptr ? &spoilerHolder : nullptr, kLocalPositionStays);
            if (bottomName != listener.GetName() || ++run.bottomHeard != changeAt)
                return;
            GameObject& heard = listener.GetGameObject();
            Transform& below = TransformOf(heard);
            Transform* above = below.GetParent()->GetParent()->GetParent();
            switch (c.change)
            {
                case DeepAwakeMidWalk::kAddListeningChildAbove:
                    MakeNode("added", true).SetParent(above, kLocalPositionStays);
                    break;
                case DeepAwakeMidWalk::kAddListenerAbove:
                    AddComponent<ChangeListener>(above->GetGameObject());
                    break;
                case DeepAwakeMidWalk::kMoveListenerAway:
                    below.SetParent(&other, kLocalPositionStays);
                    break;
                case DeepAwakeMidWalk::kMoveAboveAway:
                    above->SetParent(&other, kLocalPositionStays);
                    break;
                case DeepAwakeMidWalk::kDeactivateAbove:
                    above->GetGameObject().SetActive(false);
                    break;
                case DeepAwakeMidWalk::kDestroyAbove:
                    DestroyGameObjectHierarchyImmediate(above->GetGameObject());
                    break;
                case DeepAwakeMidWalk::kDestroyListener:
                    DestroyGameObjectHierarchyImmediate(heard);
                    break;
            }
        };
        std::vector<InstanceID> roots = {root.GetInstanceID(), other.GetGameObject().GetInstanceID()};
        const uint64_t before = Transform::GetChangeWalkEnterCount();
        if (c.clone)
        {
            Object* clone = CloneObject(&root);
            EXPECT_NE(clone, nullptr);
            if (clone != nullptr)
                roots.push_back(clone->GetInstanceID());
        }
        else
            root.Activate();
        run.enters = Transform::GetChangeWalkEnterCount() - before;
        ChangeListener::OnChangedHook() = nullptr;
        run.log = SceneLog();
        for (InstanceID id : roots)
            if (Object* object = FindLiveObject(id))
                run.shape += ShapeOf(TransformOf(*static_cast<GameObject*>(object))) + "\n";
        roots.push_back(spoiler.GetGameObject().GetInstanceID());
        roots.push_back(spoilerHolder.GetGameObject().GetInstanceID());
        for (InstanceID id : roots)
            if (Object* object = FindLiveObject(id))
                DestroyGameObjectHierarchyImmediate(*static_cast<GameObject*>(object));
        return run;
    }
};

// Whatever a handler does in the middle of an awake's walk, the walks
// that pass quiet levels in one step tell everybody what the walks through
// every level tell, in the same order, and leave the same hierarchy.
TEST_F(TransformDeepAwakeMidWalk, AHandlerChangingTheChainMidWalkMeetsWhatAWalkThroughEveryLevelMeets)
{
    const DeepAwakeMidWalkCase cases[] = {
        {"activate, a listening child added above", DeepAwakeMidWalk::kAddListeningChildAbove, false},
        {"activate, a listener added above", DeepAwakeMidWalk::kAddListenerAbove, false},
        {"activate, the listener moved away", DeepAwakeMidWalk::kMoveListenerAway, false},
        {"activate, a level above moved away", DeepAwakeMidWalk::kMoveAboveAway, false},
        {"activate, a level above deactivated", DeepAwakeMidWalk::kDeactivateAbove, false},
        {"activate, a level above destroyed", DeepAwakeMidWalk::kDestroyAbove, false},
        {"activate, the listener destroyed", DeepAwakeMidWalk::kDestroyListener, false},
        {"clone, a listening child added above", DeepAwakeMidWalk::kAddListeningChildAbove, true},
        {"clone, a listener added above", DeepAwakeMidWalk::kAddListenerAbove, true},
        {"clone, the listener moved away", DeepAwakeMidWalk::kMoveListenerAway, true},
        {"clone, a level above moved away", DeepAwakeMidWalk::kMoveAboveAway, true},
        {"clone, a level above deactivated", DeepAwakeMidWalk::kDeactivateAbove, true},
        {"clone, a level above destroyed", DeepAwakeMidWalk::kDestroyAbove, true},
        {"clone, the listener destroyed", DeepAwakeMidWalk::kDestroyListener, true},
    };
    for (const DeepAwakeMidWalkCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Half way through what the bottom listener hears undisturbed.
        const int changeAt = (Run(c, true, -1).bottomHeard + 1) / 2;
        ASSERT_GT(changeAt, 1);
        const DeepAwakeMidWalkRun reference = Run(c, true, changeAt);
        const DeepAwakeMidWalkRun passing = Run(c, false, changeAt);
        ASSERT_GE(reference.bottomHeard, changeAt) << "the change was made";
        ExpectSameDeepAwakeLog(passing.log, reference.log);
        EXPECT_EQ(passing.shape, reference.shape);
        // The change is made while the walks pass levels in one step: a
        // walk through every level enters about kDepth * kDepth / 2.
        EXPECT_LT(passing.enters * 4, reference.enters);
    }
}
} // namespace
