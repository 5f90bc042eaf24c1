/*
 * Builds tagged values and compares them. Each factory starts from a default value, sets the kind
 * and fills just the one field that kind uses, so the other fields keep their defaults;
 * TypeEncoding and operator== switch on the same kind.
 */
#include "Platform/Foundation/PropertyValue.h"
#include <utility>

PropertyValue PropertyValue::Integer(int64_t value)
{
    PropertyValue result;
    result.kind = kInteger;
    result.integer = value;
    return result;
}

PropertyValue PropertyValue::Float(float value)
{
    PropertyValue result;
    result.kind = kFloat;
    // Widening a float to double loses nothing, so casting back gives the same float.
    result.number = value;
    return result;
}

PropertyValue PropertyValue::Double(double value)
{
    PropertyValue result;
    result.kind = kDouble;
    result.number = value;
    return result;
}

PropertyValue PropertyValue::Bool(bool value)
{
    PropertyValue result;
    result.kind = kBool;
    // Stored as exactly 0 or 1, which lets operator== compare bools as integers.
    result.integer = value ? 1 : 0;
    return result;
}

PropertyValue PropertyValue::String(std::string value)
{
    PropertyValue result;
    result.kind = kString;
    result.text = std::move(value);
    return result;
}

PropertyValue PropertyValue::StringList(std::vector<std::string> value)
{
    PropertyValue result;
    result.kind = kStringList;
    result.list = std::move(value);
    return result;
}

const char* PropertyValue::TypeEncoding() const
{
    switch (kind)
    {
        case kInteger:
            return "q";
        case kFloat:
            return "f";
        case kDouble:
            return "d";
        case kBool:
            return "c";
        default:
            return "";
    }
}

bool PropertyValue::operator==(const PropertyValue& other) const
{
    // Values of different kinds are never equal: Integer(1) differs from Bool(true), and Float(1)
    // from Double(1).
    if (kind != other.kind)
        return false;
    switch (kind)
    {
        case kInteger:
        case kBool:
            return integer == other.integer;
        case kFloat:
        case kDouble:
            // Floating-point rules apply: NaN is unequal even to its own copy, while 0.0 equals
            // -0.0.
            return number == other.number;
        case kString:
            return text == other.text;
        case kStringList:
            return list == other.list;
    }
    return false;
}
