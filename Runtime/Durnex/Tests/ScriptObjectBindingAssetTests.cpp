// Script-made assets: ScriptableObject classes created by type, by name and
// with `new` in script code, each living as a behaviour without a game object.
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
// Each creation form ends in the same check: a test makes an object from a type, from a name or
// through ScriptNew, then passes it to ExpectAssetBehaviour, which follows the link from the
// script object to its behaviour and back. Around that link the tests look at three records: what
// the constructor saw, what was logged and how many behaviours are alive.
class ScriptableObjectCreationTest : public Fixture
{
protected:
    // The behaviour behind a script-made asset, checked for the shape every
    // creation form must give it.
    DurnexBehaviour* ExpectAssetBehaviour(ScriptingObjectPtr scriptObject, ScriptClass klass)
    {
        // Google Test's ASSERT macros need a void function, so this helper records a failure with
        // EXPECT and returns null itself. Callers must stop on that null before using the
        // behaviour.
        EXPECT_NE(scriptObject, nullptr);
        if (scriptObject == nullptr)
            return nullptr;
        Object* native = static_cast<Object*>(GetScriptObjectNativePtr(scriptObject));
        EXPECT_NE(native, nullptr);
        if (native == nullptr)
            return nullptr;
        // The static cast below checks nothing at run time, so a wrong class shows up here in the
        // failure output.
        EXPECT_EQ(native->GetClassID(), DurnexBehaviour::kClassID);
        auto* behaviour = static_cast<DurnexBehaviour*>(native);
        // Both halves must carry one nonzero ID, and looking that ID up must lead back to this
        // very behaviour. An ID copied into the script object without a registered behaviour
        // behind it would fail.
        EXPECT_EQ(GetScriptObjectInstanceId(scriptObject), behaviour->GetInstanceID());
        EXPECT_NE(behaviour->GetInstanceID(), 0);
        EXPECT_EQ(FindLiveObject(behaviour->GetInstanceID()), behaviour);
        EXPECT_EQ(behaviour->GetInstance(), scriptObject);
        EXPECT_EQ(behaviour->GetGameObjectPtr(), nullptr);
        EXPECT_EQ(behaviour->GetScriptClass(), klass);
        EXPECT_EQ(behaviour->GetScriptType(), kScriptTypeScriptableObject);
        EXPECT_EQ(behaviour->GetMemoryLabel(), kMemBaseObject);
        EXPECT_TRUE(behaviour->IsInstanceValid());
        EXPECT_EQ(ScriptObjectClass(scriptObject), klass);
        return behaviour;
    }

    // What script code's `new` does: a zeroed object, then its constructor.
    static ScriptingObjectPtr ScriptNew(ScriptClass klass)
    {
        // Allocation and construction are separate steps here, so nothing has bound the object
        // when its constructor begins. That is the state in which the constructor's hand-over has
        // work to do.
        ScriptingObjectPtr object = NewScriptObject(klass);
        ScriptingExceptionPtr exception = nullptr;
        RunScriptObjectConstructor(object, &exception);
        EXPECT_EQ(exception, nullptr);
        return object;
    }
};

TEST_F(ScriptableObjectCreationTest, ByTypeGivesABoundObjectWhoseConstructorSawItsEngineObject)
{
    ScriptClass settings = GameClass("", "Settings");
    ScriptingObjectPtr created = CreateScriptableObjectFromType(ScriptClassTypeObject(settings));
    DurnexBehaviour* behaviour = ExpectAssetBehaviour(created, settings);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetScriptId(), 0) << "no script asset exists for the class";
    // An object that was merely zeroed would read 0, so the expected 11 needs initialisation to
    // have run.
    EXPECT_EQ(static_cast<Settings*>(created)->volume, 11);
    EXPECT_EQ(LastConstructor().runs, 1);
    // The record was filled while the constructor ran. Finding the final ID and pointer in it
    // proves that the binding came first, not after the constructor returned.
    EXPECT_EQ(LastConstructor().instanceId, behaviour->GetInstanceID());
    EXPECT_EQ(LastConstructor().native, behaviour);
    // Bound before the constructor ran, so the constructor's hand-over did nothing.
    EXPECT_TRUE(Warnings().empty()) << Warnings().front();
    EXPECT_EQ(CountObjects(DurnexBehaviour::kClassID), 1u);
}

