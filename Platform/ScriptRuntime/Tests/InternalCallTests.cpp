// The internal-call table and its resolver.
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include "Platform/ScriptRuntime/ScriptObject.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/TestSupport/LogCapture.h"

using namespace Durnex;

namespace
{
// The tests never call these three functions, they only compare their addresses. The different
// return values also keep a linker that folds identical functions from giving two of them one
// address.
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
// Brings a function pointer to the type that ResolveInternalCall answers with, so that the two can
// be compared directly.
const void* Address(int (*function)())
{
    return reinterpret_cast<const void*>(function);
}
// As the script side calls a body of FunctionA's type.
const void* ResolveAsIntCall(const char* name)
{
    // The signature is always int(), the type of all three functions above. In the tests that look
    // up through this helper a null result therefore means that the name was not found, not that
    // the types disagreed.
    return ResolveInternalCall(name, NativeSignatureOf<int()>());
}
} // namespace

TEST(InternalCallTest, ResolvesTheExactNameElseTheNameCutAtTheFirstParenthesis)
{
    // The first name is registered without a parameter list, Debug::Log both without and with one.
    // Looking up "OrvelEngine.Debug::Log(System.Object)" finds no exact entry, is cut to
    // "OrvelEngine.Debug::Log" and gives FunctionB, while the registered full form gives
    // FunctionC.
    AddInternalCall("OrvelEngine.Transform::INTERNAL_get_position", &FunctionA);
    AddInternalCall("OrvelEngine.Debug::Log", &FunctionB);
    AddInternalCall("OrvelEngine.Debug::Log(System.Object,System.Int32)", &FunctionC);
    // The rows that miss show that nothing but the cut is forgiven: a space before the parenthesis
    // stays in the cut name, a mere prefix does not match, and letter case counts.
    const struct
    {
        const char* lookup;
        const void* expected;
    } cases[] = {
        {"OrvelEngine.Transform::INTERNAL_get_position", Address(&FunctionA)},
        {"OrvelEngine.Transform::INTERNAL_get_position(OrvelEngine.Vector3&)", Address(&FunctionA)},
        {"OrvelEngine.Transform::INTERNAL_get_position()", Address(&FunctionA)},
        // A registration under the full lookup name wins over the cut form.
        {"OrvelEngine.Debug::Log(System.Object,System.Int32)", Address(&FunctionC)},
        {"OrvelEngine.Debug::Log(System.Object)", Address(&FunctionB)},
        {"OrvelEngine.Debug::Log", Address(&FunctionB)},
        // Cut at the first parenthesis only.
        {"OrvelEngine.Debug::Log((nested))", Address(&FunctionB)},
        {"OrvelEngine.Transform::INTERNAL_get_position (OrvelEngine.Vector3&)", nullptr},
        {"OrvelEngine.Transform::INTERNAL_get", nullptr},
        {"orvelengine.debug::log", nullptr},
        {"Missing::Call", nullptr},
        {"Missing::Call(System.Int32)", nullptr},
        {"(OrvelEngine.Debug::Log)", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    // The last row looks up a null name, so the message prints a word in its place.
    for (const auto& c : cases)
        EXPECT_EQ(ResolveAsIntCall(c.lookup), c.expected) << (c.lookup != nullptr ? c.lookup : "null");
}

TEST(InternalCallTest, TwoLookupNamesOfOneMemberResolveToTheSameFunction)
{
    // One registration without a parameter list serves every overload, because both lookups are
    // cut to the same name.
    AddInternalCall("OrvelEngine.Object::Destroy", &FunctionA);
    EXPECT_EQ(ResolveAsIntCall("OrvelEngine.Object::Destroy(OrvelEngine.Object)"),
              ResolveAsIntCall("OrvelEngine.Object::Destroy(OrvelEngine.Object,System.Single)"));
    // The comparison above would also hold if both lookups gave null, so the address itself is
    // checked too.
    EXPECT_EQ(ResolveAsIntCall("OrvelEngine.Object::Destroy(OrvelEngine.Object)"), Address(&FunctionA));
}

// Shows that registration works before the runtime starts, which only a
// process that never started it can.
TEST(InternalCallIsolatedTest, ASecondRegistrationReplacesTheFirst)
{
    // Both functions have the type int(), so the signature fits either of them and the address
    // alone shows which registration the table holds.
    AddInternalCall("OrvelEngine.Time::get_time", &FunctionA);
    AddInternalCall("OrvelEngine.Time::get_time", &FunctionB);
    EXPECT_EQ(ResolveAsIntCall("OrvelEngine.Time::get_time()"), Address(&FunctionB));
    // Registration needs no started runtime and logs nothing.
    EXPECT_FALSE(IsStarted());
}

namespace SignatureTestTypes
{
struct EngineVector
{
    float x, y, z;
};
struct ScriptVector
{
    // Names the engine type this one stands for. The signature match relies on this name, not on
    // the equal layout: UndeclaredVector has the same three floats and is refused.
    typedef EngineVector NativeValueType;
    float x, y, z;
};
// A rotation and a colour: equal in size and alignment, never one another.
struct EngineQuaternion
{
    float x, y, z, w;
};
struct EngineColor
{
    float r, g, b, a;
};
struct ScriptQuaternion
{
    typedef EngineQuaternion NativeValueType;
    float x, y, z, w;
};
struct ScriptColor
{
    typedef EngineColor NativeValueType;
    float r, g, b, a;
};
// Laid out like the engine's vector, but naming no type it stands for.
struct UndeclaredVector
{
    float x, y, z;
};
// The fixed underlying type matters: a body of type Mode(int32_t) is expected to accept a call
// made as int32_t(Mode).
enum class Mode : int32_t
{
    kOff
};
// A class of script code, as a wrapper may name its receiver.
class ScriptThing : public System::Object
{
};

// A body of each function type.
template<class Function>
struct Body;
// Splits a function type into result and parameters, so that Body<void(float)>::Call is a function
// of exactly the type void(float). The primary template stays undefined, and anything but a plain
// function type fails to compile.
template<class R, class... Args>
struct Body<R(Args...)>
{
    static R Call(Args...)
    {
        // A void body has nothing to return; any other returns a value-initialised result.
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
};
} // namespace SignatureTestTypes

TEST(InternalCallSignatureTest, TheTextNamesTheTypesAsWritten)
{
    using namespace SignatureTestTypes;
    EXPECT_STREQ(NativeSignatureOf<int()>()->text, "int()");
    // The text keeps what matching overlooks: the const of a pointer here, and the enum's own name
    // below, although an enum passes for its underlying type.
    EXPECT_STREQ((NativeSignatureOf<void(System::Object*, const EngineVector*)>()->text),
                 "void(System::Object*, const SignatureTestTypes::EngineVector*)");
    EXPECT_STREQ((NativeSignatureOf<Mode(System::String*, float, bool)>()->text),
                 "SignatureTestTypes::Mode(System::String*, float, bool)");
    // One constant per type.
    EXPECT_EQ(NativeSignatureOf<int(float)>(), NativeSignatureOf<int(float)>());
}

// A body registered under one signature and resolved under another: only a
// call that passes and answers its values as the body takes them reaches it.
TEST(InternalCallSignatureTest, ABodyIsHandedOnlyToACallOfItsOwnSignature)
{
    using namespace SignatureTestTypes;
    // Value types match by the engine type they name. ScriptQuaternion* reaches a body taking
    // const EngineQuaternion*, whereas ScriptColor*, also four floats, names EngineColor and is
    // refused. References match in a looser way: a script class passes where the body takes
    // System::Object*, but a body taking System::String* accepts neither a plain object nor a
    // script class.
    const struct
    {
        const char* what;
        // Made from the function pointer alone; it carries both the address and the signature
        // deduced from the pointer's type, and the loop below reads both.
        InternalCallBody registered;
        const NativeSignature* called;
        // True if the lookup must give the body's address, false if it must give null and log an
        // error.
        bool reached;
    } cases[] = {
        {"same type", &Body<int()>::Call, NativeSignatureOf<int()>(), true},
        {"another result", &Body<int()>::Call, NativeSignatureOf<float()>(), false},
        {"bool for an int", &Body<int32_t()>::Call, NativeSignatureOf<bool()>(), false},
        {"another parameter", &Body<void(float)>::Call, NativeSignatureOf<void(int32_t)>(), false},
        {"parameters swapped", &Body<void(int32_t, float)>::Call, NativeSignatureOf<void(float, int32_t)>(), false},
        {"one parameter more", &Body<void(System::Object*)>::Call, NativeSignatureOf<void(System::Object*, bool)>(), false},
        {"a string for an object", &Body<void(System::String*)>::Call, NativeSignatureOf<void(System::Object*)>(), false},
        {"a typed array for an array", &Body<void(System::Array*)>::Call, NativeSignatureOf<void(Durnex::Array<int32_t>*)>(),
         true},
        {"each side's own value type", &Body<void(System::Object*, const EngineVector*)>::Call,
         NativeSignatureOf<void(System::Object*, ScriptVector*)>(), true},
        {"a value type of another size", &Body<void(System::Object*, EngineVector*)>::Call,
         NativeSignatureOf<void(System::Object*, ScriptQuaternion*)>(), false},
        {"each side's own rotation", &Body<void(System::Object*, const EngineQuaternion*)>::Call,
         NativeSignatureOf<void(System::Object*, ScriptQuaternion*)>(), true},
        {"a colour for a rotation", &Body<void(System::Object*, const EngineQuaternion*)>::Call,
         NativeSignatureOf<void(System::Object*, ScriptColor*)>(), false},
        {"the engine's colour for its rotation", &Body<void(System::Object*, EngineQuaternion*)>::Call,
         NativeSignatureOf<void(System::Object*, EngineColor*)>(), false},
        {"a rotation answered for a colour", &Body<EngineColor(System::Object*)>::Call,
         NativeSignatureOf<ScriptQuaternion(System::Object*)>(), false},
        {"a colour answered as a colour", &Body<EngineColor(System::Object*)>::Call,
         NativeSignatureOf<ScriptColor(System::Object*)>(), true},
        {"a value type naming no engine type", &Body<void(EngineVector*)>::Call,
         NativeSignatureOf<void(UndeclaredVector*)>(), false},
        {"a value for its address", &Body<void(EngineVector*)>::Call, NativeSignatureOf<void(ScriptVector)>(), false},
        {"an enum for its underlying type", &Body<Mode(int32_t)>::Call, NativeSignatureOf<int32_t(Mode)>(), true},
        {"a script class for an object", &Body<void(System::Object*)>::Call, NativeSignatureOf<void(ScriptThing*)>(), true},
        {"a script class for a string", &Body<void(System::String*)>::Call, NativeSignatureOf<void(ScriptThing*)>(), false},
    };
    for (const auto& c : cases)
    {
        // Every row registers under this one name and relies on the new body replacing the
        // previous row's.
        AddInternalCall("OrvelEngine.SignatureTest::Call", c.registered);
        // Created anew for each row, right before the lookup, so that the errors checked below
        // belong to this row.
        const TestSupport::LogCapture log;
        // The parameter list in the name only takes part in finding the entry. It says
        // System.Int32 in every row, even for a body of type int(), and is not compared with the
        // signature.
        const void* resolved = ResolveInternalCall("OrvelEngine.SignatureTest::Call(System.Int32)", c.called);
        EXPECT_EQ(resolved, c.reached ? c.registered.function : nullptr) << c.what;
        if (c.reached)
        {
            EXPECT_EQ(log.Errors().size(), 0u) << c.what;
            continue;
        }
        // The message quotes the full lookup name, not the cut one, followed by both signature
        // texts. For the row "another result" it ends in "registered as int() but called as
        // float()".
        EXPECT_TRUE(log.HasError(std::string("The script call OrvelEngine.SignatureTest::Call(System.Int32) is registered as ") +
                                 c.registered.signature->text + " but called as " + c.called->text))
            << c.what;
        // What the table holds is unchanged: a call of the body's own type still reaches it.
        EXPECT_EQ(ResolveInternalCall("OrvelEngine.SignatureTest::Call", c.registered.signature), c.registered.function)
            << c.what;
    }
}

TEST(InternalCallSignatureTest, AnUnknownNameLogsNothing)
{
    const TestSupport::LogCapture log;
    EXPECT_EQ(ResolveInternalCall("OrvelEngine.SignatureTest::Missing", NativeSignatureOf<int()>()), nullptr);
    // An unknown name and a refused signature both give null; only the log tells them apart. Count
    // is used here rather than Errors, so that the check is not limited to errors.
    EXPECT_EQ(log.Count(), 0u);
}
