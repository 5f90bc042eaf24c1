/*
 * Answers the engine's questions about component classes by walking from a class up through its
 * bases and reading the attributes each one declares itself. The three queries share the same
 * stopping rule and differ in what they collect: a list of required types, the base-most match, or
 * a plain yes or no.
 */
#include "ScriptAPI/AttributeHelperEngine.h"
#include <vector>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/DurnexBehaviour.h"

namespace OrvelEngine
{
namespace
{
// Null ends the walk for a class that does not derive from DurnexBehaviour, once its bases run
// out. It also covers a null starting class, which the two queries below without their own null
// test answer with null or false.
bool IsWalkEnd(const Ref<System::Type>& type)
{
    return type.Get() == nullptr || type.Get() == Durnex::TypeOf<DurnexBehaviour>().Get();
}

bool CarriesOwn(const Ref<System::Type>& type, const Ref<System::Type>& attribute)
{
    // The false leaves inherited attributes out, so a match is credited to the class that declares
    // it.
    return type->GetCustomAttributes(attribute, false)->Length() > 0;
}
} // namespace

Ref<Durnex::Array<Ref<System::Type>>> AttributeHelperEngine::GetRequiredComponents(Ref<System::Type> klass)
{
    typedef Durnex::Array<Ref<System::Type>> TypeArray;
    if (klass.Get() == nullptr)
        return Ref<TypeArray>();
    const Ref<System::Type> attributeType = Durnex::TypeOf<NeedsComponentAttribute>();
    bool listMade = false;
    std::vector<Ref<System::Type>> list;
    for (Ref<System::Type> type = klass; !IsWalkEnd(type); type = type->get_BaseType())
    {
        Ref<Durnex::Array<Ref<System::Object>>> attributes = type->GetCustomAttributes(attributeType, false);
        for (const Ref<System::Object>& object : *attributes)
        {
            // Strict: an element of another class raises the invalid cast.
            Ref<NeedsComponentAttribute> attribute = Durnex::Cast<NeedsComponentAttribute>(object);
            // This class need not be klass itself. If klass declares nothing and its base,
            // directly under DurnexBehaviour, has one attribute with slots A, null, B, the result
            // is those three slots. Once a more derived class has started the list, the same
            // attribute adds only A and B.
            if (!listMade && attributes->Length() == 1 && type->get_BaseType().Get() == Durnex::TypeOf<DurnexBehaviour>().Get())
            {
                Ref<TypeArray> three = TypeArray::New(3);
                (*three)[0] = attribute->m_Type0;
                (*three)[1] = attribute->m_Type1;
                (*three)[2] = attribute->m_Type2;
                return three;
            }
            // Set even when all three slots are null, so the caller then gets an empty array and
            // not null.
            listMade = true;
            // Repeats are kept: a type required by both a class and its base appears twice.
            for (const Ref<System::Type>* required : {&attribute->m_Type0, &attribute->m_Type1, &attribute->m_Type2})
                if (required->Get() != nullptr)
                    list.push_back(*required);
        }
    }
    if (!listMade)
        return Ref<TypeArray>();
    Ref<TypeArray> result = TypeArray::New(static_cast<int32_t>(list.size()));
    for (size_t i = 0; i < list.size(); ++i)
        (*result)[static_cast<int32_t>(i)] = list[i];
    return result;
}

Ref<System::Type> AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(Ref<System::Type> type)
{
    // The walk runs from derived to base, so the classes are collected first and searched
    // backwards. With C under B under A and the attribute on both A and C, the answer is A.
    std::vector<Ref<System::Type>> stack;
    for (Ref<System::Type> walk = type; !IsWalkEnd(walk); walk = walk->get_BaseType())
        stack.push_back(walk);
    const Ref<System::Type> attributeType = Durnex::TypeOf<OneInstancePerObjectAttribute>();
    // Base-most first.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (CarriesOwn(*it, attributeType))
            return *it;
    return Ref<System::Type>();
}

bool AttributeHelperEngine::CheckIsEditorScript(Ref<System::Type> klass)
{
    const Ref<System::Type> attributeType = Durnex::TypeOf<RunsInEditModeAttribute>();
    // One match anywhere decides the answer, so the order does not matter and the walk stops at
    // the first.
    for (Ref<System::Type> type = klass; !IsWalkEnd(type); type = type->get_BaseType())
        if (CarriesOwn(type, attributeType))
            return true;
    return false;
}

void RegisterAttributeHelperEngineClass(Durnex::Image* image)
{
    Durnex::ClassBuilder<Durnex::StaticClass>(image, "OrvelEngine", "AttributeHelperEngine")
        .Method<&AttributeHelperEngine::GetRequiredComponents>("GetRequiredComponents")
        .Method<&AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion>("GetParentTypeDisallowingMultipleInclusion")
        .Method<&AttributeHelperEngine::CheckIsEditorScript>("CheckIsEditorScript")
        .Build();
}
} // namespace OrvelEngine
