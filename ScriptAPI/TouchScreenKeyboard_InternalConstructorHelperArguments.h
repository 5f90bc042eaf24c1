#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptTypes.h"

struct TouchScreenKeyboardConstructorArguments;

namespace OrvelEngine
{
// OrvelEngine.TouchScreenKeyboard_InternalConstructorHelperArguments: what a
// new keyboard opens with, handed to the engine by address. Flags are 1 or 0.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    // Passed to and from the engine as its TouchScreenKeyboardConstructorArguments.
    typedef ::TouchScreenKeyboardConstructorArguments NativeValueType;

    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

void RegisterTouchScreenKeyboardArgumentsClass(Durnex::Image* image);
} // namespace OrvelEngine
