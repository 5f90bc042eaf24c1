#pragma once
// An observer of the log's one sink: it sees every entry WriteLogEntry
// writes, as written, both those of LogMessage and those a writer hands over
// with a trace of its own (script exceptions). Called on the logging thread.
typedef void (*LogEntryObserver)(const char* message, const char* stackTrace, int errorNumber, const char* file,
                                 int line, int mode, int instanceId);
// Null: none.
void SetLogEntryObserver(LogEntryObserver observer);
