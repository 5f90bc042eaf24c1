// Script-call wrappers: resolve once by lookup name, keep the entry, and
// raise a missing-method exception for a call that is not registered.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Platform/ScriptRuntime/StaticDataExclusion.h"
#include "Runtime/Core/TestSupport/LogCapture.h"
#include "Runtime/Durnex/InternalCallManifest.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/ScriptCall.h"

namespace ScriptCallTests
{
namespace
{
// Registers small native functions under made-up call names and calls them through ScriptCall
// wrappers, checking which function runs and which exception comes back. The table of registered
// calls outlives a single test, so the tests that register functions use names of their own.
// Registering another function under a name already used replaces the first, and the tests lean on
// this to tell a kept entry from a fresh lookup. The wrapper s_SharedAdd and the g_ variables are
// also shared by the whole file.
struct Vector3
{
    float x, y, z;
};

int Add(int a, int b)
{
    return a + b;
}
// Same signature as Add but another result, so the answer tells which body ran: for 2 and 3, Add
// gives 5 and this gives -1.
int Subtract(int a, int b)
{
    return a - b;
}
int Seven()
{
    return 7;
}
// When false, GetPosition leaves its output untouched, which makes the caller's initial value
// visible.
bool g_WriteValue = true;
int g_SetterCalls = 0;
Vector3 g_SetterSaw{};
void GetPosition(System::Object*, Vector3* out)
{
    if (g_WriteValue)
        *out = Vector3{1.5f, -2.0f, 3.25f};
}
void SetPosition(System::Object*, Vector3* value)
{
    ++g_SetterCalls;
    // Copied before the argument is overwritten, so the test sees what was passed in.
    g_SetterSaw = *value;
    value->x = 100.0f; // the caller's own value must not change
}
// Has no return because it leaves only through the exception.
int RaiseArgument(int value)
{
    ThrowArgumentException("bad value %d", value);
}

class ScriptCallTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() {}
    // Runs before every test and has no matching stop, so starting the runtime again has to
    // succeed as well.
    void SetUp() override { ASSERT_NE(StartScriptingRuntime("Script API Tests"), nullptr); }

    // Calls and returns the script exception it raised; null when none.
    template<class Call>
    static System::Exception* RaisedBy(Call&& call)
    {
        // Only the wrapper of script exceptions is caught; any other C++ exception goes on to the
        // test framework and fails the test.
        try
        {
            call();
        }
        catch (const DurnexExceptionWrapper& wrapper)
        {
            return wrapper.Exception();
        }
        return nullptr;
    }
    // Gives "Namespace.Name". The exception must not be null, so tests assert that before they
    // call this.
    static std::string ClassOf(System::Exception* exception)
    {
        ScriptClass klass = ScriptObjectClass(exception);
        return std::string(ScriptClassNamespace(klass)) + "." + ScriptClassName(klass);
    }
    static std::string MessageOf(System::Exception* exception) { return ScriptExceptionMessage(exception).c_str(); }
};

// A static object, so it is built before any test has started the runtime; that works because the
// lookup waits for the first call. Once resolved, its slot keeps the entry for the rest of the
// process.
ScriptCall<int(int, int)> s_SharedAdd("OrvelEngine.TestCalls::Add(System.Int32,System.Int32)");
int OwnBody(int a, int b)
{
    return s_SharedAdd(a, b);
}
// Stands for a second function that goes through the same wrapper; the fixed 1 makes its sums easy
// to tell apart, as 4 gives 5.
int PublicMemberInline(int a)
{
    return s_SharedAdd(a, 1);
}
} // namespace

TEST_F(ScriptCallTest, FirstCallResolvesAndLaterCallsKeepTheEntry)
{
    // Registered without a parameter list, while the wrapper's lookup name has one; the lookup has
    // to bring the two together.
    RegisterInternalCall("OrvelEngine.TestCalls::Combine", &Add);
    ScriptCall<int(int, int)> call("OrvelEngine.TestCalls::Combine(System.Int32,System.Int32)");
    EXPECT_FALSE(call.IsResolved());
    EXPECT_EQ(call(2, 3), 5);
    EXPECT_TRUE(call.IsResolved());
    // The table changes, the slot does not: it never asks again.
    RegisterInternalCall("OrvelEngine.TestCalls::Combine", &Subtract);
    EXPECT_EQ(call(2, 3), 5);
    ScriptCall<int(int, int)> fresh("OrvelEngine.TestCalls::Combine(System.Int32,System.Int32)");
    // A new wrapper has an empty slot and asks the table, which now holds Subtract: 2 - 3 = -1. So
    // the replacement did take effect, and the 5 above came from the kept entry.
    EXPECT_EQ(fresh(2, 3), -1);
}

