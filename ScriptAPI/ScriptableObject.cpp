/*
 * Ties script-side asset objects to engine objects through calls bound by name. Construction runs
 * the base constructor and then hands the new object to the engine; the two factories leave
 * creation to the engine, by class name or by type, and cast what comes back.
 */
#include "ScriptAPI/ScriptableObject.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
SCRIPT_CALL_SLOT ScriptCall<void(System::Object*)> s_InternalCreate(
    "OrvelEngine.ScriptableObject::Internal_CreateScriptableObject(OrvelEngine.ScriptableObject)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::String*)> s_CreateInstance("OrvelEngine.ScriptableObject::CreateInstance(System.String)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*)> s_CreateInstanceFromType(
    "OrvelEngine.ScriptableObject::CreateInstanceFromType(System.Type)");
} // namespace

void ScriptableObject::ctor()
{
    Object::ctor();
    s_InternalCreate(this);
}

Ref<ScriptableObject> ScriptableObject::CreateInstance(Ref<System::String> className)
{
    return Durnex::Cast<ScriptableObject>(s_CreateInstance(className.Get()));
}

Ref<ScriptableObject> ScriptableObject::CreateInstanceOfType(Ref<System::Type> type)
{
    return Durnex::Cast<ScriptableObject>(s_CreateInstanceFromType(type.Get()));
}

void RegisterScriptableObjectClasses(Durnex::Image* image)
{
    using namespace Durnex;
    using ByName = Ref<ScriptableObject> (*)(Ref<System::String>);
    // Both factories share one script name and differ by parameter type. The cast to ByName picks
    // the string overload, since the C++ name is also that of a template.
    ClassBuilder<ScriptableObject>(image, "OrvelEngine", "ScriptableObject")
        .Parent<Object>()
        .Constructor<&ScriptableObject::ctor>()
        .Method<static_cast<ByName>(&ScriptableObject::CreateInstance)>("CreateInstance")
        .Method<&ScriptableObject::CreateInstanceOfType>("CreateInstance")
        .Build();
}
} // namespace OrvelEngine