TEST_F(ScriptableObjectCreationTest, ByTypeWithoutAClassGivesNullSilently)
{
    EXPECT_EQ(CreateScriptableObjectFromType(nullptr), nullptr);
    // The count covers entries of all modes, so a warning would fail the test as well as an error.
    EXPECT_EQ(m_Log->Count(), 0u);
    EXPECT_EQ(CountObjects(DurnexBehaviour::kClassID), 0u);
}

TEST_F(ScriptableObjectCreationTest, ByNameUsesTheScriptAssetOfThatClass)
{
    // The script asset must exist before the creation call, because creation by name looks for a
    // script and fails when there is none.
    DurnexScript* script = MakeScript("", "Settings");
    ASSERT_NE(script, nullptr);
    ScriptingObjectPtr created = CreateScriptableObjectByName("Settings");
    DurnexBehaviour* behaviour = ExpectAssetBehaviour(created, GameClass("", "Settings"));
    ASSERT_NE(behaviour, nullptr);
    // In contrast to creation by type without a script asset, where the script ID stays 0, the
    // behaviour is tied to the script that was found.
    EXPECT_EQ(behaviour->GetScriptId(), script->GetInstanceID());
    EXPECT_EQ(behaviour->GetScript(), script);
    EXPECT_EQ(LastConstructor().runs, 1);
    EXPECT_TRUE(m_Log->Errors().empty());
    EXPECT_TRUE(Warnings().empty());
}

struct ByNameFailure
{
    const char* name;
    const char* message;
};

TEST_F(ScriptableObjectCreationTest, ByNameFailuresLogWhyAndMakeNothing)
{
    // Script assets for a behaviour class and for a class that is neither.
    MakeScript("", "Counter");
    MakeScript("", "NotAScript");
    const ByNameFailure cases[] = {
        {"Nothing", "Instance of Nothing couldn't be created because there is no script with that name."},
        {"Counter", "Instance of Counter couldn't be created. The the script class needs to derive from ScriptableObject."},
        {"NotAScript", "Instance of NotAScript couldn't be created. The the script class needs to derive from ScriptableObject."},
    };
    for (const ByNameFailure& c : cases)
    {
        // The log collects across cases, so without this the second case would find two errors
        // where one is expected.
        m_Log->Clear();
        EXPECT_EQ(CreateScriptableObjectByName(c.name), nullptr) << c.name;
        const std::vector<TestSupport::LoggedEntry> errors = EntriesWithMode(kLogModeError);
        // This has to be an ASSERT because the first entry is read right after it.
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_EQ(errors[0].message, c.message);
        EXPECT_EQ(errors[0].file, "");
        EXPECT_EQ(CountObjects(DurnexBehaviour::kClassID), 0u) << c.name;
        // The refusal comes before any constructor runs. The record is not reset in this loop, so
        // a run in an earlier case would show up too.
        EXPECT_EQ(LastConstructor().runs, 0) << c.name;
    }
    m_Log->Clear();
    // A null name is treated like an empty one: the message has two spaces in a row where the name
    // would stand.
    EXPECT_EQ(CreateScriptableObjectByName(nullptr), nullptr);
    EXPECT_EQ(m_Log->Errors(), std::vector<std::string>{"Instance of  couldn't be created because there is no script with that name."});
}

struct NewCase
{
    const char* nameSpace;
    const char* name;
    // The text begins with the class name including its namespace and ends with the bare name. For
    // Config that gives "Game.Data.Config must be ..." and "... new Config"; for Settings, which
    // has no namespace, both are the same.
    const char* warning;
};

