#include <gtest/gtest.h>
#include <chrono>
#include <string>
#include <vector>
#include "Runtime/BaseObject/AwakeAfterLoadQueue.h"
#include "Runtime/BaseObject/Tests/TransformTestSupport.h"
#include "Runtime/Core/Math.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

namespace
{
const char* const kDeepLoadCycleError = "CheckConsistency: Transform hierarchy has a cycle; detached from its parent";

// Deep enough that a step whose work per transform grows with the depth
// takes seconds (under the sanitizers), while a step doing a fixed amount
// per transform takes a tenth of one.
const int kDeepLoadDepth = 40000;
const double kDeepLoadSecondsAllowed = 1.0;

class TransformDeepLoad : public TransformSceneTest
{
protected:
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DeleteGameObjectForTest(*gameObject);
        TransformSceneTest::TearDown();
    }

    // A chain of `depth` game objects as reading leaves them, each transform
    // the child of the one before and one unit along x from it.
    std::vector<Transform*> ReadChain(int depth)
    {
        std::vector<Transform*> chain;
        for (int level = 0; level < depth; ++level)
        {
            GameObject& gameObject = MakeLoadedGameObject(("deep" + std::to_string(level)).c_str());
            m_GameObjects.push_back(&gameObject);
            Transform& transform = TransformOf(gameObject);
            transform.SetLocalTRS(Vector3f(1, 0, 0), Quaternionf::Identity(), Vector3f::one);
            if (!chain.empty())
                LinkChildRaw(chain.back()->GetGameObject(), gameObject, false);
            chain.push_back(&transform);
        }
        return chain;
    }

    // The seconds each step of a scene load takes on the batch once it is read.
    struct LoadSeconds
    {
        double check;
        double awake;
    };

    // What a scene load does with the batch once it is read: check it
    // whole, then wake it.
    LoadSeconds CheckAndAwake()
    {
        AwakeAfterLoadQueue queue(kMemTempAlloc);
        queue.Reserve(m_GameObjects.size() * 2);
        for (GameObject* gameObject : m_GameObjects)
        {
            queue.Add(*gameObject);
            queue.Add(TransformOf(*gameObject));
        }
        const auto start = std::chrono::steady_clock::now();
        queue.CheckConsistencyAll();
        const auto checked = std::chrono::steady_clock::now();
        queue.AwakeAll(kAwakeIntegrated);
        const auto awoken = std::chrono::steady_clock::now();
        return {std::chrono::duration<double>(checked - start).count(), std::chrono::duration<double>(awoken - checked).count()};
    }

    std::vector<GameObject*> m_GameObjects;
};

TEST_F(TransformDeepLoad, ADeepChainLoadsInTimeAndItsWorldMatricesComeFromTheReadValues)
{
    std::vector<Transform*> chain = ReadChain(kDeepLoadDepth);
    // Matrices cached before the values are read again must not survive the load.
    EXPECT_EQ(chain.back()->GetPosition().x, static_cast<float>(kDeepLoadDepth));
    chain.back()->GetLocalToWorldMatrix();
    ASSERT_TRUE(chain.back()->HasValidMatrixCache());
    for (Transform* transform : chain)
        transform->SetLocalPositionPending(Vector3f(0, 2, 0));

    TestSupport::LogCapture capture;
    const LoadSeconds seconds = CheckAndAwake();
    EXPECT_LT(seconds.awake, kDeepLoadSecondsAllowed) << "waking a chain " << kDeepLoadDepth << " deep";
    EXPECT_TRUE(capture.Entries().empty()) << capture.Entries().front().message;

    for (size_t index : {size_t{0}, chain.size() / 2, chain.size() - 1})
    {
        EXPECT_FALSE(chain[index]->HasValidMatrixCache()) << "level " << index;
        const Matrix4x4f& world = chain[index]->GetLocalToWorldMatrix();
        ExpectNearVector(world.GetPosition(), Vector3f(0, 2.0F * static_cast<float>(index + 1), 0), 0.0F,
                         "world position from the matrix");
    }
    ExpectNearMatrix(chain.back()->GetLocalToWorldMatrix(), ChainMatrixOneLevelAtATime(chain, chain.size() - 1), 0.0F,
                     "bottom of the chain");
}

TEST_F(TransformDeepLoad, AFatherLoopClosedAtTheTopOfADeepChainIsOpenedOnceInTime)
{
    std::vector<Transform*> chain = ReadChain(kDeepLoadDepth);
    // The root names the bottom as its father: the whole chain is one loop.
    LinkChildRaw(chain.back()->GetGameObject(), chain.front()->GetGameObject(), false);

    // The batch is checked by ascending id: the first transform checked
    // walks up round the loop, and the one whose father it meets again
    // closes the loop and is detached.
    size_t first = 0;
    for (size_t i = 1; i < chain.size(); ++i)
    {
        if (chain[i]->GetInstanceID() < chain[first]->GetInstanceID())
            first = i;
    }
    Transform& closing = *chain[(first + 1) % chain.size()];
    ASSERT_EQ(closing.GetParent(), chain[first]);

    TestSupport::LogCapture capture;
    const LoadSeconds seconds = CheckAndAwake();
    EXPECT_LT(seconds.check, kDeepLoadSecondsAllowed) << "checking a looped chain " << kDeepLoadDepth << " deep";

    std::vector<std::pair<std::string, InstanceID>> errors;
    for (const TestSupport::LoggedEntry& entry : capture.Entries())
        errors.emplace_back(entry.message, entry.instanceId);
    const std::vector<std::pair<std::string, InstanceID>> expected = {{kDeepLoadCycleError, closing.GetInstanceID()}};
    EXPECT_EQ(errors, expected);
    EXPECT_EQ(closing.GetParent(), nullptr);
    EXPECT_EQ(chain[first]->GetChildrenCount(), 0);
    EXPECT_EQ(&chain[first]->GetRoot(), &closing);
    EXPECT_EQ(chain[first]->GetDepth(), kDeepLoadDepth - 1);
}
} // namespace
