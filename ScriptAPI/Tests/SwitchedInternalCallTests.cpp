// A test double's switch over one script call: a wrapper that resolved the
// call once reaches the double while it is on and the replaced body while
// it is off, whichever of the two was in force at the first use.
#include <gtest/gtest.h>
#include <string>
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/TestSupport/SwitchedInternalCall.h"

namespace
{
int EngineTwice(int value)
{
    return 2 * value;
}
int EngineThrice(int value)
{
    return 3 * value;
}

bool s_DoubleOn = false;
int s_DoubleCalls = 0;
bool DoubleOn()
{
    return s_DoubleOn;
}
int NegatesScale(int value)
{
    ++s_DoubleCalls;
    return -value;
}
int NegatesAgain(int value)
{
    return -value;
}
// A counting double: passes the call on to what it replaced.
int s_Counted = 0;
int CountsAndPassesOn(int value)
{
    ++s_Counted;
    return SwitchedInternalCall<&CountsAndPassesOn>::CallReplaced(value);
}
// Two counting doubles of one call name, each with its own switch.
bool s_FirstOn = false;
bool s_SecondOn = false;
int s_FirstCounted = 0;
int s_SecondCounted = 0;
bool FirstOn()
{
    return s_FirstOn;
}
bool SecondOn()
{
    return s_SecondOn;
}
int FirstCountsAndPassesOn(int value)
{
    ++s_FirstCounted;
    return SwitchedInternalCall<&FirstCountsAndPassesOn>::CallReplaced(value);
}
int SecondCountsAndPassesOn(int value)
{
    ++s_SecondCounted;
    return SwitchedInternalCall<&SecondCountsAndPassesOn>::CallReplaced(value);
}
int NeverRegistered(int value)
{
    return value;
}
int AddedAtLoad(int value)
{
    return value + 1;
}
// Added as a double's header adds its switches: at load, once per process.
constexpr const char* kAddedAtLoadName = "OrvelEngine.SwitchTest::AddedAtLoad";
void InstallAddedAtLoad()
{
    SwitchedInternalCall<&AddedAtLoad>::Install(kAddedAtLoadName, &DoubleOn);
}
const bool s_AddedAtLoad = InternalCallSwitches::Add(&InstallAddedAtLoad);

class SwitchedInternalCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(StartScriptingRuntime("Script API Tests"), nullptr);
        s_DoubleOn = false;
        s_DoubleCalls = 0;
        s_Counted = 0;
    }
    // The table the tests registered in goes with the runtime: the next
    // test starts from the engine's bodies alone.
    void TearDown() override
    {
        s_DoubleOn = false;
        StopScriptingRuntime();
    }

    template<class Call>
    static std::string RaisedClass(Call&& call)
    {
        try
        {
            call();
        }
        catch (const DurnexExceptionWrapper& wrapper)
        {
            ScriptClass klass = ScriptObjectClass(wrapper.Exception());
            return std::string(ScriptClassNamespace(klass)) + "." + ScriptClassName(klass);
        }
        return "";
    }
};
} // namespace

TEST_F(SwitchedInternalCallTest, AWrapperResolvedOnceFollowsTheSwitchBothWays)
{
    RegisterInternalCall("OrvelEngine.SwitchTest::Scale", &EngineTwice);
    SwitchedInternalCall<&NegatesScale>::Install("OrvelEngine.SwitchTest::Scale", &DoubleOn);
    ScriptCall<int(int)> call("OrvelEngine.SwitchTest::Scale(System.Int32)");
    EXPECT_EQ(call(5), 10) << "off: the engine's body";
    EXPECT_EQ(call.GetEntry(), reinterpret_cast<int (*)(int)>(const_cast<void*>(SwitchedInternalCall<&NegatesScale>::Address())));
    s_DoubleOn = true;
    EXPECT_EQ(call(5), -5) << "on: the double, through the entry resolved while it was off";
    EXPECT_EQ(s_DoubleCalls, 1);
    s_DoubleOn = false;
    EXPECT_EQ(call(5), 10);
    EXPECT_EQ(s_DoubleCalls, 1);
}

TEST_F(SwitchedInternalCallTest, InstalledAgainAfterTheEngineRegistersItKeepsTheNewBodyNotItself)
{
    RegisterInternalCall("OrvelEngine.SwitchTest::Again", &EngineTwice);
    SwitchedInternalCall<&NegatesAgain>::Install("OrvelEngine.SwitchTest::Again", &DoubleOn);
    SwitchedInternalCall<&NegatesAgain>::Install("OrvelEngine.SwitchTest::Again", &DoubleOn);
    ScriptCall<int(int)> call("OrvelEngine.SwitchTest::Again(System.Int32)");
    EXPECT_EQ(call(4), 8) << "a second install does not take itself for the engine's body";
    // The next engine start registers its body again, then the switch goes back over it.
    RegisterInternalCall("OrvelEngine.SwitchTest::Again", &EngineThrice);
    SwitchedInternalCall<&NegatesAgain>::Install("OrvelEngine.SwitchTest::Again", &DoubleOn);
    EXPECT_EQ(call(4), 12);
}

