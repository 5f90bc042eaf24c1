// A pass whose behaviours run a pass of their own or look at the lists: what
// they see and what the outer pass does afterwards are those of the safe list
// walk (visited behaviours back in the live list, the rest put aside).
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/BehaviourManager.h"
#include "Runtime/BaseObject/Tests/BehaviourTestSupport.h"

using namespace behaviour_test;

namespace
{
typedef std::vector<std::string> Names;

class BehaviourPassNesting : public BehaviourEngineFixture
{
protected:
    UpdateRecordingBehaviour& Joined(const std::string& label)
    {
        UpdateRecordingBehaviour* behaviour = MakeDetachedBehaviour(label);
        behaviour->UpdateBehaviourManagerMembership(true);
        return *behaviour;
    }
    Names UpdatePass()
    {
        CallLog().clear();
        GetBehaviourManager().Update();
        return TakeCalls(CallKind::kUpdate);
    }
};

TEST_F(BehaviourPassNesting, APassRunByABehaviourVisitsOnlyWhatTheOuterPassVisitedAndTheOuterOneGoesOn)
{
    Joined("a");
    UpdateRecordingBehaviour& b = Joined("b");
    Joined("c");
    Joined("d");
    EXPECT_EQ(UpdatePass(), (Names{"a", "b", "c", "d"}));

    bool nested = false;
    b.onUpdate = [&nested](UpdateRecordingBehaviour&) {
        if (nested)
            return;
        nested = true;
        GetBehaviourManager().Update();
    };
    EXPECT_EQ(UpdatePass(), (Names{"a", "b", "a", "b", "c", "d"}));
    b.onUpdate = nullptr;
    EXPECT_EQ(UpdatePass(), (Names{"a", "b", "c", "d"})) << "every behaviour is live again, in order";
}

TEST_F(BehaviourPassNesting, DuringAPassTheListsHoldTheVisitedBehavioursAndTheJoinedOnes)
{
    Joined("a");
    Joined("b");
    UpdateRecordingBehaviour& c = Joined("c");
    Joined("d");
    EXPECT_EQ(UpdatePass(), (Names{"a", "b", "c", "d"}));

    size_t countSeen = 0;
    size_t liveSeen = 0;
    c.onUpdate = [this, &countSeen, &liveSeen](UpdateRecordingBehaviour&) {
        Joined("late");
        countSeen = GetBehaviourManager().CountBehaviours();
        liveSeen = GetBehaviourManager().GetQueues().at(0).live->Count();
    };
    EXPECT_EQ(UpdatePass(), (Names{"a", "b", "c", "d"}));
    EXPECT_EQ(liveSeen, 3u) << "a, b and c; d waits for its turn";
    EXPECT_EQ(countSeen, 4u) << "the live three and the pending one";
    c.onUpdate = nullptr;
    EXPECT_EQ(UpdatePass(), (Names{"a", "b", "c", "d", "late"}));
}
} // namespace
