#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

// The kind handed to script-side log receivers.
enum LogKind : int32_t
{
    kLogKindError = 0,
    kLogKindAssert = 1,
    kLogKindWarning = 2,
    kLogKindLog = 3,
    kLogKindException = 4,
};

// Mode words given with every entry; the kind and the console level follow from them.
enum LogMode : int32_t
{
    kLogModeError = 1,
    kLogModeAssert = 2,
    kLogModeLog = 4,
    kLogModeWarning = 0x200,
    kLogModeOutOfMemory = 0x8011,
    kLogModeScriptException = 0x20104,
};

// Console levels of the console printer.
enum ConsoleLevel : int32_t
{
    kConsoleError = 0,
    kConsoleAssert = 1,
    kConsoleWarning = 2,
    kConsoleLog = 3,
    kConsolePlain = 5,
};

typedef int (*ConsolePrintHook)(int level, const char* format, va_list args);
typedef void (*ScriptLogCallback)(const char* message, const char* stackTrace, LogKind kind);
typedef void (*LogPreprocessHook)(const std::string& message, std::string& stackTrace, std::string& consoleStackTrace,
                                  int errorNumber, std::string& file, int& line, int mode, int instanceId);
typedef void (*LogHandler)(LogKind kind, const char* format, va_list args);

// The one entry of every engine message.
void LogMessage(const char* message, int errorNumber, const char* file, int line, int mode, int instanceId, int identifier);
void WriteLogEntry(const char* message, const char* stackTrace, const char* consoleStackTrace, int errorNumber,
                   const char* file, int line, int mode, int instanceId, int identifier);

LogKind LogKindFromMode(int mode);
ConsoleLevel ConsoleLevelFromMode(int mode);

void SetConsolePrintHook(ConsolePrintHook hook);
void SetScriptLogCallback(ScriptLogCallback callback, bool anyThread);
void SetLogPreprocessHook(LogPreprocessHook hook);

// While a thread holds the script log callback, the entries it logs reach the
// callback only when its last hold is released, in order: a script handler
// must not run while job workers still use objects the handler may destroy.
// Everything else of an entry is written at once.
void HoldScriptLogCallback();
void ReleaseScriptLogCallback();
class ScriptLogCallbackHold
{
public:
    ScriptLogCallbackHold() { HoldScriptLogCallback(); }
    ~ScriptLogCallbackHold() { ReleaseScriptLogCallback(); }
    ScriptLogCallbackHold(const ScriptLogCallbackHold&) = delete;
    ScriptLogCallbackHold& operator=(const ScriptLogCallbackHold&) = delete;
};

// What an allocator or the memory manager logs from inside an allocation or a
// free is written at once, but a script handler may destroy objects the
// allocating code is still using. So while a thread is inside such a report,
// its entries are kept for the callback and reach it at the thread's next
// entry or last hold release made outside any report, in order. Only the rare
// report paths take this; the allocation fast path does not.
void BeginAllocationReport();
void EndAllocationReport();
class AllocationReportScope
{
public:
    AllocationReportScope() { BeginAllocationReport(); }
    ~AllocationReportScope() { EndAllocationReport(); }
    AllocationReportScope(const AllocationReportScope&) = delete;
    AllocationReportScope& operator=(const AllocationReportScope&) = delete;
};

void ConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsolePrintLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsolePrintWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsolePrintAssert(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsolePrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsolePrintV(int level, const char* format, va_list args);

void AddLogHandler(LogHandler handler);
void CallLogHandlers(LogKind kind, const char* format, ...);
void ClearLogHandlers();

// Prints a long text one line per console print; -1 as the maximum means 1,023.
void PrintLinesToConsole(const char* text, int maxLineLength = -1);

// Engine call sites: an empty file text, their own line, log and carry on.
#define ErrorString(msg) LogMessage(std::string(msg).c_str(), 0, "", __LINE__, kLogModeError, 0, 0)
#define ErrorStringObject(msg, instanceId) LogMessage(std::string(msg).c_str(), 0, "", __LINE__, kLogModeError, instanceId, 0)
#define WarningString(msg) LogMessage(std::string(msg).c_str(), 0, "", __LINE__, kLogModeWarning, 0, 0)
#define WarningStringObject(msg, instanceId) LogMessage(std::string(msg).c_str(), 0, "", __LINE__, kLogModeWarning, instanceId, 0)
#define LogString(msg) LogMessage(std::string(msg).c_str(), 0, "", __LINE__, kLogModeLog, 0, 0)
#define AssertString(msg) LogMessage(std::string(msg).c_str(), 0, "", __LINE__, kLogModeAssert, 0, 0)

// The refusal of a call at an API boundary: when the condition does not
// hold, logs the message as an error through LogMessage with this file and
// line (and the object's instance id) and returns the given safe value from
// the calling function (nothing for a void function).
#define ORVEL_GUARD(cond, msg, ...) \
    do { if (!(cond)) { LogMessage(std::string(msg).c_str(), 0, __FILE__, __LINE__, kLogModeError, 0, 0); return __VA_ARGS__; } } while (0)
#define ORVEL_GUARD_OBJECT(cond, msg, instanceId, ...)                                                     \
    do                                                                                                     \
    {                                                                                                      \
        if (!(cond))                                                                                       \
        {                                                                                                  \
            LogMessage(std::string(msg).c_str(), 0, __FILE__, __LINE__, kLogModeError, (instanceId), 0); \
            return __VA_ARGS__;                                                                            \
        }                                                                                                  \
    } while (0)

// Broken invariants: a condition the code itself must keep, never bad input
// (that is a guard's). ORVEL_ASSERT checks it in test, sanitizer and debug
// builds (ORVEL_ASSERTIONS) and hands a failure to the assertion handler;
// elsewhere the condition is not evaluated. The default handler logs
// "Assertion failed: <condition>: <message>" through LogMessage as an
// assertion with the file and line, writes it to stderr too, then aborts.
typedef void (*AssertionHandler)(const char* condition, const char* message, const char* file, int line);
// Installs `handler` (null: the default) and returns the one it replaces.
AssertionHandler SetAssertionHandler(AssertionHandler handler);
void DefaultAssertionHandler(const char* condition, const char* message, const char* file, int line);
void ReportAssertionFailure(const char* condition, const char* message, const char* file, int line);
// Whether this build checks ORVEL_ASSERT.
constexpr bool kAssertionsEnabled =
#if defined(ORVEL_ASSERTIONS) && ORVEL_ASSERTIONS
    true;
#else
    false;
#endif

#if defined(ORVEL_ASSERTIONS) && ORVEL_ASSERTIONS
#define ORVEL_ASSERT(cond, msg)                                              \
    do                                                                       \
    {                                                                        \
        if (!(cond))                                                         \
            ReportAssertionFailure(#cond, (msg), __FILE__, __LINE__);        \
    } while (0)
#else
#define ORVEL_ASSERT(cond, msg) \
    do                          \
    {                           \
        (void)sizeof(!(cond));  \
    } while (0)
#endif
