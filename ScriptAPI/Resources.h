#pragma once
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "ScriptAPI/Object.h"

namespace OrvelEngine
{
// OrvelEngine.Resources: assets by path, the built-in resources, and the
// loaded objects as a whole.
struct Resources
{
    // The first entry under the path (letter case ignored) that is of the
    // type, or a component of the type on a game object stored there; null
    // when none is. A null type raises "(null)" before any lookup.
    static Ref<Object> Load(Ref<System::String> path, Ref<System::Type> type);
    // Any engine object under the path.
    static Ref<Object> Load(Ref<System::String> path);
    // A built-in resource by file name; "" raises "Invalid path".
    static Ref<Object> GetBuiltinResource(Ref<System::Type> type, Ref<System::String> path);
    // Every loaded object of the type, hidden ones and assets included; null
    // after a logged error for a type that stands for no engine class.
    static Ref<System::Array> FindObjectsOfTypeAll(Ref<System::Type> type);
    template<class T>
    static Ref<Durnex::Array<Ref<T>>> FindObjectsOfTypeAll()
    {
        return CastObjectArray<T>(FindObjectsOfTypeAll(Durnex::TypeOf<T>()));
    }
    // Null stays null; each element goes through the strict cast to T.
    template<class T>
    static Ref<Durnex::Array<Ref<T>>> CastObjectArray(Ref<System::Array> objects)
    {
        if (objects.Get() == nullptr)
            return nullptr;
        const int32_t length = objects->get_Length();
        Ref<Durnex::Array<Ref<T>>> typed = Durnex::Array<Ref<T>>::New(length);
        for (int32_t i = 0; i < length; ++i)
            (*typed)[i] = Durnex::Cast<T>(Durnex::GetArrayReference(objects.Get(), i));
        return typed;
    }
};

void RegisterResourcesClass(Durnex::Image* image);
} // namespace OrvelEngine
