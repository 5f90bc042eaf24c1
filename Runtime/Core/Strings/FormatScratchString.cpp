#include <cstdarg>
#include <cstdio>
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Utilities/StringUtility.h"

ScratchString FormatScratchString(const char* format, ...)
{
    char buffer[kFormatStringBufferSize];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (written < 0)
        return ScratchString();
    return ScratchString(buffer);
}
