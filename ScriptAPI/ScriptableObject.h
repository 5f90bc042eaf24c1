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

void RegisterScriptableObjectClasses(Durnex::Image* image);
} // namespace OrvelEngine
