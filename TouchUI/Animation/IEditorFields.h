#pragma once
// The field drawing an editor supplies to the parameter record's editor:
// each operation shows a labelled field with the current value and answers
// the value after the user's edit. Enumerations travel boxed, so an editor
// can show any enumeration with one field; the record checks the type of
// what comes back.
#include <cstdint>
#include <string>
#include <typeindex>
#include <typeinfo>
#include "ScriptAPI/MathValues.h"

struct BoxedEnum
{
    std::type_index type;
    int32_t value;

    template<class E>
    static BoxedEnum Of(E e)
    {
        return BoxedEnum{std::type_index(typeid(E)), static_cast<int32_t>(e)};
    }
    template<class E>
    bool Is() const
    {
        return type == std::type_index(typeid(E));
    }
};

class IEditorFields
{
public:
    virtual ~IEditorFields() = default;
    virtual BoxedEnum EditEnum(const std::string& label, BoxedEnum value) = 0;
    virtual OrvelEngine::Color EditColor(const std::string& label, OrvelEngine::Color value) = 0;
    virtual OrvelEngine::Vector3 EditVector3(const std::string& label, OrvelEngine::Vector3 value) = 0;
    virtual float EditFloat(const std::string& label, float value) = 0;
    virtual std::string EditText(const std::string& label, const std::string& value) = 0;
};
