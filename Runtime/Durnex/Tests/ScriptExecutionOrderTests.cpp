// The script layer's answer to the awake queue: a behaviour's execution
// order is the one stored with its script.
#include <gtest/gtest.h>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/ScriptExecutionOrder.h"
#include "Runtime/Durnex/TestSupport/ScriptBindingTestImage.h"

namespace BindingTest
{
namespace
{
using ScriptExecutionOrderTest = Fixture;

TEST_F(ScriptExecutionOrderTest, ABehaviourTakesTheOrderOfItsScript)
{
    ASSERT_EQ(GetScriptExecutionOrderLookup(), &DurnexBehaviourExecutionOrder) << "installed with the script classes";
    DurnexScript* counter = MakeScript("", "Counter");
    DurnexScript* settings = MakeScript("", "Settings");
    counter->SetExecutionOrder(-100);
    settings->SetExecutionOrder(50);
    DurnexBehaviour* first = MakeBehaviour();
    DurnexBehaviour* second = MakeBehaviour();
    DurnexBehaviour* unscripted = MakeBehaviour();
    first->SetScript(counter->GetInstanceID());
    second->SetScript(settings->GetInstanceID());

    struct Case
    {
        InstanceID id;
        int32_t order;
    };
    const Case cases[] = {
        {first->GetInstanceID(), -100},
        {second->GetInstanceID(), 50},
        {unscripted->GetInstanceID(), 0},
        {counter->GetInstanceID(), 0}, // a script is no behaviour
        {0, 0},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(AwakeAfterLoadQueue::ScriptExecutionOrder(entry.id), entry.order) << entry.id;
    EXPECT_EQ(DurnexBehaviourExecutionOrder(*counter), 0) << "asked directly about an object of another class";

    // The order is read when asked, not when the script was set.
    counter->SetExecutionOrder(7);
    EXPECT_EQ(AwakeAfterLoadQueue::ScriptExecutionOrder(first->GetInstanceID()), 7);
    // A script that is gone counts as 0.
    DeleteObject(settings);
    EXPECT_EQ(AwakeAfterLoadQueue::ScriptExecutionOrder(second->GetInstanceID()), 0);
}
} // namespace
} // namespace BindingTest
