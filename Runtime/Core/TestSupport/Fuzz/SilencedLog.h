#pragma once
// For fuzz entry points: hostile input logs on nearly every run, and the log
// is not what is fuzzed, so its console output and its messages are dropped.
#include <cstdarg>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"

namespace FuzzSupport
{
inline int DiscardPrint(int, const char*, va_list)
{
    return 0;
}

inline void DiscardLog(const std::string&, std::string&, std::string&, int, std::string&, int&, int, int)
{
}

inline void SilenceLog()
{
    SetConsolePrintHook(&DiscardPrint);
    SetLogPreprocessHook(&DiscardLog);
}
} // namespace FuzzSupport
