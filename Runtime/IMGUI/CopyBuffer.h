#pragma once
#include <string>

// The process-wide text copy buffer of the immediate-mode GUI's script calls
// "OrvelEngine.GUIUtility::get_systemCopyBuffer" and
// "OrvelEngine.GUIUtility::set_systemCopyBuffer". Empty at start; any thread.
// It keeps the script text's UTF-16 units as they are: a selection may end
// inside a surrogate pair, and such a text must read back unchanged.
std::u16string GetCopyBuffer();
void SetCopyBuffer(const std::u16string& text);
