/*
 * Gives default-argument attributes equality by value, turns boxed enumeration values into text
 * for rule names, and registers the attribute classes with the script runtime. The remaining
 * attributes are plain markers or hold one stored value, so registration is all they need here.
 */
#include "ScriptAPI/ScriptAttributes.h"
#include <cstring>
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptMetadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"

namespace OrvelEngine
{
bool DefaultArgumentAttribute::Equals(System::Object* other)
{
    // The classes must be identical, so an attribute of a derived class is never equal; this also
    // makes the cast below valid.
    if (other == nullptr || Durnex::ObjectClass(other) != Durnex::ObjectClass(this))
        return false;
    System::Object* theirs = static_cast<DefaultArgumentAttribute*>(other)->m_Value.Get();
    if (m_Value.Get() == nullptr)
        return theirs == nullptr;
    return m_Value->Equals(theirs);
}

int32_t DefaultArgumentAttribute::GetHashCode()
{
    // With a value present the hash is the value's own, in step with Equals, which compares
    // through the same value.
    return m_Value.Get() != nullptr ? m_Value->GetHashCode() : System::Object::GetHashCode();
}

Ref<System::String> EnumValueText(System::Object* boxed)
{
    if (boxed == nullptr)
        return Ref<System::String>();
    Durnex::Class* klass = Durnex::ObjectClass(boxed);
    // Bytes of the value itself, without the object header: 4 for an enumeration over a 32-bit
    // integer, 1 for one over a byte.
    const int32_t size = Durnex::ClassInstanceSize(klass) - Durnex::kObjectHeaderSize;
    const void* data = Durnex::UnboxData(boxed);
    int64_t number = 0;
    int32_t cursor = 0;
    while (Durnex::Field* field = Durnex::ClassFields(klass, &cursor))
    {
        // Only the named constants count, not the instance field that holds the number. A value
        // wider than 8 bytes would not fit the buffer below.
        if ((Durnex::FieldFlags(field) & Durnex::kFieldLiteral) == 0 || size <= 0 || size > 8)
            continue;
        unsigned char literal[8] = {};
        // Comparing raw bytes works for signed and unsigned types alike. When two names share a
        // value, the first in field order is returned.
        if (Durnex::FieldGetStaticValue(field, literal) && std::memcmp(literal, data, static_cast<size_t>(size)) == 0)
            return Durnex::NewString(Durnex::FieldName(field));
    }
    // No name matched, so the number is printed. The bytes land in the low end of a zeroed 64-bit
    // integer: a 16-bit -2 reads as 65534 at this point.
    std::memcpy(&number, data, static_cast<size_t>(size > 0 && size <= 8 ? size : 0));
    // An unsigned underlying type prints its high values as they are.
    const Durnex::Type* base = Durnex::EnumBaseType(klass);
    // Without a known base type the value is treated as a signed 32-bit integer.
    switch (base != nullptr ? Durnex::TypeKindOf(base) : Durnex::kTypeI4)
    {
    // These skip the sign step below, so a byte of 200 prints as 200 and not as -56.
    case Durnex::kTypeU1:
    case Durnex::kTypeU2:
    case Durnex::kTypeU4:
    case Durnex::kTypeU8:
    case Durnex::kTypeChar:
    case Durnex::kTypeBoolean:
        return Durnex::NewString(std::to_string(static_cast<uint64_t>(number)).c_str());
    default:
        break;
    }
    // Sign-extend the narrower signed underlying types.
    if (size > 0 && size < 8 && (number >> (size * 8 - 1) & 1) != 0)
        number -= int64_t(1) << (size * 8);
    // For the 16-bit -2, bit 15 of 65534 was set, so 65536 was taken off and -2 is printed. An
    // 8-byte value needs no such step.
    return Durnex::NewString(std::to_string(number).c_str());
}

void RuleNameAttribute::ctorFromEnum(Ref<System::Object> value)
{
    // A null value leaves the name null.
    m_Name = EnumValueText(value.Get());
}

void RegisterScriptAttributeClasses(Durnex::Image* image)
{
    using Durnex::ClassBuilder;
    ClassBuilder<SerializeField>(image, "OrvelEngine", "SerializeField").Parent<System::Attribute>().Build();
    ClassBuilder<ImageEffectOpaque>(image, "OrvelEngine", "ImageEffectOpaque").Parent<System::Attribute>().Build();
    ClassBuilder<ImageEffectTransformsToLDR>(image, "OrvelEngine", "ImageEffectTransformsToLDR").Parent<System::Attribute>().Build();
    // Equals and GetHashCode are registered as virtual because they override the methods of the
    // base object.
    ClassBuilder<DefaultArgumentAttribute>(image, "OrvelEngine", "DefaultArgumentAttribute")
        .Parent<System::Attribute>()
        .Field("m_Value", &DefaultArgumentAttribute::m_Value, {.flags = Durnex::kFieldPrivate})
        .Constructor<&DefaultArgumentAttribute::ctor>()
        .Method<&DefaultArgumentAttribute::get_Value>("get_Value")
        .Method<&DefaultArgumentAttribute::Equals>("Equals", {.flags = Durnex::kMethodPublic | Durnex::kMethodVirtual})
        .Method<&DefaultArgumentAttribute::GetHashCode>("GetHashCode", {.flags = Durnex::kMethodPublic | Durnex::kMethodVirtual})
        .Build();
    ClassBuilder<Serialization::FormerlySerializedAsAttribute>(image, "OrvelEngine.Serialization", "FormerlySerializedAsAttribute")
        .Parent<System::Attribute>()
        .Field("m_oldName", &Serialization::FormerlySerializedAsAttribute::m_oldName, {.flags = Durnex::kFieldPrivate})
        .Constructor<&Serialization::FormerlySerializedAsAttribute::ctor>()
        .Method<&Serialization::FormerlySerializedAsAttribute::get_oldName>("get_oldName")
        .Build();
    ClassBuilder<TooltipAttribute>(image, "OrvelEngine", "TooltipAttribute")
        .Parent<System::Attribute>()
        .Field("tooltip", &TooltipAttribute::tooltip, {.flags = Durnex::kFieldPublic})
        .Constructor<&TooltipAttribute::ctor>()
        .Build();
    // Scripts see ctorFromEnum as a second constructor, one that takes an object: the name .ctor
    // and the special-name flags make it so.
    ClassBuilder<RuleNameAttribute>(image, "OrvelEngine", "RuleNameAttribute")
        .Parent<System::Attribute>()
        .Field("m_Name", &RuleNameAttribute::m_Name, {.flags = Durnex::kFieldPrivate})
        .Constructor<&RuleNameAttribute::ctor>()
        .Method<&RuleNameAttribute::ctorFromEnum>(".ctor", {.flags = Durnex::kMethodPublic | Durnex::kMethodSpecialName |
                                                                          Durnex::kMethodRTSpecialName})
        .Method<&RuleNameAttribute::get_name>("get_name")
        .Build();
}
} // namespace OrvelEngine
