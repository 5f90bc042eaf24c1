#pragma once
#include <string>
#include "Runtime/Durnex/ScriptingRuntime.h"

class Object;
struct MessageIdentifier;
struct CommonScriptClasses;

// The checks a script class's methods pass while its method cache is built.
// Each failure is logged once, in the name of `context` (may be null).

// Logs a build problem as an error tied to the context object and the
// script manager.
void LogScriptCacheProblem(const std::string& message, Object* context);

// True when the method's return type is the enumerator class that marks a
// coroutine.
bool IsCoroutineScriptMethod(ScriptMethodRef method, const CommonScriptClasses& common);

// The method takes exactly `count` parameters, each of them System.Object or
// a base of the expected class; otherwise the mismatch is logged.
bool ValidateScriptMethodSignature(ScriptMethodRef method, ScriptClass klass, const ScriptClass* expectedTypes, int count,
                                   Object* context);

// Whether the method may handle the message (parameter count and type);
// otherwise the reason is logged.
bool CheckScriptMessageMethod(ScriptMethodRef method, const MessageIdentifier& message, const CommonScriptClasses& common,
                              Object* context);
