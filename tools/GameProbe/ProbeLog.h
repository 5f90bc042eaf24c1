#pragma once
// The probes' lines in the engine's log, which the acceptance runs read.
#include <string>
#include "Platform/ScriptRuntime/ScriptString.h"
#include "ScriptAPI/EngineServices.h"

namespace ProbeLog
{
inline void Log(const std::string& line)
{
    OrvelEngine::Debug::WriteLog(Durnex::NewString(line.c_str()));
}
} // namespace ProbeLog
