/*
 * Numbers the keyboard layouts that a new keyboard can open with.
 */
#pragma once
#include <cstdint>
#include "Platform/ScriptRuntime/ScriptTypes.h"

namespace OrvelEngine
{
// OrvelEngine.TouchScreenKeyboardType: the platform's keyboard layouts.
enum class TouchScreenKeyboardType : int32_t
{
    // The engine receives these as plain numbers, so existing values must not shift.
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
};

void RegisterTouchScreenKeyboardTypeClass(Durnex::Image* image);
} // namespace OrvelEngine
