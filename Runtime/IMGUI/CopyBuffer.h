#pragma once
#include <string>

// The process-wide text copy buffer of the immediate-mode GUI's script calls
// "OrvelEngine.GUIUtility::get_systemCopyBuffer" and
// "OrvelEngine.GUIUtility::set_systemCopyBuffer". Empty at start; any thread.
std::string GetCopyBuffer();
void SetCopyBuffer(const std::string& text);
