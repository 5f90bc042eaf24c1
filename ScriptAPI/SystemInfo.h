#pragma once
#include "Platform/ScriptRuntime/ScriptString.h"
#include "Platform/ScriptRuntime/ScriptTypes.h"

namespace OrvelEngine
{
// OrvelEngine.SystemInfo: facts about the device.
struct SystemInfo
{
    static Durnex::Ref<System::String> get_deviceModel();
};

void RegisterSystemInfoClass(Durnex::Image* image);
} // namespace OrvelEngine
