#pragma once
#include "Platform/ScriptRuntime/ScriptReflection.h"

namespace Durnex
{
struct Image;
}

namespace OrvelEngine
{
// The attributes of the script field serialization and the inspector that
// the scripting manager resolves at start as required attribute classes of
// "OrvelEngine" (its common classes "SerializePrivateVariables" and
// "HideInInspector").

// On a script class: every field the class declares is serialized as if it
// were public, private ones included; fields
// of its bases and of classes derived from it follow their own declaring
// class. Static, read-only and not-serialized fields stay out as ever.
// Meant for classes only; the runtime keeps no attribute usage.
class SerializePrivateVariables : public System::Attribute
{
};

// On a field: the editor's inspector does not show it. The player only
// keeps the mark; the field is serialized or not by the usual rules.
// Meant for fields only; the runtime keeps no attribute usage.
class HideInInspector : public System::Attribute
{
};

void RegisterScriptFieldAttributeClasses(Durnex::Image* image);
} // namespace OrvelEngine
