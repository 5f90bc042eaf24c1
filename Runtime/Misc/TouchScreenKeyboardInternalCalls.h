#pragma once
#include <cstdint>

// The script's argument record of the keyboard's constructor helper, in the
// script class's field order; the script side's record names it as the type
// it is passed as.
struct TouchScreenKeyboardConstructorArguments
{
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

// Binds the native bodies of the OrvelEngine.TouchScreenKeyboard script
// calls to the engine's keyboard records and the shell's keyboard.
void RegisterTouchScreenKeyboardInternalCalls();
