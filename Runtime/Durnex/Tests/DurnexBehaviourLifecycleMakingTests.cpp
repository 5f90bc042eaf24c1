// How a script component gets its script when it is made: cloned from
// another, and the script objects that field references read from data
// turn into.
#include "Runtime/Durnex/ScriptObjectBinding.h"
#include "Runtime/Durnex/Tests/DurnexBehaviourLifecycleTestImage.h"

namespace LifecycleTest
{
namespace
{
using DurnexBehaviourLifecycleMakingTest = Fixture;

ScriptClass TestClass(const char* name)
{
    return FindScriptClassInImage(Durnex::FindOpenImage(kImageName), "", name);
}

TEST_F(DurnexBehaviourLifecycleMakingTest, ACloneTakesTheOriginalsScriptOrElseItsClass)
{
    struct Case
    {
        const char* name;
        bool withScriptAsset;
    };
    const Case cases[] = {{"UpdateA", true}, {"UpdateB", false}};
    for (const Case& each : cases)
    {
        SCOPED_TRACE(each.name);
        DurnexBehaviour* original = Make<DurnexBehaviour>();
        if (each.withScriptAsset)
            original->SetScript(ScriptFor(each.name)->GetInstanceID());
        else
            original->SetScriptClass(TestClass(each.name));
        ASSERT_EQ(original->GetScriptClass(), TestClass(each.name));

        DurnexBehaviour* clone = Make<DurnexBehaviour>();
        clone->CopyScriptFrom(*original);
        EXPECT_EQ(clone->GetScriptId(), original->GetScriptId());
        EXPECT_EQ(clone->GetScriptId() != 0, each.withScriptAsset);
        EXPECT_EQ(clone->GetScriptClass(), TestClass(each.name));
        EXPECT_TRUE(clone->IsInstanceValid());
        EXPECT_NE(clone->GetInstance(), original->GetInstance()) << "a clone has its own instance";
    }
    EXPECT_EQ(m_Log->CountMessage("The referenced script on this Behaviour is missing!"), 0u);
}

TEST_F(DurnexBehaviourLifecycleMakingTest, FieldReferencesBecomeTheScriptObjectsOfLiveObjectsOnEitherThread)
{
    DurnexBehaviour* behaviour = Make<DurnexBehaviour>();
    behaviour->SetScript(ScriptFor("Full")->GetInstanceID());
    ASSERT_NE(behaviour->GetInstance(), nullptr);
    // An even id no object was ever made with.
    const InstanceID unknown = behaviour->GetInstanceID() + 100000;

    struct Case
    {
        const char* name;
        InstanceID id;
        TransferOptions options;
        ScriptingObjectPtr expected;
    };
    const Case cases[] = {
        {"none, loading thread", 0, kReadOnLoadingThread, nullptr},
        {"none, main thread", 0, 0, nullptr},
        {"live, loading thread", behaviour->GetInstanceID(), kReadOnLoadingThread, behaviour->GetInstance()},
        {"live, main thread", behaviour->GetInstanceID(), 0, behaviour->GetInstance()},
        {"unknown, loading thread", unknown, kReadOnLoadingThread, nullptr},
        {"unknown, main thread", unknown, 0, nullptr},
    };
    for (const Case& each : cases)
        EXPECT_EQ(ScriptObjectForFieldReference(each.id, each.options), each.expected) << each.name;
}
} // namespace
} // namespace LifecycleTest
