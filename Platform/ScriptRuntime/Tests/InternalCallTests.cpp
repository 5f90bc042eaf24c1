// The internal-call table and its resolver.
#include <gtest/gtest.h>
#include "Platform/ScriptRuntime/ScriptRuntime.h"

using namespace Durnex;

namespace
{
int FunctionA()
{
    return 1;
}
int FunctionB()
{
    return 2;
}
int FunctionC()
{
    return 3;
}
} // namespace

TEST(InternalCallTest, ResolvesTheExactNameElseTheNameCutAtTheFirstParenthesis)
{
    AddInternalCall("OrvelEngine.Transform::INTERNAL_get_position", reinterpret_cast<const void*>(&FunctionA));
    AddInternalCall("OrvelEngine.Debug::Log", reinterpret_cast<const void*>(&FunctionB));
    AddInternalCall("OrvelEngine.Debug::Log(System.Object,System.Int32)", reinterpret_cast<const void*>(&FunctionC));
    const struct
    {
        const char* lookup;
        const void* expected;
    } cases[] = {
        {"OrvelEngine.Transform::INTERNAL_get_position", reinterpret_cast<const void*>(&FunctionA)},
        {"OrvelEngine.Transform::INTERNAL_get_position(OrvelEngine.Vector3&)", reinterpret_cast<const void*>(&FunctionA)},
        {"OrvelEngine.Transform::INTERNAL_get_position()", reinterpret_cast<const void*>(&FunctionA)},
        // A registration under the full lookup name wins over the cut form.
        {"OrvelEngine.Debug::Log(System.Object,System.Int32)", reinterpret_cast<const void*>(&FunctionC)},
        {"OrvelEngine.Debug::Log(System.Object)", reinterpret_cast<const void*>(&FunctionB)},
        {"OrvelEngine.Debug::Log", reinterpret_cast<const void*>(&FunctionB)},
        // Cut at the first parenthesis only.
        {"OrvelEngine.Debug::Log((nested))", reinterpret_cast<const void*>(&FunctionB)},
        {"OrvelEngine.Transform::INTERNAL_get_position (OrvelEngine.Vector3&)", nullptr},
        {"OrvelEngine.Transform::INTERNAL_get", nullptr},
        {"orvelengine.debug::log", nullptr},
        {"Missing::Call", nullptr},
        {"Missing::Call(System.Int32)", nullptr},
        {"(OrvelEngine.Debug::Log)", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveInternalCall(c.lookup), c.expected) << (c.lookup != nullptr ? c.lookup : "null");
}

TEST(InternalCallTest, TwoLookupNamesOfOneMemberResolveToTheSameFunction)
{
    AddInternalCall("OrvelEngine.Object::Destroy", reinterpret_cast<const void*>(&FunctionA));
    EXPECT_EQ(ResolveInternalCall("OrvelEngine.Object::Destroy(OrvelEngine.Object)"),
              ResolveInternalCall("OrvelEngine.Object::Destroy(OrvelEngine.Object,System.Single)"));
    EXPECT_EQ(ResolveInternalCall("OrvelEngine.Object::Destroy(OrvelEngine.Object)"), reinterpret_cast<const void*>(&FunctionA));
}

// Shows that registration works before the runtime starts, which only a
// process that never started it can.
TEST(InternalCallIsolatedTest, ASecondRegistrationReplacesTheFirst)
{
    AddInternalCall("OrvelEngine.Time::get_time", reinterpret_cast<const void*>(&FunctionA));
    AddInternalCall("OrvelEngine.Time::get_time", reinterpret_cast<const void*>(&FunctionB));
    EXPECT_EQ(ResolveInternalCall("OrvelEngine.Time::get_time()"), reinterpret_cast<const void*>(&FunctionB));
    // Registration needs no started runtime and logs nothing.
    EXPECT_FALSE(IsStarted());
}
