#pragma once

// Binds the native bodies of the OrvelEngine.TouchScreenKeyboard script
// calls to the engine's keyboard records and the shell's keyboard.
void RegisterTouchScreenKeyboardInternalCalls();
