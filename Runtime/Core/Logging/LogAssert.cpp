#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Logging/LogEntryObserver.h"
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Core/Threads/ThreadUtility.h"

namespace
{
std::atomic<ScriptLogCallback> s_ScriptLogCallback{nullptr};
std::atomic<bool> s_ScriptLogCallbackAnyThread{false};
std::atomic<LogPreprocessHook> s_LogPreprocessHook{nullptr};
std::atomic<LogEntryObserver> s_LogEntryObserver{nullptr};

// Set while the thread writes an entry: anything logged meanwhile (from a
// callback, a hook or a handler) is dropped instead of recursing.
thread_local bool t_InsideWriteLogEntry = false;

struct HeldScriptLogEntry
{
    std::string message;
    std::string stackTrace;
    LogKind kind;
};
thread_local int t_ScriptLogHolds = 0;
// Depth of allocation reports on this thread (BeginAllocationReport).
thread_local int t_AllocationReports = 0;
// Entries kept for the callback, under a hold or from an allocation report.
thread_local std::vector<HeldScriptLogEntry> t_HeldScriptLogEntries;

void CallScriptLogCallback(const char* message, const char* stackTrace, LogKind kind)
{
    if (ScriptLogCallback callback = s_ScriptLogCallback.load())
    {
        if (s_ScriptLogCallbackAnyThread.load() || CurrentThreadIsMainThread())
            callback(message, stackTrace, kind);
    }
}

void DeliverHeldScriptLogEntries()
{
    // Taken out first: a handler may log and hold again.
    std::vector<HeldScriptLogEntry> held;
    held.swap(t_HeldScriptLogEntries);
    for (const HeldScriptLogEntry& entry : held)
    {
        // As when written: what the handler logs is dropped.
        const bool inside = t_InsideWriteLogEntry;
        t_InsideWriteLogEntry = true;
        CallScriptLogCallback(entry.message.c_str(), entry.stackTrace.c_str(), entry.kind);
        t_InsideWriteLogEntry = inside;
    }
}

// Holds "message\nconsole stack trace" without touching the heap for the
// usual short entry, so an out-of-memory report can still be printed.
class ConsoleText
{
public:
    ConsoleText(const char* message, const char* consoleStackTrace)
    {
        if (consoleStackTrace == nullptr)
        {
            m_Text = message;
            return;
        }
        size_t messageLength = std::strlen(message);
        size_t traceLength = std::strlen(consoleStackTrace);
        if (messageLength + traceLength + 2 <= sizeof(m_Inline))
        {
            std::memcpy(m_Inline, message, messageLength);
            m_Inline[messageLength] = '\n';
            std::memcpy(m_Inline + messageLength + 1, consoleStackTrace, traceLength + 1);
            m_Text = m_Inline;
        }
        else
        {
            m_Heap.reserve(messageLength + traceLength + 1);
            m_Heap.append(message, messageLength).append(1, '\n').append(consoleStackTrace, traceLength);
            m_Text = m_Heap.c_str();
        }
    }
    const char* c_str() const { return m_Text; }

private:
    const char* m_Text;
    char m_Inline[1024];
    std::string m_Heap;
};

void ConsolePrintAtLevel(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ConsolePrintAtLevel(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsolePrintV(level, format, args);
    va_end(args);
}
} // namespace

LogKind LogKindFromMode(int mode)
{
    if (mode & 0x20000)
        return kLogKindException;
    if (mode & 0x102951)
        return kLogKindError;
    if (mode & 0x2)
        return kLogKindAssert;
    if (mode & 0x1280)
        return kLogKindWarning;
    return kLogKindLog;
}

ConsoleLevel ConsoleLevelFromMode(int mode)
{
    if (mode & 0x404)
        return kConsoleLog;
    if (mode & 0x280)
        return kConsoleWarning;
    if (mode & 0x2)
        return kConsoleAssert;
    return kConsoleError;
}

void SetScriptLogCallback(ScriptLogCallback callback, bool anyThread)
{
    s_ScriptLogCallbackAnyThread.store(anyThread);
    s_ScriptLogCallback.store(callback);
}

void SetLogPreprocessHook(LogPreprocessHook hook)
{
    s_LogPreprocessHook.store(hook);
}

void SetLogEntryObserver(LogEntryObserver observer)
{
    s_LogEntryObserver.store(observer);
}

void LogMessage(const char* message, int errorNumber, const char* file, int line, int mode, int instanceId, int identifier)
{
    // Dropped like any entry made while one is written; checked here too so
    // that a hook which logs cannot recurse into itself.
    if (t_InsideWriteLogEntry)
        return;
    if (message == nullptr)
        message = "";
    if (file == nullptr)
        file = "";

    std::string stackTrace;
    std::string consoleStackTrace;
    std::string fileText;
    const char* fileToWrite = file;

    if (LogPreprocessHook hook = s_LogPreprocessHook.load())
    {
        fileText = file;
        // The hook gets its own copy: changes to the message are not used.
        const std::string messageText(message);
        t_InsideWriteLogEntry = true;
        hook(messageText, stackTrace, consoleStackTrace, errorNumber, fileText, line, mode, instanceId);
        t_InsideWriteLogEntry = false;
        fileToWrite = fileText.c_str();
    }

    WriteLogEntry(message, stackTrace.c_str(), consoleStackTrace.c_str(), errorNumber, fileToWrite, line, mode,
                  instanceId, identifier);
}

void WriteLogEntry(const char* message, const char* stackTrace, const char* consoleStackTrace, int errorNumber,
                   const char* file, int line, int mode, int instanceId, int identifier)
{
    const LogKind kind = LogKindFromMode(mode);
    if (t_InsideWriteLogEntry)
        return;
    t_InsideWriteLogEntry = true;

    if (message == nullptr)
        message = "";
    if (file == nullptr)
        file = "";

    if (LogEntryObserver observer = s_LogEntryObserver.load())
        observer(message, stackTrace != nullptr ? stackTrace : "", errorNumber, file, line, mode, instanceId);

    if ((t_ScriptLogHolds > 0 || t_AllocationReports > 0) && s_ScriptLogCallback.load() != nullptr)
    {
        try
        {
            t_HeldScriptLogEntries.push_back({message, stackTrace != nullptr ? stackTrace : "", kind});
        }
        catch (const std::bad_alloc&)
        {
            // An out-of-memory report may find no room to be kept: the
            // console still gets it below, the script side does not.
        }
    }
    else
    {
        // What earlier allocation reports kept comes first: this entry is
        // made outside any allocation, so a handler may run here.
        if (t_ScriptLogHolds == 0 && t_AllocationReports == 0 && !t_HeldScriptLogEntries.empty())
            DeliverHeldScriptLogEntries();
        CallScriptLogCallback(message, stackTrace != nullptr ? stackTrace : "", kind);
    }

    const ConsoleText consoleText(message, consoleStackTrace);

    if (errorNumber != 0)
        CallLogHandlers(kind, "%s (Error: %d)\n\n", message, errorNumber);
    else
        CallLogHandlers(kind, "%s\n\n", message);

    const int level = ConsoleLevelFromMode(mode);
    const bool multiLine = std::strchr(consoleText.c_str(), '\n') != nullptr;
    const long longLine = line;
    const long longErrorNumber = errorNumber;
    if (errorNumber != 0)
    {
        if (multiLine)
            ConsolePrintAtLevel(level, "%s \n(Error: %li Filename: %s Line: %li)\n\n", consoleText.c_str(), longErrorNumber,
                                file, longLine);
        else
            ConsolePrintAtLevel(level, "%s (Error: %li Filename: %s Line: %li)\n", consoleText.c_str(), longErrorNumber,
                                file, longLine);
    }
    else
    {
        if (multiLine)
            ConsolePrintAtLevel(level, "%s \n(Filename: %s Line: %li)\n\n", consoleText.c_str(), file, longLine);
        else
            ConsolePrintAtLevel(level, "%s (Filename: %s Line: %li)\n", consoleText.c_str(), file, longLine);
    }

    t_InsideWriteLogEntry = false;
}

void HoldScriptLogCallback()
{
    ++t_ScriptLogHolds;
}

void ReleaseScriptLogCallback()
{
    if (t_ScriptLogHolds == 0 || --t_ScriptLogHolds > 0)
        return;
    // A hold released inside an allocation report keeps its entries until
    // the thread is out of the allocation.
    if (t_AllocationReports == 0)
        DeliverHeldScriptLogEntries();
}

void BeginAllocationReport()
{
    ++t_AllocationReports;
}

void EndAllocationReport()
{
    // Nothing is delivered here: the allocation or free is still in progress.
    if (t_AllocationReports > 0)
        --t_AllocationReports;
}

namespace
{
std::atomic<AssertionHandler> s_AssertionHandler{nullptr};
} // namespace

AssertionHandler SetAssertionHandler(AssertionHandler handler)
{
    AssertionHandler previous = s_AssertionHandler.exchange(handler);
    return previous != nullptr ? previous : &DefaultAssertionHandler;
}

void DefaultAssertionHandler(const char* condition, const char* message, const char* file, int line)
{
    std::string text("Assertion failed: ");
    text.append(condition != nullptr ? condition : "");
    if (message != nullptr && message[0] != '\0')
        text.append(": ").append(message);
    LogMessage(text.c_str(), 0, file, line, kLogModeAssert, 0, 0);
    // The console may be a log file: the reason of the abort also goes to stderr.
    std::fflush(stdout);
    std::fprintf(stderr, "%s (%s:%d)\n", text.c_str(), file != nullptr ? file : "", line);
    std::fflush(stderr);
    std::abort();
}

void ReportAssertionFailure(const char* condition, const char* message, const char* file, int line)
{
    AssertionHandler handler = s_AssertionHandler.load();
    (handler != nullptr ? handler : &DefaultAssertionHandler)(condition, message, file, line);
}
