// The message slots of a script class's cache, the method-registration hook
// and the texts for scripts that fail to load.
#include "Runtime/Durnex/Tests/ScriptCacheTestFixture.h"

namespace
{
using ScriptCacheTest::CacheFixture;

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class ScriptCacheMessages : public CacheFixture
{
};

// What one message handler must lead to. A refused handler may still have an empty problem: such a
// message is left out without a line.
struct MessageCase
{
    const char* message;
    bool accepted;
    const char* problem; // "" when nothing is logged
};

// Checks each message's slot, then the log lines as a whole. The caller takes the problems before
// this body runs, so they come from building the cache and not from the lookups here.
void ExpectMessageSlots(DurnexScriptCache* cache, std::initializer_list<MessageCase> cases, std::vector<std::string> problems)
{
    std::vector<std::string> expected;
    for (const MessageCase& c : cases)
    {
        SCOPED_TRACE(c.message);
        const int id = GetMessageRegistry().MessageIDFromName(c.message);
        // A name unknown to the registry must not be used as a slot number. The ASSERT leaves only
        // this helper, so the comparison of the lines is then skipped.
        ASSERT_GE(id, 0);
        const ScriptMethodRef method = cache->GetMessageMethod(id);
        EXPECT_EQ(!method.IsNull(), c.accepted);
        if (c.accepted)
        {
            // The slot must hold the very method that a search by name finds, not just some
            // method.
            EXPECT_EQ(method, cache->FindMethodByName(c.message));
        }
        if (c.problem[0] != '\0')
            expected.push_back(c.problem);
    }
    // Logged in message order; compared as sets of lines.
    std::sort(expected.begin(), expected.end());
    std::sort(problems.begin(), problems.end());
    // Repeated lines count too: a problem logged twice fails even if its text is expected.
    EXPECT_EQ(problems, expected);
}

TEST_F(ScriptCacheMessages, HandlersArePassedOrRefusedByTheirParameters)
{
    DurnexScriptCache* cache = Hold(Game("MessageHandlers"));
    ASSERT_NE(cache, nullptr);
    // Seven of these handlers are refused, but only six lines are expected, as OnTransformChanged
    // is dropped silently. OnApplicationPause fails on its number of parameters, OnCollisionExit
    // on the type. Where the message has no type name to offer, as for OnLevelWasLoaded, the text
    // ends blank after the colon.
    ExpectMessageSlots(
        cache,
        {
            {"OnCollisionEnter2D", true, ""},
            {"OnCollisionExit2D", true, ""}, // System.Object
            {"OnCollisionStay2D", false,
             "Script error: OnCollisionStay2D\nThis message parameter has to be of type: Collision2D\nThe message will be ignored."},
            {"OnCollisionEnter", true, ""},
            {"OnCollisionExit", false,
             "Script error: OnCollisionExit\nThis message parameter has to be of type: Collision\nThe message will be ignored."},
            {"OnLevelWasLoaded", false,
             "Script error: OnLevelWasLoaded\nThis message parameter has to be of type: \nThe message will be ignored."},
            {"OnApplicationQuit", true, ""},
            {"OnApplicationPause", false,
             "Script error: OnApplicationPause\nThe message must have 0 or 1 parameters.\nThe message will be ignored."},
            {"OnApplicationFocus", true, ""},
            {"OnBecameVisible", false,
             "Script error: OnBecameVisible\nThe message may not have any parameters.\nThe message will be ignored."},
            {"OnJointBreak", true, ""},
            {"OnAnimatorIK", true, ""},
            {"OnControllerColliderHit", true, ""}, // any script object
            {"OnServerInitialized", true, ""},     // the engine's NetworkPlayer
            {"OnPlayerConnected", false,
             "Script error: OnPlayerConnected\nThis message parameter has to be of type: NetworkPlayer\nThe message will be ignored."},
            {"OnPlayerDisconnected", true, ""}, // the int the message carries
            {"OnParticleCollision", true, ""},  // a script class of the engine class
            {"OnTransformChanged", false, ""},  // not sent to scripts
            {"OnTransformParentChanged", true, ""},
        },
        TakeProblems());
}

TEST_F(ScriptCacheMessages, OtherParameterTypesForTheSameMessages)
{
    DurnexScriptCache* cache = Hold(Game("OtherMessageHandlers"));
    ASSERT_NE(cache, nullptr);
    // The counterpart of the table above: OnLevelWasLoaded is accepted here and
    // OnParticleCollision refused, the reverse of the other class. OnApplicationPause now passes
    // the count check and fails on the type instead.
    ExpectMessageSlots(
        cache,
        {
            {"OnLevelWasLoaded", true, ""},
            {"OnParticleCollision", false,
             "Script error: OnParticleCollision\nThis message parameter has to be of type: GameObject\nThe message will be ignored."},
            {"OnApplicationPause", false,
             "Script error: OnApplicationPause\nThis message parameter has to be of type: \nThe message will be ignored."},
        },
        TakeProblems());
}

TEST_F(ScriptCacheMessages, FixedSlotsOfAMessageClassStayEmpty)
{
    DurnexScriptCache* cache = Hold(Game("MessageHandlers"));
    // Message handlers have slots apart from the fixed ones, so a class with nothing but messages
    // must fill none of the fixed range.
    for (int slot = 0; slot < kFixedScriptMethodSlots; ++slot)
        EXPECT_FALSE(cache->HasMethod(slot)) << slot;
}

// Static because the hook is a plain function and cannot reach a fixture.
std::vector<std::string>& RegisteredNames()
{
    static std::vector<std::string> s_Names;
    return s_Names;
}

void RecordRegisteredName(const char* name)
{
    // Copies the text, so the list does not depend on how long the caller keeps the name.
    RegisteredNames().push_back(name);
}

TEST_F(ScriptCacheMessages, TheRegistrationHookGetsTheAttributedInstanceMethodsInNameOrder)
{
    // Set before the class is held, because the names are reported while its cache is built.
    SetScriptMethodRegistrationHook(&RecordRegisteredName);
    Hold(Game("RpcBehaviour"));
    EXPECT_EQ(RegisteredNames(), (std::vector<std::string>{"Alpha", "Sync", "Zeta"}));

    // Taken from the registry: no second build, no second call.
    Hold(Game("RpcBehaviour"));
    // The first Hold is still in force and keeps the cache registered. Without it the class would
    // be built again and the list would grow to six.
    EXPECT_EQ(RegisteredNames().size(), 3u);

    RegisteredNames().clear();
    // Null takes the hook off, which also keeps later tests from reporting into this list.
    SetScriptMethodRegistrationHook(nullptr);
    Hold(Game("RpcBase"));
    EXPECT_TRUE(RegisteredNames().empty());
}

TEST(ScriptLoadErrors, EachInvalidTypeHasItsTextAndValidTypesNone)
{
    // A null and an empty class name both appear as 'Unknown'. The text for a missing script names
    // no class at all. Valid types, the undecided type and a number without a text give an empty
    // string, not null.
    const struct
    {
        int32_t type;
        const char* className;
        const char* text;
    } cases[] = {
        {kScriptTypeClassNotFound, "Player", "The referenced script on this Behaviour is missing!"},
        {kScriptTypeGeneric, "Pool`1", "The class named 'Pool`1' is generic. Generic DurnexBehaviours are not supported!"},
        {kScriptTypeAbstract, "Base", "The class named 'Base' is abstract. The script class can't be abstract!"},
        {kScriptTypeNotDerived, "Helper", "The class named 'Helper' is not derived from DurnexBehaviour or ScriptableObject!"},
        {kScriptTypeNotDerived, "", "The class named 'Unknown' is not derived from DurnexBehaviour or ScriptableObject!"},
        {kScriptTypeAbstract, nullptr, "The class named 'Unknown' is abstract. The script class can't be abstract!"},
        {kScriptTypeBehaviour, "Player", ""},
        {kScriptTypeScriptableObject, "Settings", ""},
        {kScriptTypeUndecided, "Player", ""},
        {-3, "Player", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(ScriptLoadErrorMessage(c.type, c.className).c_str()), c.text) << c.type;
}

TEST(ScriptLoadErrors, OnlyBehavioursAndScriptableObjectsAreValid)
{
    // Goes past the valid pair on both sides, so 2 and 3 must be refused just like the negative
    // types.
    for (int32_t type = -8; type <= 3; ++type)
        EXPECT_EQ(IsValidScriptType(type), type == 0 || type == 1) << type;
}
} // namespace
