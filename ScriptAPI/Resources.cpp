/*
 * Forwards asset lookups to native engine functions through script call wrappers, and exposes the
 * same functions to scripts as a static class. The wrappers deal in raw object pointers, so the
 * methods unwrap their references, make the call and wrap or cast the result. A wrapper finds its
 * native entry at its first call and raises a missing-method exception if there is none.
 */
#include "ScriptAPI/Resources.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
using System::String;

namespace ResourcesCalls
{
SCRIPT_CALL_SLOT ScriptCall<System::Array*(System::Object*)> s_FindObjectsOfTypeAll("OrvelEngine.Resources::FindObjectsOfTypeAll(System.Type)");
SCRIPT_CALL_SLOT ScriptCall<System::Object*(String*, System::Object*)> s_Load("OrvelEngine.Resources::Load(System.String,System.Type)");
// Type first, path second, the reverse of Load; the order has to match the signature in the text.
SCRIPT_CALL_SLOT ScriptCall<System::Object*(System::Object*, String*)> s_GetBuiltinResource(
    "OrvelEngine.Resources::GetBuiltinResource(System.Type,System.String)");
} // namespace ResourcesCalls

Ref<Object> Resources::Load(Ref<String> path, Ref<System::Type> type)
{
    return Durnex::Cast<Object>(ResourcesCalls::s_Load(path.Get(), type.Get()));
}

Ref<Object> Resources::Load(Ref<String> path)
{
    return Load(path, Durnex::TypeOf<Object>());
}

Ref<Object> Resources::GetBuiltinResource(Ref<System::Type> type, Ref<String> path)
{
    return Durnex::Cast<Object>(ResourcesCalls::s_GetBuiltinResource(type.Get(), path.Get()));
}

Ref<System::Array> Resources::FindObjectsOfTypeAll(Ref<System::Type> type)
{
    return Ref<System::Array>(ResourcesCalls::s_FindObjectsOfTypeAll(type.Get()));
}

void RegisterResourcesClass(Durnex::Image* image)
{
    using namespace Durnex;
    using FindAll = Ref<System::Array> (*)(Ref<System::Type>);
    using LoadTyped = Ref<Object> (*)(Ref<String>, Ref<System::Type>);
    using LoadAny = Ref<Object> (*)(Ref<String>);
    // The casts choose between overloads: Load has two, and FindObjectsOfTypeAll shares its name
    // with a template.
    ClassBuilder<StaticClass>(image, "OrvelEngine", "Resources")
        .Method<static_cast<FindAll>(&Resources::FindObjectsOfTypeAll)>("FindObjectsOfTypeAll")
        .Method<static_cast<LoadTyped>(&Resources::Load)>("Load")
        .Method<static_cast<LoadAny>(&Resources::Load)>("Load")
        .Method<&Resources::GetBuiltinResource>("GetBuiltinResource")
        .Build();
}
} // namespace OrvelEngine
