/*
 * While an AllocatorLogCapture lives, its two hooks append log messages and console text to lists
 * that the test then searches. The hooks are static functions without an object, so the lists are
 * static too and shared by all captures. Captures therefore must not overlap: a second one would
 * empty the first one's lists, and its end would remove the hooks for both.
 */
#pragma once
// Captures what the allocators log or print, for the allocator tests.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"

struct CapturedLogEntry
{
    std::string message;
    int mode;
};

class AllocatorLogCapture
{
public:
    AllocatorLogCapture()
    {
        Entries().clear();
        Printed().clear();
        SetLogPreprocessHook(&AllocatorLogCapture::OnLog);
        SetConsolePrintHook(&AllocatorLogCapture::OnPrint);
    }
    ~AllocatorLogCapture()
    {
        SetLogPreprocessHook(nullptr);
        SetConsolePrintHook(nullptr);
    }

    const std::vector<CapturedLogEntry>& Logged() const { return Entries(); }
    const std::vector<std::string>& Console() const { return Printed(); }
    // The whole message must match and the mode must be exactly kLogModeError, while Printed
    // accepts a part of a line.
    bool HasError(const std::string& message) const
    {
        for (const CapturedLogEntry& e : Entries())
            if (e.message == message && e.mode == kLogModeError)
                return true;
        return false;
    }
    bool Printed(const std::string& text) const
    {
        for (const std::string& line : Printed())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    static std::vector<CapturedLogEntry>& Entries()
    {
        static std::vector<CapturedLogEntry> entries;
        return entries;
    }
    static std::vector<std::string>& Printed()
    {
        static std::vector<std::string> printed;
        return printed;
    }
    static void OnLog(const std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int)
    {
        Entries().push_back({message, mode});
    }
    static int OnPrint(int, const char* format, va_list args)
    {
        // Text beyond 2047 characters is cut off, so a search for its end would fail.
        char buffer[2048];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        Printed().push_back(buffer);
        return 0;
    }
};
