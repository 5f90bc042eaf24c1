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

// Logs an error and returns from the calling function when the condition fails.
#define ORVEL_GUARD(cond, msg, ...) \
    do { if (!(cond)) { ErrorString(msg); return __VA_ARGS__; } } while (0)
