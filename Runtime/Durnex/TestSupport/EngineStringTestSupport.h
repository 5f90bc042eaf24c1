#pragma once
#include <string>
#include "Runtime/Core/Strings.h"

// An engine string as a standard string, so tests can compare and print it.
inline std::string EngineStringText(const EngineString& text)
{
    return std::string(text.c_str(), text.size());
}