TEST_F(ScriptCallTest, EveryBodyOfOneCallSharesItsSlot)
{
    RegisterInternalCall("OrvelEngine.TestCalls::Add", &Add);
    // Makes sure the shared slot is resolved to Add before the table changes on the next line.
    EXPECT_EQ(OwnBody(4, 5), 9);
    RegisterInternalCall("OrvelEngine.TestCalls::Add", &Subtract);
    // Subtract would give 4 - 1 = 3 here, so 5 shows that Add still runs.
    EXPECT_EQ(PublicMemberInline(4), 5); // still the entry the other body resolved
    EXPECT_EQ(s_SharedAdd.GetEntry(), &Add);
}

TEST_F(ScriptCallTest, AnUnregisteredCallRaisesMissingMethodNamingItAndResolvesOnceRegistered)
{
    ScriptCall<int()> call("OrvelEngine.TestCalls::get_seven()");
    System::Exception* raised = RaisedBy([&] { call(); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(ClassOf(raised), "System.MissingMethodException");
    EXPECT_NE(MessageOf(raised).find("OrvelEngine.TestCalls::get_seven()"), std::string::npos) << MessageOf(raised);
    // A failed lookup must not be remembered; this is what lets the same wrapper work once the
    // call is registered further down.
    EXPECT_FALSE(call.IsResolved());
    // Still missing: raised again, never a call through an empty slot.
    EXPECT_NE(RaisedBy([&] { call(); }), nullptr);
    RegisterInternalCall("OrvelEngine.TestCalls::get_seven", &Seven);
    EXPECT_EQ(call(), 7);
    EXPECT_TRUE(call.IsResolved());
}

// The frameless form a hot wrapper uses resolves, keeps and refuses exactly
// as the call operator does, and both share the one slot.
TEST_F(ScriptCallTest, TheFramelessFormResolvesKeepsAndRaisesAsTheCallOperator)
{
    ScriptCall<int(int, int)> call("OrvelEngine.TestCalls::Frameless(System.Int32,System.Int32)");
    // Made first on an empty slot, so the frameless path itself has to notice the missing body and
    // not rely on the call operator having checked.
    System::Exception* raised = RaisedBy([&] { call.CallWithoutFrame(2, 3); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(ClassOf(raised), "System.MissingMethodException");
    EXPECT_NE(MessageOf(raised).find("OrvelEngine.TestCalls::Frameless(System.Int32,System.Int32)"), std::string::npos)
        << MessageOf(raised);
    EXPECT_FALSE(call.IsResolved()) << "a missing body leaves the slot empty";

    RegisterInternalCall("OrvelEngine.TestCalls::Frameless", &Add);
    EXPECT_EQ(call.CallWithoutFrame(2, 3), 5) << "the first call resolves and calls on";
    EXPECT_TRUE(call.IsResolved());
    // From here a new lookup would give 2 - 3 = -1, so both results of 5 below prove that the slot
    // was used.
    RegisterInternalCall("OrvelEngine.TestCalls::Frameless", &Subtract);
    EXPECT_EQ(call.CallWithoutFrame(2, 3), 5) << "later calls keep the entry";
    EXPECT_EQ(call(2, 3), 5) << "the call operator reads the same slot";
    EXPECT_EQ(call.GetEntry(), &Add);
}

// A body registered under one signature and called under another is never
// called: the first call logs both signatures and raises as for an unbound
// call, every later one too, until a body of the wrapper's own signature is
// registered.
TEST_F(ScriptCallTest, ACallOfAnotherSignatureThanItsBodyRaisesMissingMethodAndLogsBoth)
{
    RegisterInternalCall("OrvelEngine.TestCalls::Mismatched", &Add);
    ScriptCall<float(int, int)> call("OrvelEngine.TestCalls::Mismatched(System.Int32,System.Int32)");
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        // A new capture for each attempt, so the second call must log the mismatch itself and
        // cannot pass on the first one's message.
        const TestSupport::LogCapture log;
        System::Exception* raised = RaisedBy([&] { call(2, 3); });
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(ClassOf(raised), "System.MissingMethodException");
        EXPECT_NE(MessageOf(raised).find("OrvelEngine.TestCalls::Mismatched(System.Int32,System.Int32)"), std::string::npos)
            << MessageOf(raised);
        EXPECT_TRUE(log.HasError("The script call OrvelEngine.TestCalls::Mismatched(System.Int32,System.Int32) is registered as "
                                 "int(int, int) but called as float(int, int)"))
            << ::testing::PrintToString(log.Errors());
        EXPECT_FALSE(call.IsResolved());
    }
    // The plus sign turns the lambda into a plain function pointer, whose type float(int, int) is
    // the signature recorded. 3 / 4 is 0.75, which a float holds exactly, so comparing with == is
    // fine.
    RegisterInternalCall("OrvelEngine.TestCalls::Mismatched", +[](int a, int b) { return float(a) / float(b); });
    EXPECT_EQ(call(3, 4), 0.75f);
}

// Every wrapper is on the list of living wrappers with what it declared,
// and leaves it when it goes.
TEST_F(ScriptCallTest, EachWrapperIsListedWithItsLookupNameAndSignatureWhileItLives)
{
    // Counts the living wrappers that match both the name and the signature void(System::Object*,
    // Vector3*); each comparison adds 0 or 1.
    auto listed = [](const char* lookupName) {
        size_t count = 0;
        for (const ScriptCallSite::Declaration& wrapper : ScriptCallSite::Living())
            count += std::string(wrapper.lookupName) == lookupName &&
                     wrapper.signature == Durnex::NativeSignatureOf<void(System::Object*, Vector3*)>();
        return count;
    };
    EXPECT_EQ(listed("OrvelEngine.TestCalls::Listed(OrvelEngine.Vector3&)"), 0u);
    {
        ScriptCall<void(System::Object*, Vector3*)> call("OrvelEngine.TestCalls::Listed(OrvelEngine.Vector3&)");
        EXPECT_EQ(listed("OrvelEngine.TestCalls::Listed(OrvelEngine.Vector3&)"), 1u);
    }
    EXPECT_EQ(listed("OrvelEngine.TestCalls::Listed(OrvelEngine.Vector3&)"), 0u);
    // The name is on the list, but with the signature int(int, int), so a match on the name alone
    // would wrongly give 1.
    EXPECT_EQ(listed(s_SharedAdd.LookupName()), 0u); // another signature
    size_t shared = 0;
    for (const ScriptCallSite::Declaration& wrapper : ScriptCallSite::Living())
        shared += wrapper.lookupName == s_SharedAdd.LookupName() && wrapper.signature == Durnex::NativeSignatureOf<int(int, int)>();
    // One entry although two functions call through it: the list counts wrappers, not callers.
    EXPECT_EQ(shared, 1u);
}

TEST_F(ScriptCallTest, ManifestCallsWithoutABuiltBodyRaiseMissingMethod)
{
    RegisterAllInternalCalls();
    const char* lookups[] = {
        "OrvelEngine.Transform::INTERNAL_get_position(OrvelEngine.Vector3&)",
        "OrvelEngine.GameObject::get_transform()",
        "OrvelEngine.Object::Destroy(OrvelEngine.Object,System.Single)",
        "OrvelEngine.SocialPlatforms.GameCenter.GameCenterPlatform::Internal_Authenticate()",
    };
    for (const char* lookup : lookups)
    {
        // The manifest stores names without parameters, so the text is cut at the bracket:
        // "OrvelEngine.GameObject::get_transform()" becomes
        // "OrvelEngine.GameObject::get_transform".
        const std::string registered = std::string(lookup).substr(0, std::string(lookup).find('('));
        ASSERT_GE(FindInternalCallManifestIndex(registered), 0) << registered;
        if (ResolveInternalCallEntry(lookup) != nullptr)
            continue; // built since: its wrapper resolves instead
        // The signature void() can serve for every name in the list, as no body is registered that
        // it could be compared with.
        ScriptCall<void()> call(lookup);
        System::Exception* raised = RaisedBy([&] { call(); });
        ASSERT_NE(raised, nullptr) << lookup;
        EXPECT_EQ(ClassOf(raised), "System.MissingMethodException");
        EXPECT_NE(MessageOf(raised).find(lookup), std::string::npos) << MessageOf(raised);
    }
}

TEST_F(ScriptCallTest, ValuePropertiesTravelByAddressOfAZeroFilledLocal)
{
    RegisterInternalCall("OrvelEngine.TestCalls::INTERNAL_get_position", &GetPosition);
    RegisterInternalCall("OrvelEngine.TestCalls::INTERNAL_set_position", &SetPosition);
    ScriptCall<void(System::Object*, Vector3*)> getter("OrvelEngine.TestCalls::INTERNAL_get_position(OrvelEngine.Vector3&)");
    ScriptCall<void(System::Object*, Vector3*)> setter("OrvelEngine.TestCalls::INTERNAL_set_position(OrvelEngine.Vector3&)");

    g_WriteValue = true;
    // The null object is fine here because GetPosition ignores its first parameter.
    Vector3 got = CallValueGetter(getter, static_cast<System::Object*>(nullptr));
    EXPECT_EQ(got.x, 1.5f);
    EXPECT_EQ(got.y, -2.0f);
    EXPECT_EQ(got.z, 3.25f);
    // The second read goes through the same getter with nothing written. Zeros show that the local
    // is cleared on each call and does not keep 1.5, -2 and 3.25 from the first.
    g_WriteValue = false;
    got = CallValueGetter(getter, static_cast<System::Object*>(nullptr));
    EXPECT_EQ(got.x, 0.0f);
    EXPECT_EQ(got.y, 0.0f);
    EXPECT_EQ(got.z, 0.0f);

    const Vector3 value{4.0f, 5.0f, 6.0f};
    CallValueSetter(setter, static_cast<System::Object*>(nullptr), value);
    EXPECT_EQ(g_SetterCalls, 1);
    EXPECT_EQ(g_SetterSaw.x, 4.0f);
    EXPECT_EQ(g_SetterSaw.z, 6.0f);
    // SetPosition wrote 100 through its pointer, so a 4 here means that the pointer led to a copy.
    EXPECT_EQ(value.x, 4.0f);
}

TEST_F(ScriptCallTest, ExceptionsOfTheNativeSidePassThroughUnchanged)
{
    RegisterInternalCall("OrvelEngine.TestCalls::Check", &RaiseArgument);
    ScriptCall<int(int)> call("OrvelEngine.TestCalls::Check(System.Int32)");
    System::Exception* raised = RaisedBy([&] { call(42); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(ClassOf(raised), "System.ArgumentException");
    EXPECT_EQ(MessageOf(raised), "bad value 42");
    // Separates this case from a missing method: the slot stays filled even though the call it led
    // to raised.
    EXPECT_TRUE(call.IsResolved()); // the entry was found; the raise came from it
}

TEST_F(ScriptCallTest, RacingFirstCallsAllReachTheSameEntry)
{
    RegisterInternalCall("OrvelEngine.TestCalls::Race", &Add);
    ScriptCall<int(int, int)> call("OrvelEngine.TestCalls::Race(System.Int32,System.Int32)");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
    {
        // The thread number is captured by value because the loop goes on changing t; the rest is
        // captured by reference and must outlive the threads.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 1000; ++i)
            {
                // Failures are only counted here and checked once on the main thread. A call
                // through a half-written slot would give a wrong sum or crash among the 8000
                // calls.
                if (call(t, i) != t + i)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(call.GetEntry(), &Add);
}

SCRIPT_CALL_SLOT ScriptCall<int(int, int)> s_SlotAdd("OrvelEngine.TestCalls::SlotAdd(System.Int32,System.Int32)");
// The linker defines these two symbols as the bounds of the section orvel_script_calls. Being
// weak, they become null instead of failing the link when there is no such section, which is what
// the first assertion of the test looks for.
extern "C" char __start_orvel_script_calls[] __attribute__((weak));
extern "C" char __stop_orvel_script_calls[] __attribute__((weak));

// The wrappers' section is left out of the collector's scan: a wrapper
// marked as a slot lies in it, and a range inside it is refused as one
// overlapping a range already excluded.
TEST_F(ScriptCallTest, SlotWrappersLieInTheSectionTheCollectorLeavesOut)
{
    const char* slot = reinterpret_cast<const char*>(&s_SlotAdd);
    ASSERT_NE(__start_orvel_script_calls, nullptr);
    EXPECT_GE(slot, __start_orvel_script_calls);
    // The stop symbol lies one past the last byte, so a wrapper at the very end of the section
    // reaches it exactly; hence less-or-equal.
    EXPECT_LE(slot + sizeof(s_SlotAdd), __stop_orvel_script_calls);
    const TestSupport::LogCapture log;
    // Asks for a part of the excluded range, which must be refused with one log message, whereas
    // the exact whole range below is accepted again.
    EXPECT_FALSE(Durnex::ExcludeStaticDataFromCollection(slot, slot + sizeof(s_SlotAdd)));
    EXPECT_EQ(log.CountContaining("overlapping an excluded one"), 1u);
    EXPECT_TRUE(Durnex::ExcludeStaticDataFromCollection(__start_orvel_script_calls, __stop_orvel_script_calls))
        << "the whole section is the range already declared";
}
} // namespace ScriptCallTests
