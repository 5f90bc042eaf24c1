#pragma once
// Helpers shared by the thread, semaphore and mutex tests.
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"

namespace threadstest
{
// Records every logged entry's text (the handlers get "message\n\n").
class LogCapture
{
public:
    LogCapture()
    {
        ClearLogHandlers();
        Entries().clear();
        AddLogHandler(&Record);
    }
    ~LogCapture() { ClearLogHandlers(); }

    std::vector<std::string> Messages() const
    {
        std::lock_guard<std::mutex> lock(Lock());
        return Entries();
    }

private:
    static void Record(LogKind kind, const char* format, va_list args)
    {
        char text[1024];
        vsnprintf(text, sizeof(text), format, args);
        std::string message(text);
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        std::lock_guard<std::mutex> lock(Lock());
        Entries().push_back(kind == kLogKindError ? message : "(not an error) " + message);
    }
    static std::mutex& Lock()
    {
        static std::mutex s_Lock;
        return s_Lock;
    }
    static std::vector<std::string>& Entries()
    {
        static std::vector<std::string> s_Entries;
        return s_Entries;
    }
};

// Death tests read the child's standard error; the console goes to standard output.
inline void LogToStandardError(LogKind, const char* format, va_list args)
{
    vfprintf(stderr, format, args);
}

// Polls until the condition holds or five seconds have passed.
template<class Condition>
bool WaitUntil(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace threadstest
