#pragma once

// Binds the native bodies of the OrvelEngine.Display script calls to the
// shell's display functions (DisplayShell.h).
void RegisterDisplayInternalCalls();