TEST_F(SwitchedInternalCallTest, ABodyRegisteredOverTheSwitchIsWhatTheOffSwitchCalls)
{
    SwitchedInternalCall<&CountsAndPassesOn>::Install("OrvelEngine.SwitchTest::Over", &DoubleOn);
    ScriptCall<int(int)> call("OrvelEngine.SwitchTest::Over(System.Int32)");
    s_DoubleOn = true;
    EXPECT_EQ(RaisedClass([&] { call(1); }), "System.MissingMethodException") << "nothing to pass on to yet";
    EXPECT_EQ(s_Counted, 1);
    // Registered later, as the engine's start-up does over a switch a test installed first.
    RegisterInternalCall("OrvelEngine.SwitchTest::Over", &EngineThrice);
    EXPECT_EQ(call(2), 6) << "counted and passed on";
    EXPECT_EQ(s_Counted, 2);
    s_DoubleOn = false;
    EXPECT_EQ(call(3), 9);
    EXPECT_EQ(s_Counted, 2);
}

// Two doubles of one name, installed at every start as InstallAll does and
// installed again within one start: the chain stays second, first, engine.
// (Installed again, each had taken the other for the body it replaced: off,
// the call went round between the two switches until the stack ran out.)
TEST_F(SwitchedInternalCallTest, TwoDoublesOfOneNameChainDownToTheEnginesBodyHoweverOftenInstalled)
{
    constexpr const char* kName = "OrvelEngine.SwitchTest::Shared";
    s_FirstOn = s_SecondOn = false;
    s_FirstCounted = s_SecondCounted = 0;
    auto installBoth = [&] {
        SwitchedInternalCall<&FirstCountsAndPassesOn>::Install(kName, &FirstOn);
        SwitchedInternalCall<&SecondCountsAndPassesOn>::Install(kName, &SecondOn);
    };
    RegisterInternalCall(kName, &EngineTwice);
    installBoth();
    installBoth();
    ScriptCall<int(int)> call("OrvelEngine.SwitchTest::Shared(System.Int32)");
    EXPECT_EQ(call(5), 10) << "both off: the engine's body";
    EXPECT_EQ(s_FirstCounted + s_SecondCounted, 0);
    s_FirstOn = true;
    EXPECT_EQ(call(5), 10);
    EXPECT_EQ(s_FirstCounted, 1);
    s_SecondOn = true;
    EXPECT_EQ(call(5), 10);
    EXPECT_EQ(s_FirstCounted, 2);
    EXPECT_EQ(s_SecondCounted, 1);

    // The next start registers the engine's body again: both go back over it.
    s_FirstOn = s_SecondOn = false;
    RegisterInternalCall(kName, &EngineThrice);
    installBoth();
    installBoth();
    EXPECT_EQ(call(5), 15);
    s_SecondOn = true;
    EXPECT_EQ(call(5), 15);
    EXPECT_EQ(s_SecondCounted, 2);
    EXPECT_EQ(s_FirstCounted, 2);
    s_FirstOn = s_SecondOn = false;
}

TEST_F(SwitchedInternalCallTest, OffOverNothingRaisesMissingMethodAsAnUnregisteredCall)
{
    SwitchedInternalCall<&NeverRegistered>::Install("OrvelEngine.SwitchTest::Nothing", &DoubleOn);
    ScriptCall<int(int)> call("OrvelEngine.SwitchTest::Nothing(System.Int32)");
    EXPECT_EQ(RaisedClass([&] { call(7); }), "System.MissingMethodException");
    s_DoubleOn = true;
    EXPECT_EQ(RaisedClass([&] { EXPECT_EQ(call(7), 7); }), "");
}

TEST_F(SwitchedInternalCallTest, InstallAllPutsEverySwitchAddedAtLoadOverTheEnginesBody)
{
    ASSERT_TRUE(s_AddedAtLoad);
    RegisterInternalCall(kAddedAtLoadName, &EngineTwice); // the engine's start-up
    InternalCallSwitches::InstallAll();
    EXPECT_EQ(ResolveInternalCallEntry(kAddedAtLoadName), SwitchedInternalCall<&AddedAtLoad>::Address());
    ScriptCall<int(int)> call("OrvelEngine.SwitchTest::AddedAtLoad(System.Int32)");
    EXPECT_EQ(call(3), 6);
    s_DoubleOn = true;
    EXPECT_EQ(call(3), 4);
}
