/*
 * Registers ObjectStack with the script runtime as a child of the library's Stack, together with
 * its no-argument constructor.
 */
#include "ScriptAPI/ObjectStack.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
void RegisterObjectStackClass(Durnex::Image* image)
{
    Durnex::ClassBuilder<ObjectStack>(image, "OrvelEngine", "ObjectStack")
        .Parent<System::Collections::Stack>()
        .Constructor<&ObjectStack::ctor>()
        .Build();
}
} // namespace OrvelEngine
