/*
 * Answers scripts that ask for the device model by passing the question to the engine through one
 * call slot, and registers the class.
 */
#include "ScriptAPI/SystemInfo.h"
#include "Platform/ScriptRuntime/ScriptClassBuilder.h"
#include "ScriptAPI/ScriptCall.h"

namespace OrvelEngine
{
namespace
{
SCRIPT_CALL_SLOT ScriptCall<System::String*()> s_GetDeviceModel("OrvelEngine.SystemInfo::get_deviceModel()");
} // namespace

// Puts the engine's raw string pointer into a Ref.
Durnex::Ref<System::String> SystemInfo::get_deviceModel() { return Durnex::Ref<System::String>(s_GetDeviceModel()); }

void RegisterSystemInfoClass(Durnex::Image* image)
{
    using namespace Durnex;
    ClassBuilder<StaticClass>(image, "OrvelEngine", "SystemInfo").Method<&SystemInfo::get_deviceModel>("get_deviceModel").Build();
}
} // namespace OrvelEngine
