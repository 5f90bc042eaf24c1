#pragma once
#include <cstdint>
#include "ScriptAPI/Object.h"

namespace OrvelEngine
{
// OrvelEngine.NameAndFlags: a name with a set of flag bits.
struct NameAndFlags
{
    Ref<System::String> m_Name;
    int32_t m_Flags;

    Ref<System::String> get_name() const { return m_Name; }
    bool get_flag0() const { return (m_Flags & 1) != 0; }
};

void RegisterNameAndFlagsClass(Durnex::Image* image);
} // namespace OrvelEngine
