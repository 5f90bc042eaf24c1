#include <cstdarg>
#include <cstdio>
#include "Runtime/Core/Strings/EngineString.h"
#include "Runtime/Core/Utilities/StringUtility.h"

ScratchString FormatScratchString(const char* format, ...)
{
    // One byte beyond the kept length shows whether the cut splits a letter.
    char buffer[kFormatStringBufferSize + 1];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (written < 0)
        return ScratchString();
    const size_t kept = kFormatStringBufferSize - 1;
    if (static_cast<size_t>(written) > kept)
        buffer[Utf8LetterBoundary(buffer, kept)] = '\0';
    return ScratchString(buffer);
}
