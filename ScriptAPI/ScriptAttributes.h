#pragma once
#include "Platform/ScriptRuntime/ScriptReflection.h"

namespace Durnex
{
struct Image;
}

namespace OrvelEngine
{
using Durnex::Ref;

// The default value of a parameter, in practice a text naming it
// ("Space.Self"). Equal to another only when that one is also a default
// argument and the two values are equal by the value's own test; a null
// value equals only a null value.
class DefaultArgumentAttribute : public System::Attribute
{
public:
    Ref<System::Object> m_Value;
    void ctor(Ref<System::Object> value) { m_Value = value; }
    Ref<System::Object> get_Value() { return m_Value; }
    bool Equals(System::Object* other) override;
    int32_t GetHashCode() override;
};

// Marks a private field for serialization.
class SerializeField : public System::Attribute
{
};

// On a script's "OnRenderImage": the filter runs right after the opaque
// geometry, before the transparent queues.
class ImageEffectOpaque : public System::Attribute
{
};

// On a script's "OnRenderImage": the filter turns a high-dynamic-range
// image into an ordinary one, so the filters after it get low-range textures.
class ImageEffectTransformsToLDR : public System::Attribute
{
};

// A field's explanation, shown where its value is edited; the player only
// keeps it.
class TooltipAttribute : public System::Attribute
{
public:
    Ref<System::String> tooltip;
    void ctor(Ref<System::String> text) { tooltip = text; }
};

namespace Serialization
{
// A name under which a serialized field was stored before.
class FormerlySerializedAsAttribute : public System::Attribute
{
public:
    Ref<System::String> m_oldName;
    void ctor(Ref<System::String> oldName) { m_oldName = oldName; }
    Ref<System::String> get_oldName() { return m_oldName; }
};
} // namespace Serialization

// The name of a rule: given as text, or as a value of an enumeration, which
// is kept as the value's name.
class RuleNameAttribute : public System::Attribute
{
public:
    Ref<System::String> m_Name;
    void ctor(Ref<System::String> name) { m_Name = name; }
    // A boxed enumeration value; a value without a name of its own keeps
    // its number as text, as the enumeration's text form does.
    void ctorFromEnum(Ref<System::Object> value);
    Ref<System::String> get_name() { return m_Name; }
};

// The text form of a boxed enumeration value: the name of the literal that
// holds it, else the number; null for null.
Ref<System::String> EnumValueText(System::Object* boxed);

void RegisterScriptAttributeClasses(Durnex::Image* image);
} // namespace OrvelEngine
