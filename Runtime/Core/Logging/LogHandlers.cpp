#include <mutex>
#include <vector>
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
// Absent until the first handler is added; constant-initialised so entries
// logged from static constructors find it in a defined state.
std::mutex s_HandlerMutex;
std::vector<LogHandler>* s_Handlers = nullptr;
} // namespace

void AddLogHandler(LogHandler handler)
{
    if (handler == nullptr)
        return;
    std::lock_guard<std::mutex> lock(s_HandlerMutex);
    if (s_Handlers == nullptr)
        s_Handlers = new std::vector<LogHandler>();
    s_Handlers->push_back(handler);
}

void CallLogHandlers(LogKind kind, const char* format, ...)
{
    // Copy the list so a handler may add another without invalidating the walk.
    LogHandler snapshot[16];
    std::vector<LogHandler> overflow;
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(s_HandlerMutex);
        if (s_Handlers == nullptr || s_Handlers->empty())
            return;
        count = s_Handlers->size();
        if (count <= std::size(snapshot))
            std::copy(s_Handlers->begin(), s_Handlers->end(), snapshot);
        else
            overflow = *s_Handlers;
    }
    const LogHandler* handlers = overflow.empty() ? snapshot : overflow.data();
    for (size_t i = 0; i < count; ++i)
    {
        va_list args;
        va_start(args, format);
        handlers[i](kind, format, args);
        va_end(args);
    }
}

void ClearLogHandlers()
{
    std::lock_guard<std::mutex> lock(s_HandlerMutex);
    delete s_Handlers;
    s_Handlers = nullptr;
}
