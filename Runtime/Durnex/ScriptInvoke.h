#pragma once
#include "Runtime/Durnex/ScriptingRuntime.h"

class DurnexBehaviour;
class Object;

// Script Invoke, InvokeRepeating and CancelInvoke. Each request is one
// delayed call of the behaviour (mode: after fixed steps and after the
// update passes) carrying its own copy of the method name; the engine keeps
// no list of its own.

// Queues the call of the method named after `time` seconds, then every
// `repeatRate` seconds (0 = once). A rate that is neither 0 nor above
// 0.00001 raises the script OrvelException and queues nothing.
void ScheduleInvoke(DurnexBehaviour* behaviour, ScriptingStringPtr methodName, float time, float repeatRate);
// Removes every queued invoke of that name on this behaviour.
void CancelInvoke(DurnexBehaviour* behaviour, ScriptingStringPtr methodName);
// The delayed-call callback: calls the parameterless method of the name on
// the behaviour's script instance, logging an exception against the
// behaviour. Its result is ignored; the enabled state is not consulted.
void InvokeDelayedCallback(Object* behaviour, void* methodName);
