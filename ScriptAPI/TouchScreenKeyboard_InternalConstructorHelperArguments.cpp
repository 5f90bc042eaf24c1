/*
 * Describes to the script runtime the five-word block that carries a new keyboard's settings.
 */
#include "ScriptAPI/TouchScreenKeyboard_InternalConstructorHelperArguments.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
void RegisterTouchScreenKeyboardArgumentsClass(Durnex::Image* image)
{
    using Arguments = TouchScreenKeyboard_InternalConstructorHelperArguments;
    // The fields are listed in the struct's order, the same order in which the keyboard
    // constructor fills them by position.
    Durnex::ClassBuilder<Arguments>(image, "OrvelEngine", "TouchScreenKeyboard_InternalConstructorHelperArguments")
        .Field("keyboardType", &Arguments::keyboardType)
        .Field("autocorrection", &Arguments::autocorrection)
        .Field("multiline", &Arguments::multiline)
        .Field("secure", &Arguments::secure)
        .Field("alert", &Arguments::alert)
        .Build();
}
} // namespace OrvelEngine
