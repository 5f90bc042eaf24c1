// Script components: construction, setting the script, making the script
// instance (bound before its constructor runs), invalid scripts and the
// release of instance and cache.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseObject/Objects.h"
#include "Runtime/Durnex/DurnexScriptCache.h"
#include "Runtime/Durnex/TestSupport/ScriptBindingTestImage.h"

namespace BindingTest
{
namespace
{
// Takes script components from creation through setting, changing and rejecting scripts to
// release, and checks the instance, the method cache and the log at each stage. A script arrives
// either as an asset id through SetScript or as a class through SetScriptClass, which looks for an
// asset of that class first. The fixture's log, LastConstructor and LoggedExceptions record what
// happened, so tests clear the log or the exceptions where setup entries must not count. Script
// objects can outlive their component, and several checks look at an object after its binding is
// gone.
constexpr const char* kMissingScript = "The referenced script on this Behaviour is missing!";

using DurnexBehaviourScriptTest = Fixture;

TEST_F(DurnexBehaviourScriptTest, ANewBehaviourHasNoScriptNoCacheAndNoInstance)
{
    DurnexBehaviour* behaviour = MakeBehaviour();
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetClassID(), 114);
    EXPECT_TRUE(behaviour->QueryScriptTrait());
    EXPECT_TRUE(behaviour->GetEnabled());
    EXPECT_FALSE(behaviour->IsInUpdateLists());
    EXPECT_EQ(behaviour->GetScriptId(), 0);
    EXPECT_EQ(behaviour->GetScript(), nullptr);
    EXPECT_EQ(behaviour->GetScriptCache(), nullptr);
    EXPECT_EQ(behaviour->GetScriptClass(), nullptr);
    // -1 means that there is no cache to take a type from; the same value comes back after
    // ReleaseResourcesBeforeDelete.
    EXPECT_EQ(behaviour->GetScriptType(), -1);
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    EXPECT_FALSE(behaviour->IsInstanceValid());
    EXPECT_EQ(std::string(behaviour->GetScriptFullClassName().c_str()), "");
    EXPECT_EQ(std::string(behaviour->ScriptClassNameOrEmpty().c_str()), "");
    EXPECT_EQ(std::string(behaviour->GetBehaviourName().c_str()), "");
    // A component that never had a script set is silent. The missing-script warning appears when a
    // null class or an unresolved id is set, or when CheckScriptMissing is called.
    EXPECT_EQ(m_Log->Count(), 0u);
}

TEST_F(DurnexBehaviourScriptTest, SettingAScriptMakesAnInstanceBoundBeforeItsConstructorRuns)
{
    DurnexScript* script = MakeScript("", "Counter");
    DurnexBehaviour* behaviour = MakeBehaviour();
    behaviour->SetScript(script->GetInstanceID());

    ScriptingObjectPtr instance = behaviour->GetInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(ScriptObjectClass(instance), GameClass("", "Counter"));
    EXPECT_EQ(GetScriptObjectNativePtr(instance), behaviour);
    EXPECT_EQ(GetScriptObjectInstanceId(instance), behaviour->GetInstanceID());
    EXPECT_TRUE(behaviour->IsInstanceValid());
    EXPECT_EQ(static_cast<Counter*>(instance)->start, 42);
    EXPECT_EQ(LastConstructor().runs, 1);
    // These values were recorded while the constructor ran, so they show that the id and the
    // native pointer were already in place by then.
    EXPECT_EQ(LastConstructor().instanceId, behaviour->GetInstanceID());
    EXPECT_EQ(LastConstructor().native, behaviour);
    EXPECT_TRUE(LoggedExceptions().empty());

    EXPECT_EQ(behaviour->GetScript(), script);
    EXPECT_EQ(behaviour->GetScriptCache(), script->GetScriptCache()) << "one cache per class";
    EXPECT_EQ(behaviour->GetScriptClass(), GameClass("", "Counter"));
    EXPECT_EQ(behaviour->GetScriptType(), kScriptTypeBehaviour);
    EXPECT_EQ(std::string(behaviour->GetScriptFullClassName().c_str()), "Counter");
    EXPECT_EQ(std::string(behaviour->ScriptClassNameOrEmpty().c_str()), "Counter");
    // Asking for the component's script object has to give the bound instance and not a second
    // object for the same component.
    EXPECT_EQ(GetOrCreateScriptObject(behaviour), instance);

    // The same script again keeps the instance and says nothing.
    behaviour->SetScript(script->GetInstanceID());
    EXPECT_EQ(behaviour->GetInstance(), instance);
    EXPECT_EQ(LastConstructor().runs, 1);
    EXPECT_EQ(m_Log->Count(), 0u);
}

TEST_F(DurnexBehaviourScriptTest, ChangingTheScriptUnbindsTheOldInstance)
{
    DurnexScript* counter = MakeScript("", "Counter");
    DurnexScript* settings = MakeScript("", "Settings");
    DurnexBehaviour* behaviour = MakeBehaviour();
    behaviour->SetScript(counter->GetInstanceID());
    ScriptingObjectPtr old = behaviour->GetInstance();
    ASSERT_NE(old, nullptr);
    behaviour->SetScript(settings->GetInstanceID());
    ScriptingObjectPtr current = behaviour->GetInstance();
    ASSERT_NE(current, nullptr);
    EXPECT_NE(current, old);
    // Script code may still hold the old object. It loses its native pointer but keeps the
    // instance id, so it still tells which component it belonged to.
    EXPECT_EQ(GetScriptObjectNativePtr(old), nullptr);
    EXPECT_EQ(GetScriptObjectInstanceId(old), behaviour->GetInstanceID());
    EXPECT_EQ(GetScriptObjectNativePtr(current), behaviour);
    EXPECT_EQ(behaviour->GetScriptClass(), GameClass("", "Settings"));
    // Settings is a ScriptableObject type, so a component accepts both kinds of script class and
    // the type tells them apart.
    EXPECT_EQ(behaviour->GetScriptType(), kScriptTypeScriptableObject);
}

// One way for a script to be unusable, with the type and the exact warning it must give.
struct InvalidScriptCase
{
    const char* label;
    const char* nameSpace;
    const char* name; // null: an id that names no script
    int32_t type;
    const char* warning;
};

TEST_F(DurnexBehaviourScriptTest, AnInvalidScriptWarnsAndLeavesTheBehaviourWithoutInstance)
{
    const InvalidScriptCase cases[] = {
        {"missing", "", nullptr, kScriptTypeClassNotFound, kMissingScript},
        {"abstract", "", "AbstractBehaviour", kScriptTypeAbstract,
         "The class named 'AbstractBehaviour' is abstract. The script class can't be abstract!"},
        {"not derived", "", "NotAScript", kScriptTypeNotDerived,
         "The class named 'NotAScript' is not derived from DurnexBehaviour or ScriptableObject!"},
    };
    for (const InvalidScriptCase& c : cases)
    {
        // The missing case passes an id that resolves to nothing; the other two have a real script
        // asset whose class is unsuitable.
        const InstanceID scriptId = c.name != nullptr ? MakeScript(c.nameSpace, c.name)->GetInstanceID() : 123456;
        DurnexBehaviour* behaviour = MakeBehaviour();
        // Cleared after the setup, so that the single warning counted below comes from SetScript.
        m_Log->Clear();
        behaviour->SetScript(scriptId);
        const std::vector<TestSupport::LoggedEntry> warnings = EntriesWithMode(kLogModeWarning);
        ASSERT_EQ(warnings.size(), 1u) << c.label;
        EXPECT_EQ(warnings[0].message, c.warning) << c.label;
        EXPECT_EQ(warnings[0].instanceId, behaviour->GetInstanceID()) << c.label;
        // The id is kept although the script can't be used, so the component still says which
        // script it refers to.
        EXPECT_EQ(behaviour->GetScriptId(), scriptId) << c.label;
        EXPECT_EQ(behaviour->GetScriptType(), c.type) << c.label;
        EXPECT_EQ(behaviour->GetInstance(), nullptr) << c.label;
        EXPECT_FALSE(behaviour->IsInstanceValid()) << c.label;
        // An invalid script still gets a cache. It has no methods and carries the type that names
        // the reason, so a cache alone doesn't mean that the script can run.
        ASSERT_NE(behaviour->GetScriptCache(), nullptr) << c.label;
        EXPECT_TRUE(behaviour->GetScriptCache()->GetMethods().size() == 0) << c.label;
        EXPECT_EQ(LastConstructor().runs, 0) << c.label;
    }
}

TEST_F(DurnexBehaviourScriptTest, AScriptWhoseObjectCannotBeMadeWarnsWithItsName)
{
    DurnexScript* script = MakeScript("", "BrokenStatic");
    DurnexBehaviour* behaviour = MakeBehaviour();
    m_Log->Clear();
    behaviour->SetScript(script->GetInstanceID());
    const std::vector<TestSupport::LoggedEntry> warnings = EntriesWithMode(kLogModeWarning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "The script behaviour 'BrokenStatic' could not be instantiated!");
    EXPECT_EQ(warnings[0].instanceId, behaviour->GetInstanceID());
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    // The type describes the class, not the outcome: the script stays a valid behaviour although
    // no object could be made. A caller has to check the instance as well.
    EXPECT_EQ(behaviour->GetScriptType(), kScriptTypeBehaviour) << "the script itself is valid";
}

TEST_F(DurnexBehaviourScriptTest, AThrowingConstructorIsLoggedWithTheBehaviourAndTheInstanceStaysBound)
{
    DurnexScript* script = MakeScript("", "Thrower");
    DurnexBehaviour* behaviour = MakeBehaviour();
    LoggedExceptions().clear();
    behaviour->SetScript(script->GetInstanceID());
    // Fatal, because the next check reads the first entry.
    ASSERT_EQ(LoggedExceptions().size(), 1u);
    // The test engine image formats no exception text: the entry and its object are what count.
    EXPECT_EQ(LoggedExceptions()[0].instanceId, behaviour->GetInstanceID());
    EXPECT_EQ(LastConstructor().runs, 1);
    EXPECT_EQ(LastConstructor().instanceId, behaviour->GetInstanceID());
    // Binding comes before the constructor, and an exception from the constructor doesn't undo it.
    // Compare BrokenStatic, where no object exists at all.
    EXPECT_TRUE(behaviour->IsInstanceValid());
    EXPECT_EQ(GetScriptObjectNativePtr(behaviour->GetInstance()), behaviour);
}

TEST_F(DurnexBehaviourScriptTest, SetScriptClassGoesThroughTheClassesScriptAsset)
{
    // The asset has to exist before SetScriptClass is called, since that call picks it up and
    // stores its id.
    DurnexScript* script = MakeScript("", "Counter");
    DurnexBehaviour* withScript = MakeBehaviour();
    withScript->SetScriptClass(GameClass("", "Counter"));
    EXPECT_EQ(withScript->GetScriptId(), script->GetInstanceID());
    EXPECT_NE(withScript->GetInstance(), nullptr);

    // No asset for the class: the class is taken directly.
    DurnexBehaviour* direct = MakeBehaviour();
    direct->SetScriptClass(GameClass("", "Settings"));
    // An id of 0 with a class and an instance present is a valid state, so the script id can't be
    // used to tell whether a component has a script.
    EXPECT_EQ(direct->GetScriptId(), 0);
    EXPECT_EQ(direct->GetScriptClass(), GameClass("", "Settings"));
    EXPECT_NE(direct->GetInstance(), nullptr);
    EXPECT_EQ(m_Log->Count(), 0u);
    EXPECT_EQ(std::string(direct->GetScriptFullClassName().c_str()), "Settings");
}

TEST_F(DurnexBehaviourScriptTest, SetScriptClassWithANullClassOnlyReportsTheMissingScript)
{
    DurnexBehaviour* behaviour = MakeBehaviour();
    behaviour->SetScriptClass(nullptr);
    const std::vector<TestSupport::LoggedEntry> warnings = EntriesWithMode(kLogModeWarning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, kMissingScript);
    EXPECT_EQ(warnings[0].instanceId, behaviour->GetInstanceID());
    // A null class leaves no cache, unlike an id that names no script, which gets an empty one.
    EXPECT_EQ(behaviour->GetScriptCache(), nullptr);
    EXPECT_EQ(m_Log->Count(), 1u);
}

TEST_F(DurnexBehaviourScriptTest, SetScriptClassWithAnInvalidScriptAssetReportsItAsAnError)
{
    // The returned script isn't needed; the asset only has to exist so that SetScriptClass finds
    // it for the class.
    MakeScript("", "AbstractBehaviour");
    DurnexBehaviour* behaviour = MakeBehaviour();
    m_Log->Clear();
    behaviour->SetScriptClass(GameClass("", "AbstractBehaviour"));
    // Two entries are expected from one call: an error for the rejected asset, then the warning
    // from loading the class directly.
    const std::vector<TestSupport::LoggedEntry> errors = EntriesWithMode(kLogModeError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message,
              "Instance of AbstractBehaviour couldn't be created. The the script class needs to derive from ScriptableObject.");
    EXPECT_EQ(errors[0].instanceId, behaviour->GetInstanceID());
    // The class is then taken on its own, which gives the load warning.
    EXPECT_EQ(Warnings(), std::vector<std::string>{"The class named 'AbstractBehaviour' is abstract. The script class can't be abstract!"});
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
}

TEST_F(DurnexBehaviourScriptTest, CheckScriptMissingWarnsOnlyWithoutAClass)
{
    DurnexBehaviour* behaviour = MakeBehaviour();
    behaviour->CheckScriptMissing();
    EXPECT_EQ(Warnings(), std::vector<std::string>{kMissingScript});
    // No Counter asset was made in this test, so the script id stays 0. The check that follows is
    // silent because it goes by the class.
    behaviour->SetScriptClass(GameClass("", "Counter"));
    m_Log->Clear();
    behaviour->CheckScriptMissing();
    EXPECT_EQ(m_Log->Count(), 0u);
}

TEST_F(DurnexBehaviourScriptTest, AnExistingInstanceIsBoundInsteadOfMakingOne)
{
    ScriptClass counter = GameClass("", "Counter");
    // This makes the object without running its constructor, which is why the run count below is
    // still 0 after binding.
    ScriptingObjectPtr existing = NewScriptObject(counter);
    DurnexBehaviour* behaviour = MakeBehaviour();
    behaviour->SetScriptClass(counter, existing);
    EXPECT_EQ(behaviour->GetInstance(), existing);
    EXPECT_EQ(GetScriptObjectNativePtr(existing), behaviour);
    EXPECT_EQ(LastConstructor().runs, 0) << "the caller runs the constructor of an object it made";
}

TEST_F(DurnexBehaviourScriptTest, ReleasingBeforeDeleteDropsTheCacheAndDestructionUnbinds)
{
    DurnexBehaviour* behaviour = MakeBehaviour();
    behaviour->SetScriptClass(GameClass("", "Counter"));
    ScriptingObjectPtr instance = behaviour->GetInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(m_Manager->MethodCacheCount(), 1u);
    // Releasing drops the cache while the component still exists. With no other user of the
    // Counter cache, the manager's count falls from 1 to 0.
    EXPECT_TRUE(behaviour->ReleaseResourcesBeforeDelete());
    EXPECT_EQ(behaviour->GetScriptCache(), nullptr);
    EXPECT_EQ(behaviour->GetScriptType(), -1);
    EXPECT_EQ(m_Manager->MethodCacheCount(), 0u);
    // Read before the delete, because the component can't be asked afterwards.
    const InstanceID id = behaviour->GetInstanceID();
    DeleteObject(behaviour);
    EXPECT_EQ(GetScriptObjectNativePtr(instance), nullptr);
    EXPECT_EQ(GetScriptObjectInstanceId(instance), id);
    // The script object itself still exists, but without a native object it compares equal to
    // null.
    EXPECT_TRUE(CompareBaseObjects(instance, nullptr));
}

TEST_F(DurnexBehaviourScriptTest, TwoBehavioursShareTheCacheUntilBothAreGone)
{
    DurnexBehaviour* first = MakeBehaviour();
    DurnexBehaviour* second = MakeBehaviour();
    first->SetScriptClass(GameClass("", "Counter"));
    second->SetScriptClass(GameClass("", "Counter"));
    ASSERT_NE(first->GetScriptCache(), nullptr);
    EXPECT_EQ(first->GetScriptCache(), second->GetScriptCache());
    EXPECT_EQ(m_Manager->MethodCacheCount(), 1u);
    // Deletion without a prior release also gives up this component's share of the cache. The
    // count stays 1 because it counts caches and the second component still uses this one.
    DeleteObject(first);
    EXPECT_EQ(m_Manager->MethodCacheCount(), 1u);
    // Reads through the shared cache after the first owner is gone, so a cache freed too early
    // would show here.
    EXPECT_NE(second->GetScriptCache()->GetClass(), nullptr);
    DeleteObject(second);
    EXPECT_EQ(m_Manager->MethodCacheCount(), 0u);
}

TEST_F(DurnexBehaviourScriptTest, ANameWithoutAGameObjectIsTheBehavioursOwn)
{
    DurnexBehaviour* behaviour = MakeBehaviour();
    // With no game object to carry the name, SetName stores it in the component's own name, where
    // GetName and GetBehaviourName both find it.
    behaviour->SetName("Level Settings");
    EXPECT_STREQ(behaviour->GetName(), "Level Settings");
    EXPECT_EQ(std::string(behaviour->GetBehaviourName().c_str()), "Level Settings");
}
} // namespace
} // namespace BindingTest
