// The one classification of field values that every kind's selector uses,
// so that the read, write, type-tree and remap lists agree on every field.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/CommonScriptClasses.h"
#include "Runtime/Durnex/ScriptSerialization/EngineValueTypes.h"
#include "Runtime/Durnex/ScriptSerialization/ScriptFieldKinds.h"

namespace
{
// The line the unsupported-enum message has always carried.
constexpr int kUnsupportedEnumLine = 190;

// Needs no class, only the type kind. Strings are settled here too although they are references.
// Enumerations, structs and classes have kinds of their own, give None and go on to the class
// tests.
ScriptValueShape ShapeOfPrimitiveKind(int32_t kind)
{
    switch (kind)
    {
        case Durnex::kTypeBoolean: return ScriptValueShape::Bool;
        case Durnex::kTypeChar: return ScriptValueShape::Char;
        case Durnex::kTypeI1: return ScriptValueShape::Int8;
        case Durnex::kTypeU1: return ScriptValueShape::UInt8;
        case Durnex::kTypeI2: return ScriptValueShape::Int16;
        case Durnex::kTypeU2: return ScriptValueShape::UInt16;
        case Durnex::kTypeI4: return ScriptValueShape::Int32;
        case Durnex::kTypeU4: return ScriptValueShape::UInt32;
        case Durnex::kTypeI8: return ScriptValueShape::Int64;
        case Durnex::kTypeU8: return ScriptValueShape::UInt64;
        case Durnex::kTypeR4: return ScriptValueShape::Float;
        case Durnex::kTypeR8: return ScriptValueShape::Double;
        case Durnex::kTypeString: return ScriptValueShape::String;
        default: return ScriptValueShape::None;
    }
}

// Logs which field uses an enumeration whose underlying type cannot be stored.
void ReportUnsupportedEnum(ScriptClass enumClass, const ScriptFieldDescriptor& descriptor)
{
    EngineString message;
    // True for a field declared as the enumeration itself. For a field of type E[] the declared
    // class is the array, so the comparison fails and the message is put together from the
    // element's name.
    if (ScriptClassOfType(ScriptFieldType(descriptor.field)) == enumClass)
        message = FormatUnsupportedEnumTypeMessage(descriptor.field);
    else
    {
        // The enumeration is an array's element type: name it, not the array.
        const EngineString enumName = ScriptTypeNameString(ScriptClassType(enumClass));
        const char* fieldName = ScriptFieldName(descriptor.field);
        const char* className = ScriptClassName(ScriptFieldClass(descriptor.field));
        message = EngineString(FormatString("Unsupported enum type '%s' used for field '%s' in class '%s'", enumName.c_str(),
                                            fieldName != nullptr ? fieldName : "", className != nullptr ? className : "")
                                   .c_str());
    }
    LogMessage(message.c_str(), 0, "", kUnsupportedEnumLine, kLogModeError, 0, 0);
}

// The class belongs to a module that is not in this program or has not
// registered its native type yet.
void ReportMissingEngineValueType(ScriptClass valueClass, const ScriptFieldDescriptor& descriptor)
{
    // Any of the three names may be null, and each is replaced by an empty string before it
    // reaches %s.
    const char* valueClassName = ScriptClassName(valueClass);
    const char* fieldName = ScriptFieldName(descriptor.field);
    const char* className = ScriptClassName(ScriptFieldClass(descriptor.field));
    ErrorString(FormatString("No native type is registered for the script class '%s': field '%s' in class '%s' is not serialized",
                             valueClassName != nullptr ? valueClassName : "", fieldName != nullptr ? fieldName : "",
                             className != nullptr ? className : "")
                    .c_str());
}
} // namespace

// The first test that matches decides: primitive kind, engine math structs by identity,
// enumeration, registered engine classes, and last a class derived from the engine object. None
// means that the value has no shape of its own. The function keeps no state, so an unsupported
// field logs its error again each time it is classified.
ScriptValueShape ClassifyScriptValue(ScriptClass valueClass, int32_t valueKind, const ScriptFieldDescriptor& descriptor)
{
    const ScriptValueShape primitive = ShapeOfPrimitiveKind(valueKind);
    if (primitive != ScriptValueShape::None)
        return primitive;
    // Primitives are already settled, so a missing class or class table matters only from here on.
    if (valueClass == nullptr || descriptor.classes == nullptr)
        return ScriptValueShape::None;
    const CommonScriptClasses& classes = *descriptor.classes;
    const struct
    {
        ScriptClass klass;
        ScriptValueShape shape;
    } valueClasses[] = {
        {classes.vector3, ScriptValueShape::Vector3},       {classes.vector2, ScriptValueShape::Vector2},
        {classes.vector4, ScriptValueShape::Vector4},       {classes.rect, ScriptValueShape::Rect},
        {classes.quaternion, ScriptValueShape::Quaternion}, {classes.matrix4x4, ScriptValueShape::Matrix4x4},
        {classes.bounds, ScriptValueShape::Bounds},         {classes.color, ScriptValueShape::Color},
        {classes.color32, ScriptValueShape::Color32},       {classes.layerMask, ScriptValueShape::LayerMask},
    };
    for (const auto& entry : valueClasses)
    {
        // Classes are matched by identity, so a script struct that merely has the same fields as
        // Vector3 does not match. An entry that was never filled in is skipped.
        if (entry.klass != nullptr && entry.klass == valueClass)
            return entry.shape;
    }
    if (ScriptClassIsEnum(valueClass))
    {
        // An enumeration is stored as its underlying integer. One based on int becomes Int32 and
        // takes 4 bytes, one based on byte becomes UInt8; one based on short or long is reported
        // and gives None.
        const int32_t underlying = ScriptTypeKind(ScriptEnumBaseType(valueClass));
        if (underlying == Durnex::kTypeI4)
            return ScriptValueShape::Int32;
        if (underlying == Durnex::kTypeU1)
            return ScriptValueShape::UInt8;
        ReportUnsupportedEnum(valueClass, descriptor);
        return ScriptValueShape::None;
    }
    const struct
    {
        ScriptClass klass;
        ScriptValueShape shape;
    } engineValueClasses[] = {
        {classes.animationCurve, ScriptValueShape::AnimationCurve},
        {classes.gradient, ScriptValueShape::Gradient},
        {classes.rectOffset, ScriptValueShape::RectOffset},
        {classes.guiStyle, ScriptValueShape::GUIStyle},
    };
    for (const auto& entry : engineValueClasses)
    {
        if (entry.klass != nullptr && entry.klass == valueClass)
        {
            // Knowing the script class is not enough for these four: the native type must be
            // registered as well. Returning None at once keeps the class from being tried as a
            // reference below.
            if (FindEngineValueType(entry.shape) != nullptr)
                return entry.shape;
            ReportMissingEngineValueType(valueClass, descriptor);
            return ScriptValueShape::None;
        }
    }
    // The kind must be exactly a class, so structs never get this far as references. Before the
    // class table is filled, engineObject is null and nothing counts as a reference.
    if (valueKind == Durnex::kTypeClass && classes.engineObject != nullptr && ScriptClassDerivesFrom(valueClass, classes.engineObject))
        return ScriptValueShape::Reference;
    return ScriptValueShape::None;
}

// An engine value counts as holding references exactly when its registered type has a remap
// function. Shapes without a registered type, such as the plain numbers, hold none.
bool ScriptValueHoldsReferences(ScriptValueShape shape)
{
    if (shape == ScriptValueShape::Reference)
        return true;
    const EngineValueType* type = FindEngineValueType(shape);
    return type != nullptr && type->remap != nullptr;
}
