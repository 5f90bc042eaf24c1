#pragma once

// Binds the native bodies of the OrvelEngine.Application script calls: quit,
// levels, platform facts, paths, URLs, frame rate, the script log handler,
// reachability and the answers to the user-authorization request.
void RegisterApplicationInternalCalls();

// The bridge's log callback: hands one log entry to the script method
// OrvelEngine.Application::CallLogCallback. Installed while scripts have a
// log handler; exposed so tests can reach it the way the logger does.
void DeliverLogEntryToScripts(const char* message, const char* stackTrace, int logType);
