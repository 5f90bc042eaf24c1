/*
 * Formats printf-style text and sends it first to an optional process-wide hook, then to standard
 * output. The printers for each level and the line splitter all end in ConsolePrintV, so the hook
 * sees their text before it is written. The level reaches only the hook; the printed text does not
 * show it.
 */
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtility.h"

namespace
{
std::atomic<ConsolePrintHook> s_ConsolePrintHook{nullptr};

// Standard output, taken on first use.
FILE* ConsoleStream()
{
    static FILE* const stream = stdout;
    return stream;
}
} // namespace

void SetConsolePrintHook(ConsolePrintHook hook)
{
    s_ConsolePrintHook.store(hook);
}

void ConsolePrintV(int level, const char* format, va_list args)
{
    // Loaded once, so the pointer tested is the one called even if another thread replaces the
    // hook meanwhile.
    if (ConsolePrintHook hook = s_ConsolePrintHook.load())
    {
        va_list hookArgs;
        // Reading a va_list uses it up, so the hook and vfprintf each need their own copy.
        va_copy(hookArgs, args);
        const int keepPrinting = hook(level, format, hookArgs);
        va_end(hookArgs);
        if (keepPrinting == 0)
            return;
    }

    FILE* stream = ConsoleStream();
    if (stream == nullptr)
        return;
    va_list printArgs;
    va_copy(printArgs, args);
    std::vfprintf(stream, format, printArgs);
    va_end(printArgs);
    std::fflush(stream);
}

#define ORVEL_DEFINE_CONSOLE_PRINTER(name, level) \
    void name(const char* format, ...)            \
    {                                             \
        va_list args;                             \
        va_start(args, format);                   \
        ConsolePrintV(level, format, args);       \
        va_end(args);                             \
    }

ORVEL_DEFINE_CONSOLE_PRINTER(ConsolePrint, kConsolePlain)
ORVEL_DEFINE_CONSOLE_PRINTER(ConsolePrintLog, kConsoleLog)
ORVEL_DEFINE_CONSOLE_PRINTER(ConsolePrintWarning, kConsoleWarning)
ORVEL_DEFINE_CONSOLE_PRINTER(ConsolePrintAssert, kConsoleAssert)
ORVEL_DEFINE_CONSOLE_PRINTER(ConsolePrintError, kConsoleError)

#undef ORVEL_DEFINE_CONSOLE_PRINTER

void PrintLinesToConsole(const char* text, int maxLineLength)
{
    if (text == nullptr)
        return;
    // Negative selects 1023 bytes; zero prints nothing.
    const size_t limit = maxLineLength < 0 ? 1023 : static_cast<size_t>(maxLineLength);
    if (limit == 0)
        return;

    const auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
    const char* p = text;
    std::string line;
    while (true)
    {
        // Skips whole runs of breaks, so "a\r\n\r\nb" prints two lines and no blank one.
        while (isBreak(*p))
            ++p;
        if (*p == '\0')
            return;
        size_t length = std::strcspn(p, "\n\r");
        // The rest of an overlong line is printed as further lines: 2500 ASCII characters at limit
        // 1023 would give 1023, 1023 and 454.
        if (length > limit)
            length = Utf8LetterBoundary(p, limit);
        line.assign(p, length);
        ConsolePrint("%s\n", line.c_str());
        p += length;
    }
}
