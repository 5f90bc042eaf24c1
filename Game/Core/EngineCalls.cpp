/*
 * Passes two requests on to the engine: a resource lookup through a script call bound by name,
 * made with the base object type so that a resource of any kind matches, and the screen's sleep
 * timeout.
 */
#include "Game/Core/EngineCalls.h"
#include "ScriptAPI/ScriptCall.h"
#include "ScriptAPI/Screen.h"

namespace
{
ScriptCall<System::Object*(System::String*, System::Object*)> s_ResourcesLoad("OrvelEngine.Resources::Load(System.String,System.Type)");
} // namespace

Durnex::Ref<OrvelEngine::Object> EngineCalls::ResourcesLoad(const char* path)
{
    Durnex::Ref<System::String> text = Durnex::NewString(path);
    Durnex::Ref<System::Type> type = Durnex::TypeOf<OrvelEngine::Object>();
    return Durnex::As<OrvelEngine::Object>(s_ResourcesLoad(text.Get(), type.Get()));
}

void EngineCalls::SetScreenSleepTimeout(int32_t timeout)
{
    OrvelEngine::Screen::set_sleepTimeout(timeout);
}
