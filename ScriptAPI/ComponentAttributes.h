#pragma once
#include "Platform/ScriptRuntime/ScriptReflection.h"

namespace Durnex
{
struct Image;
}

namespace OrvelEngine
{
using Durnex::Ref;

// The rules a script component declares on its class. The engine reads
// them through AttributeHelperEngine when it adds the component.

// Component types that must sit on the same game object.
class NeedsComponentAttribute : public System::Attribute
{
public:
    Ref<System::Type> m_Type0;
    Ref<System::Type> m_Type1;
    Ref<System::Type> m_Type2;
    // Sets the first type; the other two stay null.
    void ctor(Ref<System::Type> requiredComponent) { m_Type0 = requiredComponent; }
};

// At most one component of this class family on a game object.
class OneInstancePerObjectAttribute : public System::Attribute
{
};

// The component also runs in edit mode.
class RunsInEditModeAttribute : public System::Attribute
{
};

// Where a component sits in the add-component menu, and its order among
// the entries there; the player only keeps both.
class ComponentMenuPathAttribute : public System::Attribute
{
public:
    Ref<System::String> m_MenuPath;
    int32_t m_Order;
    void ctor(Ref<System::String> menuPath) { ctor(menuPath, 0); }
    void ctor(Ref<System::String> menuPath, int32_t order)
    {
        m_MenuPath = menuPath;
        m_Order = order;
    }
};

void RegisterComponentAttributeClasses(Durnex::Image* image);
} // namespace OrvelEngine
