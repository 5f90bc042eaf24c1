#pragma once
#include <string>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"

// Records every entry that goes through LogMessage (message and mode) while
// it lives. Each test runs in its own process, so the hook is never shared.
class LogCapture
{
public:
    struct Entry
    {
        std::string message;
        int mode;
    };

    LogCapture()
    {
        Entries().clear();
        SetLogPreprocessHook(&LogCapture::Hook);
    }
    ~LogCapture() { SetLogPreprocessHook(nullptr); }

    const std::vector<Entry>& GetEntries() const { return Entries(); }
    size_t Count() const { return Entries().size(); }
    size_t CountContaining(const std::string& text) const
    {
        size_t count = 0;
        for (const Entry& entry : Entries())
            count += entry.message.find(text) != std::string::npos;
        return count;
    }
    void Clear() { Entries().clear(); }

private:
    static std::vector<Entry>& Entries()
    {
        static std::vector<Entry> entries;
        return entries;
    }
    static void Hook(const std::string& message, std::string&, std::string&, int, std::string&, int&, int mode, int)
    {
        Entries().push_back(Entry{message, mode});
    }
};
