/*
 * Registers the keyboard layout enum with the script runtime, pairing each script name with its
 * C++ value.
 */
#include "ScriptAPI/TouchScreenKeyboardType.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
void RegisterTouchScreenKeyboardTypeClass(Durnex::Image* image)
{
    using Type = TouchScreenKeyboardType;
    // This list is kept by hand: a layout added to the enum needs a line here too.
    Durnex::ClassBuilder<Type>(image, "OrvelEngine", "TouchScreenKeyboardType")
        .Value("Default", Type::Default)
        .Value("ASCIICapable", Type::ASCIICapable)
        .Value("NumbersAndPunctuation", Type::NumbersAndPunctuation)
        .Value("URL", Type::URL)
        .Value("NumberPad", Type::NumberPad)
        .Value("PhonePad", Type::PhonePad)
        .Value("NamePhonePad", Type::NamePhonePad)
        .Value("EmailAddress", Type::EmailAddress)
        .Build();
}
} // namespace OrvelEngine
