/*
 * Registers two marker classes under the runtime's attribute base; neither gets fields or methods,
 * so only their presence on script code tells anything.
 */
#include "ScriptAPI/ScriptFieldAttributes.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
void RegisterScriptFieldAttributeClasses(Durnex::Image* image)
{
    using Durnex::ClassBuilder;
    ClassBuilder<SerializePrivateVariables>(image, "OrvelEngine", "SerializePrivateVariables").Parent<System::Attribute>().Build();
    ClassBuilder<HideInInspector>(image, "OrvelEngine", "HideInInspector").Parent<System::Attribute>().Build();
}
} // namespace OrvelEngine
