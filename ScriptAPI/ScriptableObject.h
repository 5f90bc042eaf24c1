#pragma once
#include "Platform/ScriptRuntime/ScriptArray.h"
#include "Platform/ScriptRuntime/ScriptReflection.h"
#include "ScriptAPI/Object.h"

namespace OrvelEngine
{
// OrvelEngine.ScriptableObject: an asset whose class is script code. Made
// with CreateInstance; one made with `new` is bound to a new engine object
// too, after a logged warning.
class ScriptableObject : public Object
{
public:
    void ctor();

    static Ref<ScriptableObject> CreateInstance(Ref<System::String> className);
    static Ref<ScriptableObject> CreateInstanceOfType(Ref<System::Type> type);
    // The strict cast to T: a class that is not a T raises the invalid-cast exception.
    template<class T>
    static Ref<T> CreateInstance()
    {
        return Durnex::Cast<T>(CreateInstanceOfType(Durnex::TypeOf<T>()));
    }
};

// OrvelEngine.Resources: the loaded objects as a whole.
struct Resources
{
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

void RegisterScriptableObjectClasses(Durnex::Image* image);
} // namespace OrvelEngine
