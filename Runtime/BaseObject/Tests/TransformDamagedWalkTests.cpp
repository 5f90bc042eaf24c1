// The walks down the hierarchy (messages, change notifications, pending
// changes, matrix-cache invalidation) finish on links that only damaged data
// holds, before any consistency check has mended them: a father loop, a
// transform listed as its own child, a child listed by a transform that is
// not its father. Each transform is reached at most once.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Messages/BuiltinMessages.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"

namespace
{
// Transforms A, B and C, each on a game object with a recorder; a shape
// gives each one's father (-1 = none) and children by index.
struct DamagedLinks
{
    const char* name;
    std::vector<int> fathers;
    std::vector<std::vector<int>> children;
    // Who a message sent down from A reaches, in order.
    std::vector<std::string> reachedFromA;
};

const DamagedLinks kShapes[] = {
    {"TwoTransformLoop", {1, 0}, {{1}, {0}}, {"A", "B"}},
    {"ThreeTransformLoop", {2, 0, 1}, {{1}, {2}, {0}}, {"A", "B", "C"}},
    {"OwnChildAtTheRoot", {-1}, {{0}}, {"A"}},
    {"OwnFatherAndChild", {0}, {{0}}, {"A"}},
    {"ChildOfAnotherFather", {-1, 2, -1}, {{1}, {}, {1}}, {"A"}},
    {"ChildListedTwice", {-1, 0}, {{1, 1}, {}}, {"A", "B", "B"}},
};

void PrintTo(const DamagedLinks& shape, std::ostream* out)
{
    *out << shape.name;
}

class TransformDamagedWalk : public SceneTest, public ::testing::WithParamInterface<DamagedLinks>
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        const char* const names[] = {"A", "B", "C"};
        const DamagedLinks& shape = GetParam();
        for (size_t i = 0; i < shape.fathers.size(); ++i)
        {
            GameObject& gameObject = MakeGameObject(names[i], false);
            AddRecorder(gameObject);
            m_Transforms.push_back(&TransformOf(gameObject));
        }
        for (size_t i = 0; i < shape.fathers.size(); ++i)
        {
            Transform& transform = *m_Transforms[i];
            const int father = shape.fathers[i];
            transform.GetParentLinkInternal() = father == -1 ? nullptr : m_Transforms[static_cast<size_t>(father)];
            for (int child : shape.children[i])
                transform.GetChildrenInternal().PushBack(LazyRef<Transform>(m_Transforms[static_cast<size_t>(child)]));
        }
        SceneLog().clear();
    }
    void TearDown() override
    {
        // Deleted as they are: destruction would walk the damaged links.
        for (Transform* transform : m_Transforms)
        {
            transform->GetChildrenInternal().Clear();
            transform->GetParentLinkInternal() = nullptr;
        }
        for (Transform* transform : m_Transforms)
            DeleteGameObjectForTest(transform->GetGameObject());
        SceneTest::TearDown();
    }

    Transform& A() { return *m_Transforms[0]; }

    std::vector<Transform*> m_Transforms;
};
} // namespace

TEST_P(TransformDamagedWalk, AMessageSentDownReachesEachTransformOfTheWalkOnce)
{
    MessageData data;
    A().SendMessageToHierarchy(kOnLayersChanged, data);
    std::vector<std::string> reached;
    for (const std::string& line : SceneLogStartingWith("OnLayersChanged "))
        reached.push_back(line.substr(std::string("OnLayersChanged ").size()));
    EXPECT_EQ(reached, GetParam().reachedFromA);
}

TEST_P(TransformDamagedWalk, ChangeNotificationsAndCacheInvalidationFinish)
{
    A().InvalidateCachedMatrices();
    A().SetLocalPositionIfChanged(Vector3f(1.0F, 2.0F, 3.0F));
    A().SendPendingTransformChanges();
    EXPECT_EQ(A().GetPendingMask(), 0) << "the pending change was sent";
    A().SendTransformChanged(kPositionChanged | kParentChanged);
    A().SendBeforeParentChanged();
    EXPECT_FALSE(A().HasValidMatrixCache());
}

INSTANTIATE_TEST_SUITE_P(Shapes, TransformDamagedWalk, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<DamagedLinks>& info) { return std::string(info.param.name); });
