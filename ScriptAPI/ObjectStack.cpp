#include "ScriptAPI/ObjectStack.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"

namespace OrvelEngine
{
void ObjectStack::ctor()
{
    _array = Durnex::Array<Ref<System::Object>>::New(kInitialCapacity);
    _size = 0;
}

void ObjectStack::Push(Ref<System::Object> item)
{
    if (_array.Get() == nullptr)
        ctor();
    if (_size == _array->Length())
    {
        Ref<Durnex::Array<Ref<System::Object>>> bigger = Durnex::Array<Ref<System::Object>>::New(_size * 2);
        for (int32_t i = 0; i < _size; ++i)
            (*bigger)[i] = (*_array)[i];
        _array = bigger;
    }
    (*_array)[_size++] = item;
}

Ref<System::Object> ObjectStack::Pop()
{
    if (_size == 0)
        Durnex::ThrowInvalidOperationException("Stack empty.");
    --_size;
    Ref<System::Object> item = (*_array)[_size];
    (*_array)[_size] = nullptr; // let go of the reference
    return item;
}

Ref<System::Object> ObjectStack::Peek()
{
    if (_size == 0)
        Durnex::ThrowInvalidOperationException("Stack empty.");
    return (*_array)[_size - 1];
}

void ObjectStack::Clear()
{
    for (int32_t i = 0; i < _size; ++i)
        (*_array)[i] = nullptr;
    _size = 0;
}

void RegisterObjectStackClass(Durnex::Image* image)
{
    Durnex::ClassBuilder<ObjectStack>(image, "OrvelEngine", "ObjectStack")
        .Field("_array", &ObjectStack::_array, {.flags = Durnex::kFieldPrivate})
        .Field("_size", &ObjectStack::_size, {.flags = Durnex::kFieldPrivate})
        .Constructor<&ObjectStack::ctor>()
        .Method<&ObjectStack::get_Count>("get_Count")
        .Method<&ObjectStack::Push>("Push")
        .Method<&ObjectStack::Pop>("Pop")
        .Method<&ObjectStack::Peek>("Peek")
        .Method<&ObjectStack::Clear>("Clear")
        .Build();
}
} // namespace OrvelEngine
