#pragma once
#include <cstdint>

class Object;

// Lets the awake-after-load queue order script behaviours by the execution
// order of their scripts (see DurnexStartupHooks.h).
void InstallScriptExecutionOrderLookup();

// The execution order of the behaviour's script (loaded when needed); 0 for
// an object that is no DurnexBehaviour or whose script cannot be found.
int32_t DurnexBehaviourExecutionOrder(Object& behaviour);
