// Native body of OrvelEngine.SystemInfo: the device's hardware model.
#include "Runtime/Core/Utilities.h"
#include "Runtime/Durnex/InternalCalls.h"
#include "Runtime/Durnex/ScriptingRuntime.h"
#include "Runtime/DurnexBindings/BindingSupport.h"
#include "Runtime/DurnexBindings/EngineBindings.h"

namespace
{
// Asks GetDeviceModel again on each script call, caches nothing here, and returns the text as a
// script string.
ScriptingStringPtr SystemInfo_get_deviceModel()
{
    return NewScriptString(GetDeviceModel().c_str());
}
} // namespace

void RegisterOrvelEngineSystemInfoBindings()
{
    RegisterInternalCall("OrvelEngine.SystemInfo::get_deviceModel", &SystemInfo_get_deviceModel);
}
