/*
 * Describes the attributes that a script component declares on its class to the script runtime.
 * Each builder derives its class from System::Attribute and ties the registered fields and
 * constructors to the C++ members, so an attribute's arguments land in fields that can be read
 * back later.
 */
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
    // No field or constructor is given: being present on a class is all this attribute says.
    ClassBuilder<OneInstancePerObjectAttribute>(image, "OrvelEngine", "OneInstancePerObjectAttribute").Parent<System::Attribute>().Build();
    ClassBuilder<RunsInEditModeAttribute>(image, "OrvelEngine", "RunsInEditModeAttribute").Parent<System::Attribute>().Build();
    using MenuPathOnly = void (ComponentMenuPathAttribute::*)(Ref<System::String>);
    using MenuPathAndOrder = void (ComponentMenuPathAttribute::*)(Ref<System::String>, int32_t);
    // Both constructors share one name, so the casts select each by its parameters. The path-only
    // form forwards to the other with order 0.
    ClassBuilder<ComponentMenuPathAttribute>(image, "OrvelEngine", "ComponentMenuPathAttribute")
        .Parent<System::Attribute>()
        .Field("m_MenuPath", &ComponentMenuPathAttribute::m_MenuPath, {.flags = Durnex::kFieldPrivate})
        .Field("m_Order", &ComponentMenuPathAttribute::m_Order, {.flags = Durnex::kFieldPrivate})
        .Constructor<static_cast<MenuPathOnly>(&ComponentMenuPathAttribute::ctor)>()
        .Constructor<static_cast<MenuPathAndOrder>(&ComponentMenuPathAttribute::ctor)>()
        .Build();
}
} // namespace OrvelEngine
