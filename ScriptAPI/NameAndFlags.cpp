/*
 * Describes a small value type to the script runtime: both fields are private, and scripts read
 * them through get_name and get_flag0, which tests only the lowest bit.
 */
#include "ScriptAPI/NameAndFlags.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"

namespace OrvelEngine
{
void RegisterNameAndFlagsClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<NameAndFlags>(image, "OrvelEngine", "NameAndFlags")
        .Field("m_Name", &NameAndFlags::m_Name, {.flags = kFieldPrivate})
        .Field("m_Flags", &NameAndFlags::m_Flags, {.flags = kFieldPrivate})
        .Method<&NameAndFlags::get_name>("get_name")
        .Method<&NameAndFlags::get_flag0>("get_flag0")
        .Build();
}
} // namespace OrvelEngine
