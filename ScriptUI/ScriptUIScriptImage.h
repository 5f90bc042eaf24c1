#pragma once
#include "Platform/ScriptRuntime/ScriptTypes.h"

// The script half of the canvas UI forms the script image "ScriptUI.dll"
// over the engine image "OrvelEngine.dll": its classes live in the script
// namespace "OrvelEngine.UI" (and in the C++ namespace ScriptUI), so scenes
// name them as "OrvelEngine.UI.<class>".
constexpr const char* kScriptUIImageName = "ScriptUI.dll";
constexpr const char* kScriptUINamespace = "OrvelEngine.UI";
void RegisterScriptUIScriptImage(Durnex::Image* image);
