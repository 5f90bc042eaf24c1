#include "GameServices/GameServiceManagerBase.h"
#include <string>
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "Platform/ScriptRuntime/ScriptException.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "ScriptAPI/ScriptCall.h"

namespace GameCenter
{
namespace
{
ScriptCall<bool(String*)> s_ScriptComponentExists("OrvelEngine.GameObject::ScriptComponentExists(System.String)");
// (object and class name, holder name) -> false when the engine refused.
ScriptCall<bool(String*, String*)> s_CreateUnderPersistentHolder(
    "OrvelEngine.GameObject::CreateWithScriptUnderPersistentHolder(System.String,System.String)");
} // namespace

void GameServiceManagerBase::EnsureReceiver(const char* className)
{
    Ref<String> name = Durnex::NewString(className);
    if (s_ScriptComponentExists(name.Get()))
        return;
    Ref<String> holder = Durnex::NewString(kPersistentHolderName);
    if (!s_CreateUnderPersistentHolder(name.Get(), holder.Get()))
        WarningString(std::string("Could not create the ") + className + " receiver; make sure that " + className +
                      " exists once and is not removed.");
}

Durnex::Class* GameServiceManagerBase::RegisterClass(Durnex::Image* image, Durnex::Class* durnexBehaviour)
{
    return Durnex::ClassBuilder<GameServiceManagerBase>(image, "", "GameServiceManagerBase").Parent(durnexBehaviour).Build();
}
} // namespace GameCenter
