#include "ScriptAPI/ComponentAttributes.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
void RegisterComponentAttributeClasses(Durnex::Image* image)
{
    using Durnex::ClassBuilder;
    ClassBuilder<NeedsComponentAttribute>(image, "OrvelEngine", "NeedsComponentAttribute")
        .Parent<System::Attribute>()
        .Field("m_Type0", &NeedsComponentAttribute::m_Type0)
        .Field("m_Type1", &NeedsComponentAttribute::m_Type1)
        .Field("m_Type2", &NeedsComponentAttribute::m_Type2)
        .Constructor<&NeedsComponentAttribute::ctor>()
        .Build();
    ClassBuilder<OneInstancePerObjectAttribute>(image, "OrvelEngine", "OneInstancePerObjectAttribute").Parent<System::Attribute>().Build();
    ClassBuilder<RunsInEditModeAttribute>(image, "OrvelEngine", "RunsInEditModeAttribute").Parent<System::Attribute>().Build();
}
} // namespace OrvelEngine