TEST_F(ScriptableObjectCreationTest, NewInScriptCodeWarnsOnceAndStillGivesAWorkingObject)
{
    const NewCase cases[] = {
        {"", "Settings", "Settings must be instantiated using the ScriptableObject.CreateInstance method instead of new Settings."},
        {"Game.Data", "Config",
         "Game.Data.Config must be instantiated using the ScriptableObject.CreateInstance method instead of new Config."},
    };
    // Behaviours of earlier cases stay alive, so the expected count grows with the loop: 1 after
    // Settings, 2 after Config.
    size_t behaviours = 0;
    for (const NewCase& c : cases)
    {
        m_Log->Clear();
        // The run count is expected to be 1 in each case, and without a fresh record the second
        // case would read 2.
        LastConstructor() = ConstructorRecord();
        ScriptClass klass = GameClass(c.nameSpace, c.name);
        ASSERT_NE(klass, nullptr) << c.name;
        ScriptingObjectPtr created = ScriptNew(klass);
        DurnexBehaviour* behaviour = ExpectAssetBehaviour(created, klass);
        ASSERT_NE(behaviour, nullptr) << c.name;
        ++behaviours;
        const std::vector<TestSupport::LoggedEntry> warnings = EntriesWithMode(kLogModeWarning);
        ASSERT_EQ(warnings.size(), 1u) << c.name;
        EXPECT_EQ(warnings[0].message, c.warning);
        EXPECT_EQ(warnings[0].file, "");
        EXPECT_TRUE(m_Log->Errors().empty()) << c.name;
        // The constructor went on after the hand-over, with the object bound.
        EXPECT_EQ(LastConstructor().runs, 1);
        EXPECT_EQ(LastConstructor().instanceId, behaviour->GetInstanceID());
        EXPECT_EQ(CountObjects(DurnexBehaviour::kClassID), behaviours);

        // A second hand-over of a bound object does nothing.
        m_Log->Clear();
        // The constructor already handed this object over once, so this direct call meets an
        // object that has its behaviour. Making another would raise the count and could replace
        // the instance.
        CreateScriptableObjectForScriptObject(created);
        EXPECT_EQ(m_Log->Count(), 0u);
        EXPECT_EQ(CountObjects(DurnexBehaviour::kClassID), behaviours);
        EXPECT_EQ(behaviour->GetInstance(), created);
    }
    // A null object makes no behaviour; the count stays at the 2 left by the loop.
    CreateScriptableObjectForScriptObject(nullptr);
    EXPECT_EQ(CountObjects(DurnexBehaviour::kClassID), behaviours);
}

TEST_F(ScriptableObjectCreationTest, NewOfAClassWithAScriptAssetTakesThatScript)
{
    DurnexScript* script = MakeScript("", "Settings");
    ASSERT_NE(script, nullptr);
    ScriptingObjectPtr created = ScriptNew(GameClass("", "Settings"));
    DurnexBehaviour* behaviour = ExpectAssetBehaviour(created, GameClass("", "Settings"));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetScriptId(), script->GetInstanceID());
    // Having a script asset does not excuse `new`: the warning is still given once.
    EXPECT_EQ(Warnings().size(), 1u);
}

TEST_F(ScriptableObjectCreationTest, DestroyingTheAssetUnbindsItsObjectAndReleasesTheCache)
{
    ScriptClass settings = GameClass("", "Settings");
    ScriptingObjectPtr created = CreateScriptableObjectFromType(ScriptClassTypeObject(settings));
    DurnexBehaviour* behaviour = ExpectAssetBehaviour(created, settings);
    ASSERT_NE(behaviour, nullptr);
    // The ID is copied now because the behaviour is gone after DeleteObject and must not be read
    // then.
    const InstanceID id = behaviour->GetInstanceID();
    EXPECT_EQ(m_Manager->MethodCacheCount(), 1u);
    DeleteObject(behaviour);
    // The script object outlives its engine half. Its native pointer is cleared, but it keeps the
    // old ID, so it can still tell which object it stood for.
    EXPECT_EQ(GetScriptObjectNativePtr(created), nullptr);
    EXPECT_EQ(GetScriptObjectInstanceId(created), id);
    // The reference itself is not null, yet the comparison counts an object without its engine
    // half as equal to null.
    EXPECT_TRUE(CompareBaseObjects(created, nullptr));
    EXPECT_EQ(m_Manager->MethodCacheCount(), 0u) << "the last holder let the cache go";
}

TEST_F(ScriptableObjectCreationTest, AnAssetThatGetsNoInstanceIsNotLeftBehind)
{
    // An abstract class cannot be made: the warning tells why, and the empty
    // behaviour is not left unreachable in the object table.
    ScriptClass abstractClass = GameClass("", "AbstractBehaviour");
    EXPECT_EQ(CreateScriptableObjectFromType(ScriptClassTypeObject(abstractClass)), nullptr);
    // The whole list is compared, so an extra warning fails the test just as a changed text does.
    EXPECT_EQ(Warnings(),
              std::vector<std::string>{"The class named 'AbstractBehaviour' is abstract. The script class can't be abstract!"});
    EXPECT_EQ(CountObjects(DurnexBehaviour::kClassID), 0u);
}
} // namespace
} // namespace BindingTest
