// Methods found by name through the per-thread table: the same answers as
// the uncached search (inheritance, flags, the negative answer), asked of the
// classes only once, and dropped when a class gains a method or the runtime
// starts again. Messages sent by name reach a method added after a send that
// found none.
#include "Runtime/Durnex/ComponentSearch.h"
#include "Runtime/Durnex/ScriptMethodNameCache.h"
#include "Runtime/Durnex/ScriptingManager.h"
#include "Runtime/Durnex/TestSupport/DurnexBehaviourMessageTestImage.h"

namespace MessageTest
{
namespace
{
class MethodNameCacheTest : public Fixture
{
protected:
    // The cached answer, checked against the uncached search and asked a
    // second time: the second asks the classes nothing.
    static ScriptMethodRef LookUpTwice(ScriptClass klass, const char* name, int32_t flags)
    {
        const ScriptMethodRef first = FindScriptMethodByNameCached(klass, name, flags);
        EXPECT_EQ(first, FindScriptMethodInHierarchy(klass, name, flags));
        const uint64_t misses = ScriptMethodNameCacheMisses();
        EXPECT_EQ(FindScriptMethodByNameCached(klass, name, flags), first);
        EXPECT_EQ(ScriptMethodNameCacheMisses(), misses);
        return first;
    }

    static Durnex::Class* EngineBehaviourClass()
    {
        return Durnex::FindClass(Durnex::FindOpenImage("OrvelEngine.dll"), "OrvelEngine", "DurnexBehaviour");
    }
};

TEST_F(MethodNameCacheTest, AnswersAsTheSearchDoesForInheritanceFlagsAndMissingMethods)
{
    const ScriptClass receiver = ClassNamed("Game", "Receiver");
    const ScriptClass base = ClassNamed("", "BaseReceiver");
    struct Case
    {
        const char* name;
        int32_t flags;
        ScriptClass owner; // the class that declares the answer; null: none
    };
    const Case cases[] = {
        {"NoArgs", kScriptMethodInstanceOnly, receiver},
        {"Inherited", kScriptMethodInstanceOnly, base},
        {"TakeInt", kScriptMethodInstanceOnly, receiver},
        // The same name under other flags is its own entry.
        {"TakeInt", kScriptMethodNoParameters, nullptr},
        {"NoArgs", kScriptMethodNoParameters, receiver},
        {"Missing", kScriptMethodInstanceOnly, nullptr},
        {"", kScriptMethodInstanceOnly, nullptr},
        // Names compare by their bytes: case and a longer name differ.
        {"noargs", kScriptMethodInstanceOnly, nullptr},
        {"NoArgsAndMore", kScriptMethodInstanceOnly, nullptr},
        {"Méthode", kScriptMethodInstanceOnly, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " flags " + std::to_string(c.flags));
        const ScriptMethodRef method = LookUpTwice(receiver, c.name, c.flags);
        if (c.owner == nullptr)
            EXPECT_TRUE(method.IsNull());
        else
        {
            ASSERT_FALSE(method.IsNull());
            EXPECT_STREQ(ScriptMethodName(method), c.name);
            EXPECT_EQ(Durnex::MethodClass(method.method), c.owner);
        }
    }
    // The base class alone does not answer with the derived class's method.
    EXPECT_TRUE(LookUpTwice(base, "NoArgs", kScriptMethodInstanceOnly).IsNull());
    EXPECT_TRUE(FindScriptMethodByNameCached(nullptr, "NoArgs", kScriptMethodInstanceOnly).IsNull());
    EXPECT_TRUE(FindScriptMethodByNameCached(receiver, static_cast<const char*>(nullptr), kScriptMethodInstanceOnly).IsNull());
}

TEST_F(MethodNameCacheTest, AScriptStringNameFindsWhatItsTextFinds)
{
    const ScriptClass receiver = ClassNamed("Game", "Receiver");
    for (const char* name : {"Inherited", "TakeString", "Missing", "", "Méthode"})
    {
        SCOPED_TRACE(name);
        const ScriptMethodRef byText = FindScriptMethodByNameCached(receiver, name, kScriptMethodInstanceOnly);
        const ScriptMethodNameKey key(NewScriptString(name));
        EXPECT_EQ(FindScriptMethodByNameCached(receiver, key, kScriptMethodInstanceOnly), byText);
        const uint64_t misses = ScriptMethodNameCacheMisses();
        EXPECT_EQ(FindScriptMethodByNameCached(receiver, key, kScriptMethodInstanceOnly), byText);
        EXPECT_EQ(ScriptMethodNameCacheMisses(), misses);
    }
    EXPECT_TRUE(FindScriptMethodByNameCached(receiver, ScriptMethodNameKey(static_cast<ScriptingStringPtr>(nullptr)),
                                             kScriptMethodInstanceOnly)
                    .IsNull());
}

TEST_F(MethodNameCacheTest, AMethodAddedLaterReplacesTheRememberedMissingAnswer)
{
    Builder late(Durnex::FindOpenImage(kImageName), "", "Latecomer");
    const ScriptClass klass = late.Parent(EngineBehaviourClass()).Build();
    ASSERT_NE(klass, nullptr);
    EXPECT_TRUE(LookUpTwice(klass, "Ping", kScriptMethodInstanceOnly).IsNull());
    const uint32_t version = ScriptMetadataVersion();

    late.Method<&Receiver::Ping>("Ping");
    EXPECT_NE(ScriptMetadataVersion(), version);
    const ScriptMethodRef found = LookUpTwice(klass, "Ping", kScriptMethodInstanceOnly);
    ASSERT_FALSE(found.IsNull());
    EXPECT_EQ(Durnex::MethodClass(found.method), klass);
}

TEST_F(MethodNameCacheTest, ARestartedRuntimeAsksItsClassesAfresh)
{
    const ScriptClass before = ClassNamed("", "Pinger");
    ASSERT_FALSE(LookUpTwice(before, "Ping", kScriptMethodInstanceOnly).IsNull());
    EXPECT_TRUE(LookUpTwice(before, "Missing", kScriptMethodInstanceOnly).IsNull());
    EXPECT_GE(ScriptMethodNameCacheCount(), 2u);
    DeleteSceneObjects();
    StopScripts();
    StartScripts(&RegisterEngineImageWithFallback, kImageName, &RegisterMessageImage);

    // The new start's class may sit where the old one was: it is asked anew.
    const ScriptClass after = ClassNamed("", "Pinger");
    const uint64_t misses = ScriptMethodNameCacheMisses();
    const ScriptMethodRef method = FindScriptMethodByNameCached(after, "Ping", kScriptMethodInstanceOnly);
    EXPECT_EQ(ScriptMethodNameCacheMisses(), misses + 1);
    // The stopped runtime's answers are all gone, not only this class's: a
    // new class at a freed one's address would be handed the freed method.
    EXPECT_EQ(ScriptMethodNameCacheCount(), 1u);
    ASSERT_FALSE(method.IsNull());
    EXPECT_EQ(Durnex::MethodClass(method.method), after);
}

TEST_F(MethodNameCacheTest, ManyNamesPastTheTableLimitStillAnswerRightly)
{
    const ScriptClass receiver = ClassNamed("Game", "Receiver");
    for (int i = 0; i < 5000; ++i)
        EXPECT_TRUE(FindScriptMethodByNameCached(receiver, ("Made" + std::to_string(i)).c_str(), kScriptMethodInstanceOnly).IsNull());
    EXPECT_FALSE(LookUpTwice(receiver, "NoArgs", kScriptMethodInstanceOnly).IsNull());
    EXPECT_TRUE(LookUpTwice(receiver, "Made4999", kScriptMethodInstanceOnly).IsNull());
}

TEST_F(MethodNameCacheTest, SendAfterAReceiverGainsTheMethodDeliversIt)
{
    Builder late(Durnex::FindOpenImage(kImageName), "", "LateListener");
    ASSERT_NE(late.Parent(EngineBehaviourClass()).Build(), nullptr);
    GameObject& gameObject = MakeGameObject("late");
    DurnexBehaviour* listener = AddScript(gameObject, "LateListener");
    DurnexBehaviour* pinger = AddScript(gameObject, "Pinger");
    gameObject.Activate();

    const ScriptingStringPtr name = NewScriptString("Ping");
    EXPECT_TRUE(SendScriptMessage(gameObject, ScriptMethodNameKey(name), NewOf("HitInfo")));
    EXPECT_TRUE(CallsOf(listener).empty());
    EXPECT_EQ(CallsOf(pinger).size(), 1u);

    late.Method<&Receiver::Ping>("Ping");
    Calls().clear();
    EXPECT_TRUE(SendScriptMessage(gameObject, ScriptMethodNameKey(name), NewOf("HitInfo")));
    ASSERT_EQ(CallsOf(listener).size(), 1u);
    EXPECT_EQ(CallsOf(listener)[0].text, "HitInfo");
    EXPECT_EQ(CallsOf(pinger).size(), 1u);
    // The text form and the broadcast reach the same receivers.
    Calls().clear();
    EXPECT_TRUE(BroadcastScriptMessage(gameObject, "Ping", NewOf("HitInfo")));
    EXPECT_EQ(Calls().size(), 2u);
    EXPECT_FALSE(SendScriptMessage(gameObject, ScriptMethodNameKey(NewScriptString("Missing")), nullptr));
}
} // namespace
} // namespace MessageTest
