// The component searches down a branch on damaged data whose children close
// into a loop, as a load holds until the transforms' own check mends it.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/GameObjectQueries.h"
#include "Runtime/BaseObject/TestSupport/SceneTestSupport.h"

namespace
{
class GameObjectBranchLoops : public SceneTest
{
};
} // namespace

TEST_F(GameObjectBranchLoops, TheSearchesDownALoopOfChildrenEndAfterOneRound)
{
    for (const int loopLength : {1, 2, 3})
    {
        SCOPED_TRACE(loopLength);
        // Each lists the next as its child and is the next one's father;
        // the last lists the first, whose father it is.
        std::vector<GameObject*> loop;
        std::vector<Component*> recorders;
        for (int i = 0; i < loopLength; ++i)
        {
            loop.push_back(&MakeGameObject(("Loop" + std::to_string(i)).c_str()));
            recorders.push_back(&AddRecorder(*loop.back()));
        }
        for (int i = 0; i < loopLength; ++i)
            LinkChildRaw(*loop[i], *loop[(i + 1) % loopLength], false);

        std::vector<Component*> inChildren;
        CollectComponentsInChildren(*loop[0], true, RecordingComponent::kClassID, inChildren);
        EXPECT_EQ(inChildren, recorders);
        std::vector<Component*> inHierarchy;
        CollectComponentsOfClassInHierarchy(*loop[0], RecordingComponent::kClassID, inHierarchy);
        EXPECT_EQ(inHierarchy, recorders);

        // Opened again, so the fixture's teardown meets a plain hierarchy.
        Transform& first = TransformOf(*loop[0]);
        TransformOf(*loop[loopLength - 1]).RemoveEveryEntryOf(&first);
        first.GetParentLinkInternal() = nullptr;
    }
}
