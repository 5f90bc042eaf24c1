// The touch screen keyboard script calls on a script object whose first field
// holds the native record, as the script class's does.
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/Misc/TouchScreenKeyboardInternalCalls.h"

namespace
{
template<class Signature>
Signature* KeyboardCall(const char* name)
{
    const std::string lookup = std::string("OrvelEngine.TouchScreenKeyboard::") + name;
    Signature* entry = ResolveTypedInternalCall<Signature>(lookup.c_str());
    EXPECT_NE(entry, nullptr) << lookup;
    return entry;
}

class TouchScreenKeyboardScriptCallTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterTouchScreenKeyboardInternalCalls(); }
    static void TearDownTestSuite() { StopScriptingRuntime(); }
    void SetUp() override { ASSERT_NE(StartScriptingRuntime("Touch Screen Keyboard Call Tests"), nullptr); }

    // A boxed native pointer: one pointer field right after the header.
    static ScriptingObjectPtr NewKeyboardObject()
    {
        ScriptClass pointerClass = FindScriptClassInImage(ScriptRuntimeCorlib(), "System", "IntPtr");
        EXPECT_NE(pointerClass, nullptr);
        const void* none = nullptr;
        return BoxScriptValue(pointerClass, &none);
    }
    static void*& Record(ScriptingObjectPtr self)
    {
        return *reinterpret_cast<void**>(reinterpret_cast<char*>(self) + kScriptObjectHeaderSize);
    }
};

// The leak of a record made twice is reported by the address sanitizer
// build's leak check.
TEST_F(TouchScreenKeyboardScriptCallTest, ConstructingTheSameObjectAgainReplacesItsRecord)
{
    auto* construct =
        KeyboardCall<void(ScriptingObjectPtr, TouchScreenKeyboardConstructorArguments*, ScriptingStringPtr,
                          ScriptingStringPtr)>("TouchScreenKeyboard_InternalConstructorHelper");
    auto* destroy = KeyboardCall<void(ScriptingObjectPtr)>("Destroy");
    ASSERT_TRUE(construct != nullptr && destroy != nullptr);

    ScriptingObjectPtr keyboard = NewKeyboardObject();
    ASSERT_NE(keyboard, nullptr);
    TouchScreenKeyboardConstructorArguments arguments = {0, 1, 0, 0, 0};
    construct(keyboard, &arguments, NewScriptString("first"), NewScriptString(""));
    ASSERT_NE(Record(keyboard), nullptr);
    construct(keyboard, &arguments, NewScriptString("second"), NewScriptString(""));
    ASSERT_NE(Record(keyboard), nullptr);
    destroy(keyboard);
    EXPECT_EQ(Record(keyboard), nullptr);
}
} // namespace
